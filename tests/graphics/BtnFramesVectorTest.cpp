// The vector frame styles: outlines of every corner style inside their
// rectangle and free of self-crossings, every style's pixels inside its
// rectangle and validly premultiplied in every state, the layer order and
// alpha rules, the frame's hit test, and the bitmap's origin and clip.
// The renderer linked into the test stands in for the library's.
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

class VectorFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        GeometryStartup();
        DIBmpStartup();
        Saved = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
    }
    void TearDown() override { DIBVectorFactory = Saved; }
    AggCreateInstanceProc Saved = nullptr;
};

uint32_t RGBc(uint32_t R, uint32_t G, uint32_t B) { return R | (G << 8) | (B << 16); }

std::unique_ptr<TDIB> Blank(int32_t W, int32_t H)
{
    auto D = std::make_unique<TDIB>(W, H, 32, true);
    D->FillRect(TRect{0, 0, W, H}, 0, 256);
    return D;
}

TFrameDesc Desc(TBtnFrameStyle Style, float L, float T, float R, float B, TBtnCornerStyle C = BC_Square)
{
    TFrameDesc D;
    D.FaceColor = RGBc(118, 128, 142);
    D.OutlineColor = RGBc(58, 62, 68);
    D.SecondColor = RGBc(200, 120, 40);
    D.Left = L, D.Top = T, D.Right = R, D.Bottom = B;
    D.Style = Style;
    for (auto& K : D.Corners) K = C;
    return D;
}

uint32_t Alpha(uint32_t P) { return P >> 24; }

// Where the bitmap holds anything but zero outside Inside, or a pixel whose
// colour exceeds its alpha: an empty string when there is none.
std::string Stray(TDIB& D, const TRect& Inside)
{
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X) {
            const uint32_t P = D.GetPixel(X, Y);
            const bool In = X >= Inside.Left && X < Inside.Right && Y >= Inside.Top && Y < Inside.Bottom;
            if (!In && P != 0) return "ink outside at " + std::to_string(X) + "," + std::to_string(Y);
            for (int S = 0; S < 24; S += 8)
                if (((P >> S) & 255) > Alpha(P)) return "not premultiplied at " + std::to_string(X) + "," +
                                                        std::to_string(Y);
        }
    return {};
}

bool AnyInk(TDIB& D)
{
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X)
            if (D.GetPixel(X, Y) != 0) return true;
    return false;
}

// The sum of the alpha bytes, a measure of the area filled.
double Area(TDIB& D)
{
    double S = 0;
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X) S += Alpha(D.GetPixel(X, Y));
    return S / 255;
}

struct TSize { float W, H; };
const TSize Sizes[] = {{40, 20}, {20, 40}, {100, 20}, {9, 7}, {3, 3}, {6, 1}, {1, 6}, {1, 1}, {17.5f, 9.25f}};

}  // namespace

TEST_F(VectorFrames, EveryCornerStylesOutlineStaysInsideItsRectangleAndDoesNotCrossItself)
{
    TDispMetrics M2;
    M2.SetPPI(192);
    for (const TDispMetrics* M : {static_cast<const TDispMetrics*>(nullptr), static_cast<const TDispMetrics*>(&M2)})
        for (int32_t C = 0; C < CornerStyleCount; ++C)
            for (const TSize& Z : Sizes) {
                // Each corner style on its own corner, the others square, and on all four.
                for (int32_t Where = -1; Where < 4; ++Where) {
                    TFrameDesc D = Desc(FS_Sober, 5.25f, 4.5f, 5.25f + Z.W, 4.5f + Z.H);
                    D.Metrics = M;
                    for (int32_t K = 0; K < 4; ++K)
                        D.Corners[K] = (Where < 0 || Where == K) ? TBtnCornerStyle(C) : BC_Square;
                    auto NonZero = Blank(120, 60), EvenOdd = Blank(120, 60);
                    for (auto* T : {NonZero.get(), EvenOdd.get()}) {
                        T->NewPath();
                        AddFrameOutline(D, *T, D.Left, D.Top, D.Right, D.Bottom);
                        T->FillPath(0xFFFFFFFFu, 256, T == EvenOdd.get() ? AGG_FILL_EVENODD : AGG_FILL_NONZERO);
                    }
                    const TRect Box{5, 4, int32_t(std::ceil(D.Right)), int32_t(std::ceil(D.Bottom))};
                    const std::string Case = "corner " + std::to_string(C) + " at " + std::to_string(Where) + " " +
                                             std::to_string(Z.W) + "x" + std::to_string(Z.H);
                    ASSERT_EQ(Stray(*NonZero, Box), "") << Case;
                    // A crossing outline winds twice somewhere: the rules then differ.
                    ASSERT_NEAR(Area(*NonZero), Area(*EvenOdd), 0.01) << Case;
                    // Coverage is rounded to 1/255 per pixel along the edges.
                    ASSERT_LE(Area(*NonZero), Z.W * Z.H + (Z.W + Z.H) * 2 / 255 + 0.01) << Case;
                }
            }
}

