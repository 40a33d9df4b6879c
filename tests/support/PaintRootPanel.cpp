#include "PaintRootPanel.h"

#include "formlib/FormReader.h"
#include "graphics/DIBmp.h"

#include <windows.h>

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

TPanelWindow::TPanelWindow(int W, int H, uint32_t Fill, const wchar_t* Title)
{
    HWND Window = CreateWindowExW(0, L"STATIC", Title, WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    Host = Window;
    Panel = new TPaintRootPanel(nullptr, Fill);
    Panel->SetBounds(0, 0, W, H);
    Panel->SetParentWindow(Window);
    Panel->HandleNeeded();
    ShowWindow(Panel->Handle(), SW_SHOWNA);
}

TPanelWindow::~TPanelWindow()
{
    delete Panel;
    DestroyWindow(static_cast<HWND>(Host));
}
