// The frame renderer's records, geometry and bitmap-era drawing. The
// device-context styles are written once against TFrameDevice; on a bitmap
// they draw through its pixel primitives, honouring the origin and clip
// that GDI on the bitmap's DC would ignore, and with opaque alpha, which GDI
// leaves at 0 in a 32-bit section.
#include "graphics/BtnFrames.h"

#include "graphics/BtnFramesDevice.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr TQuickBorderStyleEx B(TQuickBorderStyleBit A) { return BorderBit(A); }

// Indexed by TQuickBorderStyle, so the rows must stay in the enum's order. BorderStyleToEx reads
// it forwards and ExToBorderStyle searches it backwards, which is why two rows with the same set
// cannot both be found again.
const TQuickBorderStyleEx BorderSets[BorderStyleCount] = {
    0,                                                   // bsNone
    0,                                                   // bsUnknown
    B(bsxOldRaised),                                     // bsRaised
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxOldRounded)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxBlackFill)),  // bsBlack
    B(bsxSingle),                                        // bsSingle
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxOldFlat)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxOpaque)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxMiter)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxOpaque) | B(bsxMiter)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxColor)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxColor) | B(bsxMiter)),
    TQuickBorderStyleEx(B(bsxSingle) | B(bsxRoom)),
    B(bsxDouble),                                        // bsDouble
    TQuickBorderStyleEx(B(bsxDouble) | B(bsxOldFlat)),
    TQuickBorderStyleEx(B(bsxDouble) | B(bsxOpaque)),
    TQuickBorderStyleEx(B(bsxDouble) | B(bsxMiter)),
    TQuickBorderStyleEx(B(bsxDouble) | B(bsxColor)),
    TQuickBorderStyleEx(B(bsxDoubleOutline) | B(bsxOpaque)),
    TQuickBorderStyleEx(B(bsxDoubleAlt) | B(bsxOpaque)),
};

constexpr uint32_t Black = 0;

// A platform colour as an opaque pixel.
uint32_t PixelOpaque(uint32_t C)
{
    // Red and blue trade places and alpha becomes 255: 0x00112233 turns into 0xFF332211. Pixel
    // values must not go through here twice, or the channels swap back.
    return 0xFF000000u | ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

// Nothing stops the sides from crossing: a rectangle one pixel wide comes back with Left one above
// Right. Callers have to test the result or hand it to a fill that ignores empty rectangles.
TRect Inset(const TRect& R, int32_t N = 1) { return TRect{R.Left + N, R.Top + N, R.Right - N, R.Bottom - N}; }

// FillRect at opacity 256. The frames are mostly one-pixel columns, for
// which the row kernels' call per row costs more than the pixels: those
// are stored directly when the pixel mode makes the fill a plain store.
void FillOpaque(TDIB& T, const TRect& Rect, uint32_t C)
{
    // The direct store below writes 4 bytes per pixel and replaces what was there, so any other
    // depth or pixel mode has to take FillRect.
    if (Rect.Right - Rect.Left > 2 || T.PixelMode != 0 || T.BitCount() != 32) {
        T.FillRect(Rect, C, 256);
        return;
    }
    // Storing directly bypasses FillRect, so the clip has to be applied here; without it the loop
    // could write outside the clip or the bitmap's rows.
    const TRect R = IntersectRects(Rect, T.ClipRect());
    if (IsRectEmpty(R)) return;
    uint8_t* Row = T.ScanLine(R.Top) + ptrdiff_t(R.Left) * 4;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y, Row += T.WidthBytes())
        for (int32_t X = 0; X < R.Width(); ++X) std::memcpy(Row + X * 4, &C, 4);
}

// FillFrame and Draw3DFrame at opacity 256, band by band as they fill.
void FillFrameOpaque(TDIB& T, const TRect& R, uint32_t C, int32_t W)
{
    // The top and bottom bands own the corners and the side bands fill only the rows between. With
    // R = 0,0,10,8 and W = 2 they cover rows 0-1 and 6-7, then rows 2-5. The min and max keep a
    // band thicker than the frame from spilling over the opposite side.
    FillOpaque(T, TRect{R.Left, R.Top, R.Right, std::min(R.Bottom, R.Top + W)}, C);
    FillOpaque(T, TRect{R.Left, std::max(R.Top, R.Bottom - W), R.Right, R.Bottom}, C);
    FillOpaque(T, TRect{R.Left, R.Top + W, std::min(R.Right, R.Left + W), R.Bottom - W}, C);
    FillOpaque(T, TRect{std::max(R.Left, R.Right - W), R.Top + W, R.Right, R.Bottom - W}, C);
}