TEST_F(VectorFrames, CornerShapesGiveTheirOutlines)
{
    struct TCase {
        TBtnCornerStyle Corner;
        float W, H;
        double Area;  // of the filled outline
        double Tolerance;
    };
    const double Pi = 3.14159265358979;
    const TCase Cases[] = {
        {BC_Square, 40, 20, 800, 0.3},  // coverage rounds to 1/255 along the edges
        {BC_Rounded_Full, 40, 20, 20 * 20 + Pi * 100, 0.5},  // a capsule of radius 10
        {BC_Rounded_Full_V, 20, 40, 20 * 20 + Pi * 100, 0.5},
        {BC_SharpSkew_H, 40, 20, 40 * 20 - 2 * (10 * 20 / 2.0), 0.3},  // both sides cut at half the height
    };
    for (const TCase& C : Cases) {
        auto T = Blank(60, 50);
        TFrameDesc D = Desc(FS_Sober, 2, 3, 2 + C.W, 3 + C.H, C.Corner);
        T->NewPath();
        AddFrameOutline(D, *T, D.Left, D.Top, D.Right, D.Bottom);
        T->FillPath(0xFFFFFFFFu);
        EXPECT_NEAR(Area(*T), C.Area, C.Tolerance) << int(C.Corner);
    }
}

TEST_F(VectorFrames, EveryStyleDrawsInsideItsRectangleWithValidPixelsInEveryState)
{
    TDispMetrics M2;
    M2.SetPPI(192);
    const TQuickBorderStyleEx Borders[] = {0, BorderBit(bsxSingle), BorderBit(bsxDouble),
                                           TQuickBorderStyleEx(BorderBit(bsxSingle) | BorderBit(bsxBlackFill)),
                                           TQuickBorderStyleEx(BorderBit(bsxSingle) | BorderBit(bsxRoom))};
    const TBtnCornerStyle Corners[] = {BC_Square, BC_Rounded_Medium, BC_Rounded_Full, BC_Arrow_In_H, BC_Skew_H,
                                       BC_Pad_Full, BC_Arrow_Out_V};
    for (int32_t S = FS_Sober; S < FrameStyleCount; ++S)
        for (const TDispMetrics* M : {static_cast<const TDispMetrics*>(nullptr), static_cast<const TDispMetrics*>(&M2)})
            for (TQuickBorderStyleEx B : Borders)
                for (TBtnCornerStyle C : Corners)
                    for (float State : {0.0f, 0.5f, 1.0f})
                        for (const TSize& Z : Sizes) {
                            auto T = Blank(120, 60);
                            TFrameDesc D = Desc(TBtnFrameStyle(S), 6, 5, 6 + Z.W, 5 + Z.H, C);
                            D.Metrics = M;
                            D.Border = B;
                            D.State = State;
                            D.Extra = 0.5f;
                            DrawVectorFrame(D, *T);
                            const TRect Box{6, 5, int32_t(std::ceil(D.Right)), int32_t(std::ceil(D.Bottom))};
                            const std::string Case = "style " + std::to_string(S) + " border " + std::to_string(B) +
                                                     " corner " + std::to_string(C) + " state " +
                                                     std::to_string(State) + " " + std::to_string(Z.W) + "x" +
                                                     std::to_string(Z.H);
                            ASSERT_EQ(Stray(*T, Box), "") << Case;
                            // Every style shows on a frame of a usable size once
                            // it has what it needs (a border, a state).
                            const bool Needs = S >= FS_SoberOutline && S <= FS_SoberOutlineFill;
                            // bsxRoom leaves the ring, the outline styles' whole drawing, unpainted.
                            const bool RingOnly = Needs && S != FS_SoberOutlineSwitch && S != FS_SoberOutlineFill;
                            const bool Fades = (S >= FS_SoberOutlineTransparent && S <= FS_SoberOutlineFill) ||
                                               S == FS_SoberPlainFadeIn;
                            if (Z.W >= 9 && Z.H >= 7 && !(Needs && B == 0) && !(RingOnly && (B & BorderBit(bsxRoom))) && !(Fades && State == 0) &&
                                !(B & BorderBit(bsxBlackFill))) {
                                ASSERT_TRUE(AnyInk(*T)) << Case;
                            }
                        }
}

