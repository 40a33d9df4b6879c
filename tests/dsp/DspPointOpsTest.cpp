// Vector functions, general functions and the point operations on images,
// each against a per-pixel reference written from the published definition.
#include "dsp/DspFunctions.h"
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <xmmintrin.h>

using namespace dsptest;

namespace {

// round(x / 2^sf) with halves to even, saturated to 0..255; the double
// arithmetic is exact for these magnitudes.
Ipp8u RefScale(int x, int sf)
{
    // The clamp happens while the value is still a double, because converting an out-of-range
    // double to Ipp8u is undefined. A negative sf multiplies instead: x = 3 with sf = -1 gives 6.
    // Halves go to even only under the default rounding mode, which nearbyint follows.
    double v = std::nearbyint(std::ldexp(double(x), -sf));
    return Ipp8u(v < 0 ? 0 : v > 255 ? 255 : v);
}

// round(x * w / 255), exact.
unsigned RefM(unsigned x, unsigned w)
{
    // The tie rule has no effect here: a half would need 2 * x * w to be an odd multiple of 255,
    // and an even number cannot be that. For example 200 * 128 / 255 = 100.39 gives 100.
    return unsigned(std::nearbyint(double(x) * w / 255.0));
}

// --- Vectors -------------------------------------------------------------------------

TEST(DspVectors, CopiesZeroesSetsAndOrsExactlyLenElements)
{
    std::mt19937 rng(11);
    // The lengths fall on and around 8, 16, 32 and 64, so loops that work in blocks are also run
    // with leftovers of various sizes.
    for (int len : {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 64, 255, 1001}) {
        SCOPED_TRACE(len);
        // The source values are non-negative, so -1.0 past the end cannot come from a copied
        // element; dst[len] changes if the copy runs one element too far.
        std::vector<double> src(len), dst(len + 3, -1.0);
        for (auto& v : src)
            v = double(rng()) / 7.0;
        ASSERT_EQ(ippsCopy_64f(src.data(), dst.data(), len), ippStsNoErr);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
        EXPECT_EQ(dst[len], -1.0);

        // The source also holds random bytes beyond len, so an overlong copy has something other
        // than 0x5A to carry into c[len] in nearly every round.
        std::vector<Ipp8u> b(len + 3), c(len + 3, 0x5A);
        for (auto& v : b)
            v = Ipp8u(rng());
        ASSERT_EQ(ippsCopy_8u(b.data(), c.data(), len), ippStsNoErr);
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + len, c.begin()));
        EXPECT_EQ(c[len], 0x5A);
        // This relies on the copy above having left random bytes in c, so skipped elements are
        // likely to be non-zero and lower the count.
        ASSERT_EQ(ippsZero_8u(c.data(), len), ippStsNoErr);
        EXPECT_EQ(std::count(c.begin(), c.begin() + len, 0), len);
        EXPECT_EQ(c[len], 0x5A);

        std::vector<Ipp32s> s(len + 2, 7);
        // The four bytes of this value (0xF8A432EB) differ from each other, so a fill that repeats
        // one byte or swaps their order would not match.
        ASSERT_EQ(ippsSet_32s(-123456789, s.data(), len), ippStsNoErr);
        EXPECT_EQ(std::count(s.begin(), s.begin() + len, -123456789), len);
        EXPECT_EQ(s[len], 7);

        std::vector<Ipp32u> o(len + 2), expect;
        for (auto& v : o)
            v = Ipp32u(rng());
        // The reference starts as a full copy, including the two elements past len that keep their
        // old values; comparing the whole vectors therefore checks the tail as well.
        expect = o;
        for (int i = 0; i < len; ++i)
            expect[i] |= 0xFF000000u;
        ASSERT_EQ(ippsOrC_32u_I(0xFF000000u, o.data(), len), ippStsNoErr);
        EXPECT_EQ(o, expect);
    }
}

TEST(DspVectors, OverlappingCopyMovesLikeMemmove)
{
    // The destination starts two elements into the source. A plain forward loop would read
    // elements it had already overwritten and end with 1, 2, 1, 2, 1, 2, while a memmove keeps the
    // 3 and 4.
    std::vector<double> v = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ippsCopy_64f(v.data(), v.data() + 2, 4), ippStsNoErr);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 1, 2, 3, 4}));
}