void Draw3DFrameOpaque(TDIB& T, const TRect& R, uint32_t L, uint32_t D)
{
    // No pixel is painted twice, and the top right and bottom left corners belong to D. In a 4 by
    // 4 frame the top line takes x 0-2, the bottom line x 0-3, the left line rows 1-2 and the
    // right line rows 0-2.
    FillOpaque(T, TRect{R.Left, R.Top, R.Right - 1, R.Top + 1}, L);
    FillOpaque(T, TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, D);
    FillOpaque(T, TRect{R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, L);
    FillOpaque(T, TRect{R.Right - 1, R.Top, R.Right, R.Bottom - 1}, D);
}

// The device operations on a bitmap's pixels.
class TDIBFrameDevice final : public TFrameDevice {
public:
    // Keeps a reference only, so the bitmap must outlive the device. Colours arrive in platform
    // order and each operation converts them with PixelOpaque.
    explicit TDIBFrameDevice(TDIB& Target) : FTarget(Target) {}
    void FillSolid(const TRect& R, uint32_t C) override
    {
        if (!IsRectEmpty(R)) FillOpaque(FTarget, R, PixelOpaque(C));
    }
    void FrameRect(const TRect& R, uint32_t C) override
    {
        if (!IsRectEmpty(R)) FillFrameOpaque(FTarget, R, PixelOpaque(C), 1);
    }
    void Pixel(int32_t X, int32_t Y, uint32_t C) override { FTarget.PutPixel(X, Y, PixelOpaque(C)); }
    void Polyline3(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t C) override
    {
        // Each segment leaves out its end point, so the shared corner is painted once, by the
        // second segment, and the last point of the whole line stays untouched. Callers aim one
        // pixel further where they want that last pixel covered.
        Segment(X0, Y0, X1, Y1, C);
        Segment(X1, Y1, X2, Y2, C);
    }

private:
    // The pixels a one-pixel pen covers from the start up to, not
    // including, the end.
    void Segment(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t C)
    {
        // Only vertical and horizontal segments are drawn; a slanted or zero-length one paints
        // nothing. Going up from Y0 = 5 to Y1 = 2 fills rows 3 to 5: the start is included and the
        // end is not, hence the + 1 on both bounds.
        if (X0 == X1) {
            if (Y1 > Y0) FillSolid(TRect{X0, Y0, X0 + 1, Y1}, C);
            else if (Y1 < Y0) FillSolid(TRect{X0, Y1 + 1, X0 + 1, Y0 + 1}, C);
        } else if (Y0 == Y1) {
            if (X1 > X0) FillSolid(TRect{X0, Y0, X1, Y0 + 1}, C);
            else FillSolid(TRect{X1 + 1, Y0, X0 + 1, Y0 + 1}, C);
        }
    }
    TDIB& FTarget;
};

// Keeps a bitmap's drawing inside one rectangle for the duration.
class TClipSaver {
public:
    // FSaved is taken in the initializer list, before IntersectClip narrows the clip in the body;
    // the destructor puts that earlier clip back on every way out of the scope.
    TClipSaver(TDIB& Dib, const TRect& R) : FDib(Dib), FSaved(Dib.ClipRect()) { FNonEmpty = Dib.IntersectClip(R); }
    ~TClipSaver() { FDib.SetClipRect(FSaved); }
    // A copy would restore the clip a second time, possibly after someone else had changed it.
    TClipSaver(const TClipSaver&) = delete;
    TClipSaver& operator=(const TClipSaver&) = delete;
    bool NonEmpty() const { return FNonEmpty; }

private:
    TDIB& FDib;
    TRect FSaved;
    bool FNonEmpty = false;
};

void Lines3D(TFrameDevice& D, const TRect& R, uint32_t C1, uint32_t C2)
{
    // The four lines overlap at the corners and the later ones win, so C2 ends up owning the top
    // right and bottom left pixels. Reordering the calls would change those corners.
    D.FillSolid(TRect{R.Left, R.Top, R.Right, R.Top + 1}, C1);
    D.FillSolid(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, C1);
    D.FillSolid(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, C2);
    D.FillSolid(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, C2);
}

void FrameAndFill(TFrameDevice& D, const TRect& R, uint32_t F, uint32_t C)
{
    if (IsRectEmpty(R)) return;
    D.FrameRect(R, F);
    // A frame two pixels wide or high is all border: its inset is empty and the fill is skipped.
    const TRect I = Inset(R);
    if (!IsRectEmpty(I)) D.FillSolid(I, C);
}

// Row i of H from B (top) to A (bottom).
void VerticalGradient(TFrameDevice& D, const TRect& R, uint32_t A, uint32_t Bc)
{
    const int32_t H = R.Height();
    // Besides skipping empty rectangles, this keeps H - 1 from being zero in the division below.
    // With H = 5 the weights are 0, 64, 128, 192 and 256, so the first and last rows get the pure
    // end colours.
    if (H <= 1) return;
    for (int32_t I = 0; I < H; ++I)
        D.FillSolid(TRect{R.Left, R.Top + I, R.Right, R.Top + I + 1}, ColorLerp(A, Bc, I * 256 / (H - 1)));
}

// What FS_GolFlat2 draws with: on a bitmap opaque fills and a transparent
// black ring, on a device its opaque fills and a black ring.
struct TGolFlat2Sink {
    virtual void Fill(const TRect& R, uint32_t C) = 0;
    // Second marks the inner ring. Both sinks then ignore C1 and use a light side of their own, so
    // a C1 passed for that ring has no effect.
    virtual void Ring(const TRect& R, bool Second, uint32_t C1, uint32_t C2) = 0;
    virtual void Pixel(int32_t X, int32_t Y, uint32_t C) = 0;

protected:
    // Protected and not virtual: sinks are locals passed by reference and cannot be deleted
    // through this base.
    ~TGolFlat2Sink() = default;
};

// The bands of the face follow the height; frames too flat for a second
// ring stop after the first, so no band or ring lands above the face or
// across the first ring.
void GolFlat2Drawing(TGolFlat2Sink& K, TRect R, const TColorScheme& S, bool Down)
{
    // D is the height of the upper band, taken from the full height before any ring is removed.
    // Height 23 gives 10; raised, the face ends up 20 rows high and splits into 10, 1 and 9 rows.
    // Pressed, D becomes 11 and the 21 rows split into 11, 1 and 9.
    int32_t D = RoundEven((R.Height() - 3) * 0.5);
    if (Down) {
        K.Fill(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, S.Dark);
        K.Fill(TRect{R.Left, R.Top, R.Right, R.Top + 1}, S.Dark);
        // The dark lines are now outside R, so the next two edges are drawn within what remains
        // and do not touch them.
        ++R.Left, ++R.Top;
        const uint32_t E = SchemeShade(S, -0.72f);
        K.Fill(TRect{R.Right - 1, R.Top, R.Right, R.Bottom - 1}, E);
        K.Fill(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, E);
        --R.Right, --R.Bottom;
        ++D;
    } else {
        K.Ring(R, false, S.Light, S.Dark);
        // Has to follow the ring, which would otherwise paint over this highlight on its corner.
        K.Pixel(R.Left, R.Top, SchemeShade(S, 1.65f));
        R = Inset(R);
        if (R.Left >= R.Right || R.Top >= R.Bottom) return;
        K.Ring(R, true, 0, SchemeShade(S, 0.25f));
        R = Inset(R);
        // Right and Bottom are exclusive, so after the inset this point lies on the inner ring's
        // bottom right corner. From an outer frame of 0..20, R is now 2..18 and the pixel at 18,18
        // is the last one of the ring 1..19.
        K.Pixel(R.Right, R.Bottom, SchemeShade(S, 0.55f));
        // The face grows one pixel to the left and, below, one upwards, covering the light side of
        // the inner ring; only the ring's right and bottom lines stay visible.
        --R.Left;
        if (R.Left >= R.Right) return;
        --R.Top;
    }
    if (IsRectEmpty(R)) return;
    // Must come after the empty test, because std::clamp needs an upper bound that is not below
    // the lower one. It keeps the bands inside the face when a low frame makes D negative or
    // larger than the face.
    D = std::clamp(D, 0, R.Height());
    const uint32_t C = S.Color;
    // The face is an upper band slightly lighter than the scheme colour, a single row slightly
    // darker, and a darker remainder. The min below drops the single row when the upper band
    // already fills the face.
    K.Fill(TRect{R.Left, R.Top, R.Right, R.Top + D}, ChannelAdd(C, Down ? 4 : 5));
    K.Fill(TRect{R.Left, R.Top + D, R.Right, std::min(R.Top + D + 1, R.Bottom)}, ChannelAdd(C, -2));
    K.Fill(TRect{R.Left, R.Top + D + 1, R.Right, R.Bottom}, ChannelAdd(C, -4));
}

class TDeviceGolSink final : public TGolFlat2Sink {
public:
    explicit TDeviceGolSink(TFrameDevice& D) : FD(D) {}
    void Fill(const TRect& R, uint32_t C) override { FD.FillSolid(R, C); }
    void Ring(const TRect& R, bool Second, uint32_t C1, uint32_t C2) override
    {
        // Lines3D paints the outer ring with both scheme colours; for the inner ring the light
        // side is black, and the face drawn afterwards covers it.
        Lines3D(FD, R, Second ? Black : C1, C2);
    }
    void Pixel(int32_t X, int32_t Y, uint32_t C) override { FD.Pixel(X, Y, C); }

private:
    TFrameDevice& FD;
};

class TBitmapGolSink final : public TGolFlat2Sink {
public:
    explicit TBitmapGolSink(TDIB& T) : FT(T) {}
    void Fill(const TRect& R, uint32_t C) override { FillOpaque(FT, R, PixelOpaque(C)); }
    void Ring(const TRect& R, bool Second, uint32_t C1, uint32_t C2) override
    {
        // The second ring's light side is transparent black, as the face
        // then covers it.
        Draw3DFrameOpaque(FT, R, Second ? 0u : PixelOpaque(C1), PixelOpaque(C2));
    }
    void Pixel(int32_t X, int32_t Y, uint32_t C) override { FT.PutPixel(X, Y, PixelOpaque(C)); }

private:
    TDIB& FT;
};

void GolFlatUp(TFrameDevice& D, TRect R, const TColorScheme& S)
{
    Lines3D(D, R, S.Light, S.Dark);
    // Highlights the top left corner, so it must come after the lines that also cover that pixel.
    D.Pixel(R.Left, R.Top, SchemeShade(S, 1.75f));
    R = Inset(R);
    Lines3D(D, R, SchemeShade(S, -0.3f), SchemeShade(S, 0.25f));
    R = Inset(R);
    D.FillSolid(R, S.Color);
    // R has been inset twice, so its exclusive corner is the bottom right pixel of the inner ring,
    // just outside the fill above.
    D.Pixel(R.Right, R.Bottom, SchemeShade(S, 0.55f));
}

void FillGlass(TDIB& T, const TRect& R, const TColorScheme& S, bool Down)
{
    const int32_t H = R.Height();
    if (H <= 0) return;
    // A platform colour has no alpha of its own: the glass is opaque.
    const uint32_t Base = PixelOpaque(ChannelAdd(S.Color, Down ? 16 : 0));
    const int32_t O = Down ? 6 : 0;
    // One row has no fall-off to spread (and no H - 1 to divide by).
    const double K = H > 1 ? 1.0 / ((H - 1) * 0.8) : 0.0;
    // Dv falls from 1 in the first row to 0.375 in the last, whatever the height, so the darkening
    // E runs from 0 to RoundEven(12.03) = 12. With H = 21, K is 0.0625 and the last row has Dv = 1
    // - 20 * 0.0625 * 0.5.
    for (int32_t I = 0; I < H; ++I) {
        const double Dv = 1 - I * K * 0.5;
        const int32_t E = RoundEven((1 - Dv * Dv) * 14);
        const uint32_t F = ChannelAdd(Base, -E - 16);
        // Edge marks the first and last row and Near the rows next to them. In very low frames one
        // row can be both: with H = 2, row 0 is also H - 2.
        const int32_t Edge = (I == 0 || I == H - 1) ? 1 : 0;
        const int32_t Near = (I == 1 || I == H - 2) ? 1 : 0;
        const int32_t Y = R.Top + I;
        // The + 16 cancels the - 16 inside F, so the end columns stay brighter than the face
        // between them, which gets a further - 18. For a raised frame the offsets from Base in row
        // 0 add up to +12 at the ends and +2 in the middle.
        const uint32_t Ends = ChannelAdd(F, -O + 12 * Edge + 16);
        FillOpaque(T, TRect{R.Left, Y, R.Left + 1, Y + 1}, Ends);
        FillOpaque(T, TRect{R.Right - 1, Y, R.Right, Y + 1}, Ends);
        FillOpaque(T, TRect{R.Left + 1, Y, R.Right - 1, Y + 1},
                   ChannelAdd(F, -O + 34 * Edge + 10 * Near + 2 * (I < 3 ? 1 : 0) - 18));
    }
}

const TDispMetrics& MetricsOf(const TFrameDesc& Desc)
{
    // Stands in when a description has no metrics. It is built once, on first use, and shared, so
    // returning a reference to it is valid for the whole run.
    static const TDispMetrics At96;
    return Desc.Metrics ? *Desc.Metrics : At96;
}

// Range tests on the enum's order: a style inserted between the two end values joins the group,
// and one moved out leaves it. The same holds for IsBean.
bool IsSkew(TBtnCornerStyle C) { return C >= BC_Skew_H && C <= BC_SharpSkew_V; }
bool IsBean(TBtnCornerStyle C) { return C >= BC_Bean && C <= BC_Bean_Alt_H; }

}  // namespace

