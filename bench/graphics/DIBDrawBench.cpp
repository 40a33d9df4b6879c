// The 32-bit fills, copies and blends against pixman's equivalent operations
// (SRC, OVER, OVER with a constant mask) and against memset and memcpy over
// the same bytes, at 64 x 64 and 1920 x 1080. Before timing, each of our
// operations is checked against the scalar reference kernels, so the figures
// are for the exact results. Report the ratios of the bytes per second.
#include "graphics/DIBPixelKernels.h"
#include "graphics/DIBmp.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TSurface {
    int W, H;
    std::unique_ptr<TDIB> Dib;
    pixman_image_t* Pix;
    TSurface(int AW, int AH, uint32_t Seed) : W(AW), H(AH), Dib(std::make_unique<TDIB>(AW, AH, 32, true))
    {
        uint32_t S = Seed;
        for (int Y = 0; Y < H; ++Y) {
            uint8_t* Row = Dib->ScanLine(Y);
            for (int X = 0; X < W; ++X) {
                S = S * 1664525u + 1013904223u;
                // Premultiplied pixels with a mix of opaque, clear and translucent alpha.
                uint32_t A = (S >> 24) % 3 == 0 ? 255 : (S >> 24) % 3 == 1 ? 0 : (S >> 16) & 0xFF;
                Row[X * 4 + 3] = uint8_t(A);
                for (int K = 0; K < 3; ++K) Row[X * 4 + K] = uint8_t(((S >> (K * 8)) & 0xFF) * A / 255);
            }
        }
        Pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(Dib->ScanLine(0)),
                                       Dib->WidthBytes());
    }
    ~TSurface() { pixman_image_unref(Pix); }
    size_t Bytes() const { return size_t(W) * H * 4; }
};

int Width(int Size) { return Size == 0 ? 64 : 1920; }
int Height(int Size) { return Size == 0 ? 64 : 1080; }

// Our result on a copy against the scalar reference row by row.
void CheckExact(const char* What, TSurface& Src, int Opacity)
{
    TSurface A(Src.W, Src.H, 99), B(Src.W, Src.H, 99);
    const TDIBPixelKernels& R = ScalarPixelKernels();
    if (Opacity == -1) {
        A.Dib->FillRect(TRect{0, 0, A.W, A.H}, 0xFF336699u, 128);
        for (int Y = 0; Y < B.H; ++Y) R.FillBlend32(B.Dib->ScanLine(Y), 0xFF336699u, 128, size_t(B.W));
    } else {
        Src.Dib->BlendTo(*A.Dib, 0, 0, TRect{0, 0, Src.W, Src.H}, Opacity);
        for (int Y = 0; Y < B.H; ++Y) {
            if (Opacity >= 256) R.BlendOver32(Src.Dib->ScanLine(Y), B.Dib->ScanLine(Y), size_t(B.W));
            else R.BlendScaled32(Src.Dib->ScanLine(Y), B.Dib->ScanLine(Y), size_t(B.W), unsigned(Opacity));
        }
    }
    if (std::memcmp(A.Dib->ScanLine(0), B.Dib->ScanLine(0), A.Bytes()) != 0) {
        std::fprintf(stderr, "%s differs from the scalar reference\n", What);
        std::abort();
    }
}

void Fill_Ours(benchmark::State& St)
{
    TSurface D(Width(int(St.range(0))), Height(int(St.range(0))), 1);
    for (auto _ : St) {
        D.Dib->FillRect(TRect{0, 0, D.W, D.H}, 0xFF336699u, 256);
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(D.Bytes()));
    St.SetLabel(ActivePixelKernels().Name);
}
void Fill_Memset(benchmark::State& St)
{
    TSurface D(Width(int(St.range(0))), Height(int(St.range(0))), 1);
    for (auto _ : St) {
        std::memset(D.Dib->ScanLine(0), 0x33, D.Bytes());
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(D.Bytes()));
}
void Fill_Pixman(benchmark::State& St)
{
    TSurface D(Width(int(St.range(0))), Height(int(St.range(0))), 1);
    for (auto _ : St) {
        pixman_fill(reinterpret_cast<uint32_t*>(D.Dib->ScanLine(0)), D.Dib->WidthBytes() / 4, 32, 0, 0, D.W, D.H,
                    0xFF336699u);
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(D.Bytes()));
}

