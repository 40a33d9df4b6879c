// Drawing every bitmap-era frame style against one opaque fill of the same
// rectangle, the least any frame of that size can cost, at 96 and 192 pixels
// per inch (120 x 32 and 240 x 64 pixels, line width 1 and 2). Both sides
// run in turn in every repetition; the figures are medians of 21
// repetitions. Before timing, each side is checked to write every pixel of
// the rectangle.
#include "graphics/BtnFrames.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "text/QuickDispMetrics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr uint32_t Sentinel = 0x11223344u;
constexpr int Repetitions = 21;

struct TNamed {
    TBtnFrameStyle Style;
    const char* Name;
};
const TNamed Styles[] = {
    {FS_Gol3D, "FS_Gol3D"},       {FS_Gol3D2, "FS_Gol3D2"},     {FS_GolFlat, "FS_GolFlat"},
    {FS_GolFlat2, "FS_GolFlat2"}, {FS_GolGradient, "FS_GolGradient"}, {FS_Raised, "FS_Raised"},
    {FS_Engraved, "FS_Engraved"}, {FS_Plain, "FS_Plain"},       {FS_FlatBorder, "FS_FlatBorder"},
    {FS_Glass, "FS_Glass"},       {FS_Glass2, "FS_Glass2"},     {FS_GolFlatOld, "FS_GolFlatOld"},
};

double Seconds(const std::function<void()>& F, int N)
{
    const auto T0 = std::chrono::steady_clock::now();
    for (int I = 0; I < N; ++I) F();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count() / N;
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

bool WritesEveryPixel(TDIB& D, const TRect& R, const std::function<void()>& F)
{
    D.FillRect(TRect{0, 0, D.Width(), D.Height()}, Sentinel, 256);
    F();
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left; X < R.Right; ++X)
            if (D.GetPixel(X, Y) == Sentinel) return false;
    return true;
}

}  // namespace

int main()
{
    GeometryStartup();
    DIBmpStartup();
    const TColorScheme S = FrameScheme(0x8C8076);
    std::printf("%-16s %5s %6s %12s %12s %8s\n", "style", "PPI", "state", "frame ns", "fill ns", "ratio");
    int Failures = 0;
    for (int32_t PPI : {96, 192}) {
        TDispMetrics M;
        M.SetPPI(PPI);
        M.SetLineScale(PPI / 96.0f);
        const int32_t W = 120 * PPI / 96, H = 32 * PPI / 96;
        TDIB D(W + 8, H + 8, 32, true);
        const TRect R{4, 4, 4 + W, 4 + H};
        const uint32_t Fill = 0xFF808080u;
        auto FillSide = [&] { D.FillRect(R, Fill, 256); };
        const int N = PPI == 96 ? 2000 : 800;
        Seconds(FillSide, N * 4);  // the clock and the caches warmed up
        for (const TNamed& K : Styles)
            for (float State : {0.0f, 1.0f}) {
                auto FrameSide = [&] { DrawBitmapFrame(K.Style, D, R, S, State, M); };
                if (!WritesEveryPixel(D, R, FrameSide) || !WritesEveryPixel(D, R, FillSide)) {
                    std::printf("%-16s %5d %6s  does not cover its rectangle\n", K.Name, PPI, State ? "down" : "up");
                    ++Failures;
                    continue;
                }
                std::vector<double> Frames, Fills;
                for (int Rep = 0; Rep < Repetitions; ++Rep) {
                    Frames.push_back(Seconds(FrameSide, N));
                    Fills.push_back(Seconds(FillSide, N));
                }
                const double F = Median(Frames), O = Median(Fills);
                std::printf("%-16s %5d %6s %12.0f %12.0f %8.2f\n", K.Name, PPI, State ? "down" : "up", F * 1e9,
                            O * 1e9, F / O);
            }
    }
    return Failures ? 1 : 0;
}