// --- conversions ------------------------------------------------------------------

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle S)
{
    // A value past the end of the table gives the empty set instead of an out-of-range read.
    return S < BorderStyleCount ? BorderSets[S] : TQuickBorderStyleEx(0);
}

TQuickBorderStyle ExToBorderStyle(TQuickBorderStyleEx X)
{
    // The first match wins. The empty set therefore comes back as the table's first entry, bsNone,
    // and never as bsUnknown from the second; a combination not in the table falls through to
    // bsUnknown.
    for (int32_t I = 0; I < BorderStyleCount; ++I)
        if (BorderSets[I] == X) return TQuickBorderStyle(I);
    return bsUnknown;
}

int32_t BorderWidthOf(TQuickBorderStyle S)
{
    // The width is in whole pixels and is not scaled by the metrics. DrawFrame insets the frame by
    // it, and PaintDeviceBorder fills a band this wide for styles without a drawing, so both must
    // get the same number.
    switch (S) {
    case bsNone:
    case bsUnknown:
    case bsRaised: return 0;
    case bsDouble:
    case bsFlatDouble:
    case bsOpaqueDouble:
    case bsMiterDouble:
    case bsColorDouble:
    case bsOutlineDouble:
    case bsOpaqueDoubleAlt: return 2;
    default: return S < BorderStyleCount ? 1 : 0;
    }
}

