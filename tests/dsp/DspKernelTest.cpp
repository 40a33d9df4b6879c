// Every SIMD table against the scalar reference table: random runs of every
// length up to a few vectors plus long ones, at every alignment, compared
// byte for byte including guard bytes after the run.
#include "dsp/DspKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bytes past the end of every run. They are part of the comparison, so a vector store that runs
// over the end shows up as a difference from the scalar result.
constexpr size_t Guard = 64;

// SSE2 is listed unconditionally, AVX2 only when its getter returns a table. Widest goes last: the
// active-table test relies on back() being the widest one.
std::vector<const dsp::RowKernels*> SimdTables()
{
    std::vector<const dsp::RowKernels*> tables = {&dsp::Sse2Kernels()};
    if (const dsp::RowKernels* avx2 = dsp::Avx2Kernels())
        tables.push_back(avx2);
    return tables;
}

// Starts at 0, so that empty runs are tested too. Going through every length to 130 gives each
// vector loop all its possible tails; 255 to 257 straddle a round size, and the last two are long
// runs.
std::vector<size_t> Lengths()
{
    std::vector<size_t> n;
    for (size_t i = 0; i <= 130; ++i)
        n.push_back(i);
    for (size_t i : {255, 256, 257, 1000, 4099})
        n.push_back(i);
    return n;
}

// Takes the generator by reference, so successive calls give different bytes while the fixed seeds
// of the tests keep a failure repeatable.
std::vector<uint8_t> Random(std::mt19937& rng, size_t n)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Runs the same kernel call of the scalar and a SIMD table on equal random
// buffers (offset by `misalign` elements of `unit` bytes) and compares the
// results.
template <class Call>
void Compare(const dsp::RowKernels& simd, std::mt19937& rng, size_t bytes, Call call, size_t unit = 1)
{
    // With unit 1 the offsets are 0, 1, 3 and 13 bytes, with unit 4 they are 0, 4, 12 and 52.
    // Kernels called through a uint32_t pointer need unit 4, which keeps that pointer aligned to
    // its element.
    for (size_t misalign : {size_t(0), unit, 3 * unit, 13 * unit}) {
        auto src = Random(rng, bytes + Guard + misalign), src2 = Random(rng, bytes + Guard + misalign);
        // The destinations start as equal copies because some kernels read what they write to, and
        // because bytes neither call touches must compare equal.
        auto dst = Random(rng, bytes + Guard + misalign), ref = dst;
        call(dsp::ScalarKernels(), src.data() + misalign, src2.data() + misalign, ref.data() + misalign);
        call(simd, src.data() + misalign, src2.data() + misalign, dst.data() + misalign);
        // Compares whole buffers, so the bytes before the offset are checked as well as the guard.
        // A failure returns from Compare only; the caller goes on with its next kernel.
        ASSERT_EQ(dst, ref) << "misalign " << misalign;
    }
}

TEST(DspKernels, ActiveTableIsOneOfTheSimdTables)
{
    const auto tables = SimdTables();
    // Compares addresses: the active table must be the very object a getter returns, not an equal
    // copy.
    EXPECT_NE(std::find(tables.begin(), tables.end(), &dsp::ActiveKernels()), tables.end());
    EXPECT_EQ(tables.back(), &dsp::ActiveKernels());  // the widest available
}

