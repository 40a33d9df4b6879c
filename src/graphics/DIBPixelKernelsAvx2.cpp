// The AVX2 kernels: eight pixels per step. Only this file is compiled with
// -mavx2, and its table is used only after the processor check.
#include "graphics/DIBPixelSimd.h"

#include <immintrin.h>

namespace {
struct TAvx2 {
    using Reg = __m256i;
    static constexpr size_t Pixels = 8;
    static constexpr const char* Name = "avx2";
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Reg Set16(unsigned v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static void StoreA(uint8_t* p, Reg v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    // Rows shorter than a register: the lanes of the first n pixels, and
    // loads and stores that touch no other byte (masked-off lanes never fault).
    static constexpr bool HasMask = true;
    static Reg FirstPixels(size_t n)
    {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static Reg MaskLoad(const uint8_t* p, Reg m) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m); }
    static void MaskStore(uint8_t* p, Reg m, Reg v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v); }
    static Reg Mul16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg MulHi16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg Srl8(Reg a) { return _mm256_srli_epi16(a, 8); }
    static Reg Sll8(Reg a) { return _mm256_slli_epi16(a, 8); }
    static Reg AddSat8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
    // (255 - sA) shl 8 in both 16-bit lanes of each pixel: one byte shuffle
    // of the inverted pixels.
    static Reg InvAlphaHigh(Reg s)
    {
        const Reg Inv = _mm256_xor_si256(s, _mm256_set1_epi32(-1));
        return _mm256_shuffle_epi8(Inv, _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                                         3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15));
    }
};
}  // namespace

const TDIBPixelKernels& Avx2PixelTable() { return TSimdKernels<TAvx2>::Table; }
