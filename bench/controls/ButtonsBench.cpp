// A form of 40 buttons (vector faces with rounded corners and a glyph
// strip, bitmap-era faces, one with a drop-down arrow) on a real window:
// the repaint after one button's hover change and the whole form's
// picture, each against one opaque fill of the form's surface (the
// physical limit of writing every pixel once), and the heap allocations of
// a steady repaint (target 0). Before timing, the hover change must show
// in the window and the picture must hold every button's face.
//
// Allocations are counted at the C++ allocator and, through the linker's
// symbol wrapping, at malloc/calloc/realloc of everything linked in.
#include "controls/MyTransBtn.h"

#include "formlib/Application.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "support/PaintRootPanel.h"
#include "display/QuickDispMetrics.h"

#include "BenchTable.h"
#include "AllocationCounter.h"

#include <windows.h>

#include <memory>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

using bench::Allocations;

namespace {

constexpr uint32_t Back = 0xFF203040;

}   // namespace

int main()
{
    FormLibStartup();
    CreateDispMetrics();
    DIBmpStartup();
    DIBVectorFactory = AggCreateInstance;
    RegisterQuickBtnClasses();

    const int W = 640, H = 200;
    auto Shown = std::make_unique<TPanelWindow>(W, H, Back, L"bench");
    TPaintRootPanel* Panel = Shown->Panel;

    TDIBmp Strip(48, 16, 32, true);
    Strip.FillRect(Bounds(0, 0, 16, 16), 0xFFE04020, 256);
    Strip.FillRect(Bounds(16, 0, 16, 16), 0xFF20E040, 256);
    Strip.FillRect(Bounds(32, 0, 16, 16), 0xFF2040E0, 256);
    Strip.SetILCount(3);

    TQuickBtn* Buttons[40];
    for (int I = 0; I < 40; ++I) {
        auto* B = new TQuickBtn(Panel);
        B->SetParent(Panel);
        B->SetOptions(BtnOption(tbHasDownGlyph) | BtnOption(tbHasOnOverGlyph) | BtnOption(tbOnOver) |
                      (I == 5 ? BtnOption(tbDownArrow) : 0));
        B->SetStyle(I % 4 == 3 ? FS_Gol3D : TBtnFrameStyle(FS_Sober + I % 3));
        B->SetAllCorners(I % 2 ? BC_Rounded_Medium : BC_Rounded_Full);
        B->SetColor(TColor(0x505860 + I));
        B->SetBounds(8 + (I % 10) * 62, 8 + (I / 10) * 46, 56, 40);
        B->SetGlyph(&Strip);
        Buttons[I] = B;
    }
    TQuickBtn* Hot = Buttons[17];
    const TRect HotR = Bounds(Hot->Left(), Hot->Top(), Hot->Width(), Hot->Height());

    TDIB Surface(W, H, 32, false);
    auto Fill = [&] { Surface.FillRect(Bounds(0, 0, W, H), 0xFF313733, 256); };
    bool Hovered = false;
    auto HoverRepaint = [&] {
        Hovered = !Hovered;
        Hot->Perform(Hovered ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
        UpdateWindow(Panel->Handle());
    };
    {
        const std::string Row = "40 buttons: repaint after one hover change vs one opaque fill of the form";
        HDC Dc = GetDC(Panel->Handle());
        const int CX = HotR.Left + HotR.Width() / 2, CY = HotR.Top + HotR.Height() / 2;
        HoverRepaint();
        const COLORREF On = GetPixel(Dc, CX, CY);
        HoverRepaint();
        const COLORREF Off = GetPixel(Dc, CX, CY);
        ReleaseDC(Panel->Handle(), Dc);
        bench::Check(Hovered == false && Hot->Hovered() == false, Row, "the hover state did not follow");
        bench::Check(On != Off, Row, "the hover change did not reach the window");
        bench::Check(GetUpdateRect(Panel->Handle(), nullptr, FALSE) == FALSE, Row, "the window was left invalid");
        bench::Info(Row, bench::Interleaved(HoverRepaint, Fill, 11, 0.05));
    }
    {
        const std::string Row = "40 buttons: whole picture vs one opaque fill of the form";
        TDIB Picture(W, H, 32, false);
        auto Paint = [&] { PaintControlToDIB(Panel, Picture, 0, 0); };
        Paint();
        int Faces = 0;
        for (TQuickBtn* B : Buttons)
            Faces += (Picture.GetPixel(B->Left() + B->Width() / 2, B->Top() + 3) | 0xFF000000) != Back;
        bench::Check(Faces == 40, Row, std::to_string(40 - Faces) + " buttons missing from the picture");
        bench::Info(Row, bench::Interleaved(Paint, Fill, 11, 0.05));
    }
    {
        // Counted apart, so a nonzero count names its path.
        TDIB Picture(W, H, 32, false);
        auto Count = [&](const char* What, auto&& Step) {
            for (int I = 0; I < 20; ++I) Step();
            const long Before = Allocations.load();
            for (int I = 0; I < 500; ++I) Step();
            const long During = Allocations.load() - Before;
            std::printf("ROW\theap allocations in 500 %s of 40 buttons\t%ld\t0\tallocations\t-\t-\t= 0\t%s\n", What,
                        During, During == 0 ? "yes" : "NO");
        };
        Count("hover repaints", HoverRepaint);
        Count("whole pictures", [&] { PaintControlToDIB(Panel, Picture, 0, 0); });
    }
    Shown.reset();
    FormLibShutdown();
    return 0;
}
