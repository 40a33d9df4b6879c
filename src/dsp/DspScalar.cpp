// The scalar reference of every row kernel: the definition the SIMD tables
// are tested against, and the tail of their loops.
#include "dsp/DspKernels.h"

#include <cstring>

namespace dsp::scalar {

// Plain loops that handle one element at a time and keep no state between calls. The channel
// arithmetic is layered: AddC, SubC and MulC walk the rows and hand each one to a byte form, which
// cycles through the constants in v and leaves rounding and saturation to ScaleSat. Set24Rows
// wraps Set24 in the same way. ScalarKernels exposes the row-level functions as one table, while
// the byte forms stay outside it for callers that start in mid-pixel.
void Set32(uint32_t* d, uint32_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        d[i] = v;
}

void Or32(uint32_t* d, uint32_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        d[i] |= v;
}

void CopyAC4C3(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

void CopyC3AC4(const uint8_t* s, uint8_t* d, size_t n)
{
    // d[3] is never written, so whatever fourth byte the destination holds survives.
    for (size_t i = 0; i < n; ++i, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

void Set24(uint8_t* d, const uint8_t v[3], size_t n)
{
    for (size_t i = 0; i < n; ++i, d += 3) {
        d[0] = v[0];
        d[1] = v[1];
        d[2] = v[2];
    }
}

void AddCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf)
{
    // The phase may exceed one pixel: with ch = 3, a run resuming at byte 32 starts with v[2].
    size_t c = phase % size_t(ch);
    for (size_t i = 0; i < bytes; ++i) {
        d[i] = ScaleSat(int(d[i]) + int(v[c]), sf);
        if (++c == size_t(ch))
            c = 0;
    }
}

void SubCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf)
{
    size_t c = phase % size_t(ch);
    for (size_t i = 0; i < bytes; ++i) {
        // The subtraction is done in int so that it can go negative: 10 - 20 gives -10, which
        // ScaleSat turns into 0 instead of wrapping.
        d[i] = ScaleSat(int(d[i]) - int(v[c]), sf);
        if (++c == size_t(ch))
            c = 0;
    }
}

void MulCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf)
{
    size_t c = phase % size_t(ch);
    for (size_t i = 0; i < bytes; ++i) {
        // Scaling comes before saturation: 200 * 3 with sf = 2 gives 150, with sf = 1 it gives 300
        // and stores 255.
        d[i] = ScaleSat(int(d[i]) * int(v[c]), sf);
        if (++c == size_t(ch))
            c = 0;
    }
}

void Set24Rows(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t v[3], size_t n)
{
    // The cast keeps the offset signed, so a negative step walks the rows upwards.
    for (size_t y = 0; y < rows; ++y)
        Set24(d + ptrdiff_t(y) * step, v, n);
}

void AddC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
{
    for (size_t y = 0; y < rows; ++y)
        AddCBytes(d + ptrdiff_t(y) * step, v, ch, n * size_t(ch), 0, sf);
}

void SubC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
{
    for (size_t y = 0; y < rows; ++y)
        SubCBytes(d + ptrdiff_t(y) * step, v, ch, n * size_t(ch), 0, sf);
}

void MulC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
{
    for (size_t y = 0; y < rows; ++y)
        MulCBytes(d + ptrdiff_t(y) * step, v, ch, n * size_t(ch), 0, sf);
}

void Compose(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, unsigned wA, unsigned wB)
{
    for (size_t i = 0; i < n; ++i) {
        // Each product is rounded on its own before the sum, so rounding once at the end could
        // change bytes.
        unsigned r = MulDiv255(a[i], wA) + MulDiv255(b[i], wB);
        d[i] = uint8_t(r > 255 ? 255 : r);
    }
}

void Premul(uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, d += 4) {
        // Fourth byte 255 leaves the colours unchanged and 0 clears them; 200 under 128 becomes
        // 100.
        unsigned a = d[3];
        d[0] = uint8_t(MulDiv255(d[0], a));
        d[1] = uint8_t(MulDiv255(d[1], a));
        d[2] = uint8_t(MulDiv255(d[2], a));
    }
}

void BoxMeans4(const uint32_t* colSum, uint8_t* out, size_t width, size_t mw, uint32_t area)
{
    // area must not be zero, and width must be at least 1 because BoxMeans writes the first pixel
    // unconditionally.
    BoxMeans<4>(colSum, out, width, mw, MeanDivider(area));
}

void CopyStream(const uint8_t* s, ptrdiff_t sStep, uint8_t* d, ptrdiff_t dStep, size_t rows, size_t n)
{
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(d + ptrdiff_t(y) * dStep, s + ptrdiff_t(y) * sStep, n);
}

void Copy(const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n); }

} // namespace dsp::scalar

namespace dsp {

const RowKernels& ScalarKernels()
{
    // The initialisers are positional and must follow the field order of RowKernels; addC, subC
    // and mulC share a type, so swapping them would still compile.
    static const RowKernels table = {
        "scalar",
        scalar::Set32,
        scalar::Or32,
        scalar::CopyAC4C3,
        scalar::CopyC3AC4,
        scalar::Set24Rows,
        scalar::AddC,
        scalar::SubC,
        scalar::MulC,
        scalar::Compose,
        scalar::Premul,
        scalar::BoxMeans4,
        scalar::CopyStream,
        scalar::Copy,
    };
    return table;
}

} // namespace dsp
