// The machine's own limits for filling and copying bytes, the references of
// the fill, copy and blend rows: an AVX2 loop of aligned 32-byte stores (the
// widest the kernels dispatch to), the string instructions (rep stosd, rep
// movsb) that write whole cache lines without reading them first, and the C
// library's memset and memcpy beside them. The loops take any pointers: one
// unaligned store at each end, aligned stores between.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

inline bool HasAvx2()
{
    static const bool Yes = __builtin_cpu_supports("avx2");
    return Yes;
}

// Bytes >= 32.
__attribute__((target("avx2"))) inline void StoreLoopAvx2(uint8_t* D, uint32_t C, size_t Bytes)
{
    const __m256i V = _mm256_set1_epi32(int(C));
    uint8_t* End = D + Bytes;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D), V);
    uint8_t* P = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(D) + 32) & ~uintptr_t(31));
    for (; P + 128 <= End; P += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(P), V);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 32), V);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 64), V);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 96), V);
    }
    for (; P + 32 <= End; P += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(P), V);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 32), V);
}

// Bytes >= 32; the source is read with unaligned loads (aligned when it
// shares the destination's alignment, as every buffer here does).
__attribute__((target("avx2"))) inline void CopyAvx2(uint8_t* D, const uint8_t* S, size_t Bytes)
{
    const __m256i Head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S));
    const __m256i Tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + Bytes - 32));
    uint8_t* End = D + Bytes;
    const size_t Skip = 32 - (reinterpret_cast<uintptr_t>(D) & 31);
    uint8_t* P = D + Skip;
    const uint8_t* Q = S + Skip;
    for (; P + 128 <= End; P += 128, Q += 128) {
        const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q + 32));
        const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q + 64));
        const __m256i E = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q + 96));
        _mm256_store_si256(reinterpret_cast<__m256i*>(P), A);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 32), B);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 64), C);
        _mm256_store_si256(reinterpret_cast<__m256i*>(P + 96), E);
    }
    for (; P + 32 <= End; P += 32, Q += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(P), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Q)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D), Head);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(End - 32), Tail);
}

inline void RepStosd(uint8_t* D, uint32_t C, size_t Words)
{
    __asm__ volatile("rep stosl" : "+D"(D), "+c"(Words) : "a"(C) : "memory");
}

inline void RepMovsb(uint8_t* D, const uint8_t* S, size_t Bytes)
{
    __asm__ volatile("rep movsb" : "+D"(D), "+S"(S), "+c"(Bytes) : : "memory");
}

}  // namespace bench
