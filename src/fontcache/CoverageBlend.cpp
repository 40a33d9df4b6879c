#include "fontcache/CoverageBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fontcache {

void BlendCoverageReference(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride,
                            int width, int rows, const CoverageColour& colour)
{
    // Two channels per 32-bit word (blue and red, green and alpha), each in
    // a 16-bit lane, each divided by 255 with rounding as
    // (x + 128 + ((x + 128) >> 8)) >> 8, exact for x <= 65535.
    const uint32_t srb = colour.bgr & 0x00FF00FFu, sga = 255u << 16 | (colour.bgr >> 8 & 0xFF);
    const uint32_t solid = colour.bgr | 0xFF000000u;
    for (int y = 0; y < rows; ++y, target += targetStride, coverage += coverageStride) {
        uint8_t* d = target;
        for (int i = 0; i < width; ++i, d += 4) {
            const uint32_t k = colour.weight ? colour.weight[coverage[i]] : coverage[i];
            if (!k) continue;
            if (k == 255) {
                std::memcpy(d, &solid, 4);
                continue;
            }
            const uint32_t ik = 255 - k;
            uint32_t px;
            std::memcpy(&px, d, 4);
            uint32_t rb = srb * k + (px & 0x00FF00FFu) * ik + 0x00800080u;
            uint32_t ga = sga * k + (px >> 8 & 0x00FF00FFu) * ik + 0x00800080u;
            rb = (rb + (rb >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
            ga = (ga + (ga >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
            px = rb | ga << 8;
            std::memcpy(d, &px, 4);
        }
    }
}

#if defined(__SSE2__)

namespace {

// Four weights, one per byte, from four coverage bytes.
template <bool Table>
inline uint32_t Weights4(const uint8_t* c, const uint8_t* weight)
{
    if (!Table) {
        uint32_t k;
        std::memcpy(&k, c, 4);
        return k;
    }
    return uint32_t(weight[c[0]]) | uint32_t(weight[c[1]]) << 8 | uint32_t(weight[c[2]]) << 16 |
           uint32_t(weight[c[3]]) << 24;
}

// Two pixels in 16-bit lanes, their weights spread over each pixel's four
// lanes. The reference's sum s * k + d * (255 - k) + 128 is rewritten as
// 255 * d + (s - d) * k + 128 for one multiply: the terms wrap in 16 bits,
// the sum (at most 65153) does not. Its (x + (x >> 8)) >> 8 is the high
// half of x * 257: x + x / 256 and x + floor(x / 256) lie within the same
// multiple of 256.
inline __m128i Blend2(__m128i d, __m128i k, __m128i s)
{
    __m128i x = _mm_sub_epi16(_mm_slli_epi16(d, 8), d);
    x = _mm_add_epi16(x, _mm_mullo_epi16(_mm_sub_epi16(s, d), k));
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_mulhi_epu16(x, _mm_set1_epi16(257));
}

// The weight of one pixel.
template <bool Table>
inline uint32_t Weight1(const uint8_t* c, const uint8_t* weight)
{
    return Table ? weight[*c] : *c;
}

template <bool Table>
void Blend(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride, int width, int rows,
           const CoverageColour& colour)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour.bgr | 0xFF000000u)), zero);
    for (int y = 0; y < rows; ++y, target += targetStride, coverage += coverageStride) {
        int i = 0;
        for (; i + 4 <= width; i += 4) {
            const uint32_t k4 = Weights4<Table>(coverage + i, colour.weight);
            if (!k4) continue; // no ink: the four pixels stay
            __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(k4)), zero);
            k = _mm_unpacklo_epi16(k, k);
            uint8_t* p = target + size_t(i) * 4;
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i lo = Blend2(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(k, k), s);
            const __m128i hi = Blend2(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(k, k), s);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
        }
        if (i + 2 <= width) {
            const uint32_t k2 = Weight1<Table>(coverage + i, colour.weight) | Weight1<Table>(coverage + i + 1, colour.weight) << 16;
            if (k2) {
                __m128i k = _mm_cvtsi32_si128(int(k2));
                k = _mm_unpacklo_epi16(k, k);
                k = _mm_unpacklo_epi32(k, k);
                uint8_t* p = target + size_t(i) * 4;
                const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(Blend2(_mm_unpacklo_epi8(d, zero), k, s), zero));
            }
            i += 2;
        }
        if (i < width) {
            if (const uint32_t k1 = Weight1<Table>(coverage + i, colour.weight)) {
                uint8_t* p = target + size_t(i) * 4;
                int px;
                std::memcpy(&px, p, 4);
                const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero);
                px = _mm_cvtsi128_si32(_mm_packus_epi16(Blend2(d, _mm_set1_epi16(short(k1)), s), zero));
                std::memcpy(p, &px, 4);
            }
        }
    }
}

} // namespace

void BlendCoverage(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride, int width,
                   int rows, const CoverageColour& colour)
{
    if (colour.weight)
        Blend<true>(target, targetStride, coverage, coverageStride, width, rows, colour);
    else
        Blend<false>(target, targetStride, coverage, coverageStride, width, rows, colour);
}

#else

void BlendCoverage(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride, int width,
                   int rows, const CoverageColour& colour)
{
    BlendCoverageReference(target, targetStride, coverage, coverageStride, width, rows, colour);
}

#endif

} // namespace fontcache
