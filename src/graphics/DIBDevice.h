// What the drawing primitives need from GDI. The Windows build blends and
// copies through device contexts (DIBDraw_win.cpp); the native build has no
// devices and does nothing there (DIBDraw_mem.cpp).
#pragma once

#include "base/Geometry.h"

#include <cstdint>

class TDIB;

// The platform AlphaBlend of S of Src to (X, Y) of Dest (origin-relative),
// blend operation over, constant alpha A, per-pixel alpha when asked. Both
// bitmaps get section stores; Dest a private one.
void DIBAlphaBlendBitmaps(TDIB& Src, const TRect& S, TDIB& Dest, int32_t X, int32_t Y, uint8_t A, bool PerPixel);
