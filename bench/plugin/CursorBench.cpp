// The font-drawn cursors at start-up, measured two ways under Wine:
//  - in this process, the module start-ups of the toolkit, then what their
//    cursor step costs (every glyph measured and placed; the platform
//    cursors are made on first use) and what making all of them costs;
//  - the product itself: load a fresh copy of Dummy_x64.dll and make the
//    first CreatePlugInstance, with the cursor font in the shared folder and
//    without it (the cursors then stay the platform's), alternating, medians.
#include "formlib/Forms.h"
#include "framework/LibraryStartup.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"
#include "text/QuickCursors_win.h"

#include "BenchTable.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace host;

namespace {

double Now()
{
    static LARGE_INTEGER F = [] { LARGE_INTEGER X; QueryPerformanceFrequency(&X); return X; }();
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) / double(F.QuadPart);
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

double Percentile(std::vector<double> V, double P)
{
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, size_t(P * double(V.size())))];
}

} // namespace

int main()
{
    SharedInstall Shared(SupportLibraries());
    if (!Shared.Ok() || !Shared.AddFonts(SharedFonts())) {
        std::fprintf(stderr, "cannot lay out the shared folder\n");
        return 1;
    }
    const std::wstring CursorFont = Shared.FontsFolder() + L"KVCursors.kvfont";

    // In this process: the start-ups once (they run once per process), then
    // rebuilds of every cursor.
    const double S0 = Now();
    if (!RunModuleStartups()) {
        std::fprintf(stderr, "the start-ups failed\n");
        return 1;
    }
    const double Startup = Now() - S0;
    const size_t Built = BuiltCursorIndices().size();
    // What the start-ups do (measure and place every glyph), and what
    // making every platform cursor at once costs.
    std::vector<double> Prepares, Makes;
    const int Rebuilds = bench::Quick() ? 3 : 15;
    for (int I = 0; I < Rebuilds; ++I) {
        ResetCursors();
        double A = Now();
        PrepareCursors();
        Prepares.push_back(Now() - A);
        if (BuiltCursorIndices().size() != Built) break;
        A = Now();
        BuildCursors();
        Makes.push_back(Now() - A);
    }
    if (BuiltCursorIndices().size() != Built || Built == 0 || Makes.size() != size_t(Rebuilds)) {
        std::fprintf(stderr, "the rebuilds did not give the same cursors\n");
        return 1;
    }
    RunModuleShutdowns();
    std::printf("%-48s %10s\n", "case (medians of 15 unless said)", "ms");
    std::printf("%-48s %10.2f  (once per process)\n", "module start-ups, first", Startup * 1e3);
    std::printf("%-48s %10.2f  (%zu cursors)\n", "prepare all cursors (the start-ups' share)",
                Median(Prepares) * 1e3, Built);
    std::printf("%-48s %10.1f %%\n", "prepare / start-ups", Median(Prepares) / Startup * 100);
    std::printf("%-48s %10.2f\n", "draw and make all platform cursors", Median(Makes) * 1e3);

    // The product: the first CreatePlugInstance of a fresh copy, with and
    // without the cursor font, alternating so that both see the same machine.
    std::vector<double> With, Without;
    const std::wstring Root = TempFolder(L"CursorBench");
    const std::wstring Saved = Root + L"KVCursors.kvfont";
    CopyFileW(CursorFont.c_str(), Saved.c_str(), FALSE);
    HostStandIn Host;
    const int Runs = bench::Quick() ? 4 : 22;
    for (int R = 0; R < Runs; ++R) {
        const bool Font = R % 2 == 0;
        if (Font) CopyFileW(Saved.c_str(), CursorFont.c_str(), FALSE);
        else DeleteFileW(CursorFont.c_str());
        const std::wstring Dll = InstallLibrary(Root + L"Run" + std::to_wstring(R) + L"\\Generators\\HESK");
        const double A = Now();
        PlugLibrary Lib(Dll);
        PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
        const double T = Now() - A;
        if (!Plug) {
            std::fprintf(stderr, "cannot create the placeholder\n");
            return 1;
        }
        Plug->Ops->Release(Plug);
        (Font ? With : Without).push_back(T);
        Host.Requests.clear();
    }
    CopyFileW(Saved.c_str(), CursorFont.c_str(), FALSE);
    RemoveTree(Root);
    const double W = Median(With), N = Median(Without);
    std::printf("%-48s %10.2f  (p90 %.2f)\n", "load + first create, cursor font present", W * 1e3,
                Percentile(With, 0.9) * 1e3);
    std::printf("%-48s %10.2f  (p90 %.2f)\n", "load + first create, no cursor font", N * 1e3,
                Percentile(Without, 0.9) * 1e3);
    std::printf("%-48s %10.2f  target <= 1.25\n", "ratio", W / N);
    return 0;
}