TEST_F(VectorFrames, LayersGoOutlineThenFaceWithOpaqueColoursFromPlatformColours)
{
    // Platform colours carry no alpha (or a stray top byte): the pixels
    // are opaque all the same.
    for (uint32_t Top : {0x00000000u, 0x7F000000u}) {
        auto T = Blank(30, 16);
        TFrameDesc D = Desc(FS_SoberFlat, 0, 0, 30, 16);
        D.FaceColor |= Top;
        DrawVectorFrame(D, *T);
        const uint32_t Edge = T->GetPixel(0, 8), Face = T->GetPixel(15, 8);
        EXPECT_EQ(Alpha(Edge), 255u);
        EXPECT_EQ(Alpha(Face), 255u);
        // The face colour itself (no gradient up), the outline darker.
        EXPECT_EQ(Face & 0xFFFFFF, (118u << 16) | (128u << 8) | 142u);
        EXPECT_LT(Edge & 0xFF, Face & 0xFF);
    }
    // Down darkens the face; half-way lies between.
    uint32_t Faces[3];
    int32_t I = 0;
    for (float State : {0.0f, 0.5f, 1.0f}) {
        auto T = Blank(30, 16);
        TFrameDesc D = Desc(FS_SoberFlat, 0, 0, 30, 16);
        D.State = State;
        DrawVectorFrame(D, *T);
        Faces[I++] = T->GetPixel(15, 8) & 0xFF;
    }
    EXPECT_GT(Faces[0], Faces[1]);
    EXPECT_GT(Faces[1], Faces[2]);
}

TEST_F(VectorFrames, BorderRingsAndTheOutlineStylesAlphaRules)
{
    const TQuickBorderStyleEx Single = BorderBit(bsxSingle);
    struct TCase {
        TBtnFrameStyle Style;
        TQuickBorderStyleEx Border;
        float State;
        int32_t RingAlpha;  // at the left side's middle; -1 for nothing drawn at all
    };
    const TCase Cases[] = {
        {FS_SoberOutline, 0, 0, -1},  // no border, no drawing
        {FS_SoberOutlineColor, 0, 1, -1},
        {FS_SoberOutline, Single, 0, 255},
        {FS_SoberOutline, Single, 1, 255 - 160},
        {FS_SoberOutline, Single, 0.5f, 255 - 80},
        {FS_SoberOutlineTransparent, Single, 0, -1},  // fades in from nothing
        {FS_SoberOutlineTransparent, Single, 1, 255},
        {FS_SoberOutlineFill, Single, 0.5f, 128},
        {FS_SoberPlainFadeIn, 0, 0, -1},
        {FS_SoberPlainFadeIn, 0, 0.25f, 64},
        {FS_Sober, Single, 0, 255},
    };
    for (const TCase& C : Cases) {
        auto T = Blank(30, 16);
        TFrameDesc D = Desc(C.Style, 0, 0, 30, 16);
        D.Border = C.Border;
        D.State = C.State;
        DrawVectorFrame(D, *T);
        const std::string Case = "style " + std::to_string(C.Style) + " state " + std::to_string(C.State);
        if (C.RingAlpha < 0) {
            EXPECT_FALSE(AnyInk(*T)) << Case;
            continue;
        }
        EXPECT_NEAR(int32_t(Alpha(T->GetPixel(0, 8))), C.RingAlpha, 1) << Case;
    }
    // Black fill: the rectangle opaque black, the ring left so.
    auto T = Blank(30, 16);
    TFrameDesc D = Desc(FS_Sober, 0, 0, 30, 16, BC_Rounded_Full);
    D.Border = TQuickBorderStyleEx(Single | BorderBit(bsxBlackFill));
    DrawVectorFrame(D, *T);
    EXPECT_EQ(T->GetPixel(0, 0), 0xFF000000u);  // a corner outside the rounded outline
    EXPECT_EQ(T->GetPixel(0, 8), 0xFF000000u);  // the unpainted ring
    // Room: the ring is kept free.
    auto U = Blank(30, 16);
    D.Border = TQuickBorderStyleEx(Single | BorderBit(bsxRoom));
    DrawVectorFrame(D, *U);
    EXPECT_EQ(U->GetPixel(0, 8), 0u);
    EXPECT_NE(U->GetPixel(2, 8), 0u);
}

TEST_F(VectorFrames, PadLightensItsSecondColourByExtraWhenDown)
{
    uint32_t Centre[2];
    for (int32_t I = 0; I < 2; ++I) {
        auto T = Blank(40, 40);
        TFrameDesc D = Desc(FS_Pad, 0, 0, 40, 40);
        D.State = 1;
        D.Extra = I ? 0.5f : 0;
        DrawVectorFrame(D, *T);
        Centre[I] = T->GetPixel(20, 38);  // below the light spot
    }
    EXPECT_EQ(Alpha(Centre[1]), 255u);
    EXPECT_NEAR(double(Centre[1] & 0xFF) - double(Centre[0] & 0xFF), 48, 3);  // blue of SecondColor + 48
}

