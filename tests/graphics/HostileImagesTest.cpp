// Image files whose headers promise far more pixels than their bytes can
// give: each must be refused with its format's error before the reader asks
// the heap for the promised block. Every allocation of the program is
// metered (the counter wraps malloc, calloc, realloc and operator new), and
// requests above a ceiling are refused as a full heap would refuse them, so
// a reader that still trusts a header shows its request here instead of
// taking a gigabyte.
#include "TestImages.h"

#include "graphics/DIBmp.h"
#include "base/Errors.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// What a refused file may cost: headers, a colour table, the zlib state.
constexpr size_t FewBytes = size_t(4) << 20;

enum class TFormat { Bmp, Tga, Png };

struct TMetered {
    std::string Error;  // "" when the file loaded
    size_t Largest = 0, Total = 0;
};

// Loads a file as its format into Target, and unpacks what loaded (RLE data
// is decoded only then), counting every request while the ceiling holds.
TMetered LoadMetered(TDIB& Target, TFormat Format, const TBytes& File)
{
    bench::LargestRequest = 0;
    bench::BytesRequested = 0;
    bench::RefuseAbove = FewBytes;
    TMetered M;
    try {
        if (Format == TFormat::Bmp) {
            TBitmapReadView S(File.data(), File.size());
            Target.LoadFromStream(S);
        } else if (Format == TFormat::Tga) {
            Target.LoadTGA(File.data(), File.size());
        } else {
            Target.LoadPNG(File.data(), File.size());
        }
        Target.MakeUnique(true);
    } catch (const Exception& E) {
        M.Error = E.Message();
    } catch (const std::bad_alloc&) {
        M.Error = "std::bad_alloc";
    }
    bench::RefuseAbove = SIZE_MAX;
    M.Largest = bench::LargestRequest;
    M.Total = bench::BytesRequested;
    return M;
}

TBytes Tga(uint8_t Type, uint16_t W, uint16_t H, uint8_t Bpp, size_t DataBytes)
{
    return MakeTGA(Type, W, H, Bpp, 0, TBytes(DataBytes, 0x55));
}

TBytes Bmp(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression, TBytes Pixels, int64_t SizeImage = -1)
{
    TBmpLayout S;
    S.Width = W;
    S.Height = H;
    S.BitCount = Bits;
    S.Compression = Compression;
    if (Compression == 3) S.Masks = {0xFF0000, 0xFF00, 0xFF};
    if (Bits <= 8) S.ClrUsed = 2, S.Palette.assign(8, 0);
    S.Pixels = std::move(Pixels);
    S.SizeImage = SizeImage;
    return MakeBMP(S);
}

TBytes Png(uint32_t W, uint32_t H, uint8_t ColorType, const TBytes& Raw)
{
    TBytes F = PngSignature();
    Append(F, PngHeaderChunk(int32_t(W), int32_t(H), 8, ColorType, 0));
    Append(F, PngChunk("IDAT", Deflate(Raw, 9)));
    Append(F, PngChunk("IEND", {}));
    return F;
}

