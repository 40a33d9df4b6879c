// The frame renderer's records, corner geometry and bitmap-era drawing:
// pixels checked against the formulas of each style, every style kept
// inside its rectangle at every small size, with moved origins.
#include "graphics/BtnFrames.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The mark of an untouched pixel. Canvas fills every bitmap with it, so a pixel still equal to it
// was never written and any other value was. That only works while no drawing can yield this
// value, so keep its alpha below 255: the sweep over all styles demands alpha 255 of whatever is
// written.
constexpr uint32_t Sentinel = 0x5A3C1E07u;  // alpha 0x5A: no frame writes it

// A platform colour as an opaque pixel.
uint32_t Px(uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
// Packs red into the low byte, the platform's order, while pixels hold it in the third byte; Px
// swaps the two. RGBc(200, 10, 10) is 0x000A0AC8 and Px turns it into 0xFFC80A0A. Nothing is
// masked here, so each part must stay within 0 to 255.
uint32_t RGBc(uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); }

// Gives each test a fresh scheme and metrics after running the geometry and bitmap startups. gtest
// builds a new fixture per test, so a test may change these members without touching the next one.
class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        GeometryStartup();
        DIBmpStartup();
        Scheme = FrameScheme(RGBc(120, 130, 140));
    }
    // A bitmap of W x H filled with the sentinel.
    static TDIB* Canvas(int32_t W, int32_t H)
    {
        // Handed out as a bare pointer that the caller owns; the tests put it straight into a
        // unique_ptr.
        auto* D = new TDIB(W, H, 32, true);
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) D->SetPixel(X, Y, Sentinel);
        return D;
    }
    TColorScheme Scheme;
    // Left at its defaults. Tests that need another density or line width set up metrics of their
    // own, because the expected numbers below are worked out for this one.
    TDispMetrics M96;
};

// The styles that the rectangle sweep and the clip test loop over. A style missing from this list
// is not covered by either.
const TBtnFrameStyle BitmapEra[] = {FS_Gol3D,     FS_Gol3D2,     FS_GolFlat, FS_GolFlat2, FS_GolGradient,
                                    FS_Raised,    FS_Engraved,   FS_Plain,   FS_FlatBorder, FS_Glass,
                                    FS_Glass2,    FS_GolFlatOld};

}  // namespace

// --- conversions

TEST_F(Frames, BorderStylesConvertToTheirSetsAndBack)
{
    EXPECT_EQ(BorderStyleToEx(bsOpaqueMiterSingle), BorderBit(bsxSingle) | BorderBit(bsxOpaque) | BorderBit(bsxMiter));
    EXPECT_EQ(ExToBorderStyle(BorderBit(bsxDouble) | BorderBit(bsxColor)), bsColorDouble);
    // A set that belongs to no style gives bsUnknown rather than the nearest match.
    EXPECT_EQ(ExToBorderStyle(BorderBit(bsxGradient)), bsUnknown);
    EXPECT_EQ(BorderStyleToEx(bsNone), 0);
    // bsNone and bsUnknown share the empty set, so bsUnknown cannot survive the round trip. That
    // is why the loop below starts at bsRaised. For the rest the round trip also proves the sets
    // distinct: two styles with one set would both come back as the same style.
    EXPECT_EQ(BorderStyleToEx(bsUnknown), 0);
    EXPECT_EQ(ExToBorderStyle(0), bsNone);  // the first style of the empty set
    // Every other style has a set of its own.
    for (int32_t S = bsRaised; S < BorderStyleCount; ++S)
        EXPECT_EQ(ExToBorderStyle(BorderStyleToEx(TQuickBorderStyle(S))), S) << S;
}

// --- corner geometry

struct TCornerCase {
    TBtnCornerStyle Style;
    float W, H;
    // Expected at all four corners alike, since a case gives its one style to the whole frame.
    float RX, RY;
    int32_t Shape;
    float Tension;
};

