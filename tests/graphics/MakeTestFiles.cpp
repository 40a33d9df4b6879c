// Writes the sample image files that the fuzz corpus and the dibconvert
// tests start from: DIR/bmp, DIR/png, DIR/tga hold files every reader must
// load; DIR/bad holds files that must be refused with a message.
//
//   dib_testfiles DIR
#include "TestImages.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#if defined(_WIN32)
#include <direct.h>
#endif

namespace {

// Makes just the last path component, so the parent of DIR must exist. The result is ignored: a
// directory that is already there is fine, and one that could not be made shows up later when
// WriteFileBytes fails to open a file in it.
void MakeDir(const std::string& D)
{
#if defined(_WIN32)
    _mkdir(D.c_str());
#else
    mkdir(D.c_str(), 0755);
#endif
}

TBytes Ramp(size_t N, uint32_t Seed)
{
    TTestRandom R(Seed);
    TBytes B(N);
    for (size_t I = 0; I < N; ++I) B[I] = uint8_t((I * 37 + (R.Next() & 7)) & 0xFF);
    return B;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dib_testfiles DIR\n");
        return 2;
    }
    const std::string Dir = argv[1];
    MakeDir(Dir);
    // The subdirectories lie inside DIR, so DIR has to be made first.
    for (const char* Sub : {"/bmp", "/png", "/tga", "/bad"}) MakeDir(Dir + Sub);
    bool Ok = true;
    // The write stands left of the &&, so it still runs after an earlier failure; one bad write
    // does not stop the rest but keeps Ok false.
    auto Put = [&](const std::string& Name, const TBytes& B) { Ok = WriteFileBytes(Dir + "/" + Name, B) && Ok; };

