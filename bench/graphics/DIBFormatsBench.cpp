// PNG decoding and encoding of a 1024 x 1024 RGBA image against libpng at
// the same zlib level and filters, and BMP loading against memcpy of the
// file's bytes. Results are compared before anything is timed.
#include "graphics/DIBmp.h"
#include "graphics/PngCodec.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int N = 1024;

// Gradients with a little noise, so filters and deflate both have work.
std::vector<uint8_t> MakeBGRA()
{
    std::vector<uint8_t> P(size_t(N) * N * 4);
    uint32_t S = 12345;
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X) {
            S = S * 1103515245 + 12345;
            uint8_t* Q = &P[(size_t(Y) * N + X) * 4];
            Q[0] = uint8_t(X / 4 + ((S >> 16) & 3));
            Q[1] = uint8_t(Y / 4);
            Q[2] = uint8_t((X + Y) / 8 + ((S >> 20) & 1));
            Q[3] = uint8_t(255 - (X ^ Y) / 16);
        }
    return P;
}

const std::vector<uint8_t>& Pixels()
{
    static const std::vector<uint8_t> P = MakeBGRA();
    return P;
}

struct TMemWrite {
    std::vector<uint8_t> Bytes;
};

void WriteFn(png_structp P, png_bytep D, png_size_t L)
{
    auto* M = static_cast<TMemWrite*>(png_get_io_ptr(P));
    M->Bytes.insert(M->Bytes.end(), D, D + L);
}
void FlushFn(png_structp) {}

