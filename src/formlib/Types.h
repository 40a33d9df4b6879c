// Points, sizes and rectangles as the library's interfaces pass them.
#pragma once

#include "base/Geometry.h"

#include <windows.h>

#include <cstdint>

using TSize = SIZE;

inline RECT ToRECT(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }
inline TRect FromRECT(const RECT& R) { return TRect{R.left, R.top, R.right, R.bottom}; }
inline POINT ToPOINT(TPoint P) { return POINT{P.X, P.Y}; }
inline TPoint FromPOINT(POINT P) { return TPoint{P.x, P.y}; }

// a × b / c rounded to nearest, as the platform's MulDiv (c = 0 gives -1).
inline int32_t MulDivInt(int32_t A, int32_t B, int32_t C) { return MulDiv(A, B, C); }
