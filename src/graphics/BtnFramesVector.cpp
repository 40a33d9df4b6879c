// The vector frame styles. Each style is one row of Looks below: the
// outline's shade, the face's gradient in the up and the down state, and
// one highlight layer, chosen to read as the bitmap-era family does (light
// from the top, darker towards the bottom, darker edges) on the toolkit's
// dark panels. States between up and down blend the two sets of colours.
#include "graphics/BtnFramesVector.h"

#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

enum TOutlineKind : uint8_t {
    okNone,    // no outline layer; the face fills the whole rectangle
    okShade,   // a shade of the face
    okColor,   // the description's OutlineColor
};
enum TFaceKind : uint8_t {
    fkNone,    // no face (the outline styles draw their ring only)
    fkFace,    // shades of FaceColor
    fkSecond,  // shades of SecondColor
    fkPad,     // FaceColor, turning to SecondColor (lightened by Extra) when down
    fkTwo,     // FaceColor at the top to SecondColor at the bottom
};
enum THighlight : uint8_t {
    hlNone,
    hlTopLine,     // a light edge just inside the top
    hlGloss,       // a light upper half, as glass
    hlDarkBottom,  // the lower half darkening to the bottom
    hlSunken,      // a shadow falling from the top edge
    hlCombo,       // a darker drop-down part at the right with a separator
    hlRadial,      // a soft light spot above the centre
    hlCylinder,    // dark above and below, as a wheel's curved face
    hlTab,         // open at the bottom: the face runs over the outline there
};
enum TAlphaRule : uint8_t {
    arOpaque,
    arOutlineFade,  // the outline's alpha 255 - Round(State x 160)
    arStateFade,    // everything at alpha Round(State x 255); nothing at State 0
};

// Shades are in units of U = 24 + 10 F, F the face's luma weight (0 for
// black, 3.85 for white), so brighter faces get stronger contrasts.
struct TVectorLook {
    TBtnFrameStyle Style;
    TOutlineKind Outline;
    float OutlineShade;
    TFaceKind Face;
    float TopUp, BottomUp, TopDown, BottomDown;
    THighlight Layer;
    uint8_t LayerAlpha;  // at a face of middle brightness
    TAlphaRule Alpha;
    bool NeedsBorder;    // draws nothing without a Border
};

// clang-format off
constexpr TVectorLook Looks[] = {
    // style                        outline        shade   face      top   bottom  top dn  bot dn  layer         a    alpha          border
    {FS_Sober,                    okShade, -1.1f, fkFace,   0.25f, -0.15f, -0.25f,  0.05f, hlTopLine,    70, arOpaque,      false},
    {FS_SoberCombo,               okShade, -1.1f, fkFace,   0.25f, -0.15f, -0.25f,  0.05f, hlCombo,      70, arOpaque,      false},
    {FS_SoberDarkBottom,          okShade, -1.1f, fkFace,   0.20f, -0.05f, -0.20f,  0.00f, hlDarkBottom, 110, arOpaque,     false},
    {FS_SoberFlat,                okShade, -0.8f, fkFace,   0.00f,  0.00f, -0.30f, -0.30f, hlNone,        0, arOpaque,      false},
    {FS_SoberLight,               okShade, -0.6f, fkFace,   0.60f,  0.30f,  0.10f,  0.25f, hlTopLine,   110, arOpaque,      false},
    {FS_SoberLightFill,           okNone,   0.0f, fkFace,   0.50f,  0.35f,  0.15f,  0.25f, hlNone,        0, arOpaque,      false},
    {FS_SoberGlass,               okShade, -1.3f, fkFace,   0.10f, -0.35f, -0.40f, -0.05f, hlGloss,      90, arOpaque,      false},
    {FS_SoberPlain,               okNone,   0.0f, fkFace,   0.00f,  0.00f, -0.25f, -0.25f, hlNone,        0, arOpaque,      false},
    {FS_Pad,                      okShade, -1.2f, fkPad,    0.20f, -0.20f,  0.20f, -0.10f, hlRadial,     60, arOpaque,      false},
    {FS_TitleBar,                 okShade, -1.0f, fkFace,   0.35f, -0.05f,  0.20f, -0.15f, hlGloss,      60, arOpaque,      false},
    {FS_DigiWheel,                okShade, -1.3f, fkFace,   0.10f,  0.10f, -0.10f, -0.10f, hlCylinder,  130, arOpaque,      false},
    {FS_SoberSunken,              okShade, -1.0f, fkFace,  -0.35f,  0.00f, -0.50f, -0.15f, hlSunken,    110, arOpaque,      false},
    {FS_SoberOutline,             okNone,   0.6f, fkNone,   0.00f,  0.00f,  0.00f,  0.00f, hlNone,        0, arOutlineFade, true},
    {FS_SoberOutlineColor,        okColor,  0.0f, fkNone,   0.00f,  0.00f,  0.00f,  0.00f, hlNone,        0, arOpaque,      true},
    {FS_SoberOutlineTransparent,  okNone,   0.6f, fkNone,   0.00f,  0.00f,  0.00f,  0.00f, hlNone,        0, arStateFade,   true},
    {FS_SoberOutlineSwitch,       okNone,   0.6f, fkSecond, 0.00f,  0.00f,  0.00f,  0.00f, hlNone,        0, arStateFade,   true},
    {FS_SoberOutlineFill,         okNone,   0.6f, fkFace,   0.10f, -0.10f,  0.10f, -0.10f, hlTopLine,    60, arStateFade,   true},
    {FS_SoberPlainFadeIn,         okNone,   0.0f, fkFace,   0.00f,  0.00f,  0.00f,  0.00f, hlNone,        0, arStateFade,   false},
    {FS_Channel,                  okShade, -1.4f, fkFace,  -0.45f, -0.20f, -0.45f, -0.20f, hlSunken,     90, arOpaque,      false},
    {FS_PanelTab,                 okShade, -1.1f, fkFace,   0.30f,  0.00f,  0.10f,  0.00f, hlTab,         0, arOpaque,      false},
    {FS_DistinctArrow,            okShade, -1.6f, fkFace,   0.40f, -0.25f, -0.30f,  0.10f, hlTopLine,    90, arOpaque,      false},
    {FS_ColorBtn,                 okShade, -1.2f, fkSecond, 0.15f, -0.15f, -0.15f,  0.10f, hlGloss,      50, arOpaque,      false},
    {FS_Pad2Color,                okShade, -1.2f, fkTwo,    0.15f, -0.10f, -0.10f,  0.05f, hlRadial,     40, arOpaque,      false},
};
// clang-format on