TEST_F(Frames, CornerGeometryFollowsTheTableAndStaysWithinHalfTheFrame)
{
    // Most radii can be checked by hand from half the sides. The capsule takes half of the shorter
    // side, 10 of 20. The skew takes 20 x 0.659 = 13.18 across a width of 100, but on a width of
    // 10 it is cut to 10, the whole side.
    const TCornerCase Cases[] = {
        {BC_Rounded_Full, 40, 20, 10, 10, 1, 1},          // a capsule
        {BC_Square, 40, 20, 0, 0, 0, 1},
        {BC_Rounded_Medium, 40, 20, 3.5f, 3.5f, 1, 1},
        {BC_Balloon_Full, 40, 20, 20, 10, 1, 0.5f},
        {BC_Pad_Medium, 40, 20, 9, 9, 13, 0.84f},
        {BC_Arrow_Out_H, 100, 20, 8, 10, 2, 0.225f},      // Round(8.24)
        {BC_Bean_Alt_H, 100, 40, 11, 11, 1, 0.15f},
        {BC_Skew_H, 100, 20, 20 * 0.6590990320875273f, 20, 8, 0.3f},
        // Limited: a radius never reaches past the middle of its side.
        {BC_Rounded_Medium, 4, 6, 2, 2, 1, 1},
        // Circular corners stay circular.
        {BC_Rounded_Full_H, 10, 40, 5, 5, 1, 1},
        {BC_Rounded_Full_V, 40, 10, 5, 5, 1, 1},
        {BC_Bulge_H, 6, 20, 3, 3, 1, 2.0f / 3},
        {BC_Arrow_Out_V, 100, 20, 50, 10, 3, 0.225f},
        {BC_Pad_Soft, 1, 1, 0, 0, 12, 0.92f},             // m - 1 would be negative
        // A skew spans its whole side, no more.
        {BC_Skew_H, 10, 20, 10, 20, 8, 0.3f},
    };
    for (const auto& C : Cases) {
        TFrameDesc Desc;
        Desc.Right = C.W, Desc.Bottom = C.H;
        Desc.Metrics = &M96;
        for (auto& K : Desc.Corners) K = C.Style;
        TCornerGeometry G;
        CornerGeometry(Desc, G);
        for (const auto& K : G.Corners) {
            EXPECT_NEAR(K.RadiusX, C.RX, 1e-4) << int(C.Style) << " " << C.W << "x" << C.H;
            EXPECT_NEAR(K.RadiusY, C.RY, 1e-4) << int(C.Style) << " " << C.W << "x" << C.H;
            EXPECT_EQ(K.Shape, C.Shape) << int(C.Style);
            EXPECT_NEAR(K.Tension, C.Tension, 1e-6) << int(C.Style);
        }
    }
}

TEST_F(Frames, InwardCornersNarrowTheirSide)
{
    TFrameDesc Desc;
    Desc.Right = 100, Desc.Bottom = 20;
    Desc.Metrics = &M96;
    // Only the left corners turn inward, so only the left edge may move; the right edge is
    // expected to stay at 100.
    Desc.Corners[fcTopLeft] = Desc.Corners[fcBottomLeft] = BC_Arrow_In_H;
    TCornerGeometry G;
    CornerGeometry(Desc, G);
    // An inward corner has a negative radius, and its side is drawn in by the same amount: Left
    // goes from 0 to 3.85.
    EXPECT_NEAR(G.Corners[fcTopLeft].RadiusX, -3.85f, 1e-5);
    EXPECT_NEAR(G.Left, 3.85f, 1e-5);
    EXPECT_EQ(G.Right, 100);
    Desc.Corners[fcTopRight] = Desc.Corners[fcBottomRight] = BC_Drop_In_H;  // g = min(50, 10 x 2/3)
    CornerGeometry(Desc, G);
    EXPECT_NEAR(G.Right, 100 - 20.0f / 3, 1e-4);
    // 50 x -0.37 is -18.5, far past half of the height 20, so the radius is cut to -10 and the top
    // edge comes down to 10, the middle of the frame.
    Desc.Corners[fcTopLeft] = Desc.Corners[fcTopRight] = BC_Arrow_In_V;  // Round(50 x -0.37) + 0.15, limited to d
    CornerGeometry(Desc, G);
    EXPECT_NEAR(G.Corners[fcTopLeft].RadiusY, -10, 1e-5);
    EXPECT_NEAR(G.Top, 10, 1e-5);
}

