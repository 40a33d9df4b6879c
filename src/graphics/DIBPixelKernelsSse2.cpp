// The SSE2 kernels: four pixels per step. SSE2 is part of every x86-64
// processor, so this table needs no check.
#include "graphics/DIBPixelSimd.h"

#include <emmintrin.h>

namespace {
struct TSse2 {
    using Reg = __m128i;
    static constexpr size_t Pixels = 4;
    static constexpr const char* Name = "sse2";
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Reg Set16(unsigned v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void StoreA(uint8_t* p, Reg v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    // No masked loads: rows of fewer than four pixels take the reference.
    static constexpr bool HasMask = false;
    static Reg FirstPixels(size_t) { return Zero(); }
    static Reg MaskLoad(const uint8_t*, Reg) { return Zero(); }
    static void MaskStore(uint8_t*, Reg, Reg) {}
    static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg MulHi16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg Srl8(Reg a) { return _mm_srli_epi16(a, 8); }
    static Reg Sll8(Reg a) { return _mm_slli_epi16(a, 8); }
    static Reg AddSat8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
    // (255 - sA) shl 8 in both 16-bit lanes of each pixel, without a byte
    // shuffle: the inverted alpha in the top byte, copied to the low lane.
    static Reg InvAlphaHigh(Reg s)
    {
        const Reg T = _mm_andnot_si128(s, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        return _mm_or_si128(T, _mm_srli_epi32(T, 16));
    }
};
}  // namespace

const TDIBPixelKernels& Sse2PixelKernels() { return TSimdKernels<TSse2>::Table; }