// One row per vector style, in the styles' order, so a style finds its row
// by index.
constexpr bool LooksInOrder()
{
    for (int32_t I = 0; I < int32_t(std::size(Looks)); ++I)
        if (Looks[I].Style != FS_Sober + I) return false;
    return true;
}
static_assert(std::size(Looks) == FrameStyleCount - FS_Sober && LooksInOrder());

const TVectorLook* LookOf(TBtnFrameStyle S)
{
    return IsVectorFrame(S) && S < FrameStyleCount ? &Looks[S - FS_Sober] : nullptr;
}

const TDispMetrics& MetricsOf(const TFrameDesc& Desc)
{
    static const TDispMetrics At96;
    return Desc.Metrics ? *Desc.Metrics : At96;
}

// The luma weight of a platform colour (red in the lowest byte).
double LumaWeight(uint32_t C)
{
    return ((C & 255) * 0.001167968730442226 + ((C >> 8) & 255) * 0.002292968798428774 +
            ((C >> 16) & 255) * 0.00044531250023283064) *
           3.85;
}

// A platform colour moved by X units.
uint32_t Shade(uint32_t C, double X, double Unit) { return ChannelAdd(C & 0xFFFFFFu, RoundEven(X * Unit)); }

// Per channel from A (T = 0) to B (T = 1).
uint32_t Mix(uint32_t A, uint32_t B, double T)
{
    uint32_t R = 0;
    for (int S = 0; S < 24; S += 8) {
        const double V = ((A >> S) & 255) + (double((B >> S) & 255) - ((A >> S) & 255)) * T;
        R |= uint32_t(std::clamp(RoundEven(V), 0, 255)) << S;
    }
    return R;
}

