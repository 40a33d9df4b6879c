// PNG decoding and encoding of a 1024 x 1024 RGBA image against libpng at
// the same settings (zlib level, default strategy, every filter chosen by
// the smallest sum of residuals, or none and no compression for a stored
// file) and against a PNG writer and reader built on libdeflate (the same
// filtering, libdeflate's own level 6, its CRC-32 and Adler-32), and BMP
// loading against memcpy of the file's bytes. Results are compared before
// anything is timed: decoded pixels byte for byte, encoded files by the
// pixels and filtered rows they decode to; file sizes are shown.
#include "graphics/DIBmp.h"
#include "graphics/PngCodec.h"

#include "BenchTable.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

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
    // libpng's own default with filters is Z_FILTERED; the toolkit's
    // encoder uses zlib's default strategy.
    png_set_compression_strategy(P, Z_DEFAULT_STRATEGY);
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

// The filtered rows a PNG file holds: its IDAT chunks joined and inflated.
// Two encoders that made the same filter choices give the same bytes.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& File)
{
    std::vector<uint8_t> Z;
    for (size_t P = 8; P + 12 <= File.size();) {
        const uint32_t Len = uint32_t(File[P]) << 24 | uint32_t(File[P + 1]) << 16 | uint32_t(File[P + 2]) << 8 | File[P + 3];
        if (std::memcmp(&File[P + 4], "IDAT", 4) == 0) Z.insert(Z.end(), &File[P + 8], &File[P + 8] + Len);
        P += 12 + size_t(Len);
    }
    std::vector<uint8_t> Out(size_t(N) * (size_t(N) * 3 + 1));
    uLongf OutLen = uLongf(Out.size());
    if (uncompress(Out.data(), &OutLen, Z.data(), uLong(Z.size())) != Z_OK) Out.clear();
    Out.resize(OutLen);
    return Out;
}

std::vector<uint8_t> BmpFile()
{
    std::unique_ptr<TDIB> D(MakeDIB());
    TBitmapMemoryStream S;
    D->SaveToStream(S);
    return S.Bytes();
}

// The libdeflate peer: a PNG of 8-bit RGB or RGBA written and read with the
// whole image in one buffer, as libdeflate works.
void PutBE32(std::vector<uint8_t>& O, uint32_t V)
{
    for (int I = 0; I < 4; ++I) O.push_back(uint8_t(V >> (24 - 8 * I)));
}

void PutChunk(std::vector<uint8_t>& O, const char* Type, const uint8_t* Data, size_t Size)
{
    PutBE32(O, uint32_t(Size));
    const size_t At = O.size();
    O.insert(O.end(), Type, Type + 4);
    if (Size) O.insert(O.end(), Data, Data + Size);
    PutBE32(O, libdeflate_crc32(0, &O[At], Size + 4));
}

// Every filter tried, the smallest sum of residuals (as signed bytes) kept:
// libpng's heuristic and the toolkit's, written plainly.
void FilterRow(const uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp, uint8_t* Out, std::vector<uint8_t>& Tmp)
{
    Tmp.resize((N + 1) * 5);
    uint64_t Best = UINT64_MAX;
    int BestF = 0;
    for (int F = 0; F < 5; ++F) {
        uint8_t* C = &Tmp[(N + 1) * size_t(F)];
        C[0] = uint8_t(F);
        uint64_t Sum = 0;
        for (size_t I = 0; I < N; ++I) {
            const int A = I >= Bpp ? Row[I - Bpp] : 0, B = Prior[I], Cc = I >= Bpp ? Prior[I - Bpp] : 0;
            int P = 0;
            if (F == 1) P = A;
            else if (F == 2) P = B;
            else if (F == 3) P = (A + B) >> 1;
            else if (F == 4) {
                const int Pp = A + B - Cc, Pa = std::abs(Pp - A), Pb = std::abs(Pp - B), Pc = std::abs(Pp - Cc);
                P = Pa <= Pb && Pa <= Pc ? A : Pb <= Pc ? B : Cc;
            }
            const uint8_t V = uint8_t(Row[I] - P);
            C[I + 1] = V;
            Sum += V < 128 ? V : 256 - V;
        }
        if (Sum < Best) {
            Best = Sum;
            BestF = F;
        }
    }
    std::memcpy(Out, &Tmp[(N + 1) * size_t(BestF)], N + 1);
}

