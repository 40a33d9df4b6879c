// The signal-processing library side by side with the limit or a peer
// doing the same work on the same bytes: memcpy and memset, an aligned AVX2
// copy and store loop and the string instructions for copies and fills
// (natively and under Wine), pixman's OVER of an opaque source through a constant mask for the
// constant-opacity cross-fade, and straightforward scalar loops for the
// premultiplication, the box filter and the area-average and Lanczos
// resizes. Every row first checks that both sides gave the same bytes
// (within the stated number of levels where the two round differently).
// Functions without a peer that does the same work have no row.
#include "dsp/DspFunctions.h"

#include "BenchTable.h"
#include "MemoryLimits.h"

#ifdef DUMMY_BENCH_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Pixels in tightly packed rows: step is exactly w * ch, so h rows form one contiguous block that
// memcpy, memset and Same can treat as a single run of bytes.
struct Buffer {
    std::vector<Ipp8u> bytes;
    int step;
    // The generator is seeded from the geometry plus seed, so equal arguments give equal bytes in
    // every run: 64x64x4 with seed 1 starts from 8837, with seed 2 from 8838. Rows give source and
    // destination different seeds so that a function which writes nothing fails the check. The 64
    // extra bytes lie past the last row.
    Buffer(int w, int h, int ch, uint32_t seed = 1) : bytes(size_t(w) * ch * size_t(h) + 64), step(w * ch)
    {
        std::mt19937 rng(seed + uint32_t(w * 131 + h * 7 + ch));
        for (auto& b : bytes)
            b = Ipp8u(rng());
    }
    Ipp8u* data() { return bytes.data(); }
    // Leaves out the 64 spare bytes, so checks and limits cover only pixel data.
    size_t size(int h) const { return size_t(step) * size_t(h); }
};

// Scans all n bytes for the largest difference before judging, so the message reports the worst
// case. A tolerance of 0 demands identical bytes; anything beyond the tolerance ends the program
// through Mismatch.
void Same(const std::string& row, const Ipp8u* a, const Ipp8u* b, size_t n, int tolerance)
{
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    if (worst > tolerance)
        bench::Mismatch(row, "bytes differ by up to " + std::to_string(worst) + " (tolerance " +
                                 std::to_string(tolerance) + ")");
}

// x * w / 255 rounded to nearest without a division, for operands from 0 to 255. Example: 255 *
// 255 + 128 = 65153, and (65153 + 254) >> 8 = 255; 200 and 128 give 25728, then (25728 + 100) >> 8
// = 100.
inline unsigned M255(unsigned x, unsigned w)
{
    unsigned t = x * w + 128;
    return (t + (t >> 8)) >> 8;
}

// The textbook sliding window on a copy: column sums, then a running row sum.
void ScalarBox(const Ipp8u* src, Ipp8u* dst, int w, int h, int ch, int m)
{
    // The source must hold w + m - 1 by h + m - 1 pixels in packed rows, since the window starts
    // at the output pixel's own index and reaches m - 1 further: 514 pixels a row for w = 512, m =
    // 3.
    const int sw = w + m - 1;
    std::vector<uint32_t> col(size_t(sw) * ch);
    const int rowBytes = sw * ch;
    for (int y = 0; y < h; ++y) {
        // The column sums are rebuilt from m source rows for every output row; only the horizontal
        // sum slides.
        std::fill(col.begin(), col.end(), 0u);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < rowBytes; ++i)
                col[size_t(i)] += src[size_t(y + j) * rowBytes + i];
        for (int k = 0; k < ch; ++k) {
            uint32_t s = 0;
            for (int i = 0; i < m; ++i)
                s += col[size_t(i * ch + k)];
            for (int x = 0; x < w; ++x) {
                // Half the divisor is added first to round to nearest: with m = 3 a sum of 13
                // gives 17 / 9 = 1 and a sum of 14 gives 18 / 9 = 2.
                dst[(size_t(y) * w + x) * ch + k] = Ipp8u((s + uint32_t(m * m) / 2) / uint32_t(m * m));
                // After the last pixel there is no column left to add: at x = w - 1 the index x +
                // m equals sw, one past the end of col. The unsigned difference may wrap, but the
                // sum still comes out right.
                if (x + 1 < w)
                    s += col[size_t((x + m) * ch + k)] - col[size_t(x * ch + k)];
            }
        }
    }
}

