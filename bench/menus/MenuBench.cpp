// Opening a popup menu of 30 items with two submenus: the time from Popup
// to the first painted frame of its window (taken at the first idle moment
// of the menu's loop, once the window has no region left to paint)
// against one opaque fill of a bitmap of the window's size (for scale);
// and the heap allocations of a hover change, moving the highlight between
// two neighbouring items by mouse messages (target 0), with its time against one opaque
// fill of an item's rectangle.
//
// Allocations are counted at the C++ allocator and, through the linker's
// symbol wrapping, at malloc/calloc/realloc of everything linked in.
#include "formlib/Application.h"
#include "framework/LibraryStartup.h"
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "menus/QuickPopup.h"

#include "BenchTable.h"
#include "AllocationCounter.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using bench::Allocations;

namespace {

TQuickMenuItem* Add(TMenuItem* Parent, const std::wstring& Caption)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    I->SetHint(L"Hint|The long hint of " + Caption);
    Parent->Add(I);
    return I;
}

void BuildMenu(TQuickPopupMenu& M)
{
    for (int I = 0; I < 30; ++I) {
        TMenuItem* It = Add(M.Items(), L"Item number " + std::to_wstring(I + 1));
        if (I % 7 == 3) It->SetShortCut(ShortCut(WORD('A' + I % 26), ssCtrl));
        if (I == 5 || I == 17)
            for (int K = 0; K < 6; ++K) Add(It, L"Sub item " + std::to_wstring(K + 1));
    }
}

// What the idle handler does at the menu's first idle moment.
struct TIdleProbe {
    TQuickPopupMenu* Menu = nullptr;
    double OpenedAt = 0, PaintedAt = 0;
    bool Painted = false;
    int W = 0, H = 0;
    void (*Work)(TIdleProbe&) = nullptr;
    long HoverAllocations = -1;
    bench::Pair HoverTimes;
    void Idle(TObject*, bool& Done)
    {
        Done = true;
        if (!Menu || !Menu->IsOpen() || Menu->WindowCount() == 0) return;
        TQuickPopupMenuWindow* Win = Menu->Window(0);
        PaintedAt = bench::Now();
        Painted = GetUpdateRect(Win->Handle(), nullptr, FALSE) == FALSE && IsWindowVisible(Win->Handle());
        W = Win->Width();
        H = Win->Height();
        if (Work) Work(*this);
        Menu->CloseWindow(nullptr);
    }
};

MSG MoveTo(TQuickPopupMenuWindow* W, TMenuItem* Item)
{
    const TRect R = W->ItemScreenRect(Item);
    MSG M{};
    M.hwnd = W->Handle();
    M.message = WM_MOUSEMOVE;
    M.pt = POINT{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    POINT C = M.pt;
    ScreenToClient(W->Handle(), &C);
    M.lParam = MAKELPARAM(C.x, C.y);
    return M;
}

void Hovering(TIdleProbe& P)
{
    TQuickPopupMenuWindow* W = P.Menu->Window(0);
    TMenuItem* A = W->MenuItem(2);
    TMenuItem* B = W->MenuItem(3);   // the neighbour, as the pointer meets it
    const MSG MA = MoveTo(W, A), MB = MoveTo(W, B);
    bool Flip = false;
    auto Change = [&] {
        P.Menu->HandleMenuMouse(Flip ? MA : MB);
        Flip = !Flip;
    };
    for (int I = 0; I < 50; ++I) Change();
    bench::Check(W->HotItem() == A || W->HotItem() == B, "hover change", "the highlight follows the mouse");
    const TRect R = W->ItemScreenRect(A);
    TDIB Fill;
    Fill.SetSize(R.Width(), R.Height(), 32);
    const long Before = Allocations.load();
    for (int I = 0; I < 1000; ++I) Change();
    P.HoverAllocations = Allocations.load() - Before;
    P.HoverTimes =
        bench::Interleaved(Change, [&] { Fill.FillRect(TRect{0, 0, R.Width(), R.Height()}, 0xFFC7C2B9u, 256); });
}

}  // namespace

int main()
{
    host::SharedInstall Shared(host::SupportLibraries());
    Shared.AddFonts(host::SharedFonts());
    if (!RunModuleStartups()) {
        std::fprintf(stderr, "menu_bench: the start-ups failed\n");
        return 1;
    }
    int Result = 0;
    {
        TQuickPopupMenu Menu(nullptr);
        BuildMenu(Menu);
        TIdleProbe Probe;
        Probe.Menu = &Menu;
        Application->OnIdle = TIdleEvent::Bind<&TIdleProbe::Idle>(&Probe);
        auto OpenOnce = [&] {
            Probe.Painted = false;
            Probe.OpenedAt = bench::Now();
            Menu.Popup(100, 40);
            // The windows go with their release messages.
            PumpMessages();
            return Probe.PaintedAt - Probe.OpenedAt;
        };
        OpenOnce();
        bench::Check(Probe.Painted, "menu open", "the window is shown and painted at the first idle moment");
        TDIB Surface;
        Surface.SetSize(Probe.W, Probe.H, 32);
        auto Fill = [&] { Surface.FillRect(TRect{0, 0, Probe.W, Probe.H}, 0xFFC7C2B9u, 256); };
        Fill();
        bench::Check((Surface.GetPixel(Probe.W - 1, Probe.H - 1) & 0xFFFFFF) == 0xC7C2B9, "menu open",
                     "the fill covers the window's surface");
        // Interleaved repetitions: each takes the median of a few openings
        // and a batch of fills.
        std::vector<double> Ours, Peer;
        const int Repetitions = bench::Repeat(11);
        for (int R = 0; R < Repetitions; ++R) {
            auto Open = [&] {
                std::vector<double> S;
                for (int K = 0; K < 5; ++K) {
                    S.push_back(OpenOnce());
                    bench::Check(Probe.Painted, "menu open", "painted at the first idle moment");
                }
                return bench::Summarise(S).Median;
            };
            auto Fills = [&] {
                const int N = 200;
                const double T0 = bench::Now();
                for (int K = 0; K < N; ++K) Fill();
                return (bench::Now() - T0) / N;
            };
            if (R % 2 == 0) {
                Ours.push_back(Open());
                Peer.push_back(Fills());
            } else {
                Peer.push_back(Fills());
                Ours.push_back(Open());
            }
        }
        char Name[128];
        std::snprintf(Name, sizeof Name, "menu of 30 items, 2 submenus: Popup to first frame (%dx%d) / one fill",
                      Probe.W, Probe.H);
        bench::Info(Name, bench::Pair{bench::Summarise(Ours), bench::Summarise(Peer), Repetitions, Ours, Peer});

        Probe.Work = &Hovering;
        OpenOnce();
        Probe.Work = nullptr;
        bench::Info("hover change between neighbouring items / one fill of an item", Probe.HoverTimes);
        const bool Zero = Probe.HoverAllocations == 0;
        std::printf("ROW\theap allocations in 1000 hover changes\t%ld\t0\tallocations\t-\t-\t= 0\t%s\n",
                    Probe.HoverAllocations, Zero ? "yes" : "NO");
        Application->OnIdle = {};
    }
    RunModuleShutdowns();
    return Result;
}