// A platform colour as the renderer's colour word with an explicit alpha:
// platform colours carry none, and alpha 0 would make invalid
// premultiplied pixels.
uint32_t Word(uint32_t C, int32_t A)
{
    return (uint32_t(std::clamp(A, 0, 255)) << 24) | ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t BlackC = 0;

// Narrows the bitmap's clip and its renderer's to a rectangle for the
// duration, and puts both back.
class TVectorClip {
public:
    TVectorClip(TDIB& Dib, const TRect& R) : FDib(Dib), FSaved(Dib.ClipRect()) { FNonEmpty = Dib.IntersectClip(R, 1); }
    ~TVectorClip() { FDib.SetClipRect(FSaved, 1); }
    TVectorClip(const TVectorClip&) = delete;
    TVectorClip& operator=(const TVectorClip&) = delete;
    bool NonEmpty() const { return FNonEmpty; }

private:
    TDIB& FDib;
    TRect FSaved;
    bool FNonEmpty = false;
};

bool Finite(const TFrameDesc& D)
{
    return std::isfinite(D.Left) && std::isfinite(D.Top) && std::isfinite(D.Right) && std::isfinite(D.Bottom);
}

void RectPath(TDIB& T, double L, double Tp, double R, double B)
{
    T.MoveTo(L, Tp);
    T.LineTo(R, Tp);
    T.LineTo(R, B);
    T.LineTo(L, B);
    T.ClosePath();
}

struct TBox {
    double L, T, R, B;
    bool Empty() const { return !(R > L && B > T); }
    TBox Inset(double W) const { return TBox{L + W, T + W, R - W, B - W}; }
};

class TVectorPainter {
public:
    TVectorPainter(const TFrameDesc& Desc, TDIB& Target, const TVectorLook& Look)
        : FDesc(Desc), FT(Target), FLook(Look), FM(MetricsOf(Desc))
    {
        const double F = LumaWeight(Desc.FaceColor);
        FUnit = 24 + 10 * F;
        // Highlights show less on bright faces, which are light already.
        FLayerScale = std::clamp(1.25 - 0.2 * F, 0.45, 1.25);
        const float S = Desc.State;
        FState = std::isfinite(S) ? std::clamp(double(S), 0.0, 1.0) : 0.0;
        FLine = std::isfinite(FM.LineWidthF) && FM.LineWidthF > 0 ? FM.LineWidthF : 1.0;
        if (Look.Alpha == arStateFade) FAlpha = RoundEven(FState * 255);
    }

    void Paint()
    {
        TBox Box{FDesc.Left, FDesc.Top, FDesc.Right, FDesc.Bottom};
        const TQuickBorderStyleEx Bd = FDesc.Border;
        auto Has = [Bd](TQuickBorderStyleBit B) { return (Bd & BorderBit(B)) != 0; };
        if (Has(bsxBlackFill)) {
            FT.NewPath();
            RectPath(FT, Box.L, Box.T, Box.R, Box.B);
            FT.FillPath(0xFF000000u);
        }
        double Ring = 0;
        if (Has(bsxDouble) || Has(bsxDoubleAlt) || Has(bsxDoubleOutline)) Ring = 2 * FLine;
        else if (Has(bsxSingle)) Ring = FLine;
        if (Ring > 0) {
            const TBox Inner = Box.Inset(Ring);
            if (!Has(bsxRoom) && !Has(bsxBlackFill)) {
                FT.NewPath();
                AddFrameOutline(FDesc, FT, Box.L, Box.T, Box.R, Box.B);
                if (!Inner.Empty()) AddFrameOutline(FDesc, FT, Inner.L, Inner.T, Inner.R, Inner.B);
                FT.FillPath(Word(RingColor(), OutlineAlpha()), 256, AGG_FILL_EVENODD);
            }
            Box = Inner;
        }
        if (Box.Empty()) return;
        // The outline styles' ring is their outline.
        if (FLook.Outline != okNone && !FLook.NeedsBorder) {
            // Under an opaque face the whole shape, so that no seam shows
            // between the anti-aliased edges; else a ring, so that a
            // translucent face or none shows no outline colour inside.
            const TBox Inner = Box.Inset(FLine);
            FT.NewPath();
            AddFrameOutline(FDesc, FT, Box.L, Box.T, Box.R, Box.B);
            const bool Covered = FLook.Face != fkNone && FAlpha == 255;
            if (!Covered && !Inner.Empty()) AddFrameOutline(FDesc, FT, Inner.L, Inner.T, Inner.R, Inner.B);
            FT.FillPath(Word(OutlineColor(), OutlineAlpha()), 256, AGG_FILL_EVENODD);
            Box = Inner;
            if (Box.Empty()) return;
        }
        const TBox Outer{FDesc.Left, FDesc.Top, FDesc.Right, FDesc.Bottom};
        if (FLook.Face != fkNone) PaintFace(Box, Outer);
    }

private:
    uint32_t FaceBase(bool Bottom) const
    {
        switch (FLook.Face) {
        case fkSecond: return FDesc.SecondColor & 0xFFFFFFu;
        case fkTwo: return (Bottom ? FDesc.SecondColor : FDesc.FaceColor) & 0xFFFFFFu;
        case fkPad: {
            uint32_t Second = FDesc.SecondColor & 0xFFFFFFu;
            if (FDesc.Extra > 0) Second = ChannelAdd(Second, RoundEven(FDesc.Extra * 96));
            return Mix(FDesc.FaceColor & 0xFFFFFFu, Second, FState);
        }
        default: return FDesc.FaceColor & 0xFFFFFFu;
        }
    }
    // The face's colour at the top or bottom in the blended state.
    uint32_t FaceColor(bool Bottom) const
    {
        const uint32_t C = FaceBase(Bottom);
        const uint32_t Up = Shade(C, Bottom ? FLook.BottomUp : FLook.TopUp, FUnit);
        const uint32_t Down = Shade(C, Bottom ? FLook.BottomDown : FLook.TopDown, FUnit);
        return Mix(Up, Down, FState);
    }
    uint32_t OutlineColor() const
    {
        if (FLook.Outline == okColor) return FDesc.OutlineColor & 0xFFFFFFu;
        return Shade(FDesc.FaceColor, FLook.OutlineShade, FUnit);
    }
    // The outer ring: the outline styles' ring is their whole drawing and
    // takes their outline colour; the others' ring is the description's
    // OutlineColor.
    uint32_t RingColor() const
    {
        if (FLook.NeedsBorder && FLook.Outline != okColor) return Shade(FDesc.FaceColor, FLook.OutlineShade, FUnit);
        return FDesc.OutlineColor & 0xFFFFFFu;
    }
    int32_t OutlineAlpha() const
    {
        if (FLook.Alpha == arOutlineFade) return 255 - RoundEven(FState * 160);
        return FAlpha;
    }
    int32_t LayerAlpha(double Share = 1) const
    {
        return RoundEven(FLook.LayerAlpha * FLayerScale * Share * FAlpha / 255.0);
    }

    void FacePath(const TBox& B)
    {
        FT.NewPath();
        AddFrameOutline(FDesc, FT, B.L, B.T, B.R, B.B);
    }

    void PaintFace(const TBox& B, const TBox& Outer)
    {
        const uint32_t Top = FaceColor(false), Bottom = FaceColor(true);
        FacePath(B);
        if (Top == Bottom) FT.FillPath(Word(Top, FAlpha));
        else FT.LinearGradientPath(0, B.T, 0, B.B, Word(Top, FAlpha), Word(Bottom, FAlpha));
        const double H = B.B - B.T, W = B.R - B.L;
        switch (FLook.Layer) {
        case hlTopLine: {
            const double Edge = std::min(2 * FLine, H);
            FT.LinearGradientPath(0, B.T, 0, B.T + Edge, Word(White, LayerAlpha()), Word(White, 0));
            break;
        }
        case hlGloss: {
            // The upper half as its own shape; a frame one row high gets
            // half a row, never a division by its height.
            const TBox Upper{B.L, B.T, B.R, B.T + H * 0.5};
            if (Upper.Empty()) break;
            FacePath(Upper);
            FT.LinearGradientPath(0, Upper.T, 0, Upper.B, Word(White, LayerAlpha()), Word(White, LayerAlpha(0.3)));
            break;
        }
        case hlDarkBottom:
            FT.LinearGradientPath(0, B.T + H * 0.45, 0, B.B, Word(BlackC, 0), Word(BlackC, LayerAlpha()));
            break;
        case hlSunken:
            FT.LinearGradientPath(0, B.T, 0, B.T + std::max(H * 0.4, FLine), Word(BlackC, LayerAlpha()),
                                  Word(BlackC, 0));
            break;
        case hlCombo: {
            // The drop-down part is as wide as the face is high, on faces
            // wide enough to keep a caption beside it.
            if (W < 2 * H) break;
            const double X = B.R - H;
            {
                TVectorClip Part(FT, TRect{int32_t(std::floor(X)), int32_t(std::floor(B.T)),
                                           int32_t(std::ceil(B.R)), int32_t(std::ceil(B.B))});
                // The path still holds the face: the renderer paints the
                // part from the face's coverage where that gives the same
                // pixels as rasterising it again under the narrower clip.
                if (Part.NonEmpty()) FT.FillPath(Word(BlackC, LayerAlpha(0.6)));
            }
            FT.NewPath();
            RectPath(FT, X, B.T, X + FLine, B.B);
            FT.FillPath(Word(OutlineColor(), FAlpha));
            break;
        }
        case hlRadial:
            // FIXME: at 192 PPI this layer keeps FS_Pad and FS_Pad2Color near 54 opaque fills of
            // their rectangle against 20: the ramp index per pixel and its entry's lookup cost
            // ~0.7 ns a pixel on AVX2, with the square root or without it.
            FT.RadialGradientPath((B.L + B.R) * 0.5, B.T + H * 0.35, std::max(W, H) * 0.6, Word(White, LayerAlpha()),
                                  Word(White, 0));
            break;
        case hlCylinder:
            FT.LinearGradientPath(0, B.T, 0, B.T + H * 0.4, Word(BlackC, LayerAlpha()), Word(BlackC, 0));
            FT.LinearGradientPath(0, B.T + H * 0.6, 0, B.B, Word(BlackC, 0), Word(BlackC, LayerAlpha()));
            break;
        case hlTab:
            // The tab joins the panel below it: its face runs over the
            // outline's bottom edge to the frame's bottom.
            if (Outer.B > B.B) {
                FT.NewPath();
                RectPath(FT, B.L, B.B - FLine, B.R, Outer.B);
                FT.FillPath(Word(Bottom, FAlpha));
            }
            break;
        case hlNone: break;
        }
    }

    const TFrameDesc& FDesc;
    TDIB& FT;
    const TVectorLook& FLook;
    const TDispMetrics& FM;
    double FUnit = 24, FLayerScale = 1, FState = 0, FLine = 1;
    int32_t FAlpha = 255;
};

}  // namespace

