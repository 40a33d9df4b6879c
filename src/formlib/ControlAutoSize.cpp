// Automatic sizing: a control that fits itself to its content.
#include "formlib/Controls.h"

#include <algorithm>

void TControl::SetAutoSize(bool Value)
{
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    if (Value && !(ComponentState() & csLoading)) AdjustSize();
}

void TWinControl::AdjustSize()
{
    if (!AutoSize() || (ComponentState() & (csLoading | csDestroying))) return;
    // The extent of the visible children that do not fill the client area
    // themselves (those would follow the size they make).
    int Right = 0, Bottom = 0;
    bool Any = false;
    for (TControl* C : FControls) {
        if (!C->Visible() || C->Align() == alClient) continue;
        Right = std::max(Right, C->Left() + C->Width());
        Bottom = std::max(Bottom, C->Top() + C->Height());
        Any = true;
    }
    if (!Any) return;
    const TRect Client = GetClientRect();
    const int W = Width() + Right + FPadding->Right() - Client.Width();
    const int H = Height() + Bottom + FPadding->Bottom() - Client.Height();
    SetBounds(Left(), Top(), W, H);
}
