// The alignment of alCustom children, which their parent's handler places.
#include "formlib/Controls.h"

void TWinControl::CustomAlignPosition(TControl* Control, TRect& Rect)
{
    int L = Control->Left(), T = Control->Top(), W = Control->Width(), H = Control->Height();
    if (OnAlignPosition) OnAlignPosition(this, Control, L, T, W, H, Rect);
    Control->SetAlignedBounds(L, T, W, H);
}
