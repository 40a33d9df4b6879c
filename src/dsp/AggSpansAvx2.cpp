// The painters' row kernels with AVX2 (AggSpans.h), compiled with -mavx2
// and used only when the processor and the operating system support it.
// Eight pixels per step where the baseline takes four, four ramp positions
// where it takes two; the tails go to the scalar table. Nothing inline is
// shared with other files: a copy compiled here with AVX2 could be the one
// the linker keeps for everyone.
#include "dsp/AggSpans.h"

#include <immintrin.h>

namespace dsp {
namespace {

// Over() on 16-bit channels, as the baseline's Over16: no lane leaves 16
// bits, and the pack never clips a premultiplied colour's result.
__m256i Over16(__m256i d, __m256i k, __m256i a)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, a), _mm256_set1_epi16(128));
    const __m256i m = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    return _mm256_sub_epi16(_mm256_add_epi16(d, k), m);
}

__m256i SpreadAlpha(__m256i k16) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(k16, 0xFF), 0xFF); }

// Unpacking and packing work within 128-bit lanes, so the bytes come back
// in their order.
void BlendRun(uint32_t* p, int32_t n, uint32_t k)
{
    int32_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(k)), zero);
    const __m256i a16 = _mm256_set1_epi16(static_cast<short>(k >> 24));
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i lo = Over16(_mm256_unpacklo_epi8(d, zero), k16, a16);
        const __m256i hi = Over16(_mm256_unpackhi_epi8(d, zero), k16, a16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_packus_epi16(lo, hi));
    }
    ScalarSpanKernels().blendRun(p + i, n - i, k);
}

void BlendWords(uint32_t* p, const uint32_t* w, int32_t n)
{
    int32_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
        const __m256i klo = _mm256_unpacklo_epi8(k, zero), khi = _mm256_unpackhi_epi8(k, zero);
        const __m256i lo = Over16(_mm256_unpacklo_epi8(d, zero), klo, SpreadAlpha(klo));
        const __m256i hi = Over16(_mm256_unpackhi_epi8(d, zero), khi, SpreadAlpha(khi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_packus_epi16(lo, hi));
    }
    ScalarSpanKernels().blendWords(p + i, w + i, n - i);
}

// RadialIndex four pixels at a time: the same IEEE operations in the same
// order (no fused multiply-add), so the same entries.
void RadialWords(const RadialRow& r, const uint32_t* lut, int32_t n, uint32_t* out)
{
    const __m256d sx = _mm256_set1_pd(r.sx), shy = _mm256_set1_pd(r.shy), shxY = _mm256_set1_pd(r.shxY);
    const __m256d syY = _mm256_set1_pd(r.syY), tx = _mm256_set1_pd(r.tx), ty = _mm256_set1_pd(r.ty);
    const __m256d one = _mm256_set1_pd(1), scale = _mm256_set1_pd(AGG_RAMP_SIZE - 1), half = _mm256_set1_pd(0.5);
    const double x = r.x;
    __m256d gx = _mm256_add_pd(_mm256_set_pd(x + 3, x + 2, x + 1, x), half);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d px = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(sx, gx), shxY), tx);
        const __m256d py = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(shy, gx), syY), ty);
        __m256d t = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(px, px), _mm256_mul_pd(py, py)));
        // max(t, 0) answers 0 for NaN as !(t > 0) does; then at most 1.
        t = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), one);
        const __m128i e = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, scale), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_i32gather_epi32(reinterpret_cast<const int*>(lut), e, 4));
        gx = _mm256_add_pd(gx, _mm256_set1_pd(4));
    }
    RadialRow rest = r;
    rest.x += i;
    ScalarSpanKernels().radialWords(rest, lut, n - i, out + i);
}

} // namespace

const SpanKernels& Avx2SpanTable()
{
    static const SpanKernels table = {"avx2", BlendRun, BlendWords, RadialWords};
    return table;
}

} // namespace dsp