std::vector<uint8_t> LibdeflateEncode(libdeflate_compressor* Z, const std::vector<uint8_t>& BGRA, int Level)
{
    const size_t N = size_t(::N) * 3;
    std::vector<uint8_t> Raw((N + 1) * ::N), Cur(N), Prior(N, 0), Tmp;
    for (int Y = 0; Y < ::N; ++Y) {
        const uint8_t* S = &BGRA[size_t(Y) * ::N * 4];
        uint8_t* Out = &Raw[(N + 1) * size_t(Y)];
        uint8_t* To = Level == 0 ? Out + 1 : Cur.data();
        for (int X = 0; X < ::N; ++X) {
            To[X * 3] = S[X * 4 + 2];
            To[X * 3 + 1] = S[X * 4 + 1];
            To[X * 3 + 2] = S[X * 4];
        }
        if (Level == 0) Out[0] = 0;
        else {
            FilterRow(Cur.data(), Prior.data(), N, 3, Out, Tmp);
            std::swap(Cur, Prior);
        }
    }
    std::vector<uint8_t> Zs(libdeflate_zlib_compress_bound(Z, Raw.size()));
    Zs.resize(libdeflate_zlib_compress(Z, Raw.data(), Raw.size(), Zs.data(), Zs.size()));
    std::vector<uint8_t> O = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t Ihdr[13] = {0, 0, uint8_t(::N >> 8), uint8_t(::N), 0, 0, uint8_t(::N >> 8), uint8_t(::N), 8, 2, 0, 0, 0};
    PutChunk(O, "IHDR", Ihdr, 13);
    const uint8_t Phys[9] = {0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1};
    PutChunk(O, "pHYs", Phys, 9);
    PutChunk(O, "IDAT", Zs.data(), Zs.size());
    PutChunk(O, "IEND", nullptr, 0);
    return O;
}

// An RGBA file of the benchmark's size into BGRA rows.
bool LibdeflateDecode(libdeflate_decompressor* Z, const std::vector<uint8_t>& File, std::vector<uint8_t>& Out,
                      std::vector<uint8_t>& Raw, std::vector<uint8_t>& Zs)
{
    Zs.clear();
    for (size_t P = 8; P + 12 <= File.size();) {
        const uint32_t Len = uint32_t(File[P]) << 24 | uint32_t(File[P + 1]) << 16 | uint32_t(File[P + 2]) << 8 | File[P + 3];
        if (P + 12 + Len > File.size()) return false;
        if (libdeflate_crc32(0, &File[P + 4], Len + 4) !=
            (uint32_t(File[P + 8 + Len]) << 24 | uint32_t(File[P + 9 + Len]) << 16 | uint32_t(File[P + 10 + Len]) << 8 |
             File[P + 11 + Len]))
            return false;
        if (std::memcmp(&File[P + 4], "IDAT", 4) == 0) Zs.insert(Zs.end(), &File[P + 8], &File[P + 8] + Len);
        P += 12 + size_t(Len);
    }
    const size_t N = size_t(::N) * 4;
    Raw.resize((N + 1) * ::N);
    size_t Got = 0;
    if (libdeflate_zlib_decompress(Z, Zs.data(), Zs.size(), Raw.data(), Raw.size(), &Got) != LIBDEFLATE_SUCCESS ||
        Got != Raw.size())
        return false;
    Out.resize(N * ::N);
    for (int Y = 0; Y < ::N; ++Y) {
        uint8_t* R = &Raw[(N + 1) * size_t(Y) + 1];
        const uint8_t* Up = Y ? &Raw[(N + 1) * size_t(Y - 1) + 1] : nullptr;
        const uint8_t F = R[-1];
        for (size_t I = 0; I < N; ++I) {
            const int A = I >= 4 ? R[I - 4] : 0, B = Up ? Up[I] : 0, C = Up && I >= 4 ? Up[I - 4] : 0;
            int P = 0;
            if (F == 1) P = A;
            else if (F == 2) P = B;
            else if (F == 3) P = (A + B) >> 1;
            else if (F == 4) {
                const int Pp = A + B - C, Pa = std::abs(Pp - A), Pb = std::abs(Pp - B), Pc = std::abs(Pp - C);
                P = Pa <= Pb && Pa <= Pc ? A : Pb <= Pc ? B : C;
            }
            R[I] = uint8_t(R[I] + P);
        }
        uint8_t* D = &Out[N * size_t(Y)];
        for (int X = 0; X < ::N; ++X) {
            D[X * 4] = R[X * 4 + 2];
            D[X * 4 + 1] = R[X * 4 + 1];
            D[X * 4 + 2] = R[X * 4];
            D[X * 4 + 3] = R[X * 4 + 3];
        }
    }
    return true;
}

// A file's size beside the peer's, as a row of its own: no larger is the target.
void SizeRow(const std::string& Name, size_t Ours, size_t Peer)
{
    const double R = double(Ours) / double(Peer);
    std::printf("ROW\t%s\t%zu\t%zu\tbytes\t%.4f\t-\t<= 1.00\t%s\n", Name.c_str(), Ours, Peer, R, R <= 1.0 ? "yes" : "NO");
    std::fflush(stdout);
}

}  // namespace

