// The bitmaps' vector side: where the renderer draws after origin and clip
// moves, re-attaching when the pool replaces a pixel block, the last-point
// rule of path building, the ramps, and a bitmap with no factory bound.
// The renderer linked into the test stands in for the library's.
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class DIBVector : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
    }
    void TearDown() override { DIBVectorFactory = Saved; }
    AggCreateInstanceProc Saved = nullptr;
};

void Square(TDIB& D, double L, double T, double R, double B)
{
    D.NewPath();
    D.MoveTo(L, T);
    D.LineTo(R, T);
    D.LineTo(R, B);
    D.LineTo(L, B);
    D.ClosePath();
}

// The pixels of D that are not zero, as a bounding rectangle.
TRect Ink(TDIB& D)
{
    TRect R{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    uint8_t* Base = D.Bits() - ptrdiff_t(D.OriginY()) * D.WidthBytes() - ptrdiff_t(D.OriginX()) * 4;
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X)
            if (reinterpret_cast<uint32_t*>(Base + ptrdiff_t(Y) * D.WidthBytes())[X]) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R;
}

void Clear(TDIB& D)
{
    D.FillRect(D.ClipRect(), 0, 256);
}

TEST_F(DIBVector, ShapesLandAtTheOriginOnceAndOnlyInsideTheClip)
{
    TDIB D(40, 30, 32, true);
    D.ResetClip();
    Clear(D);
    D.MoveOrigin(10, 5, 1);
    Square(D, 0, 0, 4, 4);
    D.FillPath(0xFFFFFFFF);
    // The origin counts once: buffer (10, 5) .. (14, 9).
    EXPECT_EQ(Ink(D), (TRect{10, 5, 14, 9}));

    // Without flag bit 0 the renderer keeps its transform.
    D.MoveOrigin(-10, -5);
    D.FillRect(D.ClipRect(), 0, 256);
    Square(D, 0, 0, 4, 4);
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(D), (TRect{10, 5, 14, 9}));
    D.MoveOrigin(20, 20, 1);
    D.FillRect(D.ClipRect(), 0, 256);
    Square(D, -100, -100, 100, 100);
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(D), (TRect{0, 0, 40, 30}));  // clipped to the bitmap whatever the path

    // The clip with flag bit 0 is origin-relative like the bitmap's own.
    D.FillRect(D.ClipRect(), 0, 256);
    EXPECT_TRUE(D.IntersectClip({1, 2, 5, 3}, 1));
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(D), (TRect{21, 22, 25, 23}));
    D.SetClipRect({-20, -20, 20, 10}, 1);
    D.FillRect(D.ClipRect(), 0, 256);
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(D), (TRect{0, 0, 40, 30}));
}

TEST_F(DIBVector, APooledBitmapFollowsItsNewPixelBlock)
{
    FreeScratchDIBs();
    TDIB* A = AcquireScratchDIB(8, 8, true);
    Square(*A, 0, 0, 8, 8);
    A->FillPath(0xFFFFFFFF);
    ASSERT_TRUE(A->RendererAllocated());
    ReleaseScratchDIB(A);
    // The same bitmap, its block freed on release and a larger one made
    // under the same store: drawing must reach the new block (a stale
    // attachment writes freed memory, which the sanitizers report).
    TDIB* B = AcquireScratchDIB(64, 48, true);
    ASSERT_EQ(A, B);
    B->FillRect({0, 0, 64, 48}, 0, 256);
    Square(*B, 40, 30, 60, 44);
    B->FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(*B), (TRect{40, 30, 60, 44}));
    // The pool's clip (0, 0, 64, 48) holds for the renderer too.
    ReleaseScratchDIB(B);
    TDIB* C = AcquireScratchDIB(16, 16, true);
    ASSERT_EQ(C, A);
    C->FillRect({0, 0, 64, 48}, 0, 256);
    Square(*C, 0, 0, 60, 44);
    C->FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(*C), (TRect{0, 0, 16, 16}));
    ReleaseScratchDIB(C);
    FreeScratchDIBs();
}

TEST_F(DIBVector, BitmapsOnCallerMemoryBottomUp)
{
    std::vector<uint32_t> Mem(8 * 6, 0);
    // Row 0 is the last row in memory.
    TDIB* D = TDIB::CreateOnMemory(Mem.data() + 5 * 8, 8, 6, -32, 32);
    Square(*D, 1, 0, 3, 1);
    D->FillPath(0xFF102030);
    EXPECT_EQ(Mem[5 * 8 + 1], 0xFF102030u);
    EXPECT_EQ(Mem[5 * 8 + 2], 0xFF102030u);
    EXPECT_EQ(Mem[0 * 8 + 1], 0u);
    delete D;
}

TEST_F(DIBVector, SegmentsEndingOnTheLastPointAreDropped)
{
    TDIB D(40, 40, 32, true);
    Clear(D);
    // A curve back to its start would be a teardrop; within 2^-16 it is dropped.
    D.NewPath();
    D.MoveTo(5, 5);
    D.CurveTo(40, 5, 40, 40, 5 + 1.0 / 131072, 5);
    D.LineTo(5, 5 + 1.0 / 131072);
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(Ink(D).Left, INT32_MAX);
    // Just beyond the tolerance it is drawn.
    D.NewPath();
    D.MoveTo(5, 5);
    D.CurveTo(40, 5, 40, 40, 5 + 1.0 / 16384, 5);
    D.FillPath(0xFFFFFFFF);
    EXPECT_NE(Ink(D).Left, INT32_MAX);
    EXPECT_TRUE(D.HitTestPath(20, 12));
    EXPECT_FALSE(D.HitTestPath(2, 30));
}

