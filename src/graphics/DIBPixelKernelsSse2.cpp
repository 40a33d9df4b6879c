// The SSE2 kernels: four pixels per step. SSE2 is part of every x86-64
// processor, so this table needs no check.
#include "graphics/DIBPixelSimd.h"

#include <emmintrin.h>

namespace {
struct TSse2 {
    using Reg = __m128i;
    static constexpr size_t Pixels = 4;
    static constexpr const char* Name = "sse2";
    static constexpr unsigned AllAlpha = 0x8888;
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Reg Set16(unsigned v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void StoreA(uint8_t* p, Reg v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static Reg UnpackLo(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg UnpackHi(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg Pack(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg Srl8(Reg a) { return _mm_srli_epi16(a, 8); }
    static Reg AddSat8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
    // The alphas of the pixels an unpack of the low (high) half widens,
    // repeated over their 16-bit lanes.
    static constexpr bool ByteShuffle = false;
    static Reg AlphaLo16(Reg s) { return BroadcastAlpha16(UnpackLo(s, Zero())); }
    static Reg AlphaHi16(Reg s) { return BroadcastAlpha16(UnpackHi(s, Zero())); }
    static Reg BroadcastAlpha16(Reg a)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    }
    // Bit 4i + 3 set when the alpha byte of pixel i is 255.
    static unsigned AlphaMask(Reg v)
    {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1)))) & 0x8888;
    }
    static bool IsZero(Reg v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }
};
}  // namespace

const TDIBPixelKernels& Sse2PixelKernels() { return TSimdKernels<TSse2>::Table; }
