// Throughput of the signal-processing library side by side with the limit
// or a peer over the same bytes: memcpy and memset for copies and fills,
// pixman's OVER and plain scalar loops for composition, scalar references for
// the box filter and resize. Compare the bytes_per_second of neighbouring
// rows; the ratios are what matter.
#include "dsp/DspFunctions.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Buffer {
    std::vector<Ipp8u> bytes;
    int step;
    Buffer(int w, int h, int ch, int pad = 0) : bytes(size_t(w * ch + pad) * size_t(h) + 64), step(w * ch + pad)
    {
        std::mt19937 rng(uint32_t(w * 131 + h * 7 + ch));
        for (auto& b : bytes)
            b = Ipp8u(rng());
    }
    Ipp8u* data() { return bytes.data(); }
};

void SetBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The toolkit's bitmaps have no gap between rows (32-bit rows always, 24-bit
// rows when the width is a multiple of four), so neither do these images:
// the image functions and their peers move exactly the same bytes.
constexpr int Pad = 0;

void BM_memcpy(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n, n, 4);
    for (auto _ : state) {
        std::memcpy(d.data(), s.data(), size_t(n) * n * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiCopy_8u_C4R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4, Pad), d(n, n, 4, Pad);
    for (auto _ : state) {
        ippiCopy_8u_C4R(s.data(), s.step, d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_memcpy_C3(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 3), d(n, n, 3);
    for (auto _ : state) {
        std::memcpy(d.data(), s.data(), size_t(n) * n * 3);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 3);
}

void BM_ippiCopy_8u_C3R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 3, Pad), d(n, n, 3, Pad);
    for (auto _ : state) {
        ippiCopy_8u_C3R(s.data(), s.step, d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 3);
}

void BM_ippiCopyManaged_NT(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4, Pad), d(n, n, 4, Pad);
    for (auto _ : state) {
        ippiCopyManaged_8u_C1R(s.data(), s.step, d.data(), d.step, {n * 4, n}, IPP_NONTEMPORAL_STORE);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiCopy_8u_AC4C3R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4, Pad), d(n, n, 3, Pad);
    for (auto _ : state) {
        ippiCopy_8u_AC4C3R(s.data(), s.step, d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiCopy_8u_C3AC4R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 3, Pad), d(n, n, 4, Pad);
    for (auto _ : state) {
        ippiCopy_8u_C3AC4R(s.data(), s.step, d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_memset(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        std::memset(d.data(), int(state.iterations() & 0xFF), size_t(n) * n * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippsZero_8u(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        ippsZero_8u(d.data(), n * n * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippsSet_32s(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        ippsSet_32s(0x12345678, reinterpret_cast<Ipp32s*>(d.data()), n * n);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippsOrC_32u_I(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        ippsOrC_32u_I(0xFF000000u, reinterpret_cast<Ipp32u*>(d.data()), n * n);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_memset_C3(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 3);
    for (auto _ : state) {
        std::memset(d.data(), 0x5A, size_t(n) * n * 3);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 3);
}

void BM_ippiSet_8u_C3R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 3, Pad);
    const Ipp8u v[3] = {1, 2, 3};
    for (auto _ : state) {
        ippiSet_8u_C3R(v, d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 3);
}

void BM_ippiAddC_8u_C4IRSfs(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4, Pad);
    const Ipp8u v[4] = {1, 2, 3, 0};
    for (auto _ : state) {
        ippiAddC_8u_C4IRSfs(v, d.data(), d.step, {n, n}, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiMulC_8u_C3IRSfs(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 3, Pad);
    const Ipp8u v[3] = {255, 255, 255};  // keeps the image as it is
    for (auto _ : state) {
        ippiMulC_8u_C3IRSfs(v, d.data(), d.step, {n, n}, 8);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 3);
}

// --- Composition: one pass over n x n 32-bit pixels -----------------------------------

// pixman's OVER of a source through a constant mask: the same constant
// opacity cross-fade as ippAlphaOver with alpha2 = 255 (premultiplied source).
void BM_pixman_OVER_solid_mask(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n, n, 4);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(s.data()), n * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(d.data()), n * 4);
    pixman_color_t c = {0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    SetBytes(state, size_t(n) * n * 4);
}

// pixman's OVER with per-pixel alpha and no mask: its fastest OVER path.
void BM_pixman_OVER(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n, n, 4);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(s.data()), n * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(d.data()), n * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state, size_t(n) * n * 4);
}

inline unsigned M255(unsigned x, unsigned w)
{
    unsigned t = x * w + 128;
    return (t + (t >> 8)) >> 8;
}

void BM_scalar_compose(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n, n, 4);
    const size_t bytes = size_t(n) * n * 4;
    for (auto _ : state) {
        Ipp8u* dp = d.data();
        const Ipp8u* sp = s.data();
        for (size_t i = 0; i < bytes; ++i)
            dp[i] = Ipp8u(M255(sp[i], 128) + M255(dp[i], 127));
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes);
}

void BM_ippiAlphaCompC_8u_C4R(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n, n, 4);
    for (auto _ : state) {
        ippiAlphaCompC_8u_C4R(s.data(), s.step, 128, d.data(), d.step, 255, d.data(), d.step, {n, n}, ippAlphaOver);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_scalar_premul(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        Ipp8u* p = d.data();
        for (size_t i = 0; i < size_t(n) * n; ++i, p += 4) {
            p[0] = Ipp8u(M255(p[0], p[3]));
            p[1] = Ipp8u(M255(p[1], p[3]));
            p[2] = Ipp8u(M255(p[2], p[3]));
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiAlphaPremul_8u_AC4IR(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer d(n, n, 4);
    for (auto _ : state) {
        ippiAlphaPremul_8u_AC4IR(d.data(), d.step, {n, n});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

// --- Box filter -------------------------------------------------------------------------

// The textbook sliding window on a copy: column sums, then a running row sum.
void ScalarBox(const Ipp8u* src, Ipp8u* dst, int w, int h, int ch, int m)
{
    const int sw = w + m - 1;
    std::vector<uint32_t> col(size_t(sw) * ch);
    const int rowBytes = sw * ch;
    for (int y = 0; y < h; ++y) {
        std::fill(col.begin(), col.end(), 0u);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < rowBytes; ++i)
                col[size_t(i)] += src[size_t(y + j) * rowBytes + i];
        for (int k = 0; k < ch; ++k) {
            uint32_t s = 0;
            for (int i = 0; i < m; ++i)
                s += col[size_t(i * ch + k)];
            for (int x = 0; x < w; ++x) {
                dst[(size_t(y) * w + x) * ch + k] = Ipp8u((s + uint32_t(m * m) / 2) / uint32_t(m * m));
                if (x + 1 < w)
                    s += col[size_t((x + m) * ch + k)] - col[size_t(x * ch + k)];
            }
        }
    }
}

void BM_scalar_box(benchmark::State& state)
{
    const int n = int(state.range(0)), m = int(state.range(1));
    Buffer s(n + m - 1, n + m - 1, 4), d(n, n, 4);
    for (auto _ : state) {
        ScalarBox(s.data(), d.data(), n, n, 4, m);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiFilterBox_8u_C4IR(benchmark::State& state)
{
    const int n = int(state.range(0)), m = int(state.range(1));
    Buffer s(n + m - 1, n + m - 1, 4);
    const int a = m / 2;
    for (auto _ : state) {
        ippiFilterBox_8u_C4IR(s.data() + size_t(a) * s.step + size_t(a) * 4, s.step, {n, n}, {m, m}, {a, a});
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

// --- Resize -------------------------------------------------------------------------------

// Direct two-dimensional area average for an exact 2:1 reduction.
void BM_scalar_halve(benchmark::State& state)
{
    const int n = int(state.range(0));
    Buffer s(n, n, 4), d(n / 2, n / 2, 4);
    for (auto _ : state) {
        for (int y = 0; y < n / 2; ++y)
            for (int x = 0; x < n / 2; ++x)
                for (int k = 0; k < 4; ++k) {
                    const Ipp8u* p = s.data() + size_t(2 * y) * s.step + size_t(2 * x) * 4 + k;
                    d.data()[size_t(y) * d.step + size_t(x) * 4 + k] =
                        Ipp8u((p[0] + p[4] + p[s.step] + p[s.step + 4] + 2) / 4);
                }
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

// The straightforward area average for any factor: for every destination
// pixel, every source pixel under it weighted by the overlap, in double.
void BM_scalar_super_half(benchmark::State& state)
{
    const int n = int(state.range(0)), dn = n / 2;
    const double f = 0.5;
    Buffer s(n, n, 4), d(dn, dn, 4);
    for (auto _ : state) {
        for (int y = 0; y < dn; ++y) {
            const double y0 = y / f, y1 = (y + 1) / f;
            for (int x = 0; x < dn; ++x) {
                const double x0 = x / f, x1 = (x + 1) / f;
                double acc[4] = {};
                for (int j = int(std::floor(y0)); j < int(std::ceil(y1)); ++j) {
                    const double wy = std::min(y1, j + 1.0) - std::max(y0, double(j));
                    for (int i = int(std::floor(x0)); i < int(std::ceil(x1)); ++i) {
                        const double w = wy * (std::min(x1, i + 1.0) - std::max(x0, double(i)));
                        const Ipp8u* p = s.data() + size_t(j) * s.step + size_t(i) * 4;
                        for (int k = 0; k < 4; ++k)
                            acc[k] += w * p[k];
                    }
                }
                const double area = (x1 - x0) * (y1 - y0);
                for (int k = 0; k < 4; ++k)
                    d.data()[size_t(y) * d.step + size_t(x) * 4 + k] = Ipp8u(std::floor(acc[k] / area + 0.5));
            }
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void Resize(benchmark::State& state, int mode, double factor)
{
    const int n = int(state.range(0)), dn = int(n * factor);
    Buffer s(n, n, 4), d(dn, dn, 4);
    const IppiRect sr{0, 0, n, n}, dr{0, 0, dn, dn};
    int size = 0;
    ippiResizeGetBufSize(sr, dr, 4, mode, &size);
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    for (auto _ : state) {
        ippiResizeSqrPixel_8u_C4R(s.data(), {n, n}, s.step, sr, d.data(), d.step, dr, factor, factor, 0, 0, mode,
                                  buffer.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

void BM_ippiResize_SUPER_half(benchmark::State& state) { Resize(state, IPPI_INTER_SUPER, 0.5); }
void BM_ippiResize_NN_half(benchmark::State& state) { Resize(state, IPPI_INTER_NN, 0.5); }
void BM_ippiResize_LANCZOS_double(benchmark::State& state) { Resize(state, IPPI_INTER_LANCZOS, 2.0); }

// Separable Lanczos 2x enlargement in double, the straightforward way.
void BM_scalar_lanczos_double(benchmark::State& state)
{
    const int n = int(state.range(0)), dn = 2 * n;
    Buffer s(n, n, 4), d(dn, dn, 4);
    auto L = [](double t) {
        t = std::fabs(t);
        if (t < 1e-12)
            return 1.0;
        if (t >= 3)
            return 0.0;
        double a = M_PI * t;
        return 3 * std::sin(a) * std::sin(a / 3) / (a * a);
    };
    std::vector<double> tmp(size_t(n) * dn * 4);
    for (auto _ : state) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < dn; ++x) {
                double c = (x + 0.5) / 2 - 0.5;
                int b = int(std::floor(c)) - 2;
                double acc[4] = {}, sum = 0;
                for (int k = 0; k < 6; ++k) {
                    double w = L(c - (b + k));
                    int i = std::clamp(b + k, 0, n - 1);
                    sum += w;
                    for (int q = 0; q < 4; ++q)
                        acc[q] += w * s.data()[size_t(y) * s.step + size_t(i) * 4 + q];
                }
                for (int q = 0; q < 4; ++q)
                    tmp[(size_t(y) * dn + x) * 4 + q] = acc[q] / sum;
            }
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
                d.data()[size_t(y) * d.step + x] = Ipp8u(std::clamp(std::floor(acc / sum + 0.5), 0.0, 255.0));
            }
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, size_t(n) * n * 4);
}

} // namespace

#define SIZES ->Arg(64)->Arg(2048)
BENCHMARK(BM_memcpy) SIZES->Arg(4096);
BENCHMARK(BM_ippiCopy_8u_C4R) SIZES;
BENCHMARK(BM_memcpy_C3) SIZES;
BENCHMARK(BM_ippiCopy_8u_C3R) SIZES;
BENCHMARK(BM_ippiCopyManaged_NT) SIZES->Arg(4096);
BENCHMARK(BM_ippiCopy_8u_AC4C3R) SIZES;
BENCHMARK(BM_ippiCopy_8u_C3AC4R) SIZES;
BENCHMARK(BM_memset) SIZES;
BENCHMARK(BM_ippsZero_8u) SIZES;
BENCHMARK(BM_ippsSet_32s) SIZES;
BENCHMARK(BM_ippsOrC_32u_I) SIZES;
BENCHMARK(BM_memset_C3) SIZES;
BENCHMARK(BM_ippiSet_8u_C3R) SIZES;
BENCHMARK(BM_ippiAddC_8u_C4IRSfs) SIZES;
BENCHMARK(BM_ippiMulC_8u_C3IRSfs) SIZES;
BENCHMARK(BM_pixman_OVER_solid_mask) SIZES;
BENCHMARK(BM_pixman_OVER) SIZES;
BENCHMARK(BM_scalar_compose) SIZES;
BENCHMARK(BM_ippiAlphaCompC_8u_C4R) SIZES;
BENCHMARK(BM_scalar_premul) SIZES;
BENCHMARK(BM_ippiAlphaPremul_8u_AC4IR) SIZES;
BENCHMARK(BM_scalar_box)->Args({512, 3})->Args({512, 9});
BENCHMARK(BM_ippiFilterBox_8u_C4IR)->Args({512, 3})->Args({512, 9});
BENCHMARK(BM_scalar_halve)->Arg(1024);
BENCHMARK(BM_scalar_super_half)->Arg(1024);
BENCHMARK(BM_ippiResize_SUPER_half)->Arg(1024);
BENCHMARK(BM_ippiResize_NN_half)->Arg(1024);
BENCHMARK(BM_scalar_lanczos_double)->Arg(256);
BENCHMARK(BM_ippiResize_LANCZOS_double)->Arg(256);

BENCHMARK_MAIN();