TEST_F(DIBVector, GradientsEndOnTheEndColour)
{
    TDIB D(64, 8, 32, true);
    Clear(D);
    Square(D, 0, 0, 64, 8);
    D.LinearGradientPath(0, 0, 32, 0, 0xFF0000FF, 0xFFFF8000);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(D.ScanLine(4))[40], 0xFFFF8000u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(D.ScanLine(4))[63], 0xFFFF8000u);
}

TEST(DIBVectorRamp, EntriesRunFromStartToEnd)
{
    struct Case {
        const char* Name;
        int32_t N;
        float K;
        uint32_t Options;
    } Cases[] = {{"whole", 256, 0, 0},   {"one entry", 1, 0, 0},   {"two", 2, 0, 0},     {"shaped", 256, 0.7f, 0},
                 {"mirrored", 256, -0.7f, 0}, {"eased", 256, 0, 1}, {"exponential", 256, 2, 2}, {"exp back", 17, -3, 2}};
    const uint32_t S = 0x80102030, E = 0xFFF0E0D0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<AggRampEntry> T(C.N);
        FillGradientRamp(T.data(), C.N, S, E, C.K, C.Options);
        const AggRampEntry& Last = T.back();
        EXPECT_EQ(Last.b, 0xD0 * 128);
        EXPECT_EQ(Last.g, 0xE0 * 128);
        EXPECT_EQ(Last.r, 0xF0 * 128);
        EXPECT_EQ(Last.a, 0xFF * 128);
        if (C.N > 1) {
            EXPECT_EQ(T[0].b, 0x30 * 128);
            EXPECT_EQ(T[0].a, 0x80 * 128);
        }
        for (int32_t I = 1; I < C.N; ++I) EXPECT_GE(T[I].r, T[I - 1].r) << I;  // no shaping overshoots
    }
    // A split ramp with a one-entry part at either end still ends on E.
    for (int32_t D : {1, 128, 255, -4, 999}) {
        SCOPED_TRACE(D);
        AggRampEntry T[AGG_RAMP_SIZE];
        FillSplitGradientRamp(T, D, S, 0xFF000000, E);
        EXPECT_EQ(T[AGG_RAMP_SIZE - 1].r, 0xF0 * 128);
    }
    AggRampEntry T[AGG_RAMP_SIZE];
    FillSplitGradientRamp(T, 128, S, 0xFF000000, E);
    EXPECT_EQ(T[0].r, 0x10 * 128);
    EXPECT_EQ(T[127].r, 0);
    EXPECT_EQ(T[128].r, 0);
}

// Unshaped ramps are filled in integers: every entry of every length a
// ramp or a split ramp's part can have must be the entry of the formula,
// round(s + t (e - s)) in doubles with t = i / (N - 1), halves to even.
TEST(DIBVectorRamp, UnshapedRampsAreTheRoundedFormula)
{
    const uint32_t Colours[] = {0x00000000, 0xFFFFFFFF, 0x80102030, 0xFFF0E0D0, 0x01FF00FE, 0x7F807F80, 0xC0017E02};
    std::vector<AggRampEntry> T(AGG_RAMP_SIZE);
    for (int32_t N = 2; N <= AGG_RAMP_SIZE; ++N)
        for (uint32_t S : Colours)
            for (uint32_t E : Colours) {
                FillGradientRamp(T.data(), N, S, E);
                for (int32_t I = 0; I < N; ++I) {
                    const double Tt = double(I) / (N - 1);
                    const int16_t* Got = &T[size_t(I)].b;
                    for (int C = 0; C < 4; ++C) {
                        const double SC = double((S >> (8 * C)) & 255) * 128, EC = double((E >> (8 * C)) & 255) * 128;
                        ASSERT_EQ(Got[C], int16_t(std::nearbyint(SC + Tt * (EC - SC))))
                            << "N " << N << " entry " << I << " channel " << C << " from " << std::hex << S << " to " << E;
                    }
                }
            }
}

TEST(DIBVectorScale, FromTheTruePixelsPerInch)
{
    EXPECT_EQ(VectorRendererScale(96), 0);
    EXPECT_EQ(VectorRendererScale(144), 0);  // 96 is not above 96
    EXPECT_DOUBLE_EQ(VectorRendererScale(192), 1.5);
    EXPECT_DOUBLE_EQ(VectorRendererScale(288), 1);
}

TEST(DIBVectorOff, WithoutAFactoryNothingIsDrawn)
{
    const AggCreateInstanceProc Saved = DIBVectorFactory;
    DIBVectorFactory = nullptr;
    TDIB D(8, 8, 32, true);
    Clear(D);
    Square(D, 0, 0, 8, 8);
    D.FillPath(0xFFFFFFFF);
    D.StrokePath(0xFFFFFFFF, 256, 2);
    D.RadialGradientPath(4, 4, 4, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_FALSE(D.HitTestPath(4, 4));
    EXPECT_FALSE(D.RendererAllocated());
    EXPECT_EQ(Ink(D).Left, INT32_MAX);
    DIBVectorFactory = Saved;
}

}  // namespace
