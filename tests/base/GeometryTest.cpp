// The rectangle operations every layer shares: right and bottom edges lie
// outside, and empty rectangles behave as the drawing and paint code expects.
#include "base/Geometry.h"

#include <gtest/gtest.h>

#include <random>

TEST(Geometry, RightAndBottomEdgesLieOutside)
{
    const TRect R = Bounds(10, 20, 3, 2);
    EXPECT_EQ(R, Rect(10, 20, 13, 22));
    EXPECT_TRUE(PtInRect(R, 10, 20));
    EXPECT_TRUE(PtInRect(R, Point(12, 21)));
    EXPECT_FALSE(PtInRect(R, 13, 20));
    EXPECT_FALSE(PtInRect(R, 10, 22));
    EXPECT_FALSE(PtInRect(R, 9, 20));
    EXPECT_FALSE(PtInRect(TRect{}, 0, 0));
}

TEST(Geometry, EmptyMeansNoPixel)
{
    EXPECT_TRUE(IsRectEmpty(TRect{}));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 0, 5, 10)));
    EXPECT_TRUE(IsRectEmpty(Rect(0, 5, 10, 5)));
    EXPECT_TRUE(IsRectEmpty(Rect(8, 0, 2, 10)));   // inside out
    EXPECT_FALSE(IsRectEmpty(Rect(0, 0, 1, 1)));
    EXPECT_FALSE(IsRectEmpty(Rect(-5, -5, -4, -4)));
}

TEST(Geometry, IntersectionKeepsTheEdgesAsTheyCome)
{
    EXPECT_EQ(IntersectRects(Rect(0, 0, 10, 10), Rect(5, -5, 20, 8)), Rect(5, 0, 10, 8));
    // Touching rectangles share no pixel; disjoint ones come out inside out,
    // not collapsed: the bitmap's clip keeps exactly these edges.
    EXPECT_TRUE(IsRectEmpty(IntersectRects(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10))));
    EXPECT_EQ(IntersectRects(Rect(0, 0, 10, 10), Rect(15, 12, 20, 30)), Rect(15, 12, 10, 10));
}

TEST(Geometry, UnionIgnoresEmptyRectangles)
{
    EXPECT_EQ(UnionRects(Rect(0, 0, 10, 10), Rect(20, -5, 30, 5)), Rect(0, -5, 30, 10));
    EXPECT_EQ(UnionRects(Rect(40, 40, 40, 50), Rect(0, 0, 10, 10)), Rect(0, 0, 10, 10));
    EXPECT_EQ(UnionRects(Rect(0, 0, 10, 10), Rect(90, 90, 80, 80)), Rect(0, 0, 10, 10));
    // Both empty: the second as it is.
    EXPECT_EQ(UnionRects(Rect(1, 1, 1, 1), Rect(7, 7, 3, 3)), Rect(7, 7, 3, 3));
}

TEST(Geometry, OverlapNeedsACommonPixel)
{
    EXPECT_TRUE(RectsOverlap(Rect(0, 0, 10, 10), Rect(9, 9, 20, 20)));
    EXPECT_FALSE(RectsOverlap(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
    EXPECT_FALSE(RectsOverlap(Rect(0, 0, 10, 10), Rect(0, 10, 10, 20)));
}

TEST(Geometry, OffsetAndInflateMoveEveryEdge)
{
    EXPECT_EQ(OffsetRect(Rect(1, 2, 3, 4), 10, -20), Rect(11, -18, 13, -16));
    EXPECT_EQ(InflateRect(Rect(10, 10, 20, 30), 2, 3), Rect(8, 7, 22, 33));
    EXPECT_EQ(InflateRect(Rect(10, 10, 20, 30), -5, -1), Rect(15, 11, 15, 29));
    EXPECT_EQ(OffsetRect(Rect(1, 2, 3, 4), 7, 9).Width(), 2);
}

// Seeded random rectangles: the operations agree with a pixel-by-pixel
// reading of the edge rules.
TEST(Geometry, OperationsAgreeWithThePixelsTheyCover)
{
    std::mt19937 Rng(20240501);
    std::uniform_int_distribution<int> Edge(-6, 6);
    auto Any = [&] { return Rect(Edge(Rng), Edge(Rng), Edge(Rng), Edge(Rng)); };
    for (int I = 0; I < 2000; ++I) {
        const TRect A = Any(), B = Any();
        const TRect In = IntersectRects(A, B), Un = UnionRects(A, B);
        bool Common = false;
        for (int Y = -7; Y <= 7; ++Y)
            for (int X = -7; X <= 7; ++X) {
                const bool InA = PtInRect(A, X, Y), InB = PtInRect(B, X, Y);
                Common |= InA && InB;
                ASSERT_EQ(PtInRect(In, X, Y), InA && InB) << "iteration " << I;
                if (InA || InB) {
                    ASSERT_TRUE(PtInRect(Un, X, Y)) << "iteration " << I;
                }
                ASSERT_EQ(PtInRect(OffsetRect(A, 2, -3), X + 2, Y - 3), InA) << "iteration " << I;
            }
        ASSERT_EQ(IsRectEmpty(In), !Common) << "iteration " << I;
        if (!IsRectEmpty(A) && !IsRectEmpty(B)) {
            ASSERT_EQ(RectsOverlap(A, B), Common) << "iteration " << I;
        }
    }
}