// --- geometry ---------------------------------------------------------------------

void CornerGeometry(const TFrameDesc& Desc, float L, float T, float R, float Bt, TCornerGeometry& G)
{
    const TDispMetrics& M = MetricsOf(Desc);
    // Half the width and half the height, held at zero for a box whose sides cross, so the derived
    // radii and limits below do not turn negative through it.
    const double A = std::max(0.0, (double(R) - L) * 0.5), D = std::max(0.0, (double(Bt) - T) * 0.5);
    // Shorter reaches for elongated styles, each capped by the half side it runs along. A box 90
    // by 30 has A = 45 and D = 15, which gives Mn = 15, Gv = 10, Hv = 6, Lv = 7.5 and Ov = 15.
    const double Mn = std::min(A, D), Gv = std::min(A, D * 2 / 3), Hv = std::min(A, D * 0.4),
                 Lv = std::min(A, D * 0.5), Ov = std::min(D, A * 2 / 3);
    const double Scale = M.Scale;
    // Starts from the box passed in; corners of the inward styles may move these sides further in
    // at the end of the loop.
    G.Left = L, G.Top = T, G.Right = R, G.Bottom = Bt;
    for (int32_t I = 0; I < 4; ++I) {
        const TBtnCornerStyle C = Desc.Corners[I];
        double X = 0, Y = 0, Tn = 1;
        int32_t Shape = 1;
        switch (C) {
        case BC_Rounded_Light: X = Y = Scale / 3; break;
        case BC_Rounded_Medium: X = Y = Scale * 3.5; break;
        case BC_Rounded_Full:
        case BC_Rounded_Full_MoreRoom: X = Y = Mn; break;
        case BC_Rounded_Full_H: X = Y = D; break;
        case BC_Rounded_Full_V: X = Y = A; break;
        case BC_Rounded_Rel_Light: X = Y = Mn * 0.0625; break;
        case BC_Balloon_Light: X = Y = Mn / 3, Tn = 0; break;
        case BC_Balloon_Medium: X = Y = Mn * 2 / 3, Tn = 0; break;
        case BC_Balloon_Full: X = A, Y = D, Tn = 0.5; break;
        case BC_CRT: X = A, Y = D, Tn = 0; break;
        // In a tiny box the subtraction can go below zero; the clamp after the switch brings such
        // a radius back to 0.
        case BC_Pad_Soft: X = Y = Mn - M.ScaleInt(1), Shape = 12, Tn = 0.92; break;
        case BC_Pad_Light: X = Y = Mn - M.ScaleInt(1), Shape = 13, Tn = 0.92; break;
        case BC_Pad_Medium: X = Y = Mn - M.ScaleInt(1), Shape = 13, Tn = 0.84; break;
        case BC_Pad_Full: X = Y = Mn - M.ScaleInt(1), Shape = 13, Tn = 0.76; break;
        case BC_Pad_Cut: X = Y = Mn * 0.4, Shape = 12, Tn = 1.0 / 3; break;
        case BC_Bulge_H: X = M.ScaleInt(4), Y = Mn, Tn = 2.0 / 3; break;
        case BC_Bulge_V: X = Mn, Y = M.ScaleInt(4), Tn = 2.0 / 3; break;
        case BC_Drop_H: X = Gv, Y = D; break;
        case BC_Drop_V: X = A, Y = Ov; break;
        case BC_Bean: X = A, Y = D, Tn = 0.15; break;
        case BC_Bean_H: X = Gv, Y = D, Tn = 0.15; break;
        case BC_Bean_V: X = A, Y = Ov, Tn = 0.15; break;
        case BC_Bean_Alt_H: X = std::min(Mn, double(M.ScaleF(11))), Y = std::min(D, double(M.ScaleF(11))), Tn = 0.15; break;
        case BC_Cushion_Light_H: X = Hv, Y = D, Tn = 0; break;
        case BC_Cushion_Medium_H: X = Lv, Y = D, Tn = 0.1; break;
        case BC_Drop_In_H: X = -Gv, Y = D; break;
        // A negative radius means the side bends inwards. With D = 15 the product is about -5.56,
        // rounded to -6, so X is -5.85. FrameInnerRect uses the same factor with a positive sign
        // for its inset, so the two must change together.
        case BC_Arrow_In_H: X = RoundEven(D * -0.37091717720031736) + 0.15, Y = D, Shape = 4, Tn = 0.45; break;
        case BC_Arrow_In_V: X = A, Y = RoundEven(A * -0.37091717720031736) + 0.15, Shape = 5, Tn = 0.45; break;
        case BC_Arrow_Out_H: X = RoundEven(D * 0.824260393778483), Y = D, Shape = 2, Tn = 0.225; break;
        case BC_Arrow_Out_V: X = A, Y = RoundEven(A * 0.824260393778483), Shape = 3, Tn = 0.225; break;
        // Skews run along the whole side, so they use the full height or width instead of half. A
        // height of 30 gives Y = 30 and X of about 19.8.
        case BC_Skew_H: X = (double(Bt) - T) * 0.6590990320875273, Y = double(Bt) - T, Shape = 8, Tn = 0.3; break;
        case BC_Skew_V: X = double(R) - L, Y = (double(R) - L) * 0.6590990320875273, Shape = 9, Tn = 0.3; break;
        case BC_AltSkew_H: X = (double(Bt) - T) * 0.7121320427833697, Y = double(Bt) - T, Shape = 10, Tn = 0.3; break;
        case BC_AltSkew_V: X = double(R) - L, Y = (double(R) - L) * 0.7121320427833697, Shape = 11, Tn = 0.3; break;
        case BC_SharpSkew_H: X = (double(Bt) - T) * 0.5, Y = double(Bt) - T, Shape = 0; break;
        case BC_SharpSkew_V: X = double(R) - L, Y = (double(R) - L) * 0.5, Shape = 0; break;
        default: Shape = 0; break;  // BC_Square and any other value
        }
        // Two corners share each side: each keeps to its half of it, a skew
        // (whose partner corners are square) to the whole side. Only the
        // inward styles bend below zero; circular corners stay circular.
        double LimX = IsSkew(C) ? 2 * A : A, LimY = IsSkew(C) ? 2 * D : D;
        // Equal radii share the smaller limit. BC_Rounded_Full_H in a box 20 wide and 30 high asks
        // for 15 by 15; the half width is 10, so both become 10 instead of 10 by 15.
        if (X == Y) LimX = LimY = std::min(LimX, LimY);
        const bool InX = C == BC_Drop_In_H || C == BC_Arrow_In_H, InY = C == BC_Arrow_In_V;
        X = std::clamp(X, InX ? -LimX : 0.0, LimX);
        Y = std::clamp(Y, InY ? -LimY : 0.0, LimY);
        TFrameCorner& K = G.Corners[I];
        K.RadiusX = float(X), K.RadiusY = float(Y), K.Shape = Shape, K.Tension = float(Tn);
        if (InX) {
            // RadiusX is negative here, so subtracting it moves the side to the right: -5.85 with
            // Desc.Left = 0 gives 5.85. Both left corners measure from Desc.Left and max keeps the
            // deeper one, so their insets do not add up. The other sides work the same way.
            if (I == fcTopLeft || I == fcBottomLeft) G.Left = std::max(G.Left, Desc.Left - K.RadiusX);
            else G.Right = std::min(G.Right, Desc.Right + K.RadiusX);
        } else if (InY) {
            if (I == fcTopLeft || I == fcTopRight) G.Top = std::max(G.Top, Desc.Top - K.RadiusY);
            else G.Bottom = std::min(G.Bottom, Desc.Bottom + K.RadiusY);
        }
    }
}

