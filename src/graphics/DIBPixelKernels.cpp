// The scalar reference kernels and the choice of the table in use. Built
// with the baseline flags only.
#include "graphics/DIBPixelKernels.h"

#include "base/SimdDispatch.h"

#include <cstring>

namespace {

void FillRow(uint8_t* d, uint32_t c, size_t n)
{
    // Copying through memcpy lets d have any alignment.
    for (size_t i = 0; i < n; ++i) std::memcpy(d + i * 4, &c, 4);
}

// The weight o runs from 0 to 256; a larger one would wrap io. Colour bytes are taken lowest
// first. At o = 128, colour 200 over 100 gives (25600 + 12800) >> 8 = 150.
void FillBlendRow(uint8_t* d, uint32_t c, unsigned o, size_t n)
{
    const unsigned io = 256 - o;
    for (size_t i = 0; i < n * 4; ++i) {
        const unsigned cb = (c >> ((i & 3) * 8)) & 0xFF;
        d[i] = static_cast<uint8_t>((cb * o + d[i] * io) >> 8);
    }
}

// Adding 1 to d makes alpha 0 keep the target exactly: for d = 100, 101 * 255 >> 8 = 100. Alpha
// 255 drops it entirely. The source must already be multiplied by its alpha; the clamp catches
// sums above 255.
inline uint8_t Over(unsigned s, unsigned d, unsigned sa)
{
    const unsigned v = s + (((d + 1) * (255 - sa)) >> 8);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

void BlendOverRow(const uint8_t* s, uint8_t* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, s += 4, d += 4) {
        const unsigned sa = s[3];
        for (int k = 0; k < 4; ++k) d[k] = Over(s[k], d[k], sa);
    }
}

void BlendScaledRow(const uint8_t* s, uint8_t* d, size_t n, unsigned o)
{
    for (size_t i = 0; i < n; ++i, s += 4, d += 4) {
        unsigned t[4];
        // Alpha is scaled along with the colours, so t stays premultiplied and t[3] is the right
        // alpha for Over.
        for (int k = 0; k < 4; ++k) t[k] = (s[k] * o) >> 8;
        for (int k = 0; k < 4; ++k) d[k] = Over(t[k], d[k], t[3]);
    }
}

void BlendConstRow(const uint8_t* s, uint8_t* d, size_t n, unsigned o)
{
    for (size_t i = 0; i < n * 4; ++i) {
        // The difference may be negative, and the shift then rounds down: from 200 towards 100 at
        // o = 128 it adds -50, giving 150.
        const int v = d[i] + ((static_cast<int>(s[i]) - d[i]) * static_cast<int>(o) >> 8);
        d[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// The stride ds is in bytes and signed, so a negative one walks a bottom-up image. Zero rows write
// nothing.
void Fill32(uint8_t* d, ptrdiff_t ds, uint32_t c, size_t n, size_t Rows)
{
    for (; Rows; --Rows, d += ds) FillRow(d, c, n);
}

void FillBlend32(uint8_t* d, ptrdiff_t ds, uint32_t c, unsigned o, size_t n, size_t Rows)
{
    for (; Rows; --Rows, d += ds) FillBlendRow(d, c, o, n);
}

void BlendOver32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows)
{
    for (; Rows; --Rows, s += ss, d += ds) BlendOverRow(s, d, n);
}

void BlendScaled32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, unsigned o)
{
    for (; Rows; --Rows, s += ss, d += ds) BlendScaledRow(s, d, n, o);
}

void BlendConst32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, unsigned o)
{
    for (; Rows; --Rows, s += ss, d += ds) BlendConstRow(s, d, n, o);
}

const TDIBPixelKernels Scalar = {"scalar", Fill32, FillBlend32, BlendOver32, BlendScaled32, BlendConst32};

}  // namespace

const TDIBPixelKernels& ScalarPixelKernels() { return Scalar; }

const TDIBPixelKernels* Avx2PixelKernels()
{
    // The feature word also says whether the system saves the wide registers.
    return SimdVariant(cfAVX2, Avx2PixelTable);
}

const TDIBPixelKernels& ActivePixelKernels() { return ActiveSimdTable<Sse2PixelKernels, Avx2PixelKernels>(); }