TEST(DspVectors, NullPointersAndSizesAreRejectedWithoutWriting)
{
    double d[2] = {5, 5};
    Ipp8u b[2] = {5, 5};
    Ipp32s s[2] = {5, 5};
    Ipp32u u[2] = {5, 5};
    // A length of zero is an error here, not an empty operation that succeeds, so callers have to
    // skip empty ranges themselves.
    for (int len : {0, -1}) {
        EXPECT_EQ(ippsCopy_64f(d, d + 1, len), ippStsSizeErr);
        EXPECT_EQ(ippsCopy_8u(b, b + 1, len), ippStsSizeErr);
        EXPECT_EQ(ippsZero_8u(b, len), ippStsSizeErr);
        EXPECT_EQ(ippsSet_32s(1, s, len), ippStsSizeErr);
        EXPECT_EQ(ippsOrC_32u_I(1, u, len), ippStsSizeErr);
    }
    EXPECT_EQ(ippsCopy_64f(nullptr, d, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_64f(d, nullptr, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(nullptr, b, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(b, nullptr, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsZero_8u(nullptr, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsSet_32s(1, nullptr, 1), ippStsNullPtrErr);
    EXPECT_EQ(ippsOrC_32u_I(1, nullptr, 1), ippStsNullPtrErr);
    // Eight elements of 5 add up to 40. A rejected ippsSet_32s that still stored its 1 would bring
    // the sum down to 36.
    EXPECT_EQ(d[0] + d[1] + b[0] + b[1] + s[0] + s[1] + u[0] + u[1], 40);
}

// --- General ---------------------------------------------------------------------------

TEST(DspGeneral, MallocAlignsTo64AndFreesNull)
{
    // Zero and negative sizes give a null pointer, so a caller cannot treat every null as
    // exhausted memory.
    EXPECT_EQ(ippMalloc(0), nullptr);
    EXPECT_EQ(ippMalloc(-5), nullptr);
    for (int len : {1, 3, 64, 1000, 1 << 20}) {
        auto* p = static_cast<Ipp8u*>(ippMalloc(len));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        std::memset(p, 0xAB, size_t(len));  // the whole length is usable
        ippFree(p);
    }
    ippFree(nullptr);
}

TEST(DspGeneral, FlushToZeroAndDenormalsAreZeroSetTheControlRegister)
{
    // The register holds the floating-point mode of the whole thread, so the old value is kept and
    // put back at the end for the tests that follow.
    const unsigned saved = _mm_getcsr();
    // The usual startup value has underflow masked. Clearing that bit first gives a known state in
    // which the reported old mask must be 0.
    _mm_setcsr(saved & ~0x8840u);  // FTZ, UM and DAZ clear
    // 77 is a value the call has to replace; the 0 expected below can then only have been written
    // by it.
    unsigned mask = 77;
    ASSERT_EQ(ippSetFlushToZero(1, &mask), ippStsNoErr);
    EXPECT_EQ(mask, 0u);  // underflow was unmasked before
    // Both bits are required because the processor flushes results to zero only while the
    // underflow exception is masked.
    EXPECT_EQ(_mm_getcsr() & 0x8800u, 0x8800u);
    // volatile makes the multiplication happen at run time, under the mode just set, instead of
    // being folded by the compiler. The product 1e-40 lies below the smallest normal float (about
    // 1.18e-38) but is still representable as a denormal, so without flushing it would not be 0.
    volatile float tiny = 1e-30f;
    volatile float product = tiny * 1e-10f;  // a denormal result is flushed
    EXPECT_EQ(product, 0.0f);
    // mask still holds the 0 from the first call. Passing it back must leave the underflow bit
    // clear, as it was before flushing was turned on.
    ASSERT_EQ(ippSetFlushToZero(0, &mask), ippStsNoErr);
    EXPECT_EQ(_mm_getcsr() & 0x8800u, 0u);  // FTZ off, underflow mask restored

    ASSERT_EQ(ippSetDenormAreZeros(1), ippStsNoErr);
    EXPECT_EQ(_mm_getcsr() & 0x40u, 0x40u);
    ASSERT_EQ(ippSetDenormAreZeros(0), ippStsNoErr);
    EXPECT_EQ(_mm_getcsr() & 0x40u, 0u);
    // The mask pointer is optional: null means the caller does not want the previous state, and
    // the mode is still set.
    ASSERT_EQ(ippSetFlushToZero(1, nullptr), ippStsNoErr);
    EXPECT_EQ(_mm_getcsr() & 0x8000u, 0x8000u);
    _mm_setcsr(saved);
}

TEST(DspGeneral, ThreadCountAndVersion)
{
    int n = 0;
    ASSERT_EQ(ippGetNumThreads(&n), ippStsNoErr);
    EXPECT_GE(n, 1);
    EXPECT_EQ(ippSetNumThreads(0), ippStsSizeErr);
    ASSERT_EQ(ippSetNumThreads(3), ippStsNoErr);
    ASSERT_EQ(ippGetNumThreads(&n), ippStsNoErr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ippGetNumThreads(nullptr), ippStsNullPtrErr);
    // The thread count outlives the call that sets it, as the read-back of 3 shows, so it is
    // lowered again before other tests run.
    ippSetNumThreads(1);
    const IppLibraryVersion* v = ippGetLibVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->Name, "dsp_ippv2");
    EXPECT_NE(v->Version, nullptr);
}

// --- Image point operations ------------------------------------------------------------------

struct CopyCase {
    const char* name;
    // Arguments are source, source step, destination, destination step and ROI size, with both
    // steps in bytes.
    IppStatus (*fn)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
    int srcCh, dstCh;
    // Reference for a single pixel, source first. Whatever bytes it leaves alone must also be left
    // alone by the library.
    std::function<void(const Ipp8u*, Ipp8u*)> pixel;
};

// The expected image starts as a copy of the random destination, not as zeros. That is how C3AC4
// is held to keeping the fourth byte of each destination pixel: its reference writes only three.
TEST(DspImageCopies, EveryCopyMatchesThePerPixelReference)
{
    const CopyCase cases[] = {
        {"C4", ippiCopy_8u_C4R, 4, 4, [](const Ipp8u* s, Ipp8u* d) { std::memcpy(d, s, 4); }},
        {"C3", ippiCopy_8u_C3R, 3, 3, [](const Ipp8u* s, Ipp8u* d) { std::memcpy(d, s, 3); }},
        {"AC4C3", ippiCopy_8u_AC4C3R, 4, 3, [](const Ipp8u* s, Ipp8u* d) { std::memcpy(d, s, 3); }},
        {"C3AC4", ippiCopy_8u_C3AC4R, 3, 4, [](const Ipp8u* s, Ipp8u* d) { std::memcpy(d, s, 3); }},
        {"Managed", [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
             // The managed copy takes an extra flag, so a lambda fixes the flag and brings the
             // call to the common signature. It captures nothing, which is what lets it convert to
             // a plain function pointer.
             return ippiCopyManaged_8u_C1R(s, ss, d, ds, r, IPP_TEMPORAL_COPY); },
         1, 1, [](const Ipp8u* s, Ipp8u* d) { *d = *s; }},
        {"ManagedNonTemporal", [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
             return ippiCopyManaged_8u_C1R(s, ss, d, ds, r, IPP_NONTEMPORAL_STORE); },
         1, 1, [](const Ipp8u* s, Ipp8u* d) { *d = *s; }},
    };
    std::mt19937 rng(1234);
    auto sizes = OddCases(rng, 40, 300);
    sizes.push_back({0, 0, 0});  // marker: contiguous rows (step == row bytes)
    for (const auto& cc : cases) {
        // Taken by value, because the marker entry is replaced with a real size below and the
        // shared list has to keep the marker for the next function.
        for (auto c : sizes) {
            const bool contiguous = c.width == 0;
            if (contiguous)
                c = {37, 11, 0};
            SCOPED_TRACE(::testing::Message() << cc.name << " " << c.width << "x" << c.height);
            // Outside the contiguous case the source has one more padding byte than the
            // destination. With equal channel counts the steps then differ, and using one step for
            // both images would shift the rows.
            Image src(c.width, c.height, cc.srcCh, contiguous ? 0 : c.pad + 1, rng);
            Image dst(c.width, c.height, cc.dstCh, contiguous ? 0 : c.pad, rng), expected = dst;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    cc.pixel(src.At(x, y), expected.At(x, y));
            ASSERT_EQ(cc.fn(src.bytes.data(), src.step, dst.bytes.data(), dst.step, {c.width, c.height}),
                      ippStsNoErr);
            ASSERT_TRUE(dst == expected) << FirstDifference(dst, expected);
        }
        // Apart from the argument under test, the values in these calls are valid for one pixel,
        // so the status can be traced to that argument.
        Ipp8u b[4] = {};
        EXPECT_EQ(cc.fn(nullptr, 4, b, 4, {1, 1}), ippStsNullPtrErr) << cc.name;
        EXPECT_EQ(cc.fn(b, 4, nullptr, 4, {1, 1}), ippStsNullPtrErr) << cc.name;
        for (IppiSize bad : {IppiSize{0, 1}, IppiSize{1, 0}, IppiSize{-3, 2}, IppiSize{2, -1}})
            EXPECT_EQ(cc.fn(b, 4, b, 4, bad), ippStsSizeErr) << cc.name;
    }
}

TEST(DspImageCopies, LargeNonTemporalCopyIsExact)
{
    // Large enough for the streaming stores, with rows of odd length.
    std::mt19937 rng(3);
    // 1283 * 830 is 1,064,890 bytes, slightly over 1 MiB. The steps are 1288 and 1286 bytes, so
    // the start of a row moves relative to a 16-byte boundary from row to row.
    Image src(1283, 830, 1, 5, rng), dst(1283, 830, 1, 3, rng), expected = dst;
    for (int y = 0; y < 830; ++y)
        std::memcpy(expected.At(0, y), src.At(0, y), 1283);
    ASSERT_EQ(ippiCopyManaged_8u_C1R(src.bytes.data(), src.step, dst.bytes.data(), dst.step, {1283, 830},
                                     IPP_NONTEMPORAL_STORE),
              ippStsNoErr);
    EXPECT_TRUE(dst == expected) << FirstDifference(dst, expected);
}

TEST(DspImageCopies, NegativeStepsWalkBottomUp)
{
    std::mt19937 rng(5);
    Image src(9, 4, 4, 3, rng), dst(9, 4, 4, 1, rng), expected = dst;
    // A row is 9 pixels of 4 bytes, 36 in total; row 0 of the result comes from source row 3.
    for (int y = 0; y < 4; ++y)
        std::memcpy(expected.At(0, y), src.At(0, 3 - y), 36);
    // With a negative step the pointer must name the last row in memory, and each following row is
    // found 39 bytes earlier.
    ASSERT_EQ(ippiCopy_8u_C4R(src.At(0, 3), -src.step, dst.bytes.data(), dst.step, {9, 4}), ippStsNoErr);
    EXPECT_TRUE(dst == expected) << FirstDifference(dst, expected);
}

TEST(DspImageFills, SetWritesTheThreeBytesOfEveryPixel)
{
    std::mt19937 rng(77);
    for (const auto& c : OddCases(rng, 30, 200)) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        RoiRun run = MakeRun(c, 3, rng);
        // Three independent bytes, so a fill that starts at the wrong channel or loses its place
        // within a row shows up.
        const Ipp8u value[3] = {Ipp8u(rng()), Ipp8u(rng()), Ipp8u(rng())};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::memcpy(run.expected.At(run.ox + x, run.oy + y), value, 3);
        ASSERT_EQ(ippiSet_8u_C3R(value, run.actual.At(run.ox, run.oy), run.actual.step, {c.width, c.height}),
                  ippStsNoErr);
        ASSERT_TRUE(run.actual == run.expected) << FirstDifference(run.actual, run.expected);
    }
    Ipp8u b[3] = {};
    EXPECT_EQ(ippiSet_8u_C3R(nullptr, b, 3, {1, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiSet_8u_C3R(b, nullptr, 3, {1, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiSet_8u_C3R(b, b, 3, {0, 1}), ippStsSizeErr);
}

struct ArithCase {
    const char* name;
    // The constants come first, one per channel, followed by the image that is changed in place,
    // its step, the ROI size and the scale factor.
    IppStatus (*fn)(const Ipp8u*, Ipp8u*, int, IppiSize, int);
    int ch;
    // Gives the exact result before scaling, from -255 for a subtraction up to 65025 for a
    // product, which fits an int easily.
    int (*op)(int d, int v);
};

TEST(DspImageArithmetic, ScaledResultsRoundHalfToEvenAndSaturate)
{
    const ArithCase cases[] = {
        {"AddC3", ippiAddC_8u_C3IRSfs, 3, [](int d, int v) { return d + v; }},
        {"AddC4", ippiAddC_8u_C4IRSfs, 4, [](int d, int v) { return d + v; }},
        {"SubC3", ippiSubC_8u_C3IRSfs, 3, [](int d, int v) { return d - v; }},
        {"SubC4", ippiSubC_8u_C4IRSfs, 4, [](int d, int v) { return d - v; }},
        {"MulC3", ippiMulC_8u_C3IRSfs, 3, [](int d, int v) { return d * v; }},
    };
    std::mt19937 rng(99);
    const auto sizes = OddCases(rng, 12, 90);
    for (const auto& ac : cases) {
        // The factors reach past the useful range on both sides. The largest product, 65025, still
        // rounds to 1 at 16 (0.99) but to 0 at 17 (0.496). At -9 a result of 1 already becomes 512
        // and saturates, and -40 exceeds the width of an int, where a plain shift would be
        // undefined.
        for (int sf : {0, 1, 2, 3, 7, 8, 9, 16, 17, 30, -1, -3, -9, -40}) {
            for (const auto& c : sizes) {
                SCOPED_TRACE(::testing::Message() << ac.name << " sf " << sf << " " << c.width << "x" << c.height);
                RoiRun run = MakeRun(c, ac.ch, rng);
                Ipp8u value[4];
                for (auto& v : value)
                    v = Ipp8u(rng());
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        for (int k = 0; k < ac.ch; ++k) {
                            // The pixel is the left operand and the constant the right one, so
                            // subtraction is pixel minus constant: 10 - 20 = -10 is stored as 0.
                            Ipp8u* d = run.expected.At(run.ox + x, run.oy + y) + k;
                            *d = RefScale(ac.op(*d, value[k]), sf);
                        }
                ASSERT_EQ(ac.fn(value, run.actual.At(run.ox, run.oy), run.actual.step, {c.width, c.height}, sf),
                          ippStsNoErr);
                ASSERT_TRUE(run.actual == run.expected) << FirstDifference(run.actual, run.expected);
            }
        }
        Ipp8u b[4] = {};
        EXPECT_EQ(ac.fn(nullptr, b, 4, {1, 1}, 0), ippStsNullPtrErr);
        EXPECT_EQ(ac.fn(b, nullptr, 4, {1, 1}, 0), ippStsNullPtrErr);
        EXPECT_EQ(ac.fn(b, b, 4, {1, -1}, 0), ippStsSizeErr);
    }
}

TEST(DspImageArithmetic, HalvesGoToTheEvenNeighbour)
{
    // 3 * 1 / 2 = 1.5 -> 2, 5 * 1 / 2 = 2.5 -> 2, 7 / 2 = 3.5 -> 4
    Ipp8u px[3] = {3, 5, 7};
    // Multiplying by one leaves only the scaling to be tested. Truncation would give 1, 2, 3 and
    // rounding halves up 2, 3, 4; only halves to even gives 2, 2, 4.
    const Ipp8u one[3] = {1, 1, 1};
    ASSERT_EQ(ippiMulC_8u_C3IRSfs(one, px, 3, {1, 1}, 1), ippStsNoErr);
    EXPECT_EQ(px[0], 2);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 4);
}

// The composition weights of every operator, from the published formulas.
void RefWeights(int type, unsigned a1, unsigned a2, unsigned& wA, unsigned& wB)
{
    // Both weights are on a 0..255 scale. The plain operators include each image's own alpha,
    // whereas the Premul ones expect colours already multiplied by it and apply only the other
    // image's share. Over with a1 = 90 and a2 = 255 gives wA = 90 and wB = 165. The default branch
    // serves ippAlphaPlusPremul, a plain sum.
    switch (type) {
    case ippAlphaOver: wA = a1; wB = RefM(255 - a1, a2); break;
    case ippAlphaIn: wA = RefM(a1, a2); wB = 0; break;
    case ippAlphaOut: wA = RefM(a1, 255 - a2); wB = 0; break;
    case ippAlphaATop: wA = RefM(a1, a2); wB = RefM(255 - a1, a2); break;
    case ippAlphaXor: wA = RefM(a1, 255 - a2); wB = RefM(255 - a1, a2); break;
    case ippAlphaPlus: wA = a1; wB = a2; break;
    case ippAlphaOverPremul: wA = 255; wB = 255 - a1; break;
    case ippAlphaInPremul: wA = a2; wB = 0; break;
    case ippAlphaOutPremul: wA = 255 - a2; wB = 0; break;
    case ippAlphaATopPremul: wA = a2; wB = 255 - a1; break;
    case ippAlphaXorPremul: wA = 255 - a2; wB = 255 - a1; break;
    default: wA = 255; wB = 255; break;
    }
}

TEST(DspAlphaComposition, EveryOperatorOnBothChannelCounts)
{
    std::mt19937 rng(2024);
    const auto sizes = OddCases(rng, 8, 70);
    for (int ch : {3, 4}) {
        auto fn = ch == 3 ? ippiAlphaCompC_8u_C3R : ippiAlphaCompC_8u_C4R;
        // Each integer from 0 to ippAlphaPlusPremul is taken as a valid operator and must succeed,
        // so a new operator in that range also needs a case in RefWeights.
        for (int type = 0; type <= ippAlphaPlusPremul; ++type) {
            for (const auto& c : sizes) {
                // About a quarter of the rounds force a2 to 255, an opaque B, which a uniform draw
                // would hit only once in 256.
                const unsigned a1 = rng() % 256, a2 = rng() % 4 == 0 ? 255 : rng() % 256;
                SCOPED_TRACE(::testing::Message() << "C" << ch << " type " << type << " alphas " << a1 << "," << a2);
                // A and B get different paddings, and the destination lies in an image of its own
                // size, so a step used for the wrong image is likely to show.
                Image a(c.width, c.height, ch, c.pad, rng), b(c.width, c.height, ch, c.pad + 2, rng);
                RoiRun run = MakeRun(c, ch, rng);
                unsigned wA, wB;
                RefWeights(type, a1, a2, wA, wB);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        for (int k = 0; k < ch; ++k) {
                            // Each product is rounded before the addition, and the order matters:
                            // two shares of 0.4 (value 1, weight 102) give 0 + 0 = 0, while
                            // rounding their sum of 0.8 would give 1. The sum is then clamped,
                            // since for Plus the weights can exceed 255 together. In four-channel
                            // images the fourth byte is blended like the others.
                            unsigned r = RefM(a.At(x, y)[k], wA) + RefM(b.At(x, y)[k], wB);
                            run.expected.At(run.ox + x, run.oy + y)[k] = Ipp8u(r > 255 ? 255 : r);
                        }
                ASSERT_EQ(fn(a.bytes.data(), a.step, Ipp8u(a1), b.bytes.data(), b.step, Ipp8u(a2),
                             run.actual.At(run.ox, run.oy), run.actual.step, {c.width, c.height},
                             IppiAlphaType(type)),
                          ippStsNoErr);
                ASSERT_TRUE(run.actual == run.expected) << FirstDifference(run.actual, run.expected);
            }
        }
    }
}

TEST(DspAlphaComposition, ConstantOpacityOverIsACrossFadeAndEndsAreExact)
{
    Ipp8u a[4] = {200, 100, 0, 255}, b[4] = {0, 50, 255, 10}, d[4];
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a, 4, 255, b, 4, 255, d, 4, {1, 1}, ippAlphaOver), ippStsNoErr);
    EXPECT_EQ(0, std::memcmp(d, a, 4));  // opaque A hides B
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a, 4, 0, b, 4, 255, d, 4, {1, 1}, ippAlphaOver), ippStsNoErr);
    EXPECT_EQ(0, std::memcmp(d, b, 4));  // transparent A shows B
    // Alpha 128 over an opaque B gives the weights 128 and 127, which add up to 255, hence a
    // cross-fade.
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a, 4, 128, b, 4, 255, d, 4, {1, 1}, ippAlphaOver), ippStsNoErr);
    EXPECT_EQ(d[0], 100);  // 200 * 128/255 + 0 = 100.39
    EXPECT_EQ(d[2], 127);  // 0 + 255 * 127/255
    // Both alphas are 0 yet both images count in full, because this operator ignores the alphas:
    // 200 + 0 = 200, 0 + 255 = 255, and 255 + 10 = 265 is cut to 255.
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a, 4, 0, b, 4, 0, d, 4, {1, 1}, ippAlphaPlusPremul), ippStsNoErr);
    EXPECT_EQ(d[0], 200);
    EXPECT_EQ(d[2], 255);
    EXPECT_EQ(d[3], 255);  // saturated
}