TEST_F(Frames, NoCornerStyleCrossesItsFrameAtAnySize)
{
    TDispMetrics M192;
    M192.SetPPI(192);
    // Includes an empty side, sides below one pixel and a fractional one, where limits and
    // divisions are most likely to go wrong.
    const float Sizes[] = {0, 0.5f, 1, 2, 3, 7, 13.5f, 40};
    for (const TDispMetrics* M : {&M96, &M192})
        for (int32_t S = 0; S < CornerStyleCount; ++S)
            for (float W : Sizes)
                for (float H : Sizes) {
                    TFrameDesc Desc;
                    // Set away from zero, so that an edge computed from the size alone, without
                    // the frame's position, shows up.
                    Desc.Left = 5, Desc.Top = 7, Desc.Right = 5 + W, Desc.Bottom = 7 + H;
                    Desc.Metrics = M;
                    for (auto& K : Desc.Corners) K = TBtnCornerStyle(S);
                    TCornerGeometry G;
                    CornerGeometry(Desc, G);
                    // Relies on the skews being the last corner styles in the enumeration. A style
                    // added after them would get their looser limit: a skew may span its whole
                    // side, while two other corners share a side and get half each.
                    const bool Skew = S >= BC_Skew_H;
                    for (const auto& K : G.Corners) {
                        EXPECT_LE(std::fabs(K.RadiusX), (Skew ? W : W / 2) + 1e-4) << S << " " << W << "x" << H;
                        EXPECT_LE(std::fabs(K.RadiusY), (Skew ? H : H / 2) + 1e-4) << S << " " << W << "x" << H;
                        EXPECT_TRUE(std::isfinite(K.RadiusX) && std::isfinite(K.RadiusY));
                    }
                    // Equality is allowed: inward corners on both sides may push the edges
                    // together until they meet in the middle.
                    EXPECT_LE(G.Left, G.Right) << S << " " << W << "x" << H;
                    EXPECT_LE(G.Top, G.Bottom) << S << " " << W << "x" << H;

                    // FrameInnerRect writes its result back into the description it is given,
                    // hence the copy.
                    TFrameDesc Inner = Desc;
                    FrameInnerRect(Inner);
                    EXPECT_LE(Inner.Left, Inner.Right) << S << " " << W << "x" << H;
                    EXPECT_LE(Inner.Top, Inner.Bottom) << S << " " << W << "x" << H;
                }
}

