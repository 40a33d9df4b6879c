// Points and rectangles as every layer passes them, with the operations on
// them. Rectangles have left and top inside, right and bottom outside; a
// rectangle whose right is not beyond its left, or whose bottom is not
// below its top, is empty. No operation here checks for overflow.
#pragma once

#include <algorithm>
#include <cstdint>

struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return TRect{L, T, R, B}; }
inline TRect Bounds(int32_t L, int32_t T, int32_t W, int32_t H) { return TRect{L, T, L + W, T + H}; }
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

inline bool PtInRect(const TRect& R, int32_t X, int32_t Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }
inline bool PtInRect(const TRect& R, TPoint P) { return PtInRect(R, P.X, P.Y); }

// Edge by edge: the larger left and top, the smaller right and bottom. Two
// rectangles that do not meet give an empty result, which may be turned
// inside out (right before left); test it with IsRectEmpty.
[[nodiscard]] inline TRect IntersectRects(const TRect& A, const TRect& B)
{
    return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                 std::min(A.Bottom, B.Bottom)};
}

// The smallest rectangle holding both; an empty one adds nothing, so the
// union with an empty rectangle is the other one unchanged.
[[nodiscard]] inline TRect UnionRects(const TRect& A, const TRect& B)
{
    if (IsRectEmpty(A)) return B;
    if (IsRectEmpty(B)) return A;
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

// Whether the two share a pixel, for non-empty rectangles; what it answers
// for an empty one is not defined beyond the edge comparisons it makes.
inline bool RectsOverlap(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

[[nodiscard]] inline TRect OffsetRect(const TRect& R, int32_t DX, int32_t DY)
{
    return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

// Every edge moved outwards by DX and DY (inwards when negative).
[[nodiscard]] inline TRect InflateRect(const TRect& R, int32_t DX, int32_t DY)
{
    return TRect{R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}
