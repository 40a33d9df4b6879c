// Row kernels behind the image and vector functions. Each kernel works on
// contiguous runs of bytes; kernels whose set-up costs something (a constant
// pattern, a fence) take all rows of an image at once (rows, step), the
// others one run, and the exported functions walk the rows. The scalar table
// is the reference every SIMD table must match byte for byte; the table in
// use is chosen once, by CPU feature, on first use.
//
// The inline helpers below are for the scalar and baseline files only: an
// inline function used from DspAvx2.cpp would be compiled with AVX2 there,
// and the linker could keep that copy for everyone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp {

struct RowKernels {
    const char* name;
    // d[0..n) := v
    void (*set32)(uint32_t* d, uint32_t v, size_t n);
    // d[0..n) |= v
    void (*or32)(uint32_t* d, uint32_t v, size_t n);
    // n pixels of four bytes to n pixels of three (fourth byte dropped).
    void (*copyAC4C3)(const uint8_t* s, uint8_t* d, size_t n);
    // n pixels of three bytes into n pixels of four (fourth byte kept).
    void (*copyC3AC4)(const uint8_t* s, uint8_t* d, size_t n);
    // rows of n pixels of three bytes := v[0..2].
    void (*set24)(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t v[3], size_t n);
    // rows of n pixels of ch (3 or 4) bytes, channel c:
    // d := sat(round((d op v[c]) / 2^sf)).
    void (*addC)(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
    void (*subC)(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
    void (*mulC)(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
    // n bytes: d := min(255, m(a, wA) + m(b, wB)), m(x, w) = round(x * w / 255).
    void (*compose)(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, unsigned wA, unsigned wB);
    // n pixels of four bytes: the first three := m(c, fourth).
    void (*premul)(uint8_t* d, size_t n);
    // One output row of the box filter on four channels: colSum holds
    // (width + mw - 1) * 4 column sums over the mask height; out[x * 4 + k] :=
    // round(sum of colSum[(x + i) * 4 + k], i < mw, / area), halves to even.
    void (*boxMeans4)(const uint32_t* colSum, uint8_t* out, size_t width, size_t mw, uint32_t area);
    // rows of n bytes copied with stores that bypass the cache.
    void (*copyStream)(const uint8_t* s, ptrdiff_t sStep, uint8_t* d, ptrdiff_t dStep, size_t rows, size_t n);
    // n bytes copied; s and d do not overlap.
    void (*copy)(const uint8_t* s, uint8_t* d, size_t n);
};

const RowKernels& ScalarKernels();
const RowKernels& Sse2Kernels();
// Null when the CPU (or the operating system) lacks AVX2.
const RowKernels* Avx2Kernels();
// The AVX2 table itself; call only after Avx2Kernels() answered non-null.
const RowKernels& Avx2Table();
// The fastest table this machine runs, chosen on the first call.
const RowKernels& ActiveKernels();

// Exact round(x * w / 255) for x, w in 0..255; x * w / 255 is never a half.
inline unsigned MulDiv255(unsigned x, unsigned w)
{
    unsigned t = x * w + 128;
    return (t + (t >> 8)) >> 8;
}

// sat(round(x / 2^sf)), halves to even; x may be negative (gives 0). Valid
// for |x| < 2^17, which covers every 8-bit sum, difference and product.
inline uint8_t ScaleSat(int x, int sf)
{
    if (x <= 0)
        return 0;
    if (sf == 0)
        return x > 255 ? 255 : uint8_t(x);
    if (sf < 0) {
        if (sf < -8)
            return 255;
        int r = x << -sf;
        return r > 255 ? 255 : uint8_t(r);
    }
    if (sf > 17)
        return 0;
    int r = (x + (1 << (sf - 1)) - 1 + ((x >> sf) & 1)) >> sf;
    return r > 255 ? 255 : uint8_t(r);
}

// round(s / n), halves to even, through one multiplication. With
// inv = ceil(2^40 / n), floor(s * inv / 2^40) equals floor(s / n) whenever
// s * n < 2^40; sums of 8-bit values have s <= 255 n, so areas of fewer than
// 65536 pixels qualify, and larger ones divide.
class MeanDivider {
public:
    explicit MeanDivider(uint64_t n) : n_(n), inv_(n < 65536 ? ((uint64_t(1) << 40) + n - 1) / n : 0) {}

    // Without branches: on image data the rounding decision is random.
    uint8_t operator()(uint64_t s) const
    {
        uint64_t q = inv_ ? (s * inv_) >> 40 : s / n_;
        uint64_t r2 = 2 * (s - q * n_);
        q += uint64_t(r2 > n_) | (uint64_t(r2 == n_) & q);
        return uint8_t(q);
    }

private:
    uint64_t n_;
    uint64_t inv_;
};

// One output row of the box filter from column sums: a running sum per channel.
template <int CH>
void BoxMeans(const uint32_t* colSum, uint8_t* out, size_t width, size_t mw, const MeanDivider& mean)
{
    uint64_t s[CH] = {};
    for (size_t i = 0; i < mw; ++i)
        for (int k = 0; k < CH; ++k)
            s[k] += colSum[i * CH + k];
    for (int k = 0; k < CH; ++k)
        out[k] = mean(s[k]);
    const uint32_t* entering = colSum + mw * CH;
    const uint32_t* leaving = colSum;
    for (size_t x = 1; x < width; ++x, entering += CH, leaving += CH) {
        for (int k = 0; k < CH; ++k) {
            s[k] += entering[k];
            s[k] -= leaving[k];
            out[x * CH + k] = mean(s[k]);
        }
    }
}

namespace scalar {
void Set32(uint32_t* d, uint32_t v, size_t n);
void Or32(uint32_t* d, uint32_t v, size_t n);
void CopyAC4C3(const uint8_t* s, uint8_t* d, size_t n);
void CopyC3AC4(const uint8_t* s, uint8_t* d, size_t n);
void Set24(uint8_t* d, const uint8_t v[3], size_t n);
void Set24Rows(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t v[3], size_t n);
void AddC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
void SubC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
void MulC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf);
// Channel-phase forms for SIMD tails: the run starts at byte `phase` of a pixel.
void AddCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf);
void SubCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf);
void MulCBytes(uint8_t* d, const uint8_t* v, int ch, size_t bytes, size_t phase, int sf);
void Compose(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, unsigned wA, unsigned wB);
void Premul(uint8_t* d, size_t n);
void BoxMeans4(const uint32_t* colSum, uint8_t* out, size_t width, size_t mw, uint32_t area);
void CopyStream(const uint8_t* s, ptrdiff_t sStep, uint8_t* d, ptrdiff_t dStep, size_t rows, size_t n);
} // namespace scalar

} // namespace dsp
