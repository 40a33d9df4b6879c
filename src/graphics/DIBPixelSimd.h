// The SIMD kernels, written once over a vector type and included by one file
// per instruction set (DIBPixelKernelsSse2.cpp, DIBPixelKernelsAvx2.cpp),
// each compiled with its own flags. Everything here has internal linkage, so
// no copy built for a wider set can be picked for the baseline code.
//
// Every product and sum below fits in an unsigned 16-bit lane (at most
// 256 x 255), so the halves of a multiply are exact and the shift right by 8
// (or the high half of a product by a value shifted left by 8) is the
// formula's truncation.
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

    static void Fill32(uint8_t* d, ptrdiff_t ds, uint32_t c, size_t n, size_t Rows)
    {
        // One run (a whole bitmap) takes a path that saves no registers: a
        // load from the stack after a burst of stores can wait for them when
        // its address looks alike to the processor's guess.
        if (Rows != 1) {
            FillRows(d, ds, c, n, Rows);
            return;
        }
        FillRow(d, c, V::Set32(c), n);
    }

    [[gnu::noinline]] static void FillRows(uint8_t* d, ptrdiff_t ds, uint32_t c, size_t n, size_t Rows)
    {
        const R C = V::Set32(c);
        for (; Rows; --Rows, d += ds) FillRow(d, c, C, n);
    }

    static void FillRow(uint8_t* d, uint32_t c, R C, size_t n)
    {
        if (n * 4 >= StringFillMinBytes) {
            StringFill32(d, c, n);
            return;
        }
        if (n < P) {
            if constexpr (V::HasMask) {
                if (n) V::MaskStore(d, V::FirstPixels(n), C);
            } else {
                for (size_t i = 0; i < n; ++i) std::memcpy(d + i * 4, &c, 4);
            }
            return;
        }
        // One unaligned store covers the head up to the first aligned
        // address, another the tail: every pixel gets the same bytes however
        // often it is written, and no pixel loop is left. Rows whose pixels
        // are not 4-byte aligned never reach an aligned pixel address.
        V::Store(d, C);
        V::Store(d + (n - P) * 4, C);
        uint8_t* const end = d + n * 4;
        const uintptr_t Mis = reinterpret_cast<uintptr_t>(d) & (sizeof(R) - 1);
        // Stores through a moving pointer, not base plus index: an indexed
        // store address takes the slower address unit on many cores.
        auto Loop = [&](uint8_t* q, auto Store) {
            for (; q + 4 * sizeof(R) <= end; q += 4 * sizeof(R)) {
                Store(q, C);
                Store(q + sizeof(R), C);
                Store(q + 2 * sizeof(R), C);
                Store(q + 3 * sizeof(R), C);
            }
            for (; q + sizeof(R) <= end; q += sizeof(R)) Store(q, C);
        };
        if (Mis % 4 == 0) Loop(d + (sizeof(R) - Mis), [](uint8_t* q, R v) { V::StoreA(q, v); });
        else Loop(d + sizeof(R), [](uint8_t* q, R v) { V::Store(q, v); });
    }

    // Runs Op (source register, destination register -> result) over n
    // pixels, four registers a step and without a pixel loop: the first and
    // the last register of the row are worked out from the original pixels
    // before anything is stored and written last, so they may overlap the
    // registers between (and each other) and still give every pixel its
    // result once. Between them the stores start at an aligned address when
    // the row's pixels are 4-byte aligned. Rows shorter than a register take
    // masked loads and stores where the set has them, else Small(s, d).
    template <bool HasSource, class F, class G>
    static void EachRow(const uint8_t* s, uint8_t* d, size_t n, F&& Op, G&& Small)
    {
        auto Src = [&](size_t i) {
            if constexpr (HasSource) return V::Load(s + i * 4);
            else return V::Zero();
        };
        if (n < P) {
            if constexpr (V::HasMask) {
                if (n == 0) return;
                const R M = V::FirstPixels(n);
                const R S = HasSource ? V::MaskLoad(s, M) : V::Zero();
                V::MaskStore(d, M, Op(S, V::MaskLoad(d, M)));
            } else {
                Small(s, d);
            }
            return;
        }
        const R Head = Op(Src(0), V::Load(d));
        const R Tail = Op(Src(n - P), V::Load(d + (n - P) * 4));
        const uintptr_t Mis = reinterpret_cast<uintptr_t>(d) & (sizeof(R) - 1);
        size_t i = Mis && Mis % 4 == 0 ? (sizeof(R) - Mis) / 4 : P;
        for (; i + 4 * P <= n; i += 4 * P) {
            uint8_t* q = d + i * 4;
            const R R0 = Op(Src(i), V::Load(q)), R1 = Op(Src(i + P), V::Load(q + sizeof(R))),
                    R2 = Op(Src(i + 2 * P), V::Load(q + 2 * sizeof(R))),
                    R3 = Op(Src(i + 3 * P), V::Load(q + 3 * sizeof(R)));
            V::Store(q, R0);
            V::Store(q + sizeof(R), R1);
            V::Store(q + 2 * sizeof(R), R2);
            V::Store(q + 3 * sizeof(R), R3);
        }
        for (; i + P <= n; i += P) V::Store(d + i * 4, Op(Src(i), V::Load(d + i * 4)));
        V::Store(d, Head);
        V::Store(d + (n - P) * 4, Tail);
    }

    // EachRow over Rows rows; Op's constants are made once by the caller.
    template <bool HasSource, class F, class G>
    static void EachRegister(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, F&& Op,
                             G&& Small)
    {
        for (; Rows; --Rows, d += ds) {
            EachRow<HasSource>(s, d, n, Op, Small);
            if constexpr (HasSource) s += ss;
        }
    }

    // The pixels are worked on as 16-bit lanes without widening: the even
    // bytes (blue, red) masked in place, the odd ones (green, alpha) shifted
    // down, each pair of channels in one multiply. A multiply-high by w shl 8
    // is the product by w shifted right by 8, the formulas' truncation.
    static R Even(R v) { return V::And(v, V::Set16(0x00FF)); }
    static R Odd(R v) { return V::Srl8(v); }
    // Even and odd results (each below 256) back into bytes.
    static R Join(R e, R o) { return V::Or(e, V::Sll8(o)); }

    // d := (c x o + d x (256 - o)) shr 8 with the colour's products as
    // constants per lane: lanes alternate between blue/green and red/alpha.
    // The sum fits 16 bits (at most 255 x 256); an even byte's result is it
    // shifted down, an odd byte's is its high byte in place.
    static void FillBlend32(uint8_t* d, ptrdiff_t ds, uint32_t c, unsigned o, size_t n, size_t Rows)
    {
        auto Byte = [c](int K) { return (c >> (8 * K)) & 0xFF; };
        const R CE = V::Set32((Byte(2) * o) << 16 | (Byte(0) * o));
        const R CO = V::Set32((Byte(3) * o) << 16 | (Byte(1) * o));
        const R IO = V::Set16(256 - o), High = V::Set16(0xFF00);
        auto Op = [&](R, R D) {
            const R E = V::Srl8(V::Add16(V::Mul16(Even(D), IO), CE));
            const R O = V::And(V::Add16(V::Mul16(Odd(D), IO), CO), High);
            return V::Or(E, O);
        };
        auto Small = [&](const uint8_t*, uint8_t* q) { ScalarPixelKernels().FillBlend32(q, 0, c, o, n, 1); };
        EachRegister<false>(nullptr, 0, d, ds, n, Rows, Op, Small);
    }

    // (s x o + d x (256 - o)) shr 8, the same arithmetic with both sides
    // varying.
    static void BlendConst32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, unsigned o)
    {
        const R O = V::Set16(o), IO = V::Set16(256 - o), High = V::Set16(0xFF00);
        auto Op = [&](R S, R D) {
            const R E = V::Srl8(V::Add16(V::Mul16(Even(S), O), V::Mul16(Even(D), IO)));
            const R Od = V::And(V::Add16(V::Mul16(Odd(S), O), V::Mul16(Odd(D), IO)), High);
            return V::Or(E, Od);
        };
        auto Small = [&](const uint8_t* p, uint8_t* q) { ScalarPixelKernels().BlendConst32(p, 0, q, 0, n, 1, o); };
        EachRegister<true>(s, ss, d, ds, n, Rows, Op, Small);
    }

    // min(255, s + (((d + 1) x (255 - sA)) shr 8)) for every byte. No test
    // of the alphas for opaque or empty runs: the blend itself is cheap
    // enough that on mixed content the tests cost more than they save.
    static R Over(R S, R D)
    {
        const R W = V::InvAlphaHigh(S), One = V::Set16(1);
        const R E = V::MulHi16(V::Add16(Even(D), One), W);
        const R O = V::MulHi16(V::Add16(Odd(D), One), W);
        return V::AddSat8(S, Join(E, O));
    }
    // (s x o) shr 8 for every byte, with O8 = o shl 8 in every lane.
    static R Scale(R S, R O8) { return Join(V::MulHi16(Even(S), O8), V::MulHi16(Odd(S), O8)); }

    static void BlendOver32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows)
    {
        auto Op = [](R S, R D) { return Over(S, D); };
        auto Small = [&](const uint8_t* p, uint8_t* q) { ScalarPixelKernels().BlendOver32(p, 0, q, 0, n, 1); };
        EachRegister<true>(s, ss, d, ds, n, Rows, Op, Small);
    }

    static void BlendScaled32(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows,
                              unsigned o)
    {
        const R O8 = V::Set16(o << 8);
        auto Op = [&](R S, R D) { return Over(Scale(S, O8), D); };
        auto Small = [&](const uint8_t* p, uint8_t* q) { ScalarPixelKernels().BlendScaled32(p, 0, q, 0, n, 1, o); };
        EachRegister<true>(s, ss, d, ds, n, Rows, Op, Small);
    }

    static constexpr TDIBPixelKernels Table = {V::Name, Fill32, FillBlend32, BlendOver32, BlendScaled32, BlendConst32};
};

}  // namespace
