#include "PaintRootPanel.h"

#include "formlib/FormReader.h"
#include "graphics/DIBmp.h"

TPaintRootPanel::TPaintRootPanel(TComponent* AOwner, uint32_t AFill) : TQuickCustomControl(AOwner), Fill(AFill)
{
    ControlStyle |= csAcceptsControls;
    SetPaintRoot(this, true);
}

void TPaintRootPanel::Paint()
{
    TDIB* D = QuickCanvas()->DIB;
    if (!D) return;
    uint32_t Pixel = Fill;
    if (!Pixel) {
        const COLORREF C = ColorToRGB(Color());
        Pixel = 0xFF000000u | (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
    }
    D->FillRect(Bounds(0, 0, Width(), Height()), Pixel, 256);
}

void RegisterPaintRootPanel()
{
    if (!IsComponentClassRegistered("TPaintRootPanel"))
        RegisterComponentClass("TPaintRootPanel", "TQuickCustomControl", &ComponentFactory<TPaintRootPanel>);
}