TEST(HostileImages, HeadersPromisingMorePixelsThanTheirBytesAreRefusedBeforeAllocating)
{
    // A TGA whose colour map claims more bytes than the file has.
    TBytes MapPastEnd = Tga(10, 64, 64, 24, 8);
    MapPastEnd[1] = 1;
    MapPastEnd[5] = 0xFF, MapPastEnd[6] = 0xFF, MapPastEnd[7] = 24;

    struct Case { const char* Name; TFormat Format; TBytes File; const char* Error; };
    const Case Cases[] = {
        // The fuzzer's two finds: 20 and 67 bytes.
        {"20-byte RLE TGA of 8929 x 32256 x 32", TFormat::Tga, Tga(10, 8929, 32256, 32, 2), "DIB is invalid"},
        {"67-byte bit-field BMP of 5440 x 32696 x 32", TFormat::Bmp, Bmp(5440, 32696, 32, 3, {0}),
         "Stream read error"},
        // Uncompressed data: rows x stride must be there.
        {"BMP of 16384 x 16384 x 24, 4 bytes", TFormat::Bmp, Bmp(16384, 16384, 24, 0, TBytes(4, 1)),
         "Stream read error"},
        {"top-down BMP of 32768 x 32768 x 8, 4 bytes", TFormat::Bmp, Bmp(32768, -32768, 8, 0, TBytes(4, 1)),
         "Stream read error"},
        {"BMP one byte short of 4096 x 512 x 32", TFormat::Bmp, Bmp(4096, 512, 32, 0, TBytes(4096 * 512 * 4 - 1, 1)),
         "Stream read error"},
        {"BMP just over 1 GiB", TFormat::Bmp, Bmp(32768, 8193, 32, 0, TBytes(4, 1)), "DIB is invalid"},
        {"TGA type 2 of 16384 x 16384 x 24, 2 bytes", TFormat::Tga, Tga(2, 16384, 16384, 24, 2), "Stream read error"},
        {"TGA type 3 (grey) of 32768 x 32768 x 8, 2 bytes", TFormat::Tga, Tga(3, 32768, 32768, 8, 2),
         "Stream read error"},
        {"TGA type 1 (colour-mapped) of 20000 x 20000 x 8", TFormat::Tga, Tga(1, 20000, 20000, 8, 100),
         "Stream read error"},
        {"TGA type 0 (no image data) of 16384 x 16384 x 32", TFormat::Tga, Tga(0, 16384, 16384, 32, 0),
         "Stream read error"},
        {"TGA with a colour map past its end", TFormat::Tga, MapPastEnd, "Stream read error"},
        // RLE: a TGA packet of 1 + bytes-per-pixel bytes gives at most 128
        // pixels, a BMP code of 2 bytes at most 255. A BMP's header states
        // the size of its RLE data, so too little of it is a bad header; a
        // TGA's runs to the end of the file, which then ends too soon.
        {"RLE TGA of 16384 x 16384 x 32, 2 bytes", TFormat::Tga, Tga(10, 16384, 16384, 32, 2), "Stream read error"},
        {"RLE TGA of 8192 x 8192 x 24, 4000 bytes", TFormat::Tga, Tga(10, 8192, 8192, 24, 4000),
         "Stream read error"},
        {"RLE8 BMP of 32768 x 32768, end of bitmap only", TFormat::Bmp, Bmp(32768, 32768, 8, 1, {0, 1}),
         "DIB is invalid"},
        {"RLE4 BMP of 32768 x 16384, 64 bytes", TFormat::Bmp, Bmp(32768, 16384, 4, 2, TBytes(64, 0)),
         "DIB is invalid"},
        {"RLE8 BMP claiming 1 GiB of data", TFormat::Bmp, Bmp(64, 64, 8, 1, {0, 1}, int64_t(1) << 30),
         "Stream read error"},
        // PNG: deflate gives at most 1032 bytes per byte.
        {"PNG of 16384 x 16384 RGBA, a few bytes of zlib", TFormat::Png, Png(16384, 16384, 6, TBytes(1, 0)),
         "PNG data is truncated"},
        {"PNG of 20000 x 20000 RGB (1.2 GB as 24 bits)", TFormat::Png, Png(20000, 20000, 2, TBytes(1, 0)),
         "DIB is invalid"},
        {"PNG of 8192 x 8192 grey, 3 KB of zlib", TFormat::Png, Png(8192, 8192, 0, TBytes(3u << 20, 0)),
         "PNG data is truncated"},
    };
    for (const Case& C : Cases) {
        TDIB D(2, 2, 32, true);
        TDIBSharedImage* Before = D.Image();
        const TMetered M = LoadMetered(D, C.Format, C.File);
        EXPECT_EQ(M.Error, C.Error) << C.Name;
        EXPECT_EQ(D.Image(), Before) << C.Name << ": the bitmap must stay as it was";
        EXPECT_LE(M.Largest, FewBytes) << C.Name << " (" << C.File.size() << " bytes) asked for " << M.Largest
                                       << " bytes at once";
        EXPECT_LE(M.Total, 2 * FewBytes) << C.Name << " asked for " << M.Total << " bytes in all";
    }
}

// The files the readers' fuzzers once choked on, replayed with the meter on:
// each loads or fails, and none costs more than a few megabytes.
TEST(HostileImages, CommittedFuzzRegressionsStaySmall)
{
    const std::pair<const char*, TFormat> Folders[] = {{"bmp", TFormat::Bmp}, {"tga", TFormat::Tga},
                                                        {"png", TFormat::Png}};
    for (const auto& [Folder, Format] : Folders) {
        for (const auto& E : std::filesystem::directory_iterator(std::filesystem::path(DUMMY_FUZZ_REGRESSIONS) / Folder)) {
            if (E.path().filename() == "README") continue;
            std::ifstream F(E.path(), std::ios::binary);
            const TBytes File((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
            TDIB D;
            const TMetered M = LoadMetered(D, Format, File);
            EXPECT_NE(M.Error, "std::bad_alloc") << E.path();
            EXPECT_LE(M.Largest, FewBytes) << E.path() << " asked for " << M.Largest << " bytes at once";
        }
    }
}

}  // namespace
