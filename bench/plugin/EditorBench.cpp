// The placeholder's editor at 96 and 192 pixels per inch: repainting the
// whole editor (invalidate, paint) against an empty window of the editor's
// size in the same process (what the system's paint cycle costs by
// itself), taking its picture against one opaque fill of the same surface
// (for scale), and the heap allocations of a steady repaint (target 0).
// Before timing, the editor's window must show the editor (its colour and
// text, the same pixels as its picture) and both windows must be validated
// by their repaint.
//
// Allocations are counted at the C++ allocator and, through the linker's
// symbol wrapping, at malloc/calloc/realloc of everything linked in.
#include "controls/QuickControls.h"
#include "forms/WPControl.h"
#include "framework/LibraryStartup.h"
#include "framework/VP_NativePlug.h"
#include "framework/host_interface.h"
#include "graphics/DIBmp.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"
#include "plugin/SynthEditor.h"
#include "display/QuickDispMetrics.h"

#include "BenchTable.h"
#include "AllocationCounter.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using bench::Allocations;

namespace {

void Repaint(HWND W)
{
    InvalidateRect(W, nullptr, FALSE);
    UpdateWindow(W);
}

LRESULT CALLBACK EmptyProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp)
{
    switch (Msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT Ps;
        BeginPaint(W, &Ps);
        EndPaint(W, &Ps);
        return 0;
    }
    default: return DefWindowProcW(W, Msg, Wp, Lp);
    }
}

HWND EmptyWindow(HWND Parent, int W, int H)
{
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSEXW C{};
        C.cbSize = sizeof C;
        C.lpfnWndProc = EmptyProc;
        C.hInstance = GetModuleHandleW(nullptr);
        C.lpszClassName = L"EditorBenchEmpty";
        Registered = RegisterClassExW(&C) != 0;
    }
    return CreateWindowExW(0, L"EditorBenchEmpty", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, W, H, Parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool Validated(HWND W) { return GetUpdateRect(W, nullptr, FALSE) == FALSE; }

}  // namespace

int main()
{
    using namespace host;
    std::wstring Root = TempFolder(L"DummyX64EditorBench");
    SharedInstall Shared(SupportLibraries(), Root + L"Shared\\");
    Shared.AddFonts(SharedFonts());
    if (!RunModuleStartups()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    HWND Host = CreateWindowExW(0, L"STATIC", L"bench host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    RegisterSynthEditorClasses();

    // A desktop high enough for twice the size: the scale is not clipped.
    ScreenValues.VirtualDesktopHeight = 1200;
    for (int PPI : {96, 192}) {
        ApplyPPISettings(PPI, 0, 0, 0, 0);
        auto* Form = TObject::Create<TSynthEditorForm>(nullptr);
        TWPControlForm* Panel = Form->SynthPanel;
        Panel->AttachToWindow(Host, nullptr);
        HWND PanelWindow = Panel->Handle();
        const int W = Panel->Width(), H = Panel->Height();
        HWND Empty = EmptyWindow(Host, W, H);
        // Side by side, so neither covers the other.
        SetWindowPos(Empty, nullptr, W, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const std::string Size = std::to_string(PPI) + " PPI (" + std::to_string(W) + "x" + std::to_string(H) + ")";

        {
            const std::string Row = "editor repaint " + Size + " vs empty window of its size";
            Repaint(PanelWindow);
            Repaint(Empty);
            bench::Check(Validated(PanelWindow) && Validated(Empty), Row, "a repaint left its window invalid");
            // The window shows what the picture holds.
            std::vector<uint8_t> Pixels(size_t(W) * H * 3);
            TEditorPicture R{Pixels.data(), W, H, 0, 0, 0};
            PaintEditorPicture(Panel, R);
            HDC Dc = GetDC(PanelWindow);
            int Differ = 0, Ink = 0;
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) {
                    const COLORREF C = GetPixel(Dc, X, Y);
                    const uint8_t* P = Pixels.data() + (size_t(H - 1 - Y) * W + X) * 3;
                    Differ += GetRValue(C) != P[2] || GetGValue(C) != P[1] || GetBValue(C) != P[0];
                    Ink += C != 3880753;
                }
            ReleaseDC(PanelWindow, Dc);
            bench::Check(Differ == 0, Row, std::to_string(Differ) + " pixels of the window differ from the picture");
            bench::Check(Ink > 0, Row, "no text in the window");
            bench::Info(Row, bench::Interleaved([&] { Repaint(PanelWindow); }, [&] { Repaint(Empty); }, 11, 0.05));
        }
        {
            const std::string Row = "editor picture " + Size + " vs one opaque fill of its size";
            std::vector<uint8_t> Pixels(size_t(W) * H * 3), Again(size_t(W) * H * 3);
            TDIB Surface(W, H, 32, false);
            auto Picture = [&] {
                TEditorPicture R{Pixels.data(), W, H, 0, 0, 0};
                PaintEditorPicture(Panel, R);
            };
            auto Fill = [&] { Surface.FillRect(Bounds(0, 0, W, H), 0xFF313733, 256); };
            Picture();
            Again = Pixels;
            Fill();
            Picture();
            bench::Check(Again == Pixels, Row, "two pictures of the same editor differ");
            bench::Check(Pixels[0] == 0x3B && Pixels[1] == 0x37 && Pixels[2] == 0x31, Row,
                         "the picture lacks the panel's colour");
            bench::Info(Row, bench::Interleaved(Picture, Fill, 11, 0.05));
        }
        {
            for (int I = 0; I < 20; ++I) Repaint(PanelWindow);
            long Before = Allocations.load();
            for (int I = 0; I < 1000; ++I) Repaint(PanelWindow);
            long During = Allocations.load() - Before;
            std::printf("ROW\theap allocations in 1000 editor repaints at %d PPI\t%ld\t0\tallocations\t-\t-\t= 0\t%s\n",
                        PPI, During, During == 0 ? "yes" : "NO");
        }
        DestroyWindow(Empty);
        delete Form;
    }
    DestroyWindow(Host);
    RunModuleShutdowns();
    RemoveTree(Root);
    return 0;
}