// The straightforward area average for any factor: for every destination
// pixel, every source pixel under it weighted by the overlap, in double.
void ScalarSuper(const Ipp8u* s, int sStep, Ipp8u* d, int dStep, int n, double f)
{
    const int dn = int(n * f);
    for (int y = 0; y < dn; ++y) {
        // The destination row covers the source interval from y / f to (y + 1) / f; with f = 0.5,
        // row 3 covers source rows 6 and 7.
        const double y0 = y / f, y1 = (y + 1) / f;
        for (int x = 0; x < dn; ++x) {
            const double x0 = x / f, x1 = (x + 1) / f;
            double acc[4] = {};
            // floor and ceil take in source pixels that are only partly covered, and the min/max
            // pair measures how much of each counts. With f = 0.4, destination index 1 spans 2.5
            // to 5, so pixels 2, 3 and 4 weigh 0.5, 1 and 1.
            for (int j = int(std::floor(y0)); j < int(std::ceil(y1)); ++j) {
                const double wy = std::min(y1, j + 1.0) - std::max(y0, double(j));
                for (int i = int(std::floor(x0)); i < int(std::ceil(x1)); ++i) {
                    const double w = wy * (std::min(x1, i + 1.0) - std::max(x0, double(i)));
                    const Ipp8u* p = s + size_t(j) * sStep + size_t(i) * 4;
                    for (int k = 0; k < 4; ++k)
                        acc[k] += w * p[k];
                }
            }
            // The weights add up to this area, 4 for a factor of 0.5, so dividing by it turns the
            // sum into an average. Samples 1, 2, 2, 1 give 1.5, which rounds up to 2.
            const double area = (x1 - x0) * (y1 - y0);
            for (int k = 0; k < 4; ++k)
                d[size_t(y) * dStep + size_t(x) * 4 + k] = Ipp8u(std::floor(acc[k] / area + 0.5));
        }
    }
}

// Separable Lanczos (three lobes) 2x enlargement in double, the
// straightforward way, edge pixels repeated.
void ScalarLanczosDouble(const Ipp8u* s, int sStep, Ipp8u* d, int dStep, int n, std::vector<double>& tmp)
{
    const int dn = 2 * n;
    // The kernel sinc(t) * sinc(t / 3), zero from a distance of 3 on. The centre is answered
    // separately because the formula would divide zero by zero there.
    auto L = [](double t) {
        t = std::fabs(t);
        if (t < 1e-12)
            return 1.0;
        if (t >= 3)
            return 0.0;
        double a = 3.14159265358979323846 * t;
        return 3 * std::sin(a) * std::sin(a / 3) / (a * a);
    };
    // The intermediate image is n rows of dn pixels. The caller owns it, so after the first call
    // the resize finds the size already right and the timed calls allocate nothing.
    tmp.resize(size_t(n) * dn * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < dn; ++x) {
            // Pixel centres sit at half positions, hence the two 0.5 terms. For x = 0 the centre
            // is -0.25 and b is -3, so the taps run from -3 to 2 and clamp to pixels 0, 0, 0, 0,
            // 1, 2. The weight uses the unclamped position, which is what repeats the edge pixel.
            double c = (x + 0.5) / 2 - 0.5;
            int b = int(std::floor(c)) - 2;
            double acc[4] = {}, sum = 0;
            for (int k = 0; k < 6; ++k) {
                double w = L(c - (b + k));
                int i = std::clamp(b + k, 0, n - 1);
                sum += w;
                for (int q = 0; q < 4; ++q)
                    acc[q] += w * s[size_t(y) * sStep + size_t(i) * 4 + q];
            }
            // Six sampled weights do not add up to exactly 1, so dividing by their sum keeps flat
            // areas flat. The result stays an unrounded double, which leaves all rounding to the
            // vertical pass.
            for (int q = 0; q < 4; ++q)
                tmp[(size_t(y) * dn + x) * 4 + q] = acc[q] / sum;
        }
    // The vertical pass treats a row as dn * 4 independent values, since all channels of a row
    // share the same six source rows and weights.
    for (int y = 0; y < dn; ++y) {
        double c = (y + 0.5) / 2 - 0.5;
        int b = int(std::floor(c)) - 2;
        for (int x = 0; x < dn * 4; ++x) {
            double acc = 0, sum = 0;
            for (int k = 0; k < 6; ++k) {
                double w = L(c - (b + k));
                sum += w;
                acc += w * tmp[size_t(std::clamp(b + k, 0, n - 1)) * dn * 4 + x];
            }
            // The kernel's negative lobes can push a value below 0 or above 255 near sharp edges,
            // so it is clamped before the cast; converting an out-of-range double to a byte is
            // undefined.
            d[size_t(y) * dStep + x] = Ipp8u(std::clamp(std::floor(acc / sum + 0.5), 0.0, 255.0));
        }
    }
}

