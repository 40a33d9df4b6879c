// One scroll step of a scroller and the 200-row list it scrolls: the
// value update (the scroller's move and its change event, which moves the
// list) and the repaint of both into one surface, against one opaque fill
// of that surface (for scale); and the heap allocations of steady steps
// (target 0). Before timing, the surface must show the rows at the offset
// the scroller gave and the knob where the value puts it.
//
// Allocations are counted at the C++ allocator and, through the linker's
// symbol wrapping, at malloc/calloc/realloc of everything linked in.
#include "controls/QuickPaint.h"
#include "controls/QuickScroller.h"
#include "framework/LibraryStartup.h"
#include "graphics/DIBmp.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"

#include "BenchTable.h"
#include "AllocationCounter.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

using bench::Allocations;

namespace {

constexpr int RowH = 20, Rows = 200, ListW = 300, ListH = 400, BarW = 17;
constexpr uint32_t Even = 0xFF404850, Odd = 0xFF505860, Line = 0xFF202428;

// A list of 200 rows in a paint root, drawn from its scroll offset.
class TRowList : public TQuickCustomControl {
public:
    explicit TRowList(TComponent* AOwner) : TQuickCustomControl(AOwner)
    {
        SetNoFlicker(true);
        SetPaintRoot(this, true);
    }
    int32_t Offset = 0;
    void Paint() override
    {
        TDIB* D = QuickCanvas()->DIB;
        if (!D) return;
        int32_t First = std::max(Offset / RowH, 0), Last = std::min((Offset + Height()) / RowH, Rows - 1);
        for (int32_t I = First; I <= Last; ++I) {
            int32_t Y = I * RowH - Offset;
            D->FillRect(TRect{0, Y, Width(), Y + RowH - 1}, I % 2 ? Odd : Even, 256);
            D->FillRect(TRect{0, Y + RowH - 1, Width(), Y + RowH}, Line, 256);
            D->FillRect(TRect{8, Y + 6, 8 + (I * 37) % 200 + 20, Y + 13}, 0xFFD0D0D0, 256);
        }
    }
    void Scrolled(TObject* Sender)
    {
        Offset = int32_t(static_cast<TQuickScroller*>(Sender)->ShownValue());
    }
};

uint32_t At(TDIB& D, int X, int Y) { return *reinterpret_cast<const uint32_t*>(D.ScanLine(Y) + X * 4); }

}  // namespace

int main()
{
    using namespace host;
    std::wstring Root = TempFolder(L"DummyX64ScrollerBench");
    SharedInstall Shared(SupportLibraries(), Root + L"Shared\\");
    Shared.AddFonts(SharedFonts());
    if (!RunModuleStartups()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    HWND Host = CreateWindowExW(0, L"STATIC", L"bench host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 500, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    {
        TRowList List(nullptr);
        List.SetParentWindow(Host);
        List.SetBounds(0, 0, ListW, ListH);
        TQuickScroller Bar(nullptr);
        Bar.SetParentWindow(Host);
        Bar.SetBounds(ListW, 0, BarW, ListH);
        Bar.SetOrientation(trVertical);
        Bar.SetOptions(nbSlideKnob);
        Bar.SetRange(0, Rows * RowH - ListH, 0);
        Bar.SetLineSize(RowH);
        Bar.SetPageSize(ListH);
        Bar.OnChange = TNotifyEvent::Bind<&TRowList::Scrolled>(&List);
        List.HandleNeeded();
        Bar.HandleNeeded();

        TDIB Surface(ListW + BarW, ListH, 32, false);
        double Target = 0;
        auto Step = [&] {
            // Down a third of a row per step, back to the top at the end.
            Target += RowH / 3.0;
            if (Target > Bar.Max()) Target = 0;
            Bar.MoveTo(Target, true, 0);
            PaintControlToDIB(&List, Surface, 0, 0);
            PaintControlToDIB(&Bar, Surface, ListW, 0);
        };
        auto Fill = [&] { Surface.FillRect(TRect{0, 0, ListW + BarW, ListH}, 0xFF313733, 256); };

        const std::string Row = "scroll step of a scroller and 200 rows (" + std::to_string(ListW + BarW) + "x" +
                                std::to_string(ListH) + ") vs one opaque fill of the surface";
        // Both sides checked: the rows follow the value, and the knob moves.
        Fill();
        Target = 3 * RowH - RowH / 3.0 + 5;   // the step lands at row 3, 5 pixels down
        Step();
        bench::Check(List.Offset == 3 * RowH + 5, Row, "the list did not follow the scroller");
        bench::Check(At(Surface, 2, 0) == Odd && At(Surface, 2, RowH - 6) == Line && At(Surface, 2, RowH - 5) == Even,
                     Row, "the rows are not drawn at the scroller's offset");
        TRect K1 = Bar.KnobRect();
        uint32_t KnobPixel = At(Surface, ListW + BarW / 2, K1.Top + K1.Height() / 2);
        Target = Bar.Max() - RowH / 3.0;
        Step();
        TRect K2 = Bar.KnobRect();
        bench::Check(K2.Top > K1.Top && K2.Bottom == ListH - Bar.ArrowsWidth(), Row, "the knob did not move to the end");
        bench::Check(At(Surface, ListW + BarW / 2, K2.Top + K2.Height() / 2) == KnobPixel, Row,
                     "the knob is not drawn where it is");
        Fill();
        bench::Check(At(Surface, 5, 5) == 0xFF313733, Row, "the fill did not cover the surface");
        Target = 0;
        bench::Info(Row, bench::Interleaved(Step, Fill, 11, 0.05));

        for (int I = 0; I < 50; ++I) Step();
        long Before = Allocations.load();
        for (int I = 0; I < 1000; ++I) Step();
        long During = Allocations.load() - Before;
        std::printf("ROW\theap allocations in 1000 scroll steps\t%ld\t0\tallocations\t-\t-\t= 0\t%s\n", During,
                    During == 0 ? "yes" : "NO");
    }
    DestroyWindow(Host);
    RunModuleShutdowns();
    RemoveTree(Root);
    return 0;
}