TEST_F(Frames, InnerRectAndFaceSpan)
{
    TFrameDesc Desc;
    Desc.Right = 40, Desc.Bottom = 20;
    Desc.Metrics = &M96;
    for (auto& K : Desc.Corners) K = BC_Rounded_Full;
    TFrameDesc Inner = Desc;
    FrameInnerRect(Inner);  // m = 10: 2.5 on every side, plus 2^-16
    EXPECT_NEAR(Inner.Left, 2.5 + 1.0 / 65536, 1e-6);
    EXPECT_NEAR(Inner.Right, 37.5 - 1.0 / 65536, 1e-6);
    EXPECT_NEAR(Inner.Top, 2.5 + 1.0 / 65536, 1e-6);
    EXPECT_NEAR(Inner.Bottom, 17.5 - 1.0 / 65536, 1e-6);

    float Start = 0, Stop = 0;
    FaceSpan(Desc, faHorizontal, Start, Stop);
    EXPECT_FLOAT_EQ(Start, 10);
    EXPECT_FLOAT_EQ(Stop, 30);
    // With radii of 10 at both ends of a height of 20 nothing straight is left, so the span is
    // empty: it starts and stops at 10.
    FaceSpan(Desc, faVertical, Start, Stop);
    EXPECT_FLOAT_EQ(Start, 10);
    EXPECT_FLOAT_EQ(Stop, 10);

    // Beans count no radius; an outward arrow 0.85 of it.
    Desc.Corners[fcBottomLeft] = BC_Bean;
    // The top corners still have their radius of 10, which would give 10 and 30. The expected 0
    // and 40 - 6.8 = 33.2 come from the bottom pair.
    Desc.Corners[fcBottomRight] = BC_Arrow_Out_H;  // Round(10 x 0.824) = 8
    FaceSpan(Desc, faHorizontal, Start, Stop);
    EXPECT_FLOAT_EQ(Start, 0);
    EXPECT_FLOAT_EQ(Stop, 40 - 8 * 0.85f);

    // Skews wider than their frame's inset: the edges meet, never cross.
    for (auto& K : Desc.Corners) K = BC_Skew_H;
    // The skew would be 13.18 wide for this height, more than the whole width of 4, so both edges
    // end at 2.
    Desc.Right = 4;
    Inner = Desc;
    FrameInnerRect(Inner);
    EXPECT_FLOAT_EQ(Inner.Left, Inner.Right);
    EXPECT_FLOAT_EQ(Inner.Left, 2);
}

// --- the bitmap-era drawing

TEST_F(Frames, RaisedSwapsLightAndDarkWhenDown)
{
    for (float State : {0.0f, 1.0f}) {
        std::unique_ptr<TDIB> D(Canvas(10, 10));
        DrawBitmapFrame(FS_Raised, *D, TRect{0, 0, 10, 10}, Scheme, State, M96);
        const uint32_t Top = Px(State == 1 ? Scheme.Dark : Scheme.Light);
        const uint32_t Bottom = Px(State == 1 ? Scheme.Light : Scheme.Dark);
        // The bottom-left and top-right corners take the second colour.
        for (int32_t I = 0; I < 9; ++I) {
            // The top row and left column are checked from 0 to 8, the bottom row and right column
            // from 1 to 9. That leaves out just the two corners where the colours meet, which are
            // checked after the loop.
            EXPECT_EQ(D->GetPixel(I, 0), Top) << I;
            EXPECT_EQ(D->GetPixel(0, I), Top) << I;
            EXPECT_EQ(D->GetPixel(I + 1, 9), Bottom) << I;
            EXPECT_EQ(D->GetPixel(9, I + 1), Bottom) << I;
        }
        EXPECT_EQ(D->GetPixel(0, 9), Bottom);
        EXPECT_EQ(D->GetPixel(9, 0), Bottom);
        for (int32_t Y = 1; Y < 9; ++Y)
            for (int32_t X = 1; X < 9; ++X) ASSERT_EQ(D->GetPixel(X, Y), Px(Scheme.Color)) << X << "," << Y;
    }
}

