// Row kernels written once over a vector type, instantiated by DspSse2.cpp
// (128-bit) and DspAvx2.cpp (256-bit) with their own compile flags. Include
// only inside an anonymous namespace of those files, so that no inline code
// built for one instruction set can be picked for the other at link time.
//
// Every kernel gives exactly the bytes of the scalar reference: the vector
// loops compute the same integer formulas, and tails go to the scalar code.
//
// V provides: T, N (bytes per vector), Load, Store, StoreAligned, Stream, Fence, Set1x16,
// Set1x32, Set1x64, Zero, Or, And, AndNot, AddsU8, SubsU8, UnpackLo8,
// UnpackHi8, PackUs16, Add16, MulLo16, Srli16<k>, Srl16(count) and
// AlphaBroadcast16 (lanes 3 and 7 to their halves).

template <class V>
struct SimdKernels {
    using T = typename V::T;
    static constexpr size_t N = V::N;

    static void Set32(uint32_t* d, uint32_t v, size_t n)
    {
        const T x = V::Set1x32(v);
        size_t i = 0;
        for (; i + N / 4 <= n; i += N / 4)
            V::Store(d + i, x);
        scalar::Set32(d + i, v, n - i);
    }

    static void Or32(uint32_t* d, uint32_t v, size_t n)
    {
        const T x = V::Set1x32(v);
        size_t i = 0;
        for (; i + N / 4 <= n; i += N / 4)
            V::Store(d + i, V::Or(V::Load(d + i), x));
        scalar::Or32(d + i, v, n - i);
    }

    // Three vectors hold a whole number of pixels of 3 or 4 bytes (3 * N is a
    // multiple of both), so vector k of a row always uses pattern k mod 3.
    // Built from 32-bit words (a three-byte pattern repeats every three
    // words), which is a small part of a call even on a 64 x 64 image.
    static void Pattern(T p[3], const uint8_t* v, int ch)
    {
        uint32_t w[3];
        if (ch == 4) {
            std::memcpy(&w[0], v, 4);
            w[1] = w[2] = w[0];
        } else {
            const uint32_t a = v[0], b = v[1], c = v[2];
            w[0] = a | b << 8 | c << 16 | a << 24;
            w[1] = b | c << 8 | a << 16 | b << 24;
            w[2] = c | a << 8 | b << 16 | c << 24;
        }
        alignas(64) uint32_t words[3 * N / 4];
        for (size_t i = 0, k = 0; i < 3 * N / 4; ++i, k = k == 2 ? 0 : k + 1)
            words[i] = w[k];
        for (int k = 0; k < 3; ++k)
            p[k] = V::Load(words + k * N / 4);
    }

    // Stores are aligned to the vector size, as memset's are: the first bytes
    // of a row up to the boundary are written one by one, and the pattern for
    // the rest starts at the channel those bytes end on.
    static void Set24(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t v[3], size_t n)
    {
        T p[3][3];
        for (int r = 0; r < 3; ++r) {
            const uint8_t rotated[3] = {v[r], v[(r + 1) % 3], v[(r + 2) % 3]};
            Pattern(p[r], rotated, 3);
        }
        const size_t bytes = n * 3;
        for (size_t y = 0; y < rows; ++y, d += step) {
            size_t i = (N - (reinterpret_cast<uintptr_t>(d) & (N - 1))) & (N - 1);
            if (i > bytes)
                i = bytes;
            for (size_t j = 0; j < i; ++j)
                d[j] = v[j % 3];
            const T* q = p[i % 3];
            for (; i + 3 * N <= bytes; i += 3 * N) {
                V::StoreAligned(d + i, q[0]);
                V::StoreAligned(d + i + N, q[1]);
                V::StoreAligned(d + i + 2 * N, q[2]);
            }
            for (int k = 0; i + N <= bytes; i += N, ++k)
                V::StoreAligned(d + i, q[k]);
            for (; i < bytes; ++i)
                d[i] = v[i % 3];
        }
    }