int main()
{
    {
        const std::string Row = "PNG decode 1024x1024 RGBA (level 6) vs libpng";
        const std::vector<uint8_t> File = LibpngEncode(Pixels(), true, 6);
        std::vector<uint8_t> Ref;
        TDIB D;
        D.Premultiplied = false;
        auto Ours = [&] { D.LoadPNG(File.data(), File.size()); };
        auto Peer = [&] { LibpngDecode(File, Ref); };
        Ours();
        Peer();
        bench::Check(D.BitCount() == 32 && Ref.size() == Pixels().size() &&
                         std::memcmp(D.Bits(), Ref.data(), Ref.size()) == 0,
                     Row, "the decoded pixels differ");
        bench::Row(Row, bench::Interleaved(Ours, Peer, 9, 0.05), bench::Kind::Time, 1.3);
        const std::string Row2 = "PNG decode 1024x1024 RGBA (level 6) vs libdeflate and plain unfiltering";
        libdeflate_decompressor* Z = libdeflate_alloc_decompressor();
        std::vector<uint8_t> Out, Raw, Zs;
        auto Deflater = [&] {
            if (!LibdeflateDecode(Z, File, Out, Raw, Zs)) bench::Mismatch(Row2, "the peer cannot read the file");
        };
        Deflater();
        bench::Check(Out.size() == Pixels().size() && std::memcmp(D.Bits(), Out.data(), Out.size()) == 0, Row2,
                     "the decoded pixels differ");
        bench::Row(Row2, bench::Interleaved(Ours, Deflater, 9, 0.05), bench::Kind::Time, 1.0);
        libdeflate_free_decompressor(Z);
    }
    for (int Level : {6, 0}) {
        const std::string Row = Level ? "PNG encode 1024x1024 RGB (level 6, all filters) vs libpng"
                                      : "PNG encode 1024x1024 RGB (stored, no filter) vs libpng";
        std::unique_ptr<TDIB> Src(MakeDIB());
        std::vector<uint8_t> Mine, Theirs;
        auto Ours = [&] { Mine = Src->SavePNG(Level == 0 ? 1 : 0); };
        auto Peer = [&] { Theirs = LibpngEncode(Pixels(), false, Level); };
        Ours();
        Peer();
        std::vector<uint8_t> A, B;
        LibpngDecode(Mine, A);
        LibpngDecode(Theirs, B);
        bench::Check(A == B, Row, "the two files decode to different pixels");
        bench::Check(FilteredRows(Mine) == FilteredRows(Theirs), Row,
                     "the two encoders chose different filters: not the same work for deflate");
        // Our deflate is libdeflate's: at the same level its file is no more
        // than a chunk header or two larger than zlib's, usually smaller.
        const double Ratio = double(Mine.size()) / double(Theirs.size());
        bench::Check(Ratio < 1.01, Row,
                     "file sizes " + std::to_string(Mine.size()) + " and " + std::to_string(Theirs.size()) +
                         ": ours more than 1 % larger");
        bench::Row(Row, bench::Interleaved(Ours, Peer, 9, 0.05), bench::Kind::Time, 1.0);

        // libdeflate at its own default level, 6, or stored blocks.
        const std::string Row2 = Level ? "PNG encode 1024x1024 RGB (level 6, all filters) vs libdeflate level 6"
                                       : "PNG encode 1024x1024 RGB (stored, no filter) vs libdeflate stored";
        libdeflate_compressor* Z = libdeflate_alloc_compressor(Level);
        std::vector<uint8_t> Flat;
        auto Deflater = [&] { Flat = LibdeflateEncode(Z, Pixels(), Level); };
        Deflater();
        std::vector<uint8_t> C;
        LibpngDecode(Flat, C);
        bench::Check(A == C, Row2, "the two files decode to different pixels");
        bench::Check(FilteredRows(Mine) == FilteredRows(Flat), Row2,
                     "the two encoders chose different filters: not the same work for deflate");
        bench::Row(Row2, bench::Interleaved(Ours, Deflater, 9, 0.05), bench::Kind::Time, 1.0);
        SizeRow((Level ? "PNG level 6 file size vs libdeflate level 6" : "PNG stored file size vs libdeflate stored"),
                Mine.size(), Flat.size());
        libdeflate_free_compressor(Z);
    }
    {
        const std::string Row = "BMP load 1024x1024x32 vs malloc+memcpy of the file";
        const std::vector<uint8_t> File = BmpFile();
        TDIB D;
        std::vector<uint8_t> Copy;
        auto Ours = [&] {
            TBitmapReadView V(File.data(), File.size());
            D.LoadFromStream(V);
        };
        // A fresh block each time, as the loader allocates a new store.
        auto Limit = [&] {
            uint8_t* P = static_cast<uint8_t*>(std::malloc(File.size()));
            std::memcpy(P, File.data(), File.size());
            Copy.assign(P, P + 16);
            std::free(P);
        };
        Ours();
        Limit();
        bench::Check(D.Width() == N && D.Height() == N && D.BitCount() == 32 &&
                         std::memcmp(D.Bits(), Pixels().data(), Pixels().size()) == 0,
                     Row, "the loaded pixels are not the saved ones");
        bench::Info(Row, bench::Interleaved(Ours, Limit, 9, 0.02));
    }
    return 0;
}
