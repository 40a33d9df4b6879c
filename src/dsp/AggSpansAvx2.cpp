// The painters' row kernels with AVX2 (AggSpans.h), compiled with -mavx2
// and used only when the processor and the operating system support it.
// Eight pixels per step where the baseline takes four, four ramp positions
// where it takes two; the tails go to the scalar table. Nothing inline is
// shared with other files: a copy compiled here with AVX2 could be the one
// the linker keeps for everyone.
#include "dsp/AggSpans.h"
#include "dsp/AggSpansSimd.h"

#include <immintrin.h>

namespace dsp {
namespace {

// multiply(a, b) on 16-bit lanes: with t = a b + 128 (at most 65153),
// (t + (t >> 8)) >> 8 is the high half of t x 257, for every t below 2^16.
__m256i Mul16(__m256i a, __m256i b)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// Over() on 16-bit channels, as the baseline's Over16: no lane leaves 16
// bits, and the pack never clips a premultiplied colour's result.
__m256i Over16(__m256i d, __m256i k, __m256i a) { return _mm256_sub_epi16(_mm256_add_epi16(d, k), Mul16(d, a)); }

__m256i SpreadAlpha(__m256i k16) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(k16, 0xFF), 0xFF); }

// The first n of eight lanes (n below 8): the tails load and store only
// their own pixels, so one more step does them.
__m256i LaneMask(int32_t n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }

// Over() of eight words k on eight pixels. Unpacking and packing work
// within 128-bit lanes, so the bytes come back in their order.
__m256i Over8(__m256i d, __m256i k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i klo = _mm256_unpacklo_epi8(k, zero), khi = _mm256_unpackhi_epi8(k, zero);
    const __m256i lo = Over16(_mm256_unpacklo_epi8(d, zero), klo, SpreadAlpha(klo));
    const __m256i hi = Over16(_mm256_unpackhi_epi8(d, zero), khi, SpreadAlpha(khi));
    return _mm256_packus_epi16(lo, hi);
}

// Eight words times eight covers (each spread over its pixel's bytes).
__m256i Covered8(__m256i k, const uint8_t* c, bool one)
{
    const __m256i cv = one ? _mm256_set1_epi8(static_cast<char>(c[0]))
                           : _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c))),
                                                _mm256_set1_epi32(0x01010101));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Mul16(_mm256_unpacklo_epi8(k, zero), _mm256_unpacklo_epi8(cv, zero));
    const __m256i hi = Mul16(_mm256_unpackhi_epi8(k, zero), _mm256_unpackhi_epi8(cv, zero));
    return _mm256_packus_epi16(lo, hi);
}

__m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
__m256i LoadSome(const uint32_t* p, __m256i m) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m); }
void StoreSome(uint32_t* p, __m256i m, __m256i v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v); }

void BlendRun(uint32_t* p, int32_t n, uint32_t k)
{
    const __m256i kv = _mm256_set1_epi32(static_cast<int>(k));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) Store8(p + i, Over8(Load8(p + i), kv));
    if (i < n) {
        const __m256i m = LaneMask(n - i);
        StoreSome(p + i, m, Over8(LoadSome(p + i, m), kv));
    }
}

void BlendWords(uint32_t* p, const uint32_t* w, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) Store8(p + i, Over8(Load8(p + i), Load8(w + i)));
    if (i < n) {
        const __m256i m = LaneMask(n - i);
        StoreSome(p + i, m, Over8(LoadSome(p + i, m), LoadSome(w + i, m)));
    }
}

void BlendCovered(uint32_t* p, const uint32_t* w, bool oneWord, const uint8_t* c, bool oneCover, int32_t n)
{
    const __m256i one = oneWord ? _mm256_set1_epi32(static_cast<int>(w[0])) : _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i k = Covered8(oneWord ? one : Load8(w + i), oneCover ? c : c + i, oneCover);
        Store8(p + i, Over8(Load8(p + i), k));
    }
    if (i < n) {
        const __m256i m = LaneMask(n - i);
        uint8_t rest[8] = {};
        for (int32_t j = 0; j < n - i && !oneCover; ++j) rest[j] = c[i + j];
        const __m256i k = Covered8(oneWord ? one : LoadSome(w + i, m), oneCover ? c : rest, oneCover);
        StoreSome(p + i, m, Over8(LoadSome(p + i, m), k));
    }
}

struct V256d {
    using D = __m256d;
    static constexpr int32_t N = 4;
    static D Set(double v) { return _mm256_set1_pd(v); }
    static D Ramp(int32_t x)
    {
        const double d = x;
        return _mm256_set_pd(d + 3, d + 2, d + 1, d);
    }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Sqrt(D a) { return _mm256_sqrt_pd(a); }
    static D Min(D a, D b) { return _mm256_min_pd(a, b); }
    static D Max(D a, D b) { return _mm256_max_pd(a, b); }
    static void Store(D f, const uint32_t* lut, uint32_t* out)
    {
        const __m128i e = _mm256_cvttpd_epi32(f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_i32gather_epi32(reinterpret_cast<const int*>(lut), e, 4));
    }
};

void RadialWords(const RadialRow& r, const uint32_t* lut, int32_t n, uint32_t* out) { RadialWordsOf<V256d>(r, lut, n, out); }

} // namespace

const SpanKernels& Avx2SpanTable()
{
    static const SpanKernels table = {"avx2", BlendRun, BlendWords, BlendCovered, RadialWords};
    return table;
}

} // namespace dsp