void FrameInnerRect(TFrameDesc& Desc)
{
    // The description is changed in place, so a second call would shrink an already shrunken
    // frame. Only styles listed in the switch add an inset; the others keep 0.
    const double A = std::max(0.0, (double(Desc.Right) - Desc.Left) * 0.5),
                 D = std::max(0.0, (double(Desc.Bottom) - Desc.Top) * 0.5), Mn = std::min(A, D);
    double X[4] = {}, Y[4] = {};
    for (int32_t I = 0; I < 4; ++I) {
        switch (Desc.Corners[I]) {
        case BC_Rounded_Full: X[I] = Y[I] = Mn * 0.25; break;
        case BC_Rounded_Full_MoreRoom: X[I] = Y[I] = Mn * 0.1; break;
        case BC_Rounded_Full_H:
        case BC_Arrow_Out_H: X[I] = D * 0.25; break;
        case BC_Rounded_Full_V:
        case BC_Arrow_Out_V: Y[I] = A / 3; break;
        case BC_Drop_H: X[I] = Mn * 2 / 3 * 0.25; break;
        case BC_Drop_V: Y[I] = Mn * 2 / 3 * 0.25; break;
        case BC_Drop_In_H: X[I] = Mn * 2 / 3; break;
        case BC_Arrow_In_H: X[I] = RoundEven(D * 0.37091717720031736); break;
        case BC_Arrow_In_V: Y[I] = RoundEven(A * 0.37091717720031736); break;
        case BC_Skew_H:
        case BC_AltSkew_H:
        // Uses 0.3 of the full height, not of half of it, as a skew runs along the whole side.
        case BC_SharpSkew_H: X[I] = (double(Desc.Bottom) - Desc.Top) * 0.3; break;
        case BC_Skew_V:
        case BC_AltSkew_V:
        case BC_SharpSkew_V: Y[I] = (double(Desc.Right) - Desc.Left) * 0.3; break;
        default: break;
        }
    }
    constexpr double Tiny = 1.0 / 65536;
    // Each side takes the larger inset of its two corners, so the content clears both. Tiny is
    // added even for square corners, which makes a frame of zero size cross by a hair; the checks
    // below then collapse it to its middle.
    double L = Desc.Left + std::max(X[fcTopLeft], X[fcBottomLeft]) + Tiny;
    double R = Desc.Right - (std::max(X[fcTopRight], X[fcBottomRight]) + Tiny);
    double T = Desc.Top + std::max(Y[fcTopLeft], Y[fcTopRight]) + Tiny;
    double Bt = Desc.Bottom - (std::max(Y[fcBottomRight], Y[fcBottomLeft]) + Tiny);
    // Insets wider than the frame meet in the middle instead of crossing.
    if (L > R) L = R = (L + R) * 0.5;
    if (T > Bt) T = Bt = (T + Bt) * 0.5;
    Desc.Left = float(L), Desc.Right = float(R), Desc.Top = float(T), Desc.Bottom = float(Bt);
}

