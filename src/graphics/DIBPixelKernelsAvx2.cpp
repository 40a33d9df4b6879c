// The AVX2 kernels: eight pixels per step. Only this file is compiled with
// -mavx2, and its table is used only after the processor check.
#include "graphics/DIBPixelSimd.h"

#include <immintrin.h>

namespace {
struct TAvx2 {
    using Reg = __m256i;
    static constexpr size_t Pixels = 8;
    static constexpr const char* Name = "avx2";
    static constexpr unsigned AllAlpha = 0x88888888u;
    // A byte shuffle widens alphas cheaper than unpacking and shuffling words.
    static constexpr bool ByteShuffle = true;
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Reg Set16(unsigned v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static void StoreA(uint8_t* p, Reg v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg UnpackLo(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg UnpackHi(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static Reg Pack(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static Reg Mul16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg Srl8(Reg a) { return _mm256_srli_epi16(a, 8); }
    static Reg AddSat8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
    // The alphas of the pixels an unpack of the low (high) half widens,
    // repeated over their 16-bit lanes: one byte shuffle, no unpacking.
    static Reg AlphaLo16(Reg s)
    {
        return _mm256_shuffle_epi8(s, _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3,
                                                       -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
    }
    static Reg AlphaHi16(Reg s)
    {
        return _mm256_shuffle_epi8(s, _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11,
                                                       -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
    }
    static Reg BroadcastAlpha16(Reg a)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    }
    static unsigned AlphaMask(Reg v)
    {
        return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(-1)))) &
               0x88888888u;
    }
    static bool IsZero(Reg v) { return _mm256_testz_si256(v, v) != 0; }
};
}  // namespace

const TDIBPixelKernels& Avx2PixelTable() { return TSimdKernels<TAvx2>::Table; }
