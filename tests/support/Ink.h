// The ink of a drawn bitmap, for the tests of text and cursors drawn into
// bitmaps.
#pragma once

#include "graphics/DIBmp.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace texttest {

// The ink of a drawn bitmap: the box of pixels whose alpha is above
// Threshold, and how many there are.
struct Ink {
    int Left = INT32_MAX, Top = INT32_MAX, Right = INT32_MIN, Bottom = INT32_MIN;   // right/bottom exclusive
    int Count = 0;
    bool Empty() const { return Count == 0; }
    double CentreX() const { return (Left + Right) / 2.0; }
    double CentreY() const { return (Top + Bottom) / 2.0; }
};

inline Ink FindInk(TDIB& Dib, int Threshold = 0)
{
    Ink K;
    for (int Y = 0; Y < Dib.Height(); ++Y) {
        const uint8_t* Row = Dib.Image()->Bits + ptrdiff_t(Y) * Dib.WidthBytes();
        for (int X = 0; X < Dib.Width(); ++X)
            if (Row[X * 4 + 3] > Threshold) {
                ++K.Count;
                K.Left = std::min(K.Left, X);
                K.Top = std::min(K.Top, Y);
                K.Right = std::max(K.Right, X + 1);
                K.Bottom = std::max(K.Bottom, Y + 1);
            }
    }
    return K;
}

inline void ClearDib(TDIB& Dib)
{
    for (int Y = 0; Y < Dib.Height(); ++Y)
        std::fill_n(Dib.Image()->Bits + ptrdiff_t(Y) * Dib.WidthBytes(), size_t(Dib.Width()) * 4, uint8_t(0));
}

} // namespace texttest