void FaceSpan(const TFrameDesc& Desc, TFrameAxis Axis, float& Start, float& Stop)
{
    TCornerGeometry G;
    CornerGeometry(Desc, G);
    // The length a corner takes from the straight part of a side: nothing for the bean styles, 85
    // percent of the radius for BC_Arrow_Out_H, otherwise the radius. An inward corner's negative
    // radius lengthens the span beyond the side that CornerGeometry pulled in.
    auto Counted = [&](int32_t I, bool Vertical) {
        const TBtnCornerStyle C = Desc.Corners[I];
        const float V = Vertical ? G.Corners[I].RadiusY : G.Corners[I].RadiusX;
        if (IsBean(C)) return 0.0f;
        return C == BC_Arrow_Out_H ? V * 0.85f : V;
    };
    // Only one side is measured for each direction: the right corners for the vertical span and
    // the bottom corners for the horizontal one. Different corners on the opposite side do not
    // change the result.
    if (Axis == faVertical) {
        Start = G.Top + Counted(fcTopRight, true);
        Stop = G.Bottom - Counted(fcBottomRight, true);
    } else {
        Start = G.Left + Counted(fcBottomLeft, false);
        Stop = G.Right - Counted(fcBottomRight, false);
    }
}

// --- the bitmap-era drawing ---------------------------------------------------------

