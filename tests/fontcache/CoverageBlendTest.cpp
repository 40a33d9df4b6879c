// The blend of coverage into pixels: the reference against the rounding it
// promises, and the fast blend against the reference byte for byte, at
// every width of a glyph row, every misalignment of the target, with and
// without a weight table, and never touching a byte outside the block.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fontcache/CoverageBlend.h"

using namespace fontcache;

namespace {

// The weight table of a colour alpha and an opacity, as a drawing makes it.
std::vector<uint8_t> WeightTable(uint32_t a, uint32_t opacity)
{
    std::vector<uint8_t> t(256);
    for (uint32_t c = 0; c < 256; ++c) t[c] = uint8_t(std::min<uint32_t>(255, (c * a * opacity + 255 * 128) / (255 * 256)));
    return t;
}

} // namespace

// Every weight over every value of a channel, in each channel's place.
TEST(CoverageBlend, ReferenceRoundsEachChannelToNearest)
{
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x2040C0, 0x7F8081};
    for (uint32_t col : colours) {
        const CoverageColour c{col, nullptr};
        std::vector<uint8_t> cov(256), px(256 * 4);
        for (uint32_t k = 0; k < 256; ++k) cov[k] = uint8_t(k);
        for (uint32_t d = 0; d < 256; ++d) {
            // Each pixel's channels start at d, rotated so that no two are equal.
            for (uint32_t k = 0; k < 256; ++k)
                for (int ch = 0; ch < 4; ++ch) px[k * 4 + ch] = uint8_t(d + 64 * ch);
            BlendCoverageReference(px.data(), 0, cov.data(), 0, 256, 1, c);
            for (uint32_t k = 0; k < 256; ++k)
                for (int ch = 0; ch < 4; ++ch) {
                    const uint32_t dst = uint8_t(d + 64 * ch), src = ch == 3 ? 255 : col >> (8 * ch) & 0xFF;
                    const uint32_t want = k ? (src * k + dst * (255 - k) + 127) / 255 : dst;
                    ASSERT_EQ(px[k * 4 + ch], want) << "k " << k << " d " << d << " channel " << ch << " colour " << std::hex << col;
                }
        }
    }
}

// Seeded random blocks: a failing seed replays alone. Rows of a block lie
// apart in both planes, with bytes in between that must stay.
TEST(CoverageBlend, BlockEqualsReferenceAtEveryWidthAndAlignment)
{
    const struct {
        uint32_t colourAlpha, opacity;
    } weights[] = {{255, 256}, {255, 128}, {128, 256}, {255, 700}, {1, 1}, {200, 1024}};
    constexpr int kGuard = 16, kRows = 3;
    for (const auto& w : weights) {
        const std::vector<uint8_t> table = WeightTable(w.colourAlpha, w.opacity);
        const bool identity = w.colourAlpha == 255 && w.opacity == 256;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            std::mt19937 rng(seed);
            const uint32_t col = rng() & 0xFFFFFF;
            // Identity blocks are tested both ways: the table of an opaque
            // colour at full opacity must give what no table gives.
            for (const uint8_t* weight : {identity ? nullptr : table.data(), table.data()}) {
                const CoverageColour c{col, weight};
                for (int width = 0; width <= 37; ++width)
                    for (int shift = 0; shift < 4; ++shift) {
                        const size_t covStride = size_t(width) + 3;
                        const ptrdiff_t stride = ptrdiff_t(width) * 4 + 2 * kGuard + 4;
                        std::vector<uint8_t> cov(covStride * kRows);
                        // Runs of empty and full coverage as glyph edges and stems have.
                        for (auto& v : cov) {
                            const uint32_t r = rng() % 4;
                            v = r < 2 ? uint8_t(255 * r) : uint8_t(rng());
                        }
                        std::vector<uint8_t> base(size_t(stride) * (kRows + 1));
                        for (auto& v : base) v = uint8_t(rng());
                        std::vector<uint8_t> fast = base, ref = base;
                        const int rows = 1 + int(seed % kRows);
                        BlendCoverage(fast.data() + kGuard + shift, stride, cov.data(), covStride, width, rows, c);
                        BlendCoverageReference(ref.data() + kGuard + shift, stride, cov.data(), covStride, width, rows, c);
                        ASSERT_EQ(fast, ref) << "seed " << seed << " width " << width << " shift " << shift << " opacity "
                                             << w.opacity << (weight ? " table" : " identity");
                        // The reference writes nothing outside the block either.
                        for (size_t b = 0; b < base.size(); ++b) {
                            const ptrdiff_t x = ptrdiff_t(b % size_t(stride)) - kGuard - shift, y = ptrdiff_t(b / size_t(stride));
                            if (x < 0 || x >= width * 4 || y >= rows) {
                                ASSERT_EQ(ref[b], base[b]) << "byte " << b;
                            }
                        }
                    }
            }
        }
    }
}
