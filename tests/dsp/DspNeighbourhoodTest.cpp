// Box filter, border copies and resize against brute-force references.
#include "dsp/DspFunctions.h"
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace dsptest;

namespace {

// --- Box filter ---------------------------------------------------------------------

TEST(DspBoxFilter, InPlaceMeanOverTheOriginalNeighbourhood)
{
    // The fixed seed makes the generated sizes and pixels the same on each run.
    std::mt19937 rng(4242);
    struct Mask {
        int w, h, ax, ay;
    };
    // Anchors cover the centre, corners and edges of odd and even masks. The anchor is the mask
    // cell lying on the output pixel: {7, 5, 6, 1} averages columns x - 6 to x and rows y - 1 to y
    // + 3.
    const Mask masks[] = {{1, 1, 0, 0}, {3, 3, 1, 1}, {5, 1, 2, 0}, {1, 4, 0, 3}, {2, 2, 0, 0},
                          {7, 5, 6, 1}, {4, 6, 1, 5}, {9, 9, 4, 4}, {2, 7, 1, 2}};
    for (int ch : {3, 4}) {
        auto fn = ch == 3 ? ippiFilterBox_8u_C3IR : ippiFilterBox_8u_C4IR;
        for (const auto& m : masks) {
            for (const auto& c : OddCases(rng, 8, 40)) {
                SCOPED_TRACE(::testing::Message() << "C" << ch << " mask " << m.w << "x" << m.h << " anchor " << m.ax
                                                   << "," << m.ay << " roi " << c.width << "x" << c.height);
                // The ROI sits so that its neighbourhood is exactly the image
                // plus one spare pixel on every side.
                const int ox = m.ax + 1, oy = m.ay + 1;
                // An ROI 8 wide with mask width 5 and anchor 2 reads 12 columns; the image gets
                // 14, the ROI starts at column 3, and the reads span columns 1 to 12, leaving 0
                // and 13 spare.
                Image img(c.width + m.w + 1, c.height + m.h + 1, ch, c.pad, rng);
                // The filter overwrites its own input, so the reference must average this
                // untouched copy; otherwise later pixels would include results already written.
                const Image original = img;
                // Starts as a copy so that pixels outside the ROI are expected to keep their
                // values.
                Image expected = img;
                const double n = double(m.w) * m.h;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        for (int k = 0; k < ch; ++k) {
                            int sum = 0;
                            for (int j = 0; j < m.h; ++j)
                                for (int i = 0; i < m.w; ++i)
                                    sum += original.At(ox + x - m.ax + i, oy + y - m.ay + j)[k];
                            // In the default rounding mode nearbyint takes halves to the even
                            // neighbour, 2.5 to 2 and 3.5 to 4. n is a double so that the division
                            // keeps the fraction this depends on.
                            expected.At(ox + x, oy + y)[k] = Ipp8u(std::nearbyint(sum / n));
                        }
                ASSERT_EQ(fn(img.At(ox, oy), img.step, {c.width, c.height}, {m.w, m.h}, {m.ax, m.ay}), ippStsNoErr);
                ASSERT_TRUE(img == expected) << FirstDifference(img, expected);
            }
        }
    }
}

TEST(DspBoxFilter, RejectsBadMasksAnchorsSizesAndPointers)
{
    Ipp8u px[64] = {};
    struct Bad {
        IppiSize roi, mask;
        IppiPoint anchor;
        IppStatus status;
    };
    // Rows break one rule at a time where possible. A valid anchor runs from 0 to mask size - 1,
    // so 3 is the first bad value for a width of 3. With a mask width of 0 no anchor is valid, yet
    // the mask status is expected, so the mask is judged first.
    const Bad cases[] = {
        {{1, 1}, {0, 3}, {0, 0}, ippStsMaskSizeErr},  {{1, 1}, {3, -1}, {0, 0}, ippStsMaskSizeErr},
        {{1, 1}, {3, 3}, {3, 0}, ippStsAnchorErr},    {{1, 1}, {3, 3}, {0, 3}, ippStsAnchorErr},
        {{1, 1}, {3, 3}, {-1, 0}, ippStsAnchorErr},   {{1, 1}, {3, 3}, {0, -1}, ippStsAnchorErr},
        {{0, 1}, {1, 1}, {0, 0}, ippStsSizeErr},      {{1, -2}, {1, 1}, {0, 0}, ippStsSizeErr},
    };
    for (const auto& b : cases) {
        // Offset 20 leaves room around the pixel: with step 16 and four channels, a centred 3 x 3
        // neighbourhood would span bytes 0 to 43 of px.
        EXPECT_EQ(ippiFilterBox_8u_C3IR(px + 20, 12, b.roi, b.mask, b.anchor), b.status);
        EXPECT_EQ(ippiFilterBox_8u_C4IR(px + 20, 16, b.roi, b.mask, b.anchor), b.status);
    }
    EXPECT_EQ(ippiFilterBox_8u_C4IR(nullptr, 16, {1, 1}, {1, 1}, {0, 0}), ippStsNullPtrErr);
}

TEST(DspBoxFilter, HalvesRoundToEven)
{
    // Means 0.5 -> 0 and 1.5 -> 2 with a 2 x 1 mask.
    Ipp8u px[12] = {0, 1, 2, 0, 2, 1, 1, 0, 0, 0, 0, 0};
    // Anchor 1 makes the mask reach to the left, so the pixel at px + 3 is averaged with the one
    // at px.
    ASSERT_EQ(ippiFilterBox_8u_C3IR(px + 3, 12, {1, 1}, {2, 1}, {1, 0}), ippStsNoErr);
    EXPECT_EQ(px[3], 0);  // (0 + 0) / 2
    EXPECT_EQ(px[4], 2);  // (1 + 2) / 2 = 1.5
    EXPECT_EQ(px[5], 2);  // (2 + 1) / 2 = 1.5
}

// --- Border copies -----------------------------------------------------------------------

TEST(DspBorderCopies, ReplicateAndConstantBordersAroundTheSource)
{
    std::mt19937 rng(606);
    for (int ch : {3, 4}) {
        for (bool replicate : {true, false}) {
            for (const auto& c : OddCases(rng, 20, 30)) {
                // Each border is 0 to 4 wide, so runs with no border on a side occur as well.
                const int top = int(rng() % 5), left = int(rng() % 5), bottom = int(rng() % 5),
                          right = int(rng() % 5);
                SCOPED_TRACE(::testing::Message() << "C" << ch << (replicate ? " replicate " : " const ") << c.width
                                                   << "x" << c.height << " borders " << top << "," << left << ","
                                                   << bottom << "," << right);
                Image src(c.width, c.height, ch, c.pad, rng);
                // Bottom and right are not passed to the functions; they follow from the
                // destination size. A source 5 wide with left 2 and right 1 gives dw 8, and the
                // function has to fill the last column from that alone.
                const int dw = c.width + left + right, dh = c.height + top + bottom;
                // The destination area starts at (1, 1), which leaves a spare column on both sides
                // and a spare row above it to reveal stray writes.
                RoiRun run{Image(dw + 2, dh + 1, ch, c.pad + 1, rng), {}, 1, 1};
                run.expected = run.actual;
                const Ipp8u value[4] = {Ipp8u(rng()), Ipp8u(rng()), Ipp8u(rng()), Ipp8u(rng())};
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x) {
                        // Source coordinates of the destination pixel: negative in the left and
                        // top borders, at or past the size in the right and bottom ones.
                        int sx = x - left, sy = y - top;
                        bool inside = sx >= 0 && sx < c.width && sy >= 0 && sy < c.height;
                        const Ipp8u* s = value;
                        // Clamping changes nothing for inside pixels, so one line serves both
                        // cases. For a source 5 wide with left 2, x = 0 gives sx = -2 and reads
                        // column 0, while x = 7 gives sx = 5 and reads column 4; corners repeat
                        // the corner pixel.
                        if (inside || replicate)
                            s = src.At(std::clamp(sx, 0, c.width - 1), std::clamp(sy, 0, c.height - 1));
                        std::memcpy(run.expected.At(run.ox + x, run.oy + y), s, size_t(ch));
                    }
                IppStatus st;
                Ipp8u* d = run.actual.At(run.ox, run.oy);
                if (replicate)
                    st = (ch == 3 ? ippiCopyReplicateBorder_8u_C3R : ippiCopyReplicateBorder_8u_C4R)(
                        src.bytes.data(), src.step, {c.width, c.height}, d, run.actual.step, {dw, dh}, top, left);
                else
                    st = (ch == 3 ? ippiCopyConstBorder_8u_C3R : ippiCopyConstBorder_8u_C4R)(
                        src.bytes.data(), src.step, {c.width, c.height}, d, run.actual.step, {dw, dh}, top, left,
                        value);
                ASSERT_EQ(st, ippStsNoErr);
                ASSERT_TRUE(run.actual == run.expected) << FirstDifference(run.actual, run.expected);
            }
        }
    }
}