bool IsDeviceFrame(TBtnFrameStyle Style)
{
    // Must list exactly the styles that PaintDeviceFrame has a case for. DrawBitmapFrame sends the
    // rest to PaintBitmapFill, and either painter silently draws nothing for a style it lacks.
    switch (Style) {
    case FS_Gol3D:
    case FS_Gol3D2:
    case FS_GolFlat:
    case FS_GolGradient:
    case FS_Raised:
    case FS_Engraved:
    case FS_Glass2:
    case FS_GolFlatOld: return true;
    default: return false;
    }
}

void PaintDeviceFrame(TBtnFrameStyle Style, TFrameDevice& D, TRect R, const TColorScheme& S, bool Down)
{
    switch (Style) {
    case FS_GolFlat:
    case FS_GolFlatOld:
        if (!Down) {
            GolFlatUp(D, R, S);
            return;
        }
        D.FillSolid(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, Style == FS_GolFlat ? Black : S.Dark);
        D.FillSolid(TRect{R.Left, R.Top, R.Right, R.Top + 1}, Style == FS_GolFlat ? Black : S.Dark);
        R = TRect{R.Left + 1, R.Top + 1, R.Right, R.Bottom};
        if (Style == FS_GolFlat) FrameAndFill(D, R, S.Dark, S.Color);
        else D.FillSolid(R, S.Color);
        return;
    case FS_Gol3D:
    case FS_Gol3D2: {
        D.FrameRect(R, Black);
        // Pressed, the drawing starts inside the black frame. Raised, it keeps the outer left and
        // top, so its first ring paints over the black there and black remains only on the right
        // and bottom.
        if (Down) ++R.Left, ++R.Top;
        --R.Right, --R.Bottom;
        TDeviceGolSink K(D);
        GolFlat2Drawing(K, R, S, Down);
        return;
    }
    case FS_GolGradient:
        if (Down) {
            D.FrameRect(R, Black);
            // Runs up the left side and along the top just inside the black frame. The end point
            // is left out, so for R = 0..20 the line stops at x = 18 and the black column at 19
            // survives.
            D.Polyline3(R.Left + 1, R.Bottom - 2, R.Left + 1, R.Top + 1, R.Right - 1, R.Top + 1, S.Dark);
            VerticalGradient(D, TRect{R.Left + 2, R.Top + 2, R.Right - 1, R.Bottom - 1}, SchemeShade(S, -0.5f),
                             SchemeShade(S, 0.5f));
            return;
        }
        // The last point lies one row above the frame because end points are not drawn; aiming at
        // R.Top would leave the top right pixel unpainted.
        D.Polyline3(R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1, R.Right - 1, R.Top - 1, Black);
        --R.Right, --R.Bottom;
        Lines3D(D, R, S.Light, S.Dark);
        R = Inset(R);
        Lines3D(D, R, SchemeShade(S, -0.3f), SchemeShade(S, 0.25f));
        R = Inset(R);
        VerticalGradient(D, R, SchemeShade(S, -0.1f), SchemeShade(S, 0.55f));
        D.Pixel(R.Right, R.Bottom, SchemeShade(S, 0.5f));
        return;
    case FS_Raised:
        Lines3D(D, R, Down ? S.Dark : S.Light, Down ? S.Light : S.Dark);
        D.FillSolid(Inset(R), S.Color);
        return;
    case FS_Engraved:
        Lines3D(D, R, S.Dark, S.Light);
        R = Inset(R);
        if (Down) {
            // The black line takes the left column and top row of the inset area, so R then gives
            // up just those two sides before the fill.
            D.Polyline3(R.Left, R.Bottom - 1, R.Left, R.Top, R.Right, R.Top, Black);
            ++R.Left, ++R.Top;
        } else {
            Lines3D(D, R, S.Light, S.Dark);
            R = Inset(R);
        }
        D.FillSolid(R, S.Color);
        return;
    case FS_Glass2:
        Lines3D(D, R, SchemeShade(S, 0.7f), Black);
        D.Pixel(R.Left, R.Top, SchemeShade(S, 2));
        R = Inset(R);
        Lines3D(D, R, Black, SchemeShade(S, -0.7f));
        R = Inset(R);
        // This corner belongs to the inner ring and lies outside R, so the black fill that follows
        // does not cover it.
        D.Pixel(R.Right, R.Bottom, S.Color);
        D.FillSolid(R, Black);
        return;
    default: return;
    }
}

void PaintBitmapFill(TBtnFrameStyle Style, TDIB& T, TRect R, const TColorScheme& S, bool Down,
                     const TDispMetrics& Metrics)
{
    switch (Style) {
    case FS_GolFlat2: {
        TBitmapGolSink K(T);
        GolFlat2Drawing(K, R, S, Down);
        return;
    }
    case FS_Plain: T.FillRect(R, PixelOpaque(S.Color), 256); return;
    case FS_FlatBorder: {
        const int32_t W = Metrics.LineWidth;
        FillFrameOpaque(T, R, 0xFF000000u, W);
        R = Inset(R, W);
        const uint32_t E = PixelOpaque(S.Color);
        if (Down) {
            // Pressed, the face moves by one line width and a dark band fills the gap. From 0..40
            // with W = 2 the black border leaves 2..38 and the face becomes 4..38; the dark band
            // takes rows 2-3 across and columns 2-3 below them.
            R.Left += W, R.Top += W;
            T.FillRect(R, E, 256);
            const uint32_t Dk = PixelOpaque(S.Dark);
            T.FillRect(TRect{R.Left - W, R.Top - W, R.Right, R.Top}, Dk, 256);
            FillOpaque(T, TRect{R.Left - W, R.Top, R.Left, R.Bottom}, Dk);
        } else {
            FillFrameOpaque(T, R, PixelOpaque(SchemeShade(S, 1.4f)), W);
            T.FillRect(Inset(R, W), E, 256);
        }
        return;
    }
    case FS_Glass: FillGlass(T, R, S, Down); return;
    default: return;
    }
}

