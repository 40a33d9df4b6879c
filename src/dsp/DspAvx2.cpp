// AVX2 row kernels, compiled with -mavx2 and used only when the processor
// and the operating system support AVX2 (see DspDispatch.cpp, which is
// built without -mavx2 so that the test itself runs anywhere).
#include "dsp/DspKernels.h"

#include <cstring>
#include <immintrin.h>

namespace dsp {
namespace {

struct V256 {
    using T = __m256i;
    static constexpr size_t N = 32;
    static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<T*>(p), v); }
    static void StoreAligned(void* p, T v) { _mm256_store_si256(static_cast<T*>(p), v); }
    static void Stream(void* p, T v) { _mm256_stream_si256(static_cast<T*>(p), v); }
    static void Fence() { _mm_sfence(); }
    static T Set1x32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static T Set1x16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static T Set1x64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static T Zero() { return _mm256_setzero_si256(); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T AddsU8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm256_subs_epu8(a, b); }
    // Unpack and pack both work within 128-bit lanes, so unpacking to 16 bits
    // and packing back restores the byte order.
    static T UnpackLo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T PackUs16(T a, T b) { return _mm256_packus_epi16(a, b); }
    static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T MulLo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    template <int K>
    static T Srli16(T a) { return _mm256_srli_epi16(a, K); }
    static T Srl16(T a, int k) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(k)); }
    static T AlphaBroadcast16(T a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
};

#include "dsp/DspSimdImpl.h"

using K = SimdKernels<V256>;

// Eight pixels of four bytes to 24 bytes per step: a byte shuffle packs
// each 128-bit lane's four pixels into its low twelve bytes, a dword
// permutation closes the gap between the lanes. Each store writes 32 bytes of
// which the last eight are rewritten by the next step, so the loop stops
// while 32 bytes still fit in the destination.
void CopyAC4C3(const uint8_t* s, uint8_t* d, size_t n)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                             6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    size_t i = 0;
    for (; i + 11 <= n; i += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(x, shuffle), close);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 3), packed);
    }
    scalar::CopyAC4C3(s + i * 4, d + i * 3, n - i);
}

// 24 source bytes to eight pixels per step, alpha bytes taken from the
// destination: a dword permutation puts each group of twelve bytes in its own
// lane, a byte shuffle spreads them to pixels. Each load reads 32 bytes, so
// the loop stops while 32 bytes still fit in the source.
void CopyC3AC4(const uint8_t* s, uint8_t* d, size_t n)
{
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                             4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 11 <= n; i += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 3));
        __m256i colour = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(x, spread), shuffle);
        __m256i* p = reinterpret_cast<__m256i*>(d + i * 4);
        _mm256_storeu_si256(p, _mm256_or_si256(colour, _mm256_and_si256(_mm256_loadu_si256(p), alpha)));
    }
    scalar::CopyC3AC4(s + i * 3, d + i * 4, n - i);
}

// Running sums of four channels in one vector. Each mean is a correctly
// rounded double division, so a true half stays exactly a half and every
// other quotient lies at least 1 / (2 * area) from one; rounding it to the
// nearest integer, halves to even, is then exact. Sums stay below 2^31 for
// areas below 2^23; larger masks use the scalar reference.
void BoxMeans4(const uint32_t* colSum, uint8_t* out, size_t width, size_t mw, uint32_t area)
{
    if (area >= (1u << 23) || width == 0)
        return scalar::BoxMeans4(colSum, out, width, mw, area);
    __m128i s = _mm_setzero_si128();
    for (size_t i = 0; i < mw; ++i)
        s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(colSum + i * 4)));
    const __m256d n = _mm256_set1_pd(double(area));
    const __m128i pack = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const uint32_t* entering = colSum + mw * 4;
    const uint32_t* leaving = colSum;
    for (size_t x = 0;; ++x, entering += 4, leaving += 4) {
        __m256d q = _mm256_round_pd(_mm256_div_pd(_mm256_cvtepi32_pd(s), n),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        __m128i bytes = _mm_shuffle_epi8(_mm256_cvttpd_epi32(q), pack);
        const int word = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + x * 4, &word, 4);
        if (x + 1 == width)
            break;
        s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering)));
        s = _mm_sub_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving)));
    }
}

} // namespace

const RowKernels& Avx2Table()
{
    static const RowKernels table = {
        "avx2",    K::Set32,  K::Or32,      CopyAC4C3, CopyC3AC4, K::Set24, K::AddC,
        K::SubC,   K::MulC,   K::Compose,   K::Premul, BoxMeans4, K::CopyStream, K::Copy,
    };
    return table;
}

} // namespace dsp