TEST_F(Frames, GolFlat2BandsFollowTheHeight)
{
    const uint32_t C = Scheme.Color;
    struct TCase { int32_t H; bool Down; int32_t Band; };
    // 20 high: D = Round(8.5) = 8 (half to even); down one more.
    for (const TCase& K : {TCase{20, false, 8}, TCase{20, true, 9}, TCase{9, false, 3}}) {
        std::unique_ptr<TDIB> D(Canvas(12, K.H));
        DrawBitmapFrame(FS_GolFlat2, *D, TRect{0, 0, 12, K.H}, Scheme, K.Down ? 1 : 0, M96);
        // The face ends one row lower when down. For 20 rows up, rows 1 to 8 are 5 lighter, row 9
        // is 2 darker and rows 10 to 17 are 4 darker; down, the light band is rows 1 to 9, row 10
        // divides and the dark band reaches row 18.
        const int32_t FaceBottom = K.Down ? K.H - 1 : K.H - 2;
        for (int32_t Y = 1; Y < FaceBottom; ++Y) {
            const uint32_t Want = Px(Y <= K.Band ? ChannelAdd(C, K.Down ? 4 : 5)
                                     : Y == K.Band + 1 ? ChannelAdd(C, -2) : ChannelAdd(C, -4));
            EXPECT_EQ(D->GetPixel(5, Y), Want) << "row " << Y << " of " << K.H;
        }
    }
}

TEST_F(Frames, GlassOneRowHighIsDrawnFromItsEdgeShades)
{
    // A grey of its own instead of the fixture's scheme: all channels are equal, so one sum gives
    // the whole pixel. The ends come to 112, which is 0x70, and the middle to 102, which is 0x66.
    const TColorScheme S = FrameScheme(RGBc(100, 100, 100));
    std::unique_ptr<TDIB> D(Canvas(6, 1));
    DrawBitmapFrame(FS_Glass, *D, TRect{0, 0, 6, 1}, S, 0, M96);
    // One row is the first and the last: no fall-off; ends 100 - 16 + 12 + 16,
    // middle 100 - 16 + 34 + 2 - 18.
    EXPECT_EQ(D->GetPixel(0, 0), 0xFF707070u);
    EXPECT_EQ(D->GetPixel(5, 0), 0xFF707070u);
    for (int32_t X = 1; X < 5; ++X) EXPECT_EQ(D->GetPixel(X, 0), 0xFF666666u) << X;
}

TEST_F(Frames, FlatBorderTakesTheLineWidthItIsGiven)
{
    TDispMetrics Wide;
    // Doubles the line width, so the black line and the shaded line inside it each take two
    // columns and the face starts at column 4.
    Wide.SetLineScale(2);
    std::unique_ptr<TDIB> D(Canvas(12, 12));
    DrawBitmapFrame(FS_FlatBorder, *D, TRect{0, 0, 12, 12}, Scheme, 0, Wide);
    EXPECT_EQ(D->GetPixel(0, 5), 0xFF000000u);
    EXPECT_EQ(D->GetPixel(1, 5), 0xFF000000u);
    EXPECT_EQ(D->GetPixel(2, 5), Px(SchemeShade(Scheme, 1.4f)));
    EXPECT_EQ(D->GetPixel(3, 5), Px(SchemeShade(Scheme, 1.4f)));
    EXPECT_EQ(D->GetPixel(4, 5), Px(Scheme.Color));
}

// Every style at every small size, up and down, on a bitmap whose origin
// is moved: nothing outside the rectangle changes, everything written is
// opaque, and from 5 x 5 up every pixel of the rectangle is written.
TEST_F(Frames, EveryStyleKeepsToItsRectangleAndWritesOpaquePixels)
{
    TDispMetrics Wide;
    Wide.SetLineScale(2);
    for (TBtnFrameStyle Style : BitmapEra)
        for (const TDispMetrics* M : {&M96, &Wide})
            for (float State : {0.0f, 1.0f})
                for (int32_t W = 0; W <= 9; ++W)
                    for (int32_t H = 0; H <= 9; ++H) {
                        std::unique_ptr<TDIB> D(Canvas(15, 15));
                        // Moves the origin, so that valid coordinates run from -3 to 11 across and
                        // -2 to 12 down, as the loops below do. Even the largest rectangle, 9 x 9,
                        // then keeps three untouched pixels on each side to catch stray drawing.
                        D->MoveOrigin(3, 2);
                        const TRect R{0, 1, W, 1 + H};
                        DrawBitmapFrame(Style, *D, R, Scheme, State, *M);
                        for (int32_t Y = -2; Y < 13; ++Y)
                            for (int32_t X = -3; X < 12; ++X) {
                                const uint32_t P = D->GetPixel(X, Y);
                                // An empty rectangle contains no point, so at width or height 0
                                // the whole bitmap must still be the sentinel.
                                const bool Inside = PtInRect(R, X, Y);
                                if (!Inside) {
                                    ASSERT_EQ(P, Sentinel) << int(Style) << " " << W << "x" << H << " at " << X << "," << Y;
                                } else if (P != Sentinel) {
                                    ASSERT_EQ(P >> 24, 255u) << int(Style) << " " << W << "x" << H;
                                } else {
                                    // FS_GolGradient's gradient leaves a face of one row alone.
                                    const int32_t Min = Style == FS_GolGradient ? 7 : 5;
                                    ASSERT_TRUE(W < Min || H < Min) << int(Style) << " " << W << "x" << H << " left " << X << "," << Y;
                                }
                            }
                    }
}