TEST(DspBorderCopies, RejectsSizesThatDoNotHoldTheSource)
{
    Ipp8u s[64] = {}, d[256] = {};
    const Ipp8u v[4] = {};
    struct Bad {
        IppiSize src, dst;
        int top, left;
        IppStatus status;
    };
    // The source plus its offset must fit the destination: 2 + 2 exceeds 3 in the first row, while
    // 2 + 2 fits 4 exactly in the last and is accepted.
    const Bad cases[] = {
        {{2, 2}, {3, 3}, 2, 0, ippStsSizeErr}, {{2, 2}, {3, 3}, 0, 2, ippStsSizeErr},
        {{2, 2}, {3, 3}, -1, 0, ippStsSizeErr}, {{2, 2}, {3, 3}, 0, -1, ippStsSizeErr},
        {{0, 2}, {3, 3}, 0, 0, ippStsSizeErr}, {{2, 2}, {3, 0}, 0, 0, ippStsSizeErr},
        {{2, 2}, {1, 3}, 0, 0, ippStsSizeErr}, {{2, 2}, {4, 4}, 2, 2, ippStsNoErr},
    };
    for (const auto& b : cases) {
        EXPECT_EQ(ippiCopyReplicateBorder_8u_C3R(s, 6, b.src, d, 16, b.dst, b.top, b.left), b.status);
        EXPECT_EQ(ippiCopyReplicateBorder_8u_C4R(s, 8, b.src, d, 16, b.dst, b.top, b.left), b.status);
        EXPECT_EQ(ippiCopyConstBorder_8u_C3R(s, 6, b.src, d, 16, b.dst, b.top, b.left, v), b.status);
        EXPECT_EQ(ippiCopyConstBorder_8u_C4R(s, 8, b.src, d, 16, b.dst, b.top, b.left, v), b.status);
    }
    EXPECT_EQ(ippiCopyConstBorder_8u_C4R(s, 8, {1, 1}, d, 16, {1, 1}, 0, 0, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiCopyReplicateBorder_8u_C4R(nullptr, 8, {1, 1}, d, 16, {1, 1}, 0, 0), ippStsNullPtrErr);
    EXPECT_EQ(ippiCopyReplicateBorder_8u_C3R(s, 8, {1, 1}, nullptr, 16, {1, 1}, 0, 0), ippStsNullPtrErr);
}

// --- Resize ----------------------------------------------------------------------------------

using ResizeFn = IppStatus (*)(const Ipp8u*, IppiSize, int, IppiRect, Ipp8u*, int, IppiRect, double, double, double,
                               double, int, Ipp8u*);

// Expects 1, 3 or 4; any value other than 1 or 3 selects the four-channel function.
ResizeFn ResizeFor(int ch)
{
    return ch == 1 ? ippiResizeSqrPixel_8u_C1R : ch == 3 ? ippiResizeSqrPixel_8u_C3R : ippiResizeSqrPixel_8u_C4R;
}

// Lanczos kernel with three lobes, sinc(t) * sinc(t / 3), symmetric and zero from distance 3 on.
// The value at 0 is returned directly because the formula would divide zero by zero.
double RefLanczos(double t)
{
    t = std::fabs(t);
    if (t == 0)
        return 1;
    if (t >= 3)
        return 0;
    const double pi = std::acos(-1.0);
    // At t = 1.5 the factors are about -0.212 and 0.637, giving -0.135; such negative weights let
    // results overshoot the byte range.
    return std::sin(pi * t) / (pi * t) * std::sin(pi * t / 3) / (pi * t / 3);
}

// Weights of source indices [s0, s1) for destination index j on one axis.
std::vector<double> RefWeights(int mode, int j, int s0, int s1, double f, double shift)
{
    // One weight per source index, with w[0] belonging to s0. Outside the nearest-neighbour case
    // the weights are scaled to add up to 1, so a flat area keeps its value.
    std::vector<double> w(size_t(s1 - s0), 0.0);
    // Inverts destination = f * source + shift for the centre of pixel j. With f = 2, shift 0 and
    // j = 3 this gives u = 1.75, which lies in source pixel 1.
    const double u = (j + 0.5 - shift) / f;
    if (mode == IPPI_INTER_NN) {
        w[size_t(std::clamp(int(std::floor(u)), s0, s1 - 1) - s0)] = 1;
    } else if (mode == IPPI_INTER_SUPER) {
        // The destination pixel's footprint in the source, cut to the ROI; a source pixel weighs
        // as much as the length it shares with it. With f = 0.4, shift 0 and j = 0 the footprint
        // is [0, 2.5), the overlaps are 1, 1 and 0.5, and the weights become 0.4, 0.4 and 0.2.
        double lo = std::max((j - shift) / f, double(s0)), hi = std::min((j + 1 - shift) / f, double(s1));
        double total = 0;
        for (int i = s0; i < s1; ++i) {
            double o = std::min(hi, i + 1.0) - std::max(lo, double(i));
            if (o > 0)
                total += w[size_t(i - s0)] = o;
        }
        // Dividing by the actual overlap instead of 1 / f keeps edge pixels, whose footprint was
        // cut, at full brightness. The caller passes only pixels whose centre maps into the ROI,
        // so there is some overlap to divide by.
        for (auto& v : w)
            v /= total;
    } else {
        // Source pixel i has its centre at i + 0.5, so subtracting 0.5 turns a position into index
        // units.
        const double c = u - 0.5;
        // Six taps reach from floor(c) - 2 to floor(c) + 3, the whole support of the kernel: c =
        // 4.3 uses indices 2 to 7.
        const int base = int(std::floor(c)) - 2;
        double sum = 0;
        for (int k = 0; k < 6; ++k)
            sum += RefLanczos(c - (base + k));
        // Taps outside the ROI fall on its edge pixel, so weights are added rather than assigned.
        // With c = 0.25 and s0 = 0, taps -2, -1 and 0 all land on index 0.
        for (int k = 0; k < 6; ++k)
            w[size_t(std::clamp(base + k, s0, s1 - 1) - s0)] += RefLanczos(c - (base + k)) / sum;
    }
    return w;
}

// Arguments of one resize call: image size, both ROIs, then factors and shifts that map a source
// position p to factor * p + shift.
struct ResizeCase {
    int ch, mode, sw, sh;
    IppiRect srcRoi, dstRoi;
    double xf, yf, xs, ys;
};

TEST(DspResize, EveryModeMatchesTheDirectDefinition)
{
    std::mt19937 rng(7070);
    std::vector<ResizeCase> cases = {
        // identity, exact halving and doubling, odd factors, shifted ROIs
        {4, IPPI_INTER_NN, 9, 7, {0, 0, 9, 7}, {0, 0, 9, 7}, 1, 1, 0, 0},
        {3, IPPI_INTER_SUPER, 16, 12, {0, 0, 16, 12}, {0, 0, 8, 6}, 0.5, 0.5, 0, 0},
        {1, IPPI_INTER_LANCZOS, 11, 9, {2, 1, 7, 6}, {3, 2, 20, 15}, 2.3, 1.7, 1.25, -0.5},
        // the centre 2.5 of destination pixel 2 lies on the mapped edge: not written
        {4, IPPI_INTER_NN, 5, 5, {0, 0, 5, 5}, {0, 0, 4, 4}, 0.5, 0.5, 0, 0},
        {3, IPPI_INTER_SUPER, 5, 5, {0, 0, 5, 5}, {0, 0, 4, 4}, 0.5, 0.5, 0, 0},
    };
    const int modes[] = {IPPI_INTER_NN, IPPI_INTER_SUPER, IPPI_INTER_LANCZOS};
    const int chans[] = {1, 3, 4};
    // The factors span strong reduction to more than threefold enlargement, and the shifts move
    // the result either way by up to 4 pixels.
    std::uniform_real_distribution<double> factor(0.21, 3.3), shift(-4, 4);
    while (cases.size() < 60) {
        ResizeCase c;
        c.ch = chans[rng() % 3];
        c.mode = modes[rng() % 3];
        c.sw = 1 + int(rng() % 40);
        c.sh = 1 + int(rng() % 40);
        // The ROI may start at -1 or run past the image, and can miss a small image altogether: x
        // = 2 with a width of 1 leaves no overlap. That exercises both the clipping and the error
        // branch below.
        c.srcRoi = {int(rng() % 4) - 1, int(rng() % 4) - 1, 1 + int(rng() % 40), 1 + int(rng() % 40)};
        c.dstRoi = {int(rng() % 5), int(rng() % 5), 1 + int(rng() % 45), 1 + int(rng() % 45)};
        c.xf = factor(rng);
        c.yf = factor(rng);
        c.xs = shift(rng);
        c.ys = shift(rng);
        cases.push_back(c);
    }
    for (size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(::testing::Message() << "case " << n << " mode " << c.mode << " C" << c.ch);
        Image src(c.sw, c.sh, c.ch, int(rng() % 5), rng);
        // Two spare columns and rows past the ROI catch writes beyond its right and bottom edges.
        const int dw = c.dstRoi.x + c.dstRoi.width + 2, dh = c.dstRoi.y + c.dstRoi.height + 2;
        Image dst(dw, dh, c.ch, int(rng() % 5), rng), expected = dst;
        // Source ROI clipped to the image as half-open ranges; an empty range means there is no
        // overlap.
        const int s0x = std::max(c.srcRoi.x, 0), s1x = std::min(c.srcRoi.x + c.srcRoi.width, c.sw);
        const int s0y = std::max(c.srcRoi.y, 0), s1y = std::min(c.srcRoi.y + c.srcRoi.height, c.sh);
        int bufSize = 0;
        // The size is requested for the same ROIs, channel count and mode that the resize call
        // then uses.
        ASSERT_EQ(ippiResizeGetBufSize(c.srcRoi, c.dstRoi, c.ch, c.mode, &bufSize), ippStsNoErr);
        std::vector<Ipp8u> buffer(static_cast<size_t>(bufSize));
        // Both image pointers address pixel (0, 0), not the ROI corner, since the ROIs carry their
        // own offsets.
        const IppStatus st = ResizeFor(c.ch)(src.bytes.data(), {c.sw, c.sh}, src.step, c.srcRoi, dst.bytes.data(),
                                             dst.step, c.dstRoi, c.xf, c.yf, c.xs, c.ys, c.mode, buffer.data());
        if (s0x >= s1x || s0y >= s1y) {
            EXPECT_EQ(st, ippStsWrongIntersectROI);
            EXPECT_TRUE(dst == expected);
            continue;
        }
        ASSERT_EQ(st, ippStsNoErr);
        // Pixels whose centre maps outside the source ROI keep their value.
        int tolerance = c.mode == IPPI_INTER_NN ? 0 : 1;
        for (int y = c.dstRoi.y; y < c.dstRoi.y + c.dstRoi.height; ++y) {
            double cy = y + 0.5;
            // The row's centre must fall in the half-open mapped range. With yf = 2, ys = 0.25 and
            // source rows 0 to 2 that is [0.25, 6.25), so rows 0 to 5 are written and row 6, with
            // centre 6.5, is not.
            if (!(cy >= c.yf * s0y + c.ys && cy < c.yf * s1y + c.ys))
                continue;
            auto wy = RefWeights(c.mode, y, s0y, s1y, c.yf, c.ys);
            for (int x = c.dstRoi.x; x < c.dstRoi.x + c.dstRoi.width; ++x) {
                double cx = x + 0.5;
                if (!(cx >= c.xf * s0x + c.xs && cx < c.xf * s1x + c.xs))
                    continue;
                auto wx = RefWeights(c.mode, x, s0x, s1x, c.xf, c.xs);
                for (int k = 0; k < c.ch; ++k) {
                    // The filter is separable: a source pixel's weight is the product of its row
                    // and column weights.
                    double v = 0;
                    for (int j = s0y; j < s1y; ++j)
                        for (int i = s0x; i < s1x; ++i)
                            v += wy[size_t(j - s0y)] * wx[size_t(i - s0x)] * src.At(i, j)[k];
                    // Rounds to nearest and then clamps, as Lanczos sums can drop below 0 or
                    // exceed 255.
                    int ref = int(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
                    int got = dst.At(x, y)[k];
                    // Nearest neighbour copies bytes and must match exactly; the averaging modes
                    // may differ by one level from this double precision reference.
                    ASSERT_LE(std::abs(got - ref), tolerance) << "at " << x << "," << y << " channel " << k;
                    expected.At(x, y)[k] = Ipp8u(got);  // so that the rest compares exactly
                }
            }
        }
        // Pixels skipped above still hold their initial values in expected, so any write to them
        // fails here.
        ASSERT_TRUE(dst == expected) << FirstDifference(dst, expected);
    }
}

TEST(DspResize, SubpixelEdgeBlendsPartlyCoveredPixels)
{
    // One grey source pixel scaled by 1.5 from 0.25: covers [0.25, 1.75).
    const Ipp8u src[1] = {200};
    Ipp8u dst[3] = {100, 100, 100};
    int size = 0;
    ASSERT_EQ(ippiResizeGetBufSize({0, 0, 1, 1}, {0, 0, 3, 1}, 1, IPPI_INTER_NN | IPPI_SUBPIXEL_EDGE, &size),
              ippStsNoErr);
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    ASSERT_EQ(ippiResizeSqrPixel_8u_C1R(src, {1, 1}, 1, {0, 0, 1, 1}, dst, 3, {0, 0, 3, 1}, 1.5, 1.0, 0.25, 0,
                                        IPPI_INTER_NN | IPPI_SUBPIXEL_EDGE, buffer.data()),
              ippStsNoErr);
    // Destination pixel 0 spans [0, 1) and is covered from 0.25 on, so it becomes 200 * 0.75 + 100
    // * 0.25 = 175. Pixel 1 is covered up to 1.75, the same share, and pixel 2 not at all.
    EXPECT_EQ(dst[0], 175);  // three quarters covered
    EXPECT_EQ(dst[1], 175);
    EXPECT_EQ(dst[2], 100);
    // Without the edge flag a pixel is either replaced completely or left alone, depending on its
    // centre.
    Ipp8u plain[3] = {100, 100, 100};
    ASSERT_EQ(ippiResizeSqrPixel_8u_C1R(src, {1, 1}, 1, {0, 0, 1, 1}, plain, 3, {0, 0, 3, 1}, 1.5, 1.0, 0.25, 0,
                                        IPPI_INTER_NN, buffer.data()),
              ippStsNoErr);
    EXPECT_EQ(plain[0], 200);  // centres 0.5 and 1.5 lie inside
    EXPECT_EQ(plain[1], 200);
    EXPECT_EQ(plain[2], 100);
}

TEST(DspResize, DestinationCoordinatesBelowZeroAreDropped)
{
    // Identity mapping with a destination ROI that starts left of and above
    // the image: only pixels at non-negative coordinates exist and are written.
    const Ipp8u src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<Ipp8u> dst(2 * 3 + GuardBytes, 0);  // 3 x 2 pixels, then guard
    int size = 0;
    // Columns -1 to 2 and rows -1 to 1; dropping the negative ones leaves 3 x 2 pixels, which take
    // source values 1 to 6.
    const IppiRect dr{-1, -1, 4, 3};
    ASSERT_EQ(ippiResizeGetBufSize({0, 0, 3, 3}, dr, 1, IPPI_INTER_NN, &size), ippStsNoErr);
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    ASSERT_EQ(ippiResizeSqrPixel_8u_C1R(src, {3, 3}, 3, {0, 0, 3, 3}, dst.data(), 3, dr, 1, 1, 0, 0, IPPI_INTER_NN,
                                        buffer.data()),
              ippStsNoErr);
    const std::vector<Ipp8u> expected = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.begin()));
    // The guard was zeroed and has to remain so, which shows that nothing was written past the
    // second row.
    EXPECT_EQ(std::count(dst.begin() + 6, dst.end(), 0), GuardBytes);
}

