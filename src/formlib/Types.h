// Points, sizes and rectangles as the library's interfaces pass them.
#pragma once

#include "base/Geometry.h"

#include <windows.h>

#include <cstdint>

struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

using TSize = SIZE;

inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return TRect{L, T, R, B}; }
inline TRect Bounds(int32_t L, int32_t T, int32_t W, int32_t H) { return TRect{L, T, L + W, T + H}; }
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }
inline bool PtInRect(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }
inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

inline RECT ToRECT(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }
inline TRect FromRECT(const RECT& R) { return TRect{R.left, R.top, R.right, R.bottom}; }
inline POINT ToPOINT(TPoint P) { return POINT{P.X, P.Y}; }
inline TPoint FromPOINT(POINT P) { return TPoint{P.x, P.y}; }

// a × b / c rounded to nearest, as the platform's MulDiv (c = 0 gives -1).
inline int32_t MulDivInt(int32_t A, int32_t B, int32_t C) { return MulDiv(A, B, C); }