    // BMP
    {
        TBmpLayout S;
        // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15, stored as
        // 16.
        S.Width = 5; S.Height = 3; S.Pixels = Ramp(16 * 3, 1);
        Put("bmp/rgb24.bmp", MakeBMP(S));
        // A negative height marks rows stored top first. S keeps -3 from here on, so the bad files
        // copied from it below are top-down too.
        S.Height = -3;
        Put("bmp/rgb24-topdown.bmp", MakeBMP(S));
        TBmpLayout A; A.Width = 4; A.Height = 2; A.BitCount = 32; A.Pixels = Ramp(32, 2);
        Put("bmp/rgb32.bmp", MakeBMP(A));
        // Three 16-bit pixels take 6 bytes, padded to 8, hence 16 bytes for two rows. Compression
        // 3 says that channel masks follow the header.
        TBmpLayout F; F.Width = 3; F.Height = 2; F.BitCount = 16; F.Compression = 3;
        F.Masks = {0xF800, 0x07E0, 0x001F}; F.Pixels = Ramp(16, 3);
        Put("bmp/rgb565.bmp", MakeBMP(F));
        TBmpLayout F4 = F; F4.Masks = {0xF000, 0x0F00, 0x00F0};
        Put("bmp/rgb444-high.bmp", MakeBMP(F4));
        // Reuses the pixels of A, but with red in the lowest byte, so the same bytes must load
        // with red and blue exchanged.
        TBmpLayout FB = A; FB.Compression = 3; FB.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        Put("bmp/bgr32-bitfields.bmp", MakeBMP(FB));
        // Just 4 of the 256 possible palette entries are stored, 4 bytes each in blue, green, red
        // order; the pixel values therefore stay in 0..3. Rows of 6 are padded to 8.
        TBmpLayout P; P.Width = 6; P.Height = 2; P.BitCount = 8; P.ClrUsed = 4;
        P.Palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}; P.Pixels = {0, 1, 2, 3, 2, 1, 0, 0, 3, 3, 1, 1, 0, 0, 0, 0};
        Put("bmp/pal8.bmp", MakeBMP(P));
        // The 12-byte header goes with 3-byte palette entries. Nine 1-bit pixels spill into a
        // second byte, so the ninth pixel of the first row is the top bit of 0x80.
        TBmpLayout C; C.HeaderSize = 12; C.Width = 9; C.Height = 2; C.BitCount = 1;
        C.Palette = {0, 0, 0, 255, 255, 255}; C.Pixels = {0xAA, 0x80, 0, 0, 0x55, 0, 0, 0};
        Put("bmp/core1.bmp", MakeBMP(C));
        TBmpLayout R8; R8.Width = 8; R8.Height = 4; R8.BitCount = 8; R8.Compression = 1; R8.ClrUsed = 4;
        R8.Palette = P.Palette;
        // Covers the RLE8 codes: a run of four, three literals with a pad byte, end of line, a
        // jump 2 right and 1 up, a run of three, end of line, a full row and the end code. The
        // jump leaves the whole second row unwritten, and the first row lacks its last pixel.
        R8.Pixels = {4, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 3, 3, 0, 0, 8, 2, 0, 1};
        Put("bmp/rle8.bmp", MakeBMP(R8));
        TBmpLayout R4; R4.Width = 7; R4.Height = 3; R4.BitCount = 4; R4.Compression = 2; R4.ClrUsed = 4;
        R4.Palette = P.Palette;
        R4.Pixels = {7, 0x12, 0, 0, 0, 5, 0x31, 0x23, 0x10, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1};
        Put("bmp/rle4.bmp", MakeBMP(R4));
        TBmpLayout B1 = S; B1.HeaderSize = 108;
        Put("bad/v4header.bmp", MakeBMP(B1));
        TBmpLayout B2 = S; B2.BitCount = 2;
        Put("bad/bits2.bmp", MakeBMP(B2));
        // Each row would now need 300000 bytes, while the file still holds 48 bytes of pixels.
        TBmpLayout B3 = S; B3.Width = 100000;
        Put("bad/wide.bmp", MakeBMP(B3));
        // The second mask contains all bits of the first, 0xF800.
        TBmpLayout B4 = F; B4.Masks = {0xF800, 0xFFE0, 0x001F};
        Put("bad/masks-overlap.bmp", MakeBMP(B4));
        // These masks are contiguous and do not overlap; what sets them apart is that each is ten
        // bits wide.
        TBmpLayout B5 = FB; B5.Masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
        Put("bad/rgb32-101010.bmp", MakeBMP(B5));
    }
    // PNG: every colour type and bit depth, plain and interlaced.
    {
        // Pairs of colour type and bit depth. Each is written twice, with and without interlacing,
        // which makes 30 files.
        const uint8_t Types[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                    {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
        uint32_t Seed = 10;
        for (const auto& T : Types) {
            for (uint8_t Interlace = 0; Interlace < 2; ++Interlace) {
                TPngSpec P;
                P.Width = 11; P.Height = 6; P.ColorType = T[0]; P.BitDepth = T[1]; P.Interlace = Interlace;
                P.Phys = Interlace; P.PixelsPerUnit = 5906;
                // A new seed per file keeps the images different. Samples are drawn before the
                // palette, so changing the sample count also changes the palette bytes.
                TTestRandom R(++Seed);
                const uint32_t Limit = 1u << T[1];
                for (int I = 0; I < 11 * 6 * PngChannels(T[0]); ++I) P.Samples.push_back(uint16_t(R.Next() % Limit));
                // One RGB triple for each possible index, so no random sample can point past the
                // palette: depth 2 gives 4 entries, 12 bytes.
                if (T[0] == 3)
                    for (uint32_t I = 0; I < 3 * (Limit > 256 ? 256 : Limit); ++I) P.Palette.push_back(uint8_t(R.Next()));
                Put("png/c" + std::to_string(T[0]) + "d" + std::to_string(T[1]) + (Interlace ? "i" : "") + ".png",
                    MakePNG(P));
            }
        }
        TPngSpec G; G.Width = 4; G.Height = 3; G.ColorType = 2;
        for (int I = 0; I < 36; ++I) G.Samples.push_back(uint16_t(I * 7));
        TBytes Bad = MakePNG(G);
        // The file ends with the 12-byte IEND chunk, preceded by the 4-byte CRC of IDAT. Twenty
        // bytes from the end is thus still IDAT data, which no longer matches its CRC.
        Bad[Bad.size() - 20] ^= 0x10;
        Put("bad/crc.png", Bad);
        TBytes Cut = MakePNG(G);
        // Cuts off IEND and the CRC of IDAT, so the file stops right after the compressed data.
        Cut.resize(Cut.size() - 16);
        Put("bad/truncated.png", Cut);
    }
    // TGA
    {
        Put("tga/rgb24.tga", MakeTGA(2, 4, 3, 24, 0, Ramp(36, 4)));
        Put("tga/rgba32-topdown.tga", MakeTGA(2, 3, 2, 32, 0x28, Ramp(24, 5), {'i', 'd'}));
        Put("tga/rgb16.tga", MakeTGA(2, 2, 2, 16, 0, Ramp(8, 6)));
        // 0x83 is a run of 3 + 1 = 4 pixels, so one packet fills the 2 x 2 image and crosses the
        // row end.
        Put("tga/rle.tga", MakeTGA(10, 2, 2, 24, 0, {0x83, 1, 2, 3}));
        // One byte less than the 4 * 3 * 3 = 36 that the header calls for.
        Put("bad/short.tga", MakeTGA(2, 4, 3, 24, 0, Ramp(35, 7)));
        Put("bad/zero.tga", MakeTGA(2, 0, 3, 24, 0, {}));
    }
    if (!Ok) std::fprintf(stderr, "dib_testfiles: cannot write into %s\n", Dir.c_str());
    return Ok ? 0 : 1;
}