TEST(DspResize, ArgumentErrors)
{
    Ipp8u s[16] = {}, d[16] = {}, buf[4096];
    const IppiRect r{0, 0, 2, 2};
    int size = 0;
    EXPECT_EQ(ippiResizeGetBufSize(r, r, 4, IPPI_INTER_NN, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiResizeGetBufSize({0, 0, 0, 2}, r, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
    EXPECT_EQ(ippiResizeGetBufSize(r, {0, 0, 2, -1}, 4, IPPI_INTER_NN, &size), ippStsSizeErr);
    EXPECT_EQ(ippiResizeGetBufSize(r, r, 2, IPPI_INTER_NN, &size), ippStsNumChannelsErr);
    EXPECT_EQ(ippiResizeGetBufSize(r, r, 4, IPPI_INTER_LINEAR, &size), ippStsInterpolationErr);
    EXPECT_EQ(ippiResizeGetBufSize(r, r, 4, 0, &size), ippStsInterpolationErr);
    ASSERT_EQ(ippiResizeGetBufSize(r, r, 4, IPPI_INTER_LANCZOS, &size), ippStsNoErr);
    // The cases below pass the fixed buf instead of one made to size, so the reported size has to
    // fit in it.
    ASSERT_LE(size, int(sizeof buf));

    struct Bad {
        const Ipp8u* src;
        IppiSize srcSize;
        IppiRect srcRoi, dstRoi;
        double xf, yf, xs;
        int mode;
        Ipp8u* buffer;
        IppStatus status;
    };
    // NaN fails all ordered comparisons, so a test such as factor <= 0 would let it through; the
    // cases below require it to be refused both as a factor and as a shift.
    const double nan = std::nan("");
    // Each row carries a single defect in an otherwise valid call, so the status identifies the
    // check that answered.
    const Bad cases[] = {
        {nullptr, {2, 2}, r, r, 1, 1, 0, IPPI_INTER_NN, buf, ippStsNullPtrErr},
        {s, {2, 2}, r, r, 1, 1, 0, IPPI_INTER_NN, nullptr, ippStsNullPtrErr},
        {s, {0, 2}, r, r, 1, 1, 0, IPPI_INTER_NN, buf, ippStsSizeErr},
        {s, {2, 2}, {0, 0, 2, 0}, r, 1, 1, 0, IPPI_INTER_NN, buf, ippStsSizeErr},
        {s, {2, 2}, r, {0, 0, 0, 2}, 1, 1, 0, IPPI_INTER_NN, buf, ippStsSizeErr},
        {s, {2, 2}, r, r, 0, 1, 0, IPPI_INTER_NN, buf, ippStsResizeFactorErr},
        {s, {2, 2}, r, r, 1, -2, 0, IPPI_INTER_NN, buf, ippStsResizeFactorErr},
        {s, {2, 2}, r, r, nan, 1, 0, IPPI_INTER_NN, buf, ippStsResizeFactorErr},
        {s, {2, 2}, r, r, 1, 1, nan, IPPI_INTER_NN, buf, ippStsBadArgErr},
        {s, {2, 2}, r, r, 1, 1, 0, IPPI_INTER_CUBIC, buf, ippStsInterpolationErr},
        {s, {2, 2}, {5, 0, 2, 2}, r, 1, 1, 0, IPPI_INTER_NN, buf, ippStsWrongIntersectROI},
    };
    for (const auto& b : cases)
        EXPECT_EQ(ippiResizeSqrPixel_8u_C4R(b.src, b.srcSize, 8, b.srcRoi, d, 8, b.dstRoi, b.xf, b.yf, b.xs, 0,
                                            b.mode, b.buffer),
                  b.status);
    // The loop above always passes d, so a null destination needs its own call.
    EXPECT_EQ(ippiResizeSqrPixel_8u_C1R(s, {2, 2}, 2, r, nullptr, 2, r, 1, 1, 0, 0, IPPI_INTER_NN, buf),
              ippStsNullPtrErr);
    // d was zeroed at the start, so this shows that no rejected call wrote to the destination.
    EXPECT_EQ(std::count(d, d + 16, 0), 16);
}

} // namespace
