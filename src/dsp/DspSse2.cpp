// SSE2 row kernels: the baseline of every x86-64 processor.
#include "dsp/DspKernels.h"

#include <cstring>
#include <emmintrin.h>

namespace dsp {
namespace {

// Supplies the 128-bit operations that the row-kernel template is written over, and gathers the
// resulting kernels into one table. V128 holds no state: its members map onto SSE2 intrinsics and
// are bound at compile time through SimdKernels<V128>. Callers reach the kernels through the
// function pointers in the table that Sse2Kernels returns.
struct V128 {
    using T = __m128i;
    static constexpr size_t N = 16;
    static T Load(const void* p) { return _mm_loadu_si128(static_cast<const T*>(p)); }
    static void Store(void* p, T v) { _mm_storeu_si128(static_cast<T*>(p), v); }
    // The address must be a multiple of 16 or the processor faults; Set24 and Copy advance to that
    // boundary first.
    static void StoreAligned(void* p, T v) { _mm_store_si128(static_cast<T*>(p), v); }
    static void Stream(void* p, T v) { _mm_stream_si128(static_cast<T*>(p), v); }
    static void Fence() { _mm_sfence(); }
    static T Set1x32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static T Set1x16(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static T Set1x64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static T Zero() { return _mm_setzero_si128(); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    // Inverts the first operand (~a & b), so the mask of lanes to clear goes first, as in Premul.
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    static T AddsU8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T SubsU8(T a, T b) { return _mm_subs_epu8(a, b); }
    static T UnpackLo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T UnpackHi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T PackUs16(T a, T b) { return _mm_packus_epi16(a, b); }
    static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T MulLo16(T a, T b) { return _mm_mullo_epi16(a, b); }
    template <int K>
    static T Srli16(T a) { return _mm_srli_epi16(a, K); }
    static T Srl16(T a, int k) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(k)); }
    // Selector 0xFF picks word 3 four times in each half: lanes 0 1 2 3 4 5 6 7 become 3 3 3 3 7 7
    // 7 7.
    static T AlphaBroadcast16(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
};

#include "dsp/DspSimdImpl.h"

using K = SimdKernels<V128>;

} // namespace

// Entries are positional and must keep the member order of RowKernels.
const RowKernels& Sse2Kernels()
{
    // Channel repacking needs byte shuffles, and exact rounding of the box
    // means an explicit rounding mode, which SSE2 lacks; the scalar loops
    // serve there.
    static const RowKernels table = {
        "sse2",    K::Set32,   K::Or32,   scalar::CopyAC4C3, scalar::CopyC3AC4,
        K::Set24,  K::AddC,    K::SubC,   K::MulC,           K::Compose,
        K::Premul, scalar::BoxMeans4,     K::CopyStream,     K::Copy,
    };
    return table;
}

} // namespace dsp