void PaintDeviceBorder(TQuickBorderStyle Style, TFrameDevice& D, TRect R, const TColorScheme& S)
{
    switch (Style) {
    case bsNone: return;
    case bsRaised:
        Lines3D(D, R, S.Light, S.Dark);
        D.Pixel(R.Left, R.Top, SchemeShade(S, 1.75f));
        return;
    case bsSingle:
    case bsDouble:
        Lines3D(D, R, S.Dark, S.Light);
        // Drawn after the lines because it brightens a corner pixel they have just painted.
        D.Pixel(R.Right - 1, R.Bottom - 1, SchemeShade(S, 1.75f));
        if (Style == bsDouble) D.FrameRect(Inset(R), Black);
        return;
    case bsFlatSingle:
    case bsFlatDouble:
        Lines3D(D, R, S.Light, S.Light);
        if (Style == bsFlatDouble) D.FrameRect(Inset(R), Black);
        return;
    case bsBlack: D.FrameRect(R, Black); return;
    default: {
        // No drawing of their own: the band the control reserves gets the
        // background, not whatever was there before.
        const int32_t W = BorderWidthOf(Style);
        // A style with no reserved width, such as bsUnknown, leaves the target untouched. The min
        // and max below keep the bands inside a rectangle smaller than the border.
        if (W <= 0 || IsRectEmpty(R)) return;
        D.FillSolid(TRect{R.Left, R.Top, R.Right, std::min(R.Bottom, R.Top + W)}, S.Color);
        D.FillSolid(TRect{R.Left, std::max(R.Top, R.Bottom - W), R.Right, R.Bottom}, S.Color);
        D.FillSolid(TRect{R.Left, R.Top + W, std::min(R.Right, R.Left + W), R.Bottom - W}, S.Color);
        D.FillSolid(TRect{std::max(R.Left, R.Right - W), R.Top + W, R.Right, R.Bottom - W}, S.Color);
        return;
    }
    }
}

void DrawBitmapFrame(TBtnFrameStyle Style, TDIB& Target, const TRect& R, const TColorScheme& Scheme, float State,
                     const TDispMetrics& Metrics)
{
    if (!IsBitmapEraFrame(Style) || IsRectEmpty(R)) return;
    // The procedures reach one ring beyond a too-small rectangle; the clip
    // keeps every frame inside its own.
    TClipSaver Clip(Target, R);
    if (!Clip.NonEmpty()) return;
    // Only a state of exactly 1 looks pressed; a value in between, such as 0.5, draws the raised
    // frame, as these styles have no intermediate picture.
    const bool Down = State == 1;
    if (IsDeviceFrame(Style)) {
        TDIBFrameDevice D(Target);
        PaintDeviceFrame(Style, D, R, Scheme, Down);
    } else {
        PaintBitmapFill(Style, Target, R, Scheme, Down, Metrics);
    }
}

void DrawBorderDIB(TQuickBorderStyle Style, TDIB& Target, const TRect& R, const TColorScheme& Scheme)
{
    if (Style == bsNone || IsRectEmpty(R)) return;
    TClipSaver Clip(Target, R);
    if (!Clip.NonEmpty()) return;
    TDIBFrameDevice D(Target);
    PaintDeviceBorder(Style, D, R, Scheme);
}

void DrawFrame(const TFrameDesc& Desc, TDIB& Target)
{
    if (IsBitmapEraFrame(Desc.Style)) {
        TRect R{RoundEven(Desc.Left), RoundEven(Desc.Top), RoundEven(Desc.Right), RoundEven(Desc.Bottom)};
        // The border uses the outline colour's scheme and the frame then moves inside it: bsDouble
        // turns 0..20 into 2..18. A set that matches no style becomes bsUnknown, which draws
        // nothing and has width 0, so the frame keeps the full rectangle.
        if (Desc.Border) {
            const TQuickBorderStyle BS = ExToBorderStyle(Desc.Border);
            DrawBorderDIB(BS, Target, R, FrameScheme(Desc.OutlineColor));
            R = Inset(R, BorderWidthOf(BS));
        }
        // The inset may have left R empty; DrawBitmapFrame returns at once in that case, so no
        // check is needed here.
        DrawBitmapFrame(Desc.Style, Target, R, FrameScheme(Desc.FaceColor), Desc.State, MetricsOf(Desc));
        return;
    }
    if (IsVectorFrame(Desc.Style)) {
        DrawVectorFrame(Desc, Target);
        return;
    }
    // FS_Bitmap, FS_Transparent and FS_VectorTransparent draw no frame.
}