    template <T (*Op)(T, T)>
    static size_t Saturating(uint8_t* d, const T p[3], size_t bytes)
    {
        size_t i = 0;
        for (; i + 3 * N <= bytes; i += 3 * N) {
            V::Store(d + i, Op(V::Load(d + i), p[0]));
            V::Store(d + i + N, Op(V::Load(d + i + N), p[1]));
            V::Store(d + i + 2 * N, Op(V::Load(d + i + 2 * N), p[2]));
        }
        for (int k = 0; i + N <= bytes; i += N, ++k)
            V::Store(d + i, Op(V::Load(d + i), p[k]));
        return i;
    }

    static void AddC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
    {
        if (sf != 0)
            return scalar::AddC(d, step, rows, v, ch, n, sf);
        T p[3];
        Pattern(p, v, ch);
        const size_t bytes = n * size_t(ch);
        for (size_t y = 0; y < rows; ++y, d += step) {
            size_t i = Saturating<V::AddsU8>(d, p, bytes);
            scalar::AddCBytes(d + i, v, ch, bytes - i, i, 0);
        }
    }

    static void SubC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
    {
        if (sf != 0)
            return scalar::SubC(d, step, rows, v, ch, n, sf);
        T p[3];
        Pattern(p, v, ch);
        const size_t bytes = n * size_t(ch);
        for (size_t y = 0; y < rows; ++y, d += step) {
            size_t i = Saturating<V::SubsU8>(d, p, bytes);
            scalar::SubCBytes(d + i, v, ch, bytes - i, i, 0);
        }
    }

    // sat(round(p / 2^sf)) of 16-bit products p <= 65025, halves to even.
    // For 1 <= sf <= 8 the biased sum stays below 2^16 and the shifted result
    // below 2^15, so the signed pack saturates correctly.
    static T RoundShift(T p, T bias, T one, int sf)
    {
        T odd = V::And(V::Srl16(p, sf), one);
        return V::Srl16(V::Add16(V::Add16(p, bias), odd), sf);
    }

    static void MulC(uint8_t* d, ptrdiff_t step, size_t rows, const uint8_t* v, int ch, size_t n, int sf)
    {
        if (sf < 1 || sf > 8)
            return scalar::MulC(d, step, rows, v, ch, n, sf);
        T p[3];
        Pattern(p, v, ch);
        const T z = V::Zero();
        // The constants widened to 16 bits: low and high halves of each pattern.
        const T lo16[3] = {V::UnpackLo8(p[0], z), V::UnpackLo8(p[1], z), V::UnpackLo8(p[2], z)};
        const T hi16[3] = {V::UnpackHi8(p[0], z), V::UnpackHi8(p[1], z), V::UnpackHi8(p[2], z)};
        const T bias = V::Set1x16(uint16_t((1 << (sf - 1)) - 1));
        const T one = V::Set1x16(1);
        const size_t bytes = n * size_t(ch);
        for (size_t y = 0; y < rows; ++y, d += step) {
            size_t i = 0;
            for (int k = 0; i + N <= bytes; i += N, k = k == 2 ? 0 : k + 1) {
                T x = V::Load(d + i);
                T lo = V::MulLo16(V::UnpackLo8(x, z), lo16[k]);
                T hi = V::MulLo16(V::UnpackHi8(x, z), hi16[k]);
                V::Store(d + i, V::PackUs16(RoundShift(lo, bias, one, sf), RoundShift(hi, bias, one, sf)));
            }
            scalar::MulCBytes(d + i, v, ch, bytes - i, i, sf);
        }
    }

    // m(x, w) on 16-bit lanes: t = x * w + 128 <= 65153, (t + (t >> 8)) >> 8.
    static T Mul255(T x, T w, T c128)
    {
        T t = V::Add16(V::MulLo16(x, w), c128);
        return V::template Srli16<8>(V::Add16(t, V::template Srli16<8>(t)));
    }

