// The placeholder's editor against the physical limit: repainting the whole
// editor (invalidate, paint) and taking its picture, at 96 and 192 pixels
// per inch, each against one opaque 32-bit fill of the same surface; and the
// heap allocations of a steady repaint.
//
// Allocations are counted at the C++ allocator and, through the linker's
// symbol wrapping, at malloc/calloc/realloc of everything linked in.
#include "controls/QuickControls.h"
#include "forms/WPControl.h"
#include "framework/LibraryStartup.h"
#include "framework/VP_NativePlug.h"
#include "framework/host_interface.h"
#include "graphics/DIBmp.h"
#include "host/SharedInstall.h"
#include "host/TestHost.h"
#include "plugin/SynthEditor.h"
#include "text/QuickDispMetrics.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> Allocations{0};

}  // namespace

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __wrap_malloc(size_t N)
{
    ++Allocations;
    return __real_malloc(N);
}
void* __wrap_calloc(size_t N, size_t S)
{
    ++Allocations;
    return __real_calloc(N, S);
}
void* __wrap_realloc(void* P, size_t N)
{
    ++Allocations;
    return __real_realloc(P, N);
}
}

void* operator new(size_t N)
{
    ++Allocations;
    if (void* P = __real_malloc(N ? N : 1)) return P;
    throw std::bad_alloc();
}
void* operator new[](size_t N) { return operator new(N); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }
void operator delete[](void* P, size_t) noexcept { std::free(P); }

namespace {

double Now()
{
    static LARGE_INTEGER F = [] {
        LARGE_INTEGER X;
        QueryPerformanceFrequency(&X);
        return X;
    }();
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) / double(F.QuadPart);
}

template <class F>
double Measure(int Rounds, int Batch, F&& Body)
{
    Body();
    std::vector<double> T;
    for (int R = 0; R < Rounds; ++R) {
        double A = Now();
        for (int I = 0; I < Batch; ++I) Body();
        T.push_back((Now() - A) / Batch);
    }
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

void Repaint(TWinControl* Panel)
{
    Panel->Invalidate();
    UpdateWindow(Panel->Handle());
}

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

    std::printf("%-40s %12s %12s %8s\n", "case", "editor", "one fill", "ratio");
    // A desktop high enough for twice the size: the scale is not clipped.
    ScreenValues.VirtualDesktopHeight = 1200;
    for (int PPI : {96, 192}) {
        ApplyPPISettings(PPI, 0, 0, 0, 0);
        auto* Form = TObject::Create<TSynthEditorForm>(nullptr);
        TWPControlForm* Panel = Form->SynthPanel;
        Panel->AttachToWindow(Host, nullptr);
        Panel->HandleNeeded();
        const int W = Panel->Width(), H = Panel->Height();

        TDIB Surface(W, H, 32, false);
        double Fill = Measure(31, 200, [&] { Surface.FillRect(Bounds(0, 0, W, H), 0xFF313733, 256); });
        double Paint = Measure(31, 200, [&] { Repaint(Panel); });
        std::vector<uint8_t> Pixels(size_t(W) * H * 3);
        double Pic = Measure(31, 200, [&] {
            TEditorPicture R{Pixels.data(), W, H, 0, 0, 0};
            PaintEditorPicture(Panel, R);
        });
        TDIB* S = AcquireScratchDIB(W, H, false);
        double Tree = Measure(31, 200, [&] { PaintControlToDIB(Panel, *S, 0, 0); });
        ReleaseScratchDIB(S);
        double Empty = Measure(31, 200, [&] { RedrawWindow(Host, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
        std::printf("  paint into a bitmap only %9.1f us; an empty host repaint %9.1f us\n", Tree * 1e6, Empty * 1e6);
        std::printf("repaint %3d PPI (%dx%d) %-15s %9.1f us %9.1f us %8.1f\n", PPI, W, H, "", Paint * 1e6, Fill * 1e6,
                    Paint / Fill);
        std::printf("picture %3d PPI (%dx%d) %-15s %9.1f us %9.1f us %8.1f\n", PPI, W, H, "", Pic * 1e6, Fill * 1e6,
                    Pic / Fill);

        for (int I = 0; I < 20; ++I) Repaint(Panel);
        long Before = Allocations.load();
        for (int I = 0; I < 1000; ++I) Repaint(Panel);
        long During = Allocations.load() - Before;
        std::printf("allocations in 1000 repaints at %3d PPI: %ld (target 0)\n", PPI, During);
        delete Form;
    }
    DestroyWindow(Host);
    RunModuleShutdowns();
    RemoveTree(Root);
    return 0;
}