std::string Px(int n) { return std::to_string(n) + "x" + std::to_string(n); }

} // namespace

// Each block runs both sides once, compares the bytes, and only then times them. The rows go
// through Info and carry no target, so speed never changes the exit code; a failed comparison
// exits with 3 from Mismatch.
int main()
{
    for (int n : {64, 2048}) {
        for (int ch : {4, 3}) {
            struct {
                const char* name;
                void (*copy)(uint8_t*, const uint8_t*, size_t);
            } limits[] = {{"memcpy", [](uint8_t* d, const uint8_t* q, size_t k) { std::memcpy(d, q, k); }},
                          {"aligned AVX2 copy", bench::CopyAvx2},
                          {"rep movsb", bench::RepMovsb}};
            for (const auto& l : limits) {
                // Must come before the first call: the function executes AVX2 instructions, which
                // fault on a processor without them.
                if (l.copy == bench::CopyAvx2 && !bench::HasAvx2()) continue;
                const std::string row = "ippiCopy_8u_C" + std::to_string(ch) + "R " + Px(n) + " vs " + l.name;
                Buffer s(n, n, ch), a(n, n, ch, 2), b(n, n, ch, 3);
                auto ours = [&] {
                    if (ch == 4) ippiCopy_8u_C4R(s.data(), s.step, a.data(), a.step, {n, n});
                    else ippiCopy_8u_C3R(s.data(), s.step, a.data(), a.step, {n, n});
                };
                auto limit = [&] { l.copy(b.data(), s.data(), s.size(n)); };
                ours();
                limit();
                // Each side is compared with the source rather than with the other, so a failure
                // in either one shows by itself.
                Same(row, a.data(), s.data(), s.size(n), 0);
                Same(row, b.data(), s.data(), s.size(n), 0);
                bench::Info(row, bench::Interleaved(ours, limit), bench::Kind::Speed);
            }
        }
    }
    // The managed copy works on single-channel rows, so a width of n * 4 moves the same bytes as n
    // four-channel pixels: 16 MiB for 2048 and 64 MiB for 4096.
    for (int n : {2048, 4096}) {
        const std::string row = "ippiCopyManaged_8u_C1R non-temporal " + Px(n) + "x4 vs memcpy";
        Buffer s(n, n, 4), a(n, n, 4, 2), b(n, n, 4, 3);
        auto ours = [&] {
            ippiCopyManaged_8u_C1R(s.data(), s.step, a.data(), a.step, {n * 4, n}, IPP_NONTEMPORAL_STORE);
        };
        auto limit = [&] { std::memcpy(b.data(), s.data(), s.size(n)); };
        ours();
        limit();
        Same(row, a.data(), s.data(), s.size(n), 0);
        Same(row, b.data(), s.data(), s.size(n), 0);
        bench::Info(row, bench::Interleaved(ours, limit, 9), bench::Kind::Speed);
    }
    for (int n : {64, 2048}) {
        {
            const std::string row = "ippsZero_8u " + Px(n) + "x4 vs memset";
            // Both buffers start with random bytes, so a stretch left unwritten by either side
            // shows up in the comparison.
            Buffer a(n, n, 4), b(n, n, 4, 2);
            auto ours = [&] { ippsZero_8u(a.data(), n * n * 4); };
            auto limit = [&] { std::memset(b.data(), 0, b.size(n)); };
            ours();
            limit();
            Same(row, a.data(), b.data(), a.size(n), 0);
            bench::Info(row, bench::Interleaved(ours, limit), bench::Kind::Speed);
        }
        {
            // A value of four equal bytes, so that memset writes the same.
            struct {
                const char* name;
                // The wrappers bind the fill value and convert the byte count to each routine's
                // own unit: rep stosd takes 32-bit words, hence k / 4.
                void (*fill)(uint8_t*, size_t);
            } limits[] = {{"memset", [](uint8_t* d, size_t k) { std::memset(d, 0x5A, k); }},
                          {"aligned AVX2 store loop", [](uint8_t* d, size_t k) { bench::StoreLoopAvx2(d, 0x5A5A5A5A, k); }},
                          {"rep stosd", [](uint8_t* d, size_t k) { bench::RepStosd(d, 0x5A5A5A5A, k / 4); }}};
            for (const auto& l : limits) {
                // The entry is a lambda around StoreLoopAvx2, so it is recognised by its name;
                // renaming it without "AVX2" would drop the processor check.
                if (std::string(l.name).find("AVX2") != std::string::npos && !bench::HasAvx2()) continue;
                const std::string row = "ippsSet_32s " + Px(n) + " vs " + l.name;
                Buffer a(n, n, 4), b(n, n, 4, 2);
                auto ours = [&] { ippsSet_32s(0x5A5A5A5A, reinterpret_cast<Ipp32s*>(a.data()), n * n); };
                auto limit = [&] { l.fill(b.data(), b.size(n)); };
                ours();
                limit();
                Same(row, a.data(), b.data(), a.size(n), 0);
                bench::Info(row, bench::Interleaved(ours, limit), bench::Kind::Speed);
            }
        }
        {
            const std::string row = "ippiSet_8u_C3R " + Px(n) + " vs memset";
            Buffer a(n, n, 3), b(n, n, 3, 2);
            const Ipp8u v[3] = {0x5A, 0x5A, 0x5A};
            auto ours = [&] { ippiSet_8u_C3R(v, a.data(), a.step, {n, n}); };
            auto limit = [&] { std::memset(b.data(), 0x5A, b.size(n)); };
            ours();
            limit();
            Same(row, a.data(), b.data(), a.size(n), 0);
            bench::Info(row, bench::Interleaved(ours, limit), bench::Kind::Speed);
        }
#ifdef DUMMY_BENCH_PIXMAN
        {
            // A constant-opacity cross-fade: ippAlphaOver with alpha 128 over
            // alpha 255 of an opaque source is (s x 128 + d x 127) / 255,
            // which is pixman's OVER of the same source (as x8r8g8b8)
            // through a constant mask of 128.
            const std::string row = "ippiAlphaCompC_8u_C4R 128 " + Px(n) + " vs pixman OVER x888 with solid mask";
            Buffer s(n, n, 4), start(n, n, 4, 2), a(n, n, 4), b(n, n, 4);
            // Makes the source opaque for our side, which reads the alpha byte; pixman's x8r8g8b8
            // ignores that byte and takes the pixel as opaque.
            for (int i = 0; i < n * n; ++i)
                s.data()[i * 4 + 3] = 255;
            // Both sides blend into their destination, so they must begin with the same
            // background.
            a.bytes = start.bytes;
            b.bytes = start.bytes;
            pixman_image_t* src =
                pixman_image_create_bits(PIXMAN_x8r8g8b8, n, n, reinterpret_cast<uint32_t*>(s.data()), n * 4);
            pixman_image_t* dst =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(b.data()), n * 4);
            // pixman colours have 16 bits a channel: 0x8080 is 128 * 257, the exact widening of
            // the 8-bit opacity 128.
            pixman_color_t c = {0, 0, 0, 0x8080};
            pixman_image_t* mask = pixman_image_create_solid_fill(&c);
            auto ours = [&] {
                ippiAlphaCompC_8u_C4R(s.data(), s.step, 128, a.data(), a.step, 255, a.data(), a.step, {n, n},
                                      ippAlphaOver);
            };
            auto peer = [&] { pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, n, n); };
            // Exactly one call each before the check, because every further call blends into the
            // previous result and rounding differences could add up beyond the one level allowed.
            ours();
            peer();
            Same(row, a.data(), b.data(), a.size(n), 1);
            bench::Info(row, bench::Interleaved(ours, peer), bench::Kind::Speed);
            // The images use the memory of s and b directly, so they are released while those
            // buffers still exist.
            pixman_image_unref(src);
            pixman_image_unref(mask);
            pixman_image_unref(dst);
        }
