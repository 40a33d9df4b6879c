// The SIMD kernels, written once over a vector type and included by one file
// per instruction set (DIBPixelKernelsSse2.cpp, DIBPixelKernelsAvx2.cpp),
// each compiled with its own flags. Everything here has internal linkage, so
// no copy built for a wider set can be picked for the baseline code.
//
// Bytes are widened to 16-bit lanes; every product and sum below fits in an
// unsigned 16-bit lane (at most 256 x 255), so the low half of a multiply is
// exact and the shift right by 8 is the formula's truncation. The widening
// and the narrowing both work inside 128-bit lanes, so they undo each other.
#pragma once

#include "graphics/DIBPixelKernels.h"

#include <cstring>

namespace {

// From this many bytes on, an opaque fill is a string store: beyond the
// per-core cache (1 MB and less on current x86 cores) the processor's fast
// string stores write whole lines without reading them first, as memset
// does, where vector stores fetch every line before overwriting it. Below,
// vector stores are faster.
constexpr size_t StringFillMinBytes = size_t(1) << 20;

inline void StringFill32(uint8_t* d, uint32_t c, size_t n)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(c) : "memory");
#else
    for (size_t i = 0; i < n; ++i) std::memcpy(d + i * 4, &c, 4);
#endif
}

template <class V>
struct TSimdKernels {
    using R = typename V::Reg;
    static constexpr size_t P = V::Pixels;  // pixels per register

    static void Fill32(uint8_t* d, uint32_t c, size_t n)
    {
        if (n * 4 >= StringFillMinBytes) {
            StringFill32(d, c, n);
            return;
        }
        const R C = V::Set32(c);
        size_t i = 0;
        if (n >= P) {
            // One unaligned store covers the head up to the first aligned
            // address, another the tail: every pixel gets the same bytes
            // however often it is written, and no pixel loop is left.
            V::Store(d, C);
            V::Store(d + (n - P) * 4, C);
            const uintptr_t Mis = reinterpret_cast<uintptr_t>(d) & (sizeof(R) - 1);
            if (Mis % 4 == 0) {
                i = Mis ? (sizeof(R) - Mis) / 4 : 0;
                n = i + (n - i) / P * P;   // whole registers; the tail is written
            }
        }
        // Align the stores when the row allows it; the bytes stay the same.
        while (i < n && (reinterpret_cast<uintptr_t>(d + i * 4) & (sizeof(R) - 1))) {
            std::memcpy(d + i * 4, &c, 4);
            ++i;
        }
        // Stores through a moving pointer, not base plus index: an indexed
        // store address takes the slower address unit on many cores.
        uint8_t* q = d + i * 4;
        uint8_t* const end = d + n * 4;
        for (; q + 4 * sizeof(R) <= end; q += 4 * sizeof(R)) {
            V::StoreA(q, C);
            V::StoreA(q + sizeof(R), C);
            V::StoreA(q + 2 * sizeof(R), C);
            V::StoreA(q + 3 * sizeof(R), C);
        }
        for (; q + sizeof(R) <= end; q += sizeof(R)) V::StoreA(q, C);
        for (; q < end; q += 4) std::memcpy(q, &c, 4);
    }

    // (a x wa + b x wb) shr 8 on 16-bit lanes, then narrowed.
    static R Mix(R a, R b, R wa, R wb)
    {
        const R z = V::Zero();
        const R lo = V::Srl8(V::Add16(V::Mul16(V::UnpackLo(a, z), wa), V::Mul16(V::UnpackLo(b, z), wb)));
        const R hi = V::Srl8(V::Add16(V::Mul16(V::UnpackHi(a, z), wa), V::Mul16(V::UnpackHi(b, z), wb)));
        return V::Pack(lo, hi);
    }

    // The even and the odd bytes of each 16-bit lane separately, without
    // widening: (d x (256 - o) + c x o) fits 16 bits (at most 255 x 256),
    // an even byte's result is that sum shifted down, an odd byte's is its
    // high byte in place. The colour's products are constants per lane:
    // lanes alternate between blue/green and red/alpha.
    static void FillBlend32(uint8_t* d, uint32_t c, unsigned o, size_t n)
    {
        auto Byte = [c](int K) { return (c >> (8 * K)) & 0xFF; };
        const R CE = V::Set32((Byte(2) * o) << 16 | (Byte(0) * o));
        const R CO = V::Set32((Byte(3) * o) << 16 | (Byte(1) * o));
        const R IO = V::Set16(256 - o), Low = V::Set16(0x00FF), High = V::Set16(0xFF00);
        size_t i = 0;
        for (; i + P <= n; i += P) {
            const R D = V::Load(d + i * 4);
            const R E = V::Srl8(V::Add16(V::Mul16(V::And(D, Low), IO), CE));
            const R O = V::And(V::Add16(V::Mul16(V::Srl8(D), IO), CO), High);
            V::Store(d + i * 4, V::Or(E, O));
        }
        if (i < n) ScalarPixelKernels().FillBlend32(d + i * 4, c, o, n - i);
    }

    static void BlendConst32(const uint8_t* s, uint8_t* d, size_t n, unsigned o)
    {
        const R O = V::Set16(o), IO = V::Set16(256 - o);
        size_t i = 0;
        for (; i + P <= n; i += P) V::Store(d + i * 4, Mix(V::Load(s + i * 4), V::Load(d + i * 4), O, IO));
        if (i < n) ScalarPixelKernels().BlendConst32(s + i * 4, d + i * 4, n - i, o);
    }