TEST_F(Frames, FramesKeepToTheBitmapsClip)
{
    for (TBtnFrameStyle Style : BitmapEra) {
        std::unique_ptr<TDIB> D(Canvas(20, 20));
        D->SetClipRect(TRect{4, 4, 9, 9});
        DrawBitmapFrame(Style, *D, TRect{0, 0, 20, 20}, Scheme, 0, M96);
        // The caller's clip must be in place again after the call, whatever the drawing set
        // meanwhile.
        EXPECT_EQ(D->ClipRect(), (TRect{4, 4, 9, 9})) << int(Style);
        for (int32_t Y = 0; Y < 20; ++Y)
            for (int32_t X = 0; X < 20; ++X) {
                if (PtInRect(TRect{4, 4, 9, 9}, X, Y)) continue;
                ASSERT_EQ(D->GetPixel(X, Y), Sentinel) << int(Style);
            }
    }
}

// --- classic borders

TEST_F(Frames, ClassicBordersDrawOpaqueRings)
{
    const TRect R{0, 0, 12, 10};
    const uint32_t Light = Px(Scheme.Light), Dark = Px(Scheme.Dark), Hi = Px(SchemeShade(Scheme, 1.75f));
    const uint32_t Black = 0xFF000000u;
    struct TCase {
        TQuickBorderStyle Style;
        // Sampled at the middle of each side and at two opposite corners. Inner lies in the second
        // ring, so the sentinel there means a border one pixel wide.
        uint32_t TopLeft, Top, Left, Bottom, Right, BottomRight, Inner;  // Inner: (1, 4)
    };
    // bsRaised and bsSingle mirror each other: light above and dark below against dark above and
    // light below, with the brightest shade at the top-left corner of the one and the bottom-right
    // corner of the other.
    const TCase Cases[] = {
        {bsRaised, Hi, Light, Light, Dark, Dark, Dark, Sentinel},
        {bsSingle, Dark, Dark, Dark, Light, Light, Hi, Sentinel},
        {bsDouble, Dark, Dark, Dark, Light, Light, Hi, Black},
        {bsFlatSingle, Light, Light, Light, Light, Light, Light, Sentinel},
        {bsFlatDouble, Light, Light, Light, Light, Light, Light, Black},
        {bsBlack, Black, Black, Black, Black, Black, Black, Sentinel},
    };
    for (const auto& C : Cases) {
        std::unique_ptr<TDIB> D(Canvas(12, 10));
        DrawBorderDIB(C.Style, *D, R, Scheme);
        EXPECT_EQ(D->GetPixel(0, 0), C.TopLeft) << int(C.Style);
        EXPECT_EQ(D->GetPixel(5, 0), C.Top) << int(C.Style);
        EXPECT_EQ(D->GetPixel(0, 5), C.Left) << int(C.Style);
        EXPECT_EQ(D->GetPixel(5, 9), C.Bottom) << int(C.Style);
        EXPECT_EQ(D->GetPixel(11, 5), C.Right) << int(C.Style);
        EXPECT_EQ(D->GetPixel(11, 9), C.BottomRight) << int(C.Style);
        EXPECT_EQ(D->GetPixel(1, 4), C.Inner) << int(C.Style);
        EXPECT_EQ(D->GetPixel(5, 5), Sentinel) << int(C.Style);
    }
}