TEST_F(VectorFrames, HitTestFollowsTheOutline)
{
    auto T = Blank(40, 30);
    struct TCase {
        TBtnCornerStyle Corner;
        double X, Y;
        bool Inside;
    };
    const TCase Cases[] = {
        {BC_Square, 10, 15, true},    // on the left edge
        {BC_Square, 30, 15, false},   // on the right edge
        {BC_Square, 20, 10, true},    // on the top edge
        {BC_Square, 20, 20, false},   // on the bottom edge
        {BC_Square, 29.99, 19.99, true},
        {BC_Square, 9.99, 15, false},
        {BC_Rounded_Full, 10.5, 10.5, false},  // the cut-off corner of a capsule
        {BC_Rounded_Full, 15, 15, true},
        {BC_Rounded_Full, 10.2, 15, true},
        {BC_Arrow_In_H, 10.5, 15, false},      // the notch of an inward arrow
        {BC_Arrow_In_H, 10.5, 10.2, true},
    };
    for (const TCase& C : Cases) {
        const TFrameDesc D = Desc(FS_Sober, 10, 10, 30, 20, C.Corner);
        EXPECT_EQ(FrameHitTest(D, *T, C.X, C.Y), C.Inside) << int(C.Corner) << " " << C.X << "," << C.Y;
    }
    const TFrameDesc D = Desc(FS_Sober, 10, 10, 30, 20);
    EXPECT_FALSE(FrameHitTest(D, *T, NAN, 15));
    // Without a renderer the rectangle answers.
    DIBVectorFactory = nullptr;
    auto Plain = Blank(40, 30);
    EXPECT_TRUE(FrameHitTest(Desc(FS_Sober, 10, 10, 30, 20, BC_Rounded_Full), *Plain, 10.5, 10.5));
    EXPECT_FALSE(FrameHitTest(D, *Plain, 30, 15));
}

TEST_F(VectorFrames, FramesFollowTheOriginAndKeepToTheClip)
{
    auto T = Blank(60, 40);
    T->MoveOrigin(20, 10, 1);
    const TRect Saved = T->ClipRect();
    DrawVectorFrame(Desc(FS_SoberPlain, 0, 0, 10, 10), *T);
    EXPECT_EQ(T->ClipRect(), Saved);
    T->MoveOrigin(-20, -10, 1);
    EXPECT_EQ(Stray(*T, TRect{20, 10, 30, 20}), "");
    EXPECT_EQ(T->GetPixel(25, 15) >> 24, 255u);
    // A clip narrower than the frame keeps it.
    auto U = Blank(60, 40);
    U->SetClipRect(TRect{0, 0, 15, 40}, 1);
    DrawVectorFrame(Desc(FS_Sober, 5, 5, 40, 30, BC_Rounded_Medium), *U);
    EXPECT_EQ(Stray(*U, TRect{5, 5, 15, 30}), "");
    EXPECT_EQ(U->GetPixel(14, 15) >> 24, 255u);
}

TEST_F(VectorFrames, DegenerateDescriptionsDrawNothing)
{
    auto T = Blank(30, 20);
    TFrameDesc D = Desc(FS_Sober, 5, 5, 5, 15);
    DrawVectorFrame(D, *T);
    D = Desc(FS_Sober, 5, 5, NAN, 15);
    DrawVectorFrame(D, *T);
    D = Desc(FS_Sober, -INFINITY, 5, 10, 15);
    DrawVectorFrame(D, *T);
    D = Desc(FS_Sober, 20, 5, 10, 15);
    DrawVectorFrame(D, *T);
    D = Desc(FS_VectorTransparent, 0, 0, 30, 20);
    DrawVectorFrame(D, *T);
    D = Desc(FS_Raised, 0, 0, 30, 20);  // not a vector style
    DrawVectorFrame(D, *T);
    EXPECT_FALSE(AnyInk(*T));
    // Huge frames are cut to the bitmap and still finish.
    D = Desc(FS_SoberGlass, -1e30f, -1e30f, 1e30f, 1e30f, BC_Rounded_Full);
    DrawVectorFrame(D, *T);
    EXPECT_EQ(Stray(*T, TRect{0, 0, 30, 20}), "");
}

TEST_F(VectorFrames, DrawFrameHandsTheVectorStylesToTheRenderer)
{
    for (int32_t S = FS_Sober; S < FrameStyleCount; ++S) {
        auto A = Blank(40, 24), B = Blank(40, 24);
        TFrameDesc D = Desc(TBtnFrameStyle(S), 2.5f, 2, 37, 21.5f, BC_Rounded_Full);
        D.Border = BorderBit(bsxSingle);
        D.State = 1;
        DrawFrame(D, *A);
        DrawVectorFrame(D, *B);
        ASSERT_TRUE(AnyInk(*A)) << S;
        ASSERT_EQ(std::memcmp(A->Bits(), B->Bits(), size_t(A->WidthBytes()) * 24), 0) << S;
    }
}