    static void Compose(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, unsigned wA, unsigned wB)
    {
        const T z = V::Zero();
        const T c128 = V::Set1x16(128);
        const T vA = V::Set1x16(uint16_t(wA));
        const T vB = V::Set1x16(uint16_t(wB));
        size_t i = 0;
        for (; i + N <= n; i += N) {
            T x = V::Load(a + i);
            T y = V::Load(b + i);
            T lo = V::Add16(Mul255(V::UnpackLo8(x, z), vA, c128), Mul255(V::UnpackLo8(y, z), vB, c128));
            T hi = V::Add16(Mul255(V::UnpackHi8(x, z), vA, c128), Mul255(V::UnpackHi8(y, z), vB, c128));
            V::Store(d + i, V::PackUs16(lo, hi));
        }
        scalar::Compose(a + i, b + i, d + i, n - i, wA, wB);
    }

    static void Premul(uint8_t* d, size_t n)
    {
        const T z = V::Zero();
        const T c128 = V::Set1x16(128);
        // Lanes of the alpha channel multiply by 255, which keeps alpha as is.
        const T alphaLanes = V::Set1x64(0x00FF000000000000ull);
        size_t i = 0;
        for (; i + N / 4 <= n; i += N / 4) {
            uint8_t* p = d + i * 4;
            T x = V::Load(p);
            T lo = V::UnpackLo8(x, z);
            T hi = V::UnpackHi8(x, z);
            T wlo = V::Or(V::AndNot(alphaLanes, V::AlphaBroadcast16(lo)), alphaLanes);
            T whi = V::Or(V::AndNot(alphaLanes, V::AlphaBroadcast16(hi)), alphaLanes);
            V::Store(p, V::PackUs16(Mul255(lo, wlo, c128), Mul255(hi, whi, c128)));
        }
        scalar::Premul(d + i * 4, n - i);
    }

    // Unaligned registers at both ends, aligned stores between, through
    // moving pointers (an indexed store address takes the slower address
    // unit on many cores); runs shorter than a register go to memcpy.
    static void Copy(const uint8_t* s, uint8_t* d, size_t n)
    {
        if (n < N) {
            std::memcpy(d, s, n);
            return;
        }
        const T head = V::Load(s), tail = V::Load(s + n - N);
        const size_t skip = N - (reinterpret_cast<uintptr_t>(d) & (N - 1));
        uint8_t* p = d + skip;
        const uint8_t* q = s + skip;
        uint8_t* const end = d + n;
        for (; p + 4 * N <= end; p += 4 * N, q += 4 * N) {
            const T a = V::Load(q), b = V::Load(q + N), c = V::Load(q + 2 * N), e = V::Load(q + 3 * N);
            V::StoreAligned(p, a);
            V::StoreAligned(p + N, b);
            V::StoreAligned(p + 2 * N, c);
            V::StoreAligned(p + 3 * N, e);
        }
        for (; p + N <= end; p += N, q += N)
            V::StoreAligned(p, V::Load(q));
        V::Store(d, head);
        V::Store(end - N, tail);
    }

    static void CopyStream(const uint8_t* s, ptrdiff_t sStep, uint8_t* d, ptrdiff_t dStep, size_t rows, size_t n)
    {
        for (size_t y = 0; y < rows; ++y, s += sStep, d += dStep) {
            size_t head = (N - (reinterpret_cast<uintptr_t>(d) & (N - 1))) & (N - 1);
            if (head > n)
                head = n;
            std::memcpy(d, s, head);
            size_t i = head;
            for (; i + N <= n; i += N)
                V::Stream(d + i, V::Load(s + i));
            std::memcpy(d + i, s + i, n - i);
        }
        // Streaming stores are weakly ordered: make them visible before the
        // caller's next store.
        V::Fence();
    }
};