// The styles without a drawing of their own still cover the band their
// bordered control reserves, in the background colour.
TEST_F(Frames, BordersWithoutADrawingFillTheirBandWithTheBackground)
{
    const TQuickBorderStyle Plain[] = {bsRounded,        bsOpaqueSingle, bsMiterSingle, bsOpaqueMiterSingle,
                                       bsColorSingle,    bsColorMiterSingle, bsRoomSingle, bsOpaqueDouble,
                                       bsMiterDouble,    bsColorDouble,  bsOutlineDouble, bsOpaqueDoubleAlt};
    for (TQuickBorderStyle S : Plain) {
        std::unique_ptr<TDIB> D(Canvas(12, 10));
        DrawBorderDIB(S, *D, TRect{0, 0, 12, 10}, Scheme);
        const int32_t W = BorderWidthOf(S);
        // With a width of 0 no pixel would count as band, and a border that draws nothing would
        // pass the check below.
        ASSERT_GE(W, 1);
        for (int32_t Y = 0; Y < 10; ++Y)
            for (int32_t X = 0; X < 12; ++X) {
                const bool Band = X < W || Y < W || X >= 12 - W || Y >= 10 - W;
                ASSERT_EQ(D->GetPixel(X, Y), Band ? Px(Scheme.Color) : Sentinel) << int(S) << " at " << X << "," << Y;
            }
    }
    // Both calls go to one bitmap, and all 16 of its pixels must stay untouched.
    std::unique_ptr<TDIB> D(Canvas(4, 4));
    DrawBorderDIB(bsNone, *D, TRect{0, 0, 4, 4}, Scheme);
    DrawBorderDIB(bsUnknown, *D, TRect{0, 0, 4, 4}, Scheme);
    for (int32_t I = 0; I < 16; ++I) EXPECT_EQ(D->GetPixel(I % 4, I / 4), Sentinel);
}

TEST_F(Frames, DrawFrameDrawsTheBorderThenTheFaceInsideIt)
{
    TFrameDesc Desc;
    Desc.FaceColor = RGBc(200, 10, 10);
    Desc.OutlineColor = RGBc(40, 40, 40);
    // The fractional edges are expected to land on whole pixels: columns 0 to 9 are drawn and
    // column 10 is not. The double border takes two pixels on each side, which leaves the face
    // columns 2 to 7 and rows 2 to 5.
    Desc.Left = 0.3f, Desc.Top = 0, Desc.Right = 9.6f, Desc.Bottom = 8;
    Desc.Style = FS_Plain;
    Desc.Border = BorderStyleToEx(bsFlatDouble);
    Desc.Metrics = &M96;
    std::unique_ptr<TDIB> D(Canvas(12, 10));
    DrawFrame(Desc, *D);
    // The ring's light shade comes from a scheme built on OutlineColor, not on the face colour.
    EXPECT_EQ(D->GetPixel(0, 0), Px(FrameScheme(Desc.OutlineColor).Light));
    EXPECT_EQ(D->GetPixel(1, 1), 0xFF000000u);
    EXPECT_EQ(D->GetPixel(2, 2), Px(Desc.FaceColor));
    EXPECT_EQ(D->GetPixel(7, 5), Px(Desc.FaceColor));
    EXPECT_EQ(D->GetPixel(9, 7), Px(FrameScheme(Desc.OutlineColor).Light));
    EXPECT_EQ(D->GetPixel(10, 7), Sentinel);
}