    // min(255, s + (((d + 1) x (255 - sA)) shr 8)) for a widened alpha.
    static R OverHalf(R d16, R ia16)
    {
        return V::Srl8(V::Mul16(V::Add16(d16, V::Set16(1)), ia16));
    }
    static R Over(R s, R d)
    {
        const R k255 = V::Set16(255);
        return OverBy(s, V::Sub16(k255, V::AlphaLo16(s)), V::Sub16(k255, V::AlphaHi16(s)), d);
    }
    // The same with the source also given widened, as a scaled source has it.
    static R Over(R s, R slo, R shi, R d)
    {
        const R k255 = V::Set16(255);
        return OverBy(s, V::Sub16(k255, V::BroadcastAlpha16(slo)), V::Sub16(k255, V::BroadcastAlpha16(shi)), d);
    }
    // s + d x (255 - sA) given (255 - sA) widened for both halves.
    static R OverBy(R s, R ialo, R iahi, R d)
    {
        const R z = V::Zero();
        const R t = V::Pack(OverHalf(V::UnpackLo(d, z), ialo), OverHalf(V::UnpackHi(d, z), iahi));
        return V::AddSat8(s, t);
    }

    static void BlendOver32(const uint8_t* s, uint8_t* d, size_t n)
    {
        size_t i = 0;
        // Four registers a step, one test for all: opaque and empty runs are
        // copied or skipped whole, mixed ones blended without further
        // branches, so the tests cost little where they do not pay.
        for (; i + 4 * P <= n; i += 4 * P) {
            const uint8_t* q = s + i * 4;
            uint8_t* p = d + i * 4;
            const R S0 = V::Load(q), S1 = V::Load(q + sizeof(R)), S2 = V::Load(q + 2 * sizeof(R)),
                    S3 = V::Load(q + 3 * sizeof(R));
            if (V::AlphaMask(V::And(V::And(S0, S1), V::And(S2, S3))) == V::AllAlpha) {
                V::Store(p, S0);
                V::Store(p + sizeof(R), S1);
                V::Store(p + 2 * sizeof(R), S2);
                V::Store(p + 3 * sizeof(R), S3);
            } else if (!V::IsZero(V::Or(V::Or(S0, S1), V::Or(S2, S3)))) {
                V::Store(p, Over(S0, V::Load(p)));
                V::Store(p + sizeof(R), Over(S1, V::Load(p + sizeof(R))));
                V::Store(p + 2 * sizeof(R), Over(S2, V::Load(p + 2 * sizeof(R))));
                V::Store(p + 3 * sizeof(R), Over(S3, V::Load(p + 3 * sizeof(R))));
            }
        }
        for (; i + P <= n; i += P) {
            const R S = V::Load(s + i * 4);
            // Opaque sources replace, empty ones leave the destination as it is:
            // both are what the formula gives.
            const unsigned A = V::AlphaMask(S);
            if (A == V::AllAlpha) {
                V::Store(d + i * 4, S);
            } else if (V::IsZero(S)) {
                continue;
            } else {
                V::Store(d + i * 4, Over(S, V::Load(d + i * 4)));
            }
        }
        if (i < n) ScalarPixelKernels().BlendOver32(s + i * 4, d + i * 4, n - i);
    }

    static void BlendScaled32(const uint8_t* s, uint8_t* d, size_t n, unsigned o)
    {
        const R O = V::Set16(o), z = V::Zero();
        size_t i = 0;
        auto Scaled = [&](R S, R D) {
            const R Lo = V::Srl8(V::Mul16(V::UnpackLo(S, z), O)), Hi = V::Srl8(V::Mul16(V::UnpackHi(S, z), O));
            const R T = V::Pack(Lo, Hi);
            if constexpr (V::ByteShuffle) return Over(T, D);
            else return Over(T, Lo, Hi, D);
        };
        for (; i + 4 * P <= n; i += 4 * P) {
            const uint8_t* q = s + i * 4;
            uint8_t* p = d + i * 4;
            const R S0 = V::Load(q), S1 = V::Load(q + sizeof(R)), S2 = V::Load(q + 2 * sizeof(R)),
                    S3 = V::Load(q + 3 * sizeof(R));
            if (V::IsZero(V::Or(V::Or(S0, S1), V::Or(S2, S3)))) continue;
            V::Store(p, Scaled(S0, V::Load(p)));
            V::Store(p + sizeof(R), Scaled(S1, V::Load(p + sizeof(R))));
            V::Store(p + 2 * sizeof(R), Scaled(S2, V::Load(p + 2 * sizeof(R))));
            V::Store(p + 3 * sizeof(R), Scaled(S3, V::Load(p + 3 * sizeof(R))));
        }
        for (; i + P <= n; i += P) {
            const R S = V::Load(s + i * 4);
            if (V::IsZero(S)) continue;
            V::Store(d + i * 4, Scaled(S, V::Load(d + i * 4)));
        }
        if (i < n) ScalarPixelKernels().BlendScaled32(s + i * 4, d + i * 4, n - i, o);
    }

    static constexpr TDIBPixelKernels Table = {V::Name, Fill32, FillBlend32, BlendOver32, BlendScaled32, BlendConst32};
};

}  // namespace