TEST(DspAlphaComposition, InPlaceOnEitherSourceAndErrors)
{
    std::mt19937 rng(8);
    // expected starts as a copy of b so that its padding and guard bytes match too. The first call
    // fills its ROI from separate buffers and has to come before the second, which overwrites b,
    // one of its own inputs.
    Image a(13, 5, 4, 3, rng), b(13, 5, 4, 3, rng), expected = b;
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a.bytes.data(), a.step, 90, b.bytes.data(), b.step, 255, expected.bytes.data(),
                                    expected.step, {13, 5}, ippAlphaOver),
              ippStsNoErr);
    ASSERT_EQ(ippiAlphaCompC_8u_C4R(a.bytes.data(), a.step, 90, b.bytes.data(), b.step, 255, b.bytes.data(), b.step,
                                    {13, 5}, ippAlphaOver),
              ippStsNoErr);
    EXPECT_TRUE(b == expected) << FirstDifference(b, expected);

    Ipp8u p[4] = {};
    EXPECT_EQ(ippiAlphaCompC_8u_C4R(p, 4, 1, p, 4, 1, p, 4, {1, 1}, IppiAlphaType(12)), ippStsAlphaTypeErr);
    EXPECT_EQ(ippiAlphaCompC_8u_C3R(p, 4, 1, p, 4, 1, p, 4, {1, 1}, IppiAlphaType(15)), ippStsAlphaTypeErr);
    EXPECT_EQ(ippiAlphaCompC_8u_C3R(nullptr, 4, 1, p, 4, 1, p, 4, {1, 1}, ippAlphaOver), ippStsNullPtrErr);
    EXPECT_EQ(ippiAlphaCompC_8u_C4R(p, 4, 1, nullptr, 4, 1, p, 4, {1, 1}, ippAlphaOver), ippStsNullPtrErr);
    EXPECT_EQ(ippiAlphaCompC_8u_C4R(p, 4, 1, p, 4, 1, nullptr, 4, {1, 1}, ippAlphaOver), ippStsNullPtrErr);
    EXPECT_EQ(ippiAlphaCompC_8u_C4R(p, 4, 1, p, 4, 1, p, 4, {0, 1}, ippAlphaOver), ippStsSizeErr);
}