TEST(DspKernels, SimdTablesMatchTheScalarReference)
{
    std::mt19937 rng(515);
    for (const dsp::RowKernels* t : SimdTables()) {
        const dsp::RowKernels& k = *t;
        for (size_t n : Lengths()) {
            SCOPED_TRACE(::testing::Message() << k.name << " n " << n);
            // Drawn outside the lambda, which runs twice per offset: drawing inside would hand the
            // two tables different words.
            const uint32_t word = uint32_t(rng());
            Compare(k, rng, n * 4, [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                t.set32(reinterpret_cast<uint32_t*>(d), word, n);
            }, 4);
            Compare(k, rng, n * 4, [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                t.or32(reinterpret_cast<uint32_t*>(d), word, n);
            }, 4);
            Compare(k, rng, n * 4, [&](const dsp::RowKernels& t, const uint8_t* s, const uint8_t*, uint8_t* d) {
                t.copyAC4C3(s, d, n);
            });
            Compare(k, rng, n * 4, [&](const dsp::RowKernels& t, const uint8_t* s, const uint8_t*, uint8_t* d) {
                t.copyC3AC4(s, d, n);
            });
            const uint8_t v[4] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            Compare(k, rng, n * 3, [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                t.set24(d, ptrdiff_t(n) * 3 + 5, 1, v, n);
            });
            for (int ch : {3, 4}) {
                // Takes in both ends of the 1 to 8 range as well as 0, -1 and 9 outside it, where
                // the tables must still agree.
                for (int sf : {0, 1, 4, 8, -1, 9}) {
                    SCOPED_TRACE(::testing::Message() << "ch " << ch << " sf " << sf);
                    Compare(k, rng, n * size_t(ch),
                            [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                                t.addC(d, 0, 1, v, ch, n, sf);
                            });
                    Compare(k, rng, n * size_t(ch),
                            [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                                t.subC(d, 0, 1, v, ch, n, sf);
                            });
                    Compare(k, rng, n * size_t(ch),
                            [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                                t.mulC(d, 0, 1, v, ch, n, sf);
                            });
                }
            }
            // The weights are drawn independently, so their sum can pass 255.
            const unsigned wA = rng() % 256, wB = rng() % 256;
            Compare(k, rng, n, [&](const dsp::RowKernels& t, const uint8_t* a, const uint8_t* b, uint8_t* d) {
                t.compose(a, b, d, n, wA, wB);
            });
            Compare(k, rng, n, [&](const dsp::RowKernels& t, const uint8_t* a, const uint8_t* b, uint8_t* d) {
                t.compose(a, b, d, n, 255, 255);  // saturating sums
            });
            // Works in place on random pixels, so colour bytes larger than the fourth byte occur
            // too.
            Compare(k, rng, n * 4, [&](const dsp::RowKernels& t, const uint8_t*, const uint8_t*, uint8_t* d) {
                t.premul(d, n);
            });
            Compare(k, rng, n, [&](const dsp::RowKernels& t, const uint8_t* s, const uint8_t*, uint8_t* d) {
                t.copyStream(s, 0, d, 0, 1, n);
            });
            Compare(k, rng, n, [&](const dsp::RowKernels& t, const uint8_t* s, const uint8_t*, uint8_t* d) {
                t.copy(s, d, n);
            });
        }
    }
}

TEST(DspKernels, BoxMeansMatchTheScalarReference)
{
    std::mt19937 rng(909);
    for (const dsp::RowKernels* t : SimdTables()) {
        for (int iteration = 0; iteration < 400; ++iteration) {
            const size_t width = 1 + rng() % 70, mw = 1 + rng() % 12, mh = 1 + rng() % 12;
            const uint32_t area = uint32_t(mw * mh);
            // Each output needs mw neighbouring columns, four channels each: width 5 and mw 3 take
            // 7 columns, the last window covering columns 4 to 6.
            std::vector<uint32_t> col((width + mw - 1) * 4);
            // Column sums of mh bytes; every fourth run is all 255 (largest sums).
            for (auto& c : col)
                c = iteration % 4 == 0 ? uint32_t(255 * mh) : uint32_t(rng() % (255 * mh + 1));
            // Both outputs start with the same filler, so a write past width * 4 by one table
            // alone shows.
            std::vector<uint8_t> ref(width * 4 + Guard, 0xEE), got = ref;
            dsp::ScalarKernels().boxMeans4(col.data(), ref.data(), width, mw, area);
            t->boxMeans4(col.data(), got.data(), width, mw, area);
            ASSERT_EQ(got, ref) << t->name << " width " << width << " mask " << mw << "x" << mh;
        }
    }
}

TEST(DspKernels, ScaledMultiplyCoversEveryProduct)
{
    // All 256 x 256 products at every scale factor the vector path takes.
    std::vector<uint8_t> d0(256 * 3);
    // Pixel i / 3 holds its own index in all three channels, so each channel runs through 0 to
    // 255.
    for (size_t i = 0; i < d0.size(); ++i)
        d0[i] = uint8_t(i / 3);
    for (const dsp::RowKernels* t : SimdTables()) {
        for (int sf = 1; sf <= 8; ++sf) {
            for (int v = 0; v < 256; ++v) {
                // As v runs through 0 to 255, so does each of the three constants, in a different
                // order. For v 16 they are 16, 239 and 74; unequal constants also expose a kernel
                // that mixes up channels.
                const uint8_t value[3] = {uint8_t(v), uint8_t(255 - v), uint8_t(v ^ 0x5A)};
                // mulC overwrites its input, so every round starts from new copies of d0.
                auto ref = d0, got = d0;
                dsp::ScalarKernels().mulC(ref.data(), 0, 1, value, 3, 256, sf);
                t->mulC(got.data(), 0, 1, value, 3, 256, sf);
                ASSERT_EQ(got, ref) << t->name << " sf " << sf << " v " << v;
            }
        }
    }
}

} // namespace