// libpng writing from the same BGRA rows, as RGBA (Alpha) or RGB.
std::vector<uint8_t> LibpngEncode(const std::vector<uint8_t>& BGRA, bool Alpha, int Level)
{
    TMemWrite M;
    png_structp P = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop I = png_create_info_struct(P);
    if (setjmp(png_jmpbuf(P))) std::abort();
    png_set_write_fn(P, &M, WriteFn, FlushFn);
    png_set_compression_level(P, Level);
    png_set_filter(P, 0, Level == 0 ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    png_set_IHDR(P, I, N, N, 8, Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(P, I, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(P, I);
    png_set_bgr(P);
    if (!Alpha) png_set_filler(P, 0, PNG_FILLER_AFTER);  // strips the fourth byte on writing
    for (int Y = 0; Y < N; ++Y) png_write_row(P, const_cast<png_bytep>(&BGRA[size_t(Y) * N * 4]));
    png_write_end(P, I);
    png_destroy_write_struct(&P, &I);
    return M.Bytes;
}

struct TMemRead {
    const uint8_t* Data;
    size_t Size, Pos;
};

void ReadFn(png_structp P, png_bytep D, png_size_t L)
{
    auto* M = static_cast<TMemRead*>(png_get_io_ptr(P));
    if (M->Size - M->Pos < L) png_error(P, "truncated");
    std::memcpy(D, M->Data + M->Pos, L);
    M->Pos += L;
}

// libpng decoding into BGRA (or BGR) rows.
void LibpngDecode(const std::vector<uint8_t>& File, std::vector<uint8_t>& Out)
{
    TMemRead M{File.data(), File.size(), 0};
    png_structp P = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop I = png_create_info_struct(P);
    if (setjmp(png_jmpbuf(P))) std::abort();
    png_set_read_fn(P, &M, ReadFn);
    png_read_info(P, I);
    png_set_bgr(P);
    png_read_update_info(P, I);
    const size_t RowBytes = png_get_rowbytes(P, I);
    const uint32_t H = png_get_image_height(P, I);
    Out.resize(RowBytes * H);
    for (uint32_t Y = 0; Y < H; ++Y) png_read_row(P, &Out[Y * RowBytes], nullptr);
    png_read_end(P, nullptr);
    png_destroy_read_struct(&P, &I, nullptr);
}

TDIB* MakeDIB()
{
    TDIB* D = new TDIB(N, N, 32, true);
    std::memcpy(D->Bits(), Pixels().data(), Pixels().size());
    return D;
}

void Check(bool Ok, const char* What)
{
    if (!Ok) {
        std::fprintf(stderr, "results differ: %s\n", What);
        std::exit(1);
    }
}

void CheckResults()
{
    // Decoding: both readers give the same BGRA bytes.
    const std::vector<uint8_t> File = LibpngEncode(Pixels(), true, 6);
    std::vector<uint8_t> Ref;
    LibpngDecode(File, Ref);
    TDIB D;
    D.Premultiplied = false;
    D.LoadPNG(File.data(), File.size());
    Check(D.BitCount() == 32 && std::memcmp(D.Bits(), Ref.data(), Ref.size()) == 0, "PNG decoding");
    // Encoding: both writers' files decode to the same RGB image.
    std::unique_ptr<TDIB> Src(MakeDIB());
    const std::vector<uint8_t> Ours = Src->SavePNG();
    std::vector<uint8_t> A, B;
    LibpngDecode(Ours, A);
    LibpngDecode(LibpngEncode(Pixels(), false, 6), B);
    Check(A == B, "PNG encoding");
    std::fprintf(stderr, "PNG sizes at level 6: ours %zu bytes, libpng %zu bytes\n", Ours.size(),
                 LibpngEncode(Pixels(), false, 6).size());
}

void BM_PngDecode_Dummy(benchmark::State& St)
{
    const std::vector<uint8_t> File = LibpngEncode(Pixels(), true, int(St.range(0)));
    TDIB D;
    D.Premultiplied = false;
    for (auto _ : St) {
        D.LoadPNG(File.data(), File.size());
        benchmark::DoNotOptimize(D.Bits());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * N * N * 4);
}

void BM_PngDecode_Libpng(benchmark::State& St)
{
    const std::vector<uint8_t> File = LibpngEncode(Pixels(), true, int(St.range(0)));
    std::vector<uint8_t> Out;
    for (auto _ : St) {
        LibpngDecode(File, Out);
        benchmark::DoNotOptimize(Out.data());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * N * N * 4);
}

void BM_PngEncode_Dummy(benchmark::State& St)
{
    std::unique_ptr<TDIB> D(MakeDIB());
    for (auto _ : St) {
        const std::vector<uint8_t> F = D->SavePNG(St.range(0) == 0 ? 1 : 0);
        benchmark::DoNotOptimize(F.data());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * N * N * 4);
}

void BM_PngEncode_Libpng(benchmark::State& St)
{
    for (auto _ : St) {
        const std::vector<uint8_t> F = LibpngEncode(Pixels(), false, int(St.range(0)));
        benchmark::DoNotOptimize(F.data());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * N * N * 4);
}

std::vector<uint8_t> BmpFile()
{
    std::unique_ptr<TDIB> D(MakeDIB());
    TBitmapMemoryStream S;
    D->SaveToStream(S);
    return S.Bytes();
}

void BM_BmpLoad_Dummy(benchmark::State& St)
{
    const std::vector<uint8_t> File = BmpFile();
    TDIB D;
    for (auto _ : St) {
        TBitmapReadView V(File.data(), File.size());
        D.LoadFromStream(V);
        benchmark::DoNotOptimize(D.Bits());
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(File.size()));
}

void BM_BmpLoad_Memcpy(benchmark::State& St)
{
    const std::vector<uint8_t> File = BmpFile();
    // A fresh block each time, as the loader allocates a new store.
    for (auto _ : St) {
        uint8_t* P = static_cast<uint8_t*>(std::malloc(File.size()));
        std::memcpy(P, File.data(), File.size());
        benchmark::DoNotOptimize(P);
        std::free(P);
    }
    St.SetBytesProcessed(int64_t(St.iterations()) * int64_t(File.size()));
}

}  // namespace

BENCHMARK(BM_PngDecode_Dummy)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libpng)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_Dummy)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_Libpng)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpLoad_Dummy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpLoad_Memcpy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CheckResults();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