#endif
        {
            const std::string row = "ippiAlphaPremul_8u_AC4IR " + Px(n) + " vs scalar loop";
            Buffer start(n, n, 4), a(n, n, 4), b(n, n, 4);
            a.bytes = start.bytes;
            b.bytes = start.bytes;
            auto ours = [&] { ippiAlphaPremul_8u_AC4IR(a.data(), a.step, {n, n}); };
            auto peer = [&] {
                // The loop leaves p[3] alone, and the check below spans all four channels, so our
                // side has to preserve alpha as well.
                Ipp8u* p = b.data();
                for (size_t i = 0; i < size_t(n) * n; ++i, p += 4) {
                    p[0] = Ipp8u(M255(p[0], p[3]));
                    p[1] = Ipp8u(M255(p[1], p[3]));
                    p[2] = Ipp8u(M255(p[2], p[3]));
                }
            };
            ours();
            peer();
            Same(row, a.data(), b.data(), a.size(n), 1);
            bench::Info(row, bench::Interleaved(ours, peer), bench::Kind::Speed);
        }
    }
    for (int m : {3, 9}) {
        const int n = 512, a = m / 2;
        const std::string row = "ippiFilterBox_8u_C4IR " + std::to_string(m) + "x" + std::to_string(m) + " " + Px(n) +
                                " vs scalar sliding window";
        // The buffers are m - 1 pixels larger each way, so windows at the border read real pixels:
        // 520 by 520 for m = 9, with the filtered area starting at row and column a = 4. Equal
        // arguments already make start and s identical.
        Buffer start(n + m - 1, n + m - 1, 4), s(n + m - 1, n + m - 1, 4), d(n, n, 4);
        s.bytes = start.bytes;
        // In place, so the check runs on a copy of the same input.
        ippiFilterBox_8u_C4IR(s.data() + size_t(a) * s.step + size_t(a) * 4, s.step, {n, n}, {m, m}, {a, a});
        ScalarBox(start.data(), d.data(), n, n, 4, m);
        // Compared row by row because the strides differ: for m = 9 a row of s is 2080 bytes and a
        // row of d is 2048.
        for (int y = 0; y < n; ++y)
            Same(row, s.data() + size_t(y + a) * s.step + size_t(a) * 4, d.data() + size_t(y) * d.step, size_t(n) * 4,
                 1);
        // Timed calls filter s again in place, changing its contents each time, so the comparison
        // has to come before them.
        auto ours = [&] {
            ippiFilterBox_8u_C4IR(s.data() + size_t(a) * s.step + size_t(a) * 4, s.step, {n, n}, {m, m}, {a, a});
        };
        auto peer = [&] { ScalarBox(start.data(), d.data(), n, n, 4, m); };
        bench::Info(row, bench::Interleaved(ours, peer, 9), bench::Kind::Speed);
    }
    {
        const int n = 1024, dn = n / 2;
        const std::string row = "ippiResizeSqrPixel SUPER 1/2 " + Px(n) + " vs scalar area average";
        Buffer s(n, n, 4), a(dn, dn, 4), b(dn, dn, 4, 2);
        const IppiRect sr{0, 0, n, n}, dr{0, 0, dn, dn};
        int size = 0;
        // The resize needs a work buffer of the size reported here; it is allocated once, outside
        // the timed call.
        ippiResizeGetBufSize(sr, dr, 4, IPPI_INTER_SUPER, &size);
        std::vector<Ipp8u> buffer(static_cast<size_t>(size));
        auto ours = [&] {
            ippiResizeSqrPixel_8u_C4R(s.data(), {n, n}, s.step, sr, a.data(), a.step, dr, 0.5, 0.5, 0, 0,
                                      IPPI_INTER_SUPER, buffer.data());
        };
        auto peer = [&] { ScalarSuper(s.data(), s.step, b.data(), b.step, n, 0.5); };
        ours();
        peer();
        Same(row, a.data(), b.data(), a.size(dn), 1);
        bench::Info(row, bench::Interleaved(ours, peer, 9), bench::Kind::Speed);
    }
    {
        const int n = 256, dn = 2 * n;
        const std::string row = "ippiResizeSqrPixel LANCZOS 2x " + Px(n) + " vs scalar separable Lanczos";
        Buffer s(n, n, 4), a(dn, dn, 4), b(dn, dn, 4, 2);
        const IppiRect sr{0, 0, n, n}, dr{0, 0, dn, dn};
        int size = 0;
        ippiResizeGetBufSize(sr, dr, 4, IPPI_INTER_LANCZOS, &size);
        std::vector<Ipp8u> buffer(static_cast<size_t>(size));
        // Kept outside the lambda so that only the first, untimed call pays for its 256 * 512 * 4
        // doubles.
        std::vector<double> tmp;
        auto ours = [&] {
            ippiResizeSqrPixel_8u_C4R(s.data(), {n, n}, s.step, sr, a.data(), a.step, dr, 2.0, 2.0, 0, 0,
                                      IPPI_INTER_LANCZOS, buffer.data());
        };
        auto peer = [&] { ScalarLanczosDouble(s.data(), s.step, b.data(), b.step, n, tmp); };
        ours();
        peer();
        // One level of difference is allowed because the reference computes in double and rounds
        // once at the end.
        Same(row, a.data(), b.data(), a.size(dn), 1);
        bench::Info(row, bench::Interleaved(ours, peer, 9), bench::Kind::Speed);
    }
    return 0;
}