TEST(DspAlphaPremultiply, ColourBytesScaleByAlphaAndAlphaStays)
{
    std::mt19937 rng(31);
    for (const auto& c : OddCases(rng, 30, 150)) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        RoiRun run = MakeRun(c, 4, rng);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The alpha byte is read for each colour and must stay unchanged meanwhile, so the
                // loop stops before index 3. With alpha 128 the colours 10, 20, 30 become 5, 10,
                // 15.
                Ipp8u* p = run.expected.At(run.ox + x, run.oy + y);
                for (int k = 0; k < 3; ++k)
                    p[k] = Ipp8u(RefM(p[k], p[3]));
            }
        ASSERT_EQ(ippiAlphaPremul_8u_AC4IR(run.actual.At(run.ox, run.oy), run.actual.step, {c.width, c.height}),
                  ippStsNoErr);
        ASSERT_TRUE(run.actual == run.expected) << FirstDifference(run.actual, run.expected);
    }
    // Alpha is 0, so processing this pixel would turn the 10 into 0; finding 10 afterwards shows
    // that the rejected size left it untouched.
    Ipp8u p[4] = {10, 20, 30, 0};
    EXPECT_EQ(ippiAlphaPremul_8u_AC4IR(nullptr, 4, {1, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiAlphaPremul_8u_AC4IR(p, 4, {1, 0}), ippStsSizeErr);
    EXPECT_EQ(p[0], 10);
}

} // namespace