void FrameOutlineCorners(const TFrameDesc& Desc, double L, double T, double R, double B, AggCorner Corners[4],
                         double& OL, double& OT, double& OR, double& OB)
{
    // The inward styles narrow the side of the rectangle being drawn, not
    // of the description's.
    TFrameDesc On = Desc;
    On.Left = float(L), On.Top = float(T), On.Right = float(R), On.Bottom = float(B);
    TCornerGeometry G;
    CornerGeometry(On, G);
    for (int32_t I = 0; I < 4; ++I) {
        const TFrameCorner& C = G.Corners[I];
        Corners[I] = AggCorner{C.RadiusX, C.RadiusY, C.Shape, 0, C.Tension};
    }
    OL = G.Left, OT = G.Top, OR = G.Right, OB = G.Bottom;
}

void AddFrameOutline(const TFrameDesc& Desc, TDIB& Target, double L, double T, double R, double B)
{
    if (!(R > L && B > T)) return;
    AggCorner C[4];
    double OL, OT, OR, OB;
    FrameOutlineCorners(Desc, L, T, R, B, C, OL, OT, OR, OB);
    if (!(OR > OL && OB > OT)) return;
    Target.RoundedOutline(OL, OT, OR, OB, C);
}

void DrawVectorFrame(const TFrameDesc& Desc, TDIB& Target)
{
    const TVectorLook* Look = LookOf(Desc.Style);
    if (!Look || !Finite(Desc) || !(Desc.Right > Desc.Left && Desc.Bottom > Desc.Top)) return;
    if (Look->NeedsBorder && Desc.Border == 0) return;
    // The fading styles at State 0 have nothing to show (NaN counts as 0).
    if (Look->Alpha == arStateFade && !(Desc.State > 0)) return;
    if (!Target.Renderer()) return;
    const TRect R{int32_t(std::floor(std::max(Desc.Left, -1e9f))), int32_t(std::floor(std::max(Desc.Top, -1e9f))),
                  int32_t(std::ceil(std::min(Desc.Right, 1e9f))), int32_t(std::ceil(std::min(Desc.Bottom, 1e9f)))};
    TVectorClip Clip(Target, R);
    if (!Clip.NonEmpty()) return;
    TVectorPainter(Desc, Target, *Look).Paint();
    Target.NewPath();
}

bool FrameHitTest(const TFrameDesc& Desc, TDIB& Target, double X, double Y)
{
    if (!Finite(Desc) || !std::isfinite(X) || !std::isfinite(Y)) return false;
    if (!Target.Renderer())
        return X >= Desc.Left && X < Desc.Right && Y >= Desc.Top && Y < Desc.Bottom;
    Target.NewPath();
    AddFrameOutline(Desc, Target, Desc.Left, Desc.Top, Desc.Right, Desc.Bottom);
    const bool Inside = Target.HitTestPath(X, Y);
    Target.NewPath();
    return Inside;
}
