// PNG decoding and encoding of a 1024 x 1024 RGBA image against libpng at
// the same settings (zlib level, default strategy, every filter chosen by
// the smallest sum of residuals, or none and no compression for a stored
// file), and BMP loading against memcpy of the file's bytes. Results are
// compared before anything is timed: decoded pixels byte for byte, encoded
// files by the pixels they decode to.
#include "graphics/DIBmp.h"
#include "graphics/PngCodec.h"

#include "BenchTable.h"

#include <zlib.h>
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
        // The same settings give the same compressed stream; the files differ
        // only by how the stream is cut into chunks.
        const double Ratio = double(Mine.size()) / double(Theirs.size());
        bench::Check(Ratio > 0.99 && Ratio < 1.01, Row,
                     "file sizes " + std::to_string(Mine.size()) + " and " + std::to_string(Theirs.size()) +
                         " differ by more than 1 %: not the same settings");
        bench::Row(Row, bench::Interleaved(Ours, Peer, 9, 0.05), bench::Kind::Time, 1.0);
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