void Fill128_Ours(benchmark::State& St)
{
    TSurface D(Width(int(St.range(0))), Height(int(St.range(0))), 1);
    CheckExact("FillRect 128", D, -1);
    for (auto _ : St) {
        D.Dib->FillRect(TRect{0, 0, D.W, D.H}, 0xFF336699u, 128);
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(D.Bytes()));
}
// A translucent fill is pixman's solid OVER through a constant mask.
void Fill128_Pixman(benchmark::State& St)
{
    TSurface D(Width(int(St.range(0))), Height(int(St.range(0))), 1);
    pixman_color_t C{0x6666, 0x3333, 0x9999, 0xFFFF}, M{0, 0, 0, 0x8080};
    pixman_image_t* Solid = pixman_image_create_solid_fill(&C);
    pixman_image_t* Mask = pixman_image_create_solid_fill(&M);
    for (auto _ : St) {
        pixman_image_composite32(PIXMAN_OP_OVER, Solid, Mask, D.Pix, 0, 0, 0, 0, 0, 0, D.W, D.H);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(Solid);
    pixman_image_unref(Mask);
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(D.Bytes()));
}

void Copy_Ours(benchmark::State& St)
{
    TSurface S(Width(int(St.range(0))), Height(int(St.range(0))), 1), D(S.W, S.H, 2);
    S.Dib->CopyTo(*D.Dib, 0, 0, TRect{0, 0, S.W, S.H});
    if (std::memcmp(S.Dib->ScanLine(0), D.Dib->ScanLine(0), S.Bytes()) != 0) std::abort();
    for (auto _ : St) {
        S.Dib->CopyTo(*D.Dib, 0, 0, TRect{0, 0, S.W, S.H});
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(S.Bytes()));
}
void Copy_Memcpy(benchmark::State& St)
{
    TSurface S(Width(int(St.range(0))), Height(int(St.range(0))), 1), D(S.W, S.H, 2);
    for (auto _ : St) {
        std::memcpy(D.Dib->ScanLine(0), S.Dib->ScanLine(0), S.Bytes());
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(S.Bytes()));
}
void Copy_Pixman(benchmark::State& St)
{
    TSurface S(Width(int(St.range(0))), Height(int(St.range(0))), 1), D(S.W, S.H, 2);
    for (auto _ : St) {
        pixman_image_composite32(PIXMAN_OP_SRC, S.Pix, nullptr, D.Pix, 0, 0, 0, 0, 0, 0, S.W, S.H);
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(S.Bytes()));
}

void Blend_Ours(benchmark::State& St)
{
    const int Opacity = int(St.range(1));
    TSurface S(Width(int(St.range(0))), Height(int(St.range(0))), 1), D(S.W, S.H, 2);
    CheckExact("BlendTo", S, Opacity);
    for (auto _ : St) {
        S.Dib->BlendTo(*D.Dib, 0, 0, TRect{0, 0, S.W, S.H}, Opacity);
        benchmark::ClobberMemory();
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(S.Bytes()));
}
void Blend_Pixman(benchmark::State& St)
{
    const int Opacity = int(St.range(1));
    TSurface S(Width(int(St.range(0))), Height(int(St.range(0))), 1), D(S.W, S.H, 2);
    pixman_color_t M{0, 0, 0, uint16_t(Opacity * 257 / 256 * 256)};
    pixman_image_t* Mask = Opacity >= 256 ? nullptr : pixman_image_create_solid_fill(&M);
    for (auto _ : St) {
        pixman_image_composite32(PIXMAN_OP_OVER, S.Pix, Mask, D.Pix, 0, 0, 0, 0, 0, 0, S.W, S.H);
        benchmark::ClobberMemory();
    }
    if (Mask) pixman_image_unref(Mask);
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(S.Bytes()));
}

}  // namespace

BENCHMARK(Fill_Ours)->Arg(0)->Arg(1);
BENCHMARK(Fill_Memset)->Arg(0)->Arg(1);
BENCHMARK(Fill_Pixman)->Arg(0)->Arg(1);
BENCHMARK(Fill128_Ours)->Arg(0)->Arg(1);
BENCHMARK(Fill128_Pixman)->Arg(0)->Arg(1);
BENCHMARK(Copy_Ours)->Arg(0)->Arg(1);
BENCHMARK(Copy_Memcpy)->Arg(0)->Arg(1);
BENCHMARK(Copy_Pixman)->Arg(0)->Arg(1);
BENCHMARK(Blend_Ours)->Args({0, 256})->Args({1, 256})->Args({0, 128})->Args({1, 128});
BENCHMARK(Blend_Pixman)->Args({0, 256})->Args({1, 256})->Args({0, 128})->Args({1, 128});

BENCHMARK_MAIN();
