// Text drawn into bitmaps and measured in their coordinates, through the
// font cache library's engine font of a TQuickFont.
#pragma once

#include "graphics/DIBmp.h"
#include "base/Geometry.h"

#include <cstdint>

class TQuickFont;

// A rectangle of real coordinates: left and top inside, right and bottom
// outside.
struct TDoubleRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TDoubleRect&) const = default;
};

// Draws Text (null-terminated UTF-16) into R, in origin-relative
// coordinates, laid out by Flags (the text flags of the font cache
// library), in colour C (0xAARRGGBB) with Opacity (256 = opaque, 0 or
// less draws nothing). The text lands inside the bitmap's clip rectangle;
// with flag 0x40000 inside R as well.
//
// With 0x100000 or 0x200000 nothing is drawn: R receives the text's
// bounds (0x200000: taken from the clip's top edge without the font's
// YOffset). Drawing needs a 32-bit bitmap; other depths are only measured.
// The clip rectangle is not checked against the bitmap's size.
void DrawTextF(TDIB& Dib, TQuickFont& Font, const char16_t* Text, TDoubleRect& R, uint32_t Flags, uint32_t C,
               int32_t Opacity);
// The same with whole pixels; measured bounds are rounded half to even.
// <windows.h> makes DrawText a macro for its own DrawTextW: the macro is
// dropped here, and a file that includes <windows.h> after this header
// reaches this function through the overload below.
#ifdef DrawText
#undef DrawText
#endif
void DrawText(TDIB& Dib, TQuickFont& Font, const char16_t* Text, TRect& R, uint32_t Flags, uint32_t C,
              int32_t Opacity);
#if defined(_WIN32)
inline void DrawTextW(TDIB& Dib, TQuickFont& Font, const char16_t* Text, TRect& R, uint32_t Flags, uint32_t C,
                      int32_t Opacity)
{
    DrawText(Dib, Font, Text, R, Flags, C, Opacity);
}
#endif
