// Drawing every frame style against one opaque fill of the same rectangle,
// the least any frame of that size can cost, at 96 and 192 pixels per inch
// (120 x 32 and 240 x 64 pixels, line width 1 and 2): the bitmap-era styles
// with their pixel procedures, the vector styles through the renderer with
// medium rounded corners. Rows of bench/BenchTable.h: medians of
// interleaved repetitions, the ratio our frame's time over the fill's.
// Before timing each side is checked: the fill writes every pixel of the
// rectangle, a bitmap-era frame too, a vector frame nothing outside it and
// its outline (and its face, where it has one).
#include "BenchTable.h"

#include "graphics/BtnFrames.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr uint32_t Sentinel = 0x11223344u;

struct TNamed {
    TBtnFrameStyle Style;
    const char* Name;
};
const TNamed Styles[] = {
    {FS_Gol3D, "FS_Gol3D"},
    {FS_Gol3D2, "FS_Gol3D2"},
    {FS_GolFlat, "FS_GolFlat"},
    {FS_GolFlat2, "FS_GolFlat2"},
    {FS_GolGradient, "FS_GolGradient"},
    {FS_Raised, "FS_Raised"},
    {FS_Engraved, "FS_Engraved"},
    {FS_Plain, "FS_Plain"},
    {FS_FlatBorder, "FS_FlatBorder"},
    {FS_Glass, "FS_Glass"},
    {FS_Glass2, "FS_Glass2"},
    {FS_GolFlatOld, "FS_GolFlatOld"},
    {FS_Sober, "FS_Sober"},
    {FS_SoberCombo, "FS_SoberCombo"},
    {FS_SoberDarkBottom, "FS_SoberDarkBottom"},
    {FS_SoberFlat, "FS_SoberFlat"},
    {FS_SoberLight, "FS_SoberLight"},
    {FS_SoberLightFill, "FS_SoberLightFill"},
    {FS_SoberGlass, "FS_SoberGlass"},
    {FS_SoberPlain, "FS_SoberPlain"},
    {FS_Pad, "FS_Pad"},
    {FS_TitleBar, "FS_TitleBar"},
    {FS_DigiWheel, "FS_DigiWheel"},
    {FS_SoberSunken, "FS_SoberSunken"},
    {FS_SoberOutline, "FS_SoberOutline"},
    {FS_SoberOutlineColor, "FS_SoberOutlineColor"},
    {FS_SoberOutlineTransparent, "FS_SoberOutlineTransparent"},
    {FS_SoberOutlineSwitch, "FS_SoberOutlineSwitch"},
    {FS_SoberOutlineFill, "FS_SoberOutlineFill"},
    {FS_SoberPlainFadeIn, "FS_SoberPlainFadeIn"},
    {FS_Channel, "FS_Channel"},
    {FS_PanelTab, "FS_PanelTab"},
    {FS_DistinctArrow, "FS_DistinctArrow"},
    {FS_ColorBtn, "FS_ColorBtn"},
    {FS_Pad2Color, "FS_Pad2Color"},
};

bool OutlineOnly(TBtnFrameStyle S) { return S >= FS_SoberOutline && S <= FS_SoberOutlineTransparent; }
bool Fades(TBtnFrameStyle S) { return (S >= FS_SoberOutlineTransparent && S <= FS_SoberOutlineFill) || S == FS_SoberPlainFadeIn; }

void Clear(TDIB& D) { D.FillRect(TRect{0, 0, D.Width(), D.Height()}, Sentinel, 256); }

bool Written(TDIB& D, int32_t X, int32_t Y) { return D.GetPixel(X, Y) != Sentinel; }

// Every pixel of R written, or (Strict false) nothing outside R and the
// middle of R's left edge and, unless Ring, its centre.
bool Covers(TDIB& D, const TRect& R, bool Strict, bool Ring)
{
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X) {
            const bool In = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
            if (In && Strict && !Written(D, X, Y)) return false;
            if (!In && Written(D, X, Y)) return false;
        }
    const int32_t MY = (R.Top + R.Bottom) / 2;
    return Strict || (Written(D, R.Left, MY) && (Ring || Written(D, (R.Left + R.Right) / 2, MY)));
}

}  // namespace

int main()
{
    GeometryStartup();
    DIBmpStartup();
    DIBVectorFactory = AggCreateInstance;  // the renderer the library file exports
    const TColorScheme S = FrameScheme(0x8C8076);
    for (int32_t PPI : {96, 192}) {
        TDispMetrics M;
        M.SetPPI(PPI);
        M.SetLineScale(PPI / 96.0f);
        const int32_t W = 120 * PPI / 96, H = 32 * PPI / 96;
        TDIB D(W + 8, H + 8, 32, true);
        const TRect R{4, 4, 4 + W, 4 + H};
        auto FillSide = [&] { D.FillRect(R, 0xFF808080u, 256); };
        for (const TNamed& K : Styles) {
            const bool Vector = IsVectorFrame(K.Style);
            for (float State : {0.0f, 1.0f}) {
                // The fading styles show nothing at rest: their half-way look instead.
                const float St = Vector && Fades(K.Style) && State == 0 ? 0.5f : State;
                TFrameDesc Desc;
                Desc.FaceColor = 0x8C8076;
                Desc.OutlineColor = 0x40A0E0;
                Desc.SecondColor = 0x3070C0;
                Desc.State = St;
                Desc.Left = float(R.Left), Desc.Top = float(R.Top), Desc.Right = float(R.Right),
                Desc.Bottom = float(R.Bottom);
                for (auto& C : Desc.Corners) C = BC_Rounded_Medium;
                Desc.Style = K.Style;
                Desc.Border = K.Style >= FS_SoberOutline && K.Style <= FS_SoberOutlineFill ? BorderBit(bsxSingle) : 0;
                Desc.Metrics = &M;
                std::function<void()> FrameSide;
                if (Vector) FrameSide = [&D, Desc] { DrawVectorFrame(Desc, D); };
                else FrameSide = [&D, &R, &S, &M, &K, St] { DrawBitmapFrame(K.Style, D, R, S, St, M); };
                const std::string Name = std::string(K.Name) + " " + std::to_string(PPI) + " PPI " +
                                         (St == 0 ? "up" : St == 1 ? "down" : "half") + " vs opaque fill";
                Clear(D);
                FrameSide();
                bench::Check(Covers(D, R, !Vector, OutlineOnly(K.Style)), Name, "the frame does not draw its rectangle");
                Clear(D);
                FillSide();
                bench::Check(Covers(D, R, true, false), Name, "the fill does not cover its rectangle");
                // At 192 PPI every vector style is held to 20 fills of its rectangle.
                const bench::Pair P = bench::Interleaved(FrameSide, FillSide, 11, 0.01);
                if (Vector && PPI == 192) bench::Row(Name, P, bench::Kind::Time, 20.0);
                else bench::Info(Name, P);
            }
        }
    }
    return 0;
}
