/*
 * Feeds hand-built BMP, PNG and TGA bytes to TDIB and checks the pixels, formats, resolutions and
 * error texts that come back. The builders from TestImages.h take a small description of an image,
 * a test bends one field or a few bytes of it, and ErrorOf turns a raised Exception into a string
 * to compare. Tests of refused input note the bitmap's image pointer first and expect the same
 * pointer afterwards, so a failed load has to leave the bitmap as it was. Saving is checked by
 * reading the result again, and row 0 is the top of the picture whatever the order of rows in the
 * file.
 */
#include "TestImages.h"

#include "graphics/DIBmp.h"
#include "graphics/PngCodec.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Runs F and answers the message of the Exception it raised ("" for none).
std::string ErrorOf(const std::function<void()>& F)
{
    // An Exception whose message is empty looks the same as no error here. Anything that is not an
    // Exception passes through and fails the test that made the call.
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}

void LoadBMP(TDIB& D, const TBytes& B)
{
    // The view is given B's pointer and size, so B must live until the load is done. A temporary
    // from MakeBMP does, as it lasts to the end of the calling statement.
    TBitmapReadView S(B.data(), B.size());
    D.LoadFromStream(S);
}

TBytes SaveBMP(TDIB& D)
{
    TBitmapMemoryStream S;
    D.SaveToStream(S);
    return S.Bytes();
}

std::string Row(TDIB& D, int Y, int Bytes)
{
    // The length is passed explicitly, so zero bytes do not end the string. Asking for more than
    // the pixels take includes the row's padding in the comparison.
    return std::string(reinterpret_cast<const char*>(D.ScanLine(Y)), size_t(Bytes));
}

std::string S(std::initializer_list<int> B)
{
    // Built byte by byte, so zeros and values above 127 survive, where a string literal turned
    // into a std::string would stop at the first zero. A test with a local variable named S hides
    // this function and cannot call it.
    std::string R;
    for (int V : B) R.push_back(char(V));
    return R;
}

// ---------------------------------------------------------------------------
// BMP

TEST(BmpRead, RowOrderHeadersAndRoundTrip)
{
    TBmpLayout S;
    S.Width = 2;
    S.Height = 2;
    // Two 24-bit pixels take 6 bytes and rows are padded to a multiple of 4, so each file row is 8
    // bytes: 1 to 6 and two zeros, then 7 to 12 and two zeros.
    S.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TDIB D;
    LoadBMP(D, MakeBMP(S));
    ASSERT_EQ(D.Width(), 2);
    EXPECT_EQ(Row(D, 0, 6), std::string("\7\10\11\12\13\14")) << "the last file row is row 0";
    EXPECT_EQ(Row(D, 1, 6), std::string("\1\2\3\4\5\6"));

    // A negative height marks the same bytes as top-down, so the first file row becomes row 0,
    // while Height() still answers the positive count.
    S.Height = -2;
    LoadBMP(D, MakeBMP(S));
    EXPECT_EQ(D.Height(), 2);
    EXPECT_EQ(Row(D, 0, 6), std::string("\1\2\3\4\5\6"));

    const TBytes Saved = SaveBMP(D);
    // 14 bytes of file header, 40 of info header and two 8-byte rows make 70, and the pixels start
    // at 14 + 40 = 54. The height is the info header's third field, at 14 + 8 = 22. The fields are
    // copied out with memcpy because they do not lie on 4-byte boundaries.
    ASSERT_EQ(Saved.size(), 14u + 40 + 16);
    int32_t Height, BfSize, OffBits;
    std::memcpy(&BfSize, Saved.data() + 2, 4);
    std::memcpy(&OffBits, Saved.data() + 10, 4);
    std::memcpy(&Height, Saved.data() + 22, 4);
    // Uncompressed pixels are written top-down, hence the negative height; loading the result must
    // give the rows back in the same order.
    EXPECT_EQ(Height, -2);
    EXPECT_EQ(BfSize, 70);
    EXPECT_EQ(OffBits, 54);
    TDIB E;
    LoadBMP(E, Saved);
    EXPECT_EQ(Row(E, 0, 6), Row(D, 0, 6));
    EXPECT_EQ(Row(E, 1, 6), Row(D, 1, 6));
}

TEST(BmpRead, CoreHeaderPalettesAndBitFields)
{
    TBmpLayout Core;
    // The 12-byte header goes with 3-byte palette entries, so the six values make two colours, and
    // the fourth byte of each loaded entry has to be 0. One-bit pixels fill a byte from the top:
    // 0xA0 is 1010 0000, which gives pixels 1, 0, 1.
    Core.HeaderSize = 12;
    Core.Width = 3;
    Core.Height = 1;
    Core.BitCount = 1;
    Core.Palette = {10, 20, 30, 40, 50, 60};  // RGBTRIPLEs
    Core.Pixels = {0xA0, 0, 0, 0};
    TDIB D;
    LoadBMP(D, MakeBMP(Core));
    EXPECT_EQ(D.ColorTableRef()[0], (TRGBQuad{10, 20, 30, 0}));
    EXPECT_EQ(D.ColorTableRef()[1], (TRGBQuad{40, 50, 60, 0}));
    EXPECT_EQ(D.Bits()[0], 0xA0);

    TBmpLayout Fields;
    Fields.Width = 1;
    Fields.BitCount = 16;
    Fields.Compression = 3;
    // The widths come from counting mask bits: 0xF800 has five, 0x07E0 six and 0x001F five, which
    // gives the 5-6-5 format.
    Fields.Masks = {0xF800, 0x07E0, 0x001F};
    Fields.Pixels = {0x1F, 0xF8, 0, 0};
    LoadBMP(D, MakeBMP(Fields));
    EXPECT_EQ(D.PixelFormatRef(), MakePixelFormat(5, 6, 5));

    // biClrUsed 0 reads 256 entries for 8 bits, 300 reads 256 as well.
    for (uint32_t Used : {0u, 300u}) {
        TBmpLayout P;
        P.BitCount = 8;
        P.ClrUsed = Used;
        // The palette holds 256 entries for both values of Used. A reader taking 300 at its word
        // would want 44 more entries, 176 bytes the palette does not have, and would miss the
        // pixel.
        for (int I = 0; I < 256; ++I) P.Palette.insert(P.Palette.end(), {uint8_t(I), 0, 0, 0});
        P.Pixels = {255, 0, 0, 0};
        LoadBMP(D, MakeBMP(P));
        EXPECT_EQ(D.ColorTableRef()[255].rgbBlue, 255) << Used;
        EXPECT_EQ(D.Bits()[0], 255) << "pixels follow all 256 entries";
    }
    TBmpLayout Few;
    Few.BitCount = 8;
    Few.ClrUsed = 2;
    // Two entries of four bytes, with the pixel right behind them, so reading a full 256 entries
    // here would swallow the pixel data.
    Few.Palette = {1, 1, 1, 0, 2, 2, 2, 0};
    Few.Pixels = {1, 0, 0, 0};
    LoadBMP(D, MakeBMP(Few));
    EXPECT_EQ(D.ColorTableRef()[1].rgbRed, 2);
    // D still held the 256-colour palette of the load before, whose entry 2 was not zero. This
    // shows that entries absent from the file are cleared and not left over.
    EXPECT_EQ(D.ColorTableRef()[2], TRGBQuad{});
    EXPECT_EQ(D.Bits()[0], 1);
}

TEST(BmpRead, ImpossibleHeadersAreInvalidAndChangeNothing)
{
    // Edit gets a fresh default layout with 64 zero bytes of pixels, so a case differs from a
    // plain image just by the fields it sets.
    struct Case { const char* Name; std::function<void(TBmpLayout&)> Edit; };
    // Several cases sit right on a limit. 32768 x 16384 pixels of 4 bytes are 2^31 bytes, one more
    // than an int32_t holds, though 32768 is itself not over the width limit. INT32_MIN has no
    // positive counterpart in 32 bits, so it cannot be turned into a row count by negation. Masks
    // must be one unbroken run of bits (0x7801 is bits 11 to 14 plus bit 0), must not overlap,
    // must lie inside the pixel and may have at most 8 bits in a 32-bit file, which rules out
    // 10-10-10.
    const Case Cases[] = {
        {"108-byte header", [](TBmpLayout& S) { S.HeaderSize = 108; }},
        {"124-byte header", [](TBmpLayout& S) { S.HeaderSize = 124; }},
        {"bit count 2", [](TBmpLayout& S) { S.BitCount = 2; }},
        {"bit count 0", [](TBmpLayout& S) { S.BitCount = 0; }},
        {"bit count 64", [](TBmpLayout& S) { S.BitCount = 64; }},
        {"zero width", [](TBmpLayout& S) { S.Width = 0; }},
        {"negative width", [](TBmpLayout& S) { S.Width = -4; }},
        {"zero height", [](TBmpLayout& S) { S.Height = 0; }},
        {"smallest height", [](TBmpLayout& S) { S.Height = INT32_MIN; }},
        {"width over the limit", [](TBmpLayout& S) { S.Width = 32769; }},
        {"block of 2 GiB", [](TBmpLayout& S) { S.Width = 32768; S.Height = 16384; S.BitCount = 32; }},
        {"compression 4", [](TBmpLayout& S) { S.Compression = 4; }},
        {"RLE8 on 24 bits", [](TBmpLayout& S) { S.Compression = 1; }},
        {"RLE4 on 8 bits", [](TBmpLayout& S) { S.Compression = 2; S.BitCount = 8; }},
        {"empty red mask", [](TBmpLayout& S) { S.BitCount = 16; S.Compression = 3; S.Masks = {0, 0x3E0, 0x1F}; }},
        {"masks of 96 bits", [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {~0u, ~0u, ~0u}; }},
        {"16-bit red mask in two runs",
         [](TBmpLayout& S) { S.BitCount = 16; S.Compression = 3; S.Masks = {0x7801, 0x03E0, 0x001E}; }},
        {"16-bit green mask over red",
         [](TBmpLayout& S) { S.BitCount = 16; S.Compression = 3; S.Masks = {0xF800, 0xFFE0, 0x001F}; }},
        {"16-bit red mask above the pixel",
         [](TBmpLayout& S) { S.BitCount = 16; S.Compression = 3; S.Masks = {0x1F0000, 0x07E0, 0x001F}; }},
        {"32-bit 10-10-10",
         [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {0x3FF00000, 0xFFC00, 0x3FF}; }},
        {"32-bit blue of 9 bits",
         [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {0xFF000000, 0xFF0000, 0x1FF}; }},
        {"32-bit blue mask in two runs",
         [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {0xFF0000, 0xFF00, 0x0F0F}; }},
        {"32-bit green mask over red",
         [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {0xFF0000, 0xFFFF00, 0xFF}; }},
        {"32-bit empty green mask",
         [](TBmpLayout& S) { S.BitCount = 32; S.Compression = 3; S.Masks = {0xFF0000, 0, 0xFF}; }},
        {"RLE size of 2 GiB",
         [](TBmpLayout& S) { S.BitCount = 8; S.Compression = 1; S.Palette.assign(1024, 0); S.SizeImage = 0x80000000ll; }},
    };
    TDIB D(1, 1, 32, true);
    // Comparing the pointer is stricter than comparing pixels: a load that built a new image and
    // then failed would show up even if the contents happened to match.
    TDIBSharedImage* Before = D.Image();
    for (const Case& C : Cases) {
        TBmpLayout S;
        S.Pixels.assign(64, 0);
        C.Edit(S);
        EXPECT_EQ(ErrorOf([&] { LoadBMP(D, MakeBMP(S)); }), "DIB is invalid") << C.Name;
        EXPECT_EQ(D.Image(), Before) << C.Name;
    }
    // Five bytes are fewer than the 14 of the file header. That counts as an invalid bitmap and
    // not as a read error, whereas a stream with no bytes at all is accepted below and leaves the
    // image in place.
    const TBytes Short = {'B', 'M', 0, 0, 0};
    EXPECT_EQ(ErrorOf([&] { LoadBMP(D, Short); }), "DIB is invalid");
    TBytes Sig = MakeBMP(TBmpLayout{});
    Sig[0] = 'X';
    EXPECT_EQ(ErrorOf([&] { LoadBMP(D, Sig); }), "DIB is invalid");
    EXPECT_EQ(ErrorOf([&] { LoadBMP(D, {}); }), "") << "an empty stream is no error";
    EXPECT_EQ(D.Image(), Before);
}

// A bottom-up 2 x 2 file whose pixels all hold V, rows padded with 0xEE.
TBmpLayout SameValuePixels(uint16_t BitCount, uint32_t Compression, std::vector<uint32_t> Masks, uint32_t V)
{
    TBmpLayout S;
    S.Width = 2;
    S.Height = 2;
    S.BitCount = BitCount;
    S.Compression = Compression;
    S.Masks = std::move(Masks);
    // Rounds a row of two pixels up to a multiple of 4. At 16 bits that is (4 + 3) / 4 * 4 = 4 and
    // at 32 bits (8 + 3) / 4 * 4 = 8, so those depths get no padding; 24 bits would turn 6 into 8.
    const size_t Bytes = BitCount / 8, RowBytes = (2 * Bytes + 3) / 4 * 4;
    for (int Y = 0; Y < 2; ++Y) {
        // Pixels are written low byte first, as BMP stores them: at 16 bits, 0xFA53 becomes 0x53,
        // 0xFA.
        for (int X = 0; X < 2; ++X)
            for (size_t I = 0; I < Bytes; ++I) S.Pixels.push_back(uint8_t(V >> (8 * I)));
        S.Pixels.resize(S.Pixels.size() + RowBytes - 2 * Bytes, 0xEE);
    }
    return S;
}

TEST(BmpRead, SixteenBitChannelsWidenThroughTheirMasks)
{
    struct Case {
        const char* Name;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        int32_t Bits[3];  // the store's red, green and blue widths
        uint32_t Pixel;
        // The expected bytes repeat a channel's own bits from the top until eight are filled. Five
        // bits: 20 is 10100, giving 10100101 = 165. Six bits: 33 is 100001, giving 10000110 =
        // 0x86. Three bits: 5 is 101, giving 10110110 = 0xB6. Zero therefore stays 0 and a full
        // channel becomes 255, which padding with zero bits would not reach.
        uint8_t R, G, B;
    };
    // Bits outside the masks must not leak into a colour: 0xFA53 under 4-4-4 masks drops the top F
    // and leaves A, 5 and 3. The last case swaps the red and blue masks yet expects the same 5-6-5
    // format and the same colours as the plain one, so the mask positions have to be honoured and
    // not just their widths.
    const Case Cases[] = {
        {"5-5-5 without masks", 0, {}, {5, 5, 5}, 20 << 10 | 10 << 5 | 31, 165, 0x52, 255},
        {"5-5-5 zero", 0, {}, {5, 5, 5}, 0, 0, 0, 0},
        {"5-5-5 full scale", 0, {}, {5, 5, 5}, 0x7FFF, 255, 255, 255},
        {"1-5-5-5: the top bit is no colour", 3, {0x7C00, 0x03E0, 0x001F}, {5, 5, 5}, 0x8000 | 1 << 10, 8, 0, 0},
        {"5-6-5", 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}, 20 << 11 | 33 << 5 | 1, 165, 0x86, 0x08},
        {"5-6-5 full scale", 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}, 0xFFFF, 255, 255, 255},
        {"5-6-5 zero", 3, {0xF800, 0x07E0, 0x001F}, {5, 6, 5}, 0, 0, 0, 0},
        {"4-4-4", 3, {0x0F00, 0x00F0, 0x000F}, {4, 4, 4}, 0xFA53, 0xAA, 0x55, 0x33},
        {"4-4-4 full scale", 3, {0x0F00, 0x00F0, 0x000F}, {4, 4, 4}, 0x0FFF, 255, 255, 255},
        {"6-5-5", 3, {0xFC00, 0x03E0, 0x001F}, {6, 5, 5}, 33 << 10 | 20 << 5 | 31, 0x86, 165, 255},
        {"3-3-2", 3, {0x00E0, 0x001C, 0x0003}, {3, 3, 2}, 5 << 5 | 1 << 2 | 2, 0xB6, 0x24, 0xAA},
        {"4-4-4 in the top bits", 3, {0xF000, 0x0F00, 0x00F0}, {4, 4, 4}, 0xA53F, 0xAA, 0x55, 0x33},
        {"5-6-5 with blue highest", 3, {0x001F, 0x07E0, 0xF800}, {5, 6, 5}, 1 << 11 | 33 << 5 | 20, 165, 0x86, 0x08},
    };
    for (const Case& C : Cases) {
        TDIB D;
        LoadBMP(D, MakeBMP(SameValuePixels(16, C.Compression, C.Masks, C.Pixel)));
        ASSERT_EQ(D.BitCount(), 16) << C.Name;
        EXPECT_EQ(D.PixelFormatRef(), MakePixelFormat(C.Bits[0], C.Bits[1], C.Bits[2])) << C.Name;
        // Saved with the store's masks and read again, the colours stay.
        TDIB Again;
        // Saving has to come before the loop, because SetBitCount converts D itself and the 16-bit
        // store would no longer be there to write.
        LoadBMP(Again, SaveBMP(D));
        for (TDIB* T : {&D, &Again}) {
            T->SetBitCount(24);
            for (int Y = 0; Y < 2; ++Y)
                EXPECT_EQ(Row(*T, Y, 6), S({C.B, C.G, C.R, C.B, C.G, C.R}))
                    << C.Name << ", row " << Y << (T == &Again ? ", saved and read again" : "");
        }
    }
}

TEST(BmpRead, ThirtyTwoBitMasksGiveBlueGreenRedBytes)
{
    struct Case {
        const char* Name;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        // The fourth byte is the pixel's top byte when no mask touches it, and 0xFF when one does.
        // With masks 0xFF000000, 0xFF0000 and 0xFF00, 0x12345678 gives red 0x12, green 0x34 and
        // blue 0x56, and as red used up the top byte the result is 56 34 12 FF. The 7-bit red of
        // 0xC1345678 is 0x41, or 1000001, which widens to 10000011 = 0x83.
        uint8_t Want[4];  // blue, green, red, fourth byte
    };
    const Case Cases[] = {
        {"no masks keep every byte", 0, {}, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"standard masks keep every byte", 3, {0xFF0000, 0xFF00, 0xFF}, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"red and blue exchanged", 3, {0xFF, 0xFF00, 0xFF0000}, 0x12345678, {0x34, 0x56, 0x78, 0x12}},
        {"shifted up a byte: opaque", 3, {0xFF000000, 0xFF0000, 0xFF00}, 0x12345678, {0x56, 0x34, 0x12, 0xFF}},
        {"5-6-5 in the low word", 3, {0xF800, 0x07E0, 0x001F}, 0x7F000000 | 20 << 11 | 33 << 5 | 1,
         {0x08, 0x86, 165, 0x7F}},
        {"5-6-5 full scale", 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255, 0}},
        {"5-6-5 zero", 3, {0xF800, 0x07E0, 0x001F}, 0xFF000000, {0, 0, 0, 0xFF}},
        {"4-4-4 in the middle", 3, {0xF00000, 0x0F0000, 0x00F000}, 0x01A53FFF, {0x33, 0x55, 0xAA, 0x01}},
        {"1-bit channels", 3, {4, 2, 1}, 5, {255, 0, 255, 0}},
        {"7-bit red over the fourth byte", 3, {0x7F000000, 0xFF00, 0xFF}, 0xC1345678, {0x78, 0x56, 0x83, 0xFF}},
    };
    for (const Case& C : Cases) {
        TDIB D;
        LoadBMP(D, MakeBMP(SameValuePixels(32, C.Compression, C.Masks, C.Pixel)));
        ASSERT_EQ(D.BitCount(), 32) << C.Name;
        // Whatever the masks were, the loaded store reports plain 8-8-8, so the pixels must have
        // been rearranged during the load.
        EXPECT_EQ(D.PixelFormatRef(), PixelFormat888()) << C.Name;
        const std::string Px(reinterpret_cast<const char*>(C.Want), 4);
        for (int Y = 0; Y < 2; ++Y) EXPECT_EQ(Row(D, Y, 8), Px + Px) << C.Name << ", row " << Y;
    }

    // Files in the standard layout load as stored, byte for byte.
    TTestRandom Rnd(7);
    TBmpLayout Raw;
    Raw.Width = 5;
    Raw.Height = 3;
    Raw.BitCount = 32;
    // 5 x 3 pixels of 4 bytes are 60 bytes, in rows of 20 that need no padding. Fields is copied
    // after this loop so that both layouts share the same data.
    for (int I = 0; I < 60; ++I) Raw.Pixels.push_back(uint8_t(Rnd.Next()));
    TBmpLayout Fields = Raw;
    Fields.Compression = 3;
    Fields.Masks = {0xFF0000, 0xFF00, 0xFF};
    for (const TBmpLayout* L : {&Raw, &Fields}) {
        TDIB D;
        LoadBMP(D, MakeBMP(*L));
        for (int Y = 0; Y < 3; ++Y)
            EXPECT_EQ(Row(D, Y, 20), std::string(reinterpret_cast<const char*>(L->Pixels.data()) + (2 - Y) * 20, 20))
                << "row " << Y;
    }
}

TEST(BmpRead, StreamEndingInsideTheDataIsAReadError)
{
    TBmpLayout S;
    S.Width = 4;
    S.Height = 4;
    // Four 24-bit pixels make a 12-byte row and four rows make 48 bytes. The header is sound, so
    // the error is about reading and not about an invalid bitmap.
    S.Pixels.assign(47, 1);  // one byte short
    TDIB D(2, 2, 24, true);
    TDIBSharedImage* Before = D.Image();
    EXPECT_EQ(ErrorOf([&] { LoadBMP(D, MakeBMP(S)); }), "Stream read error");
    EXPECT_EQ(D.Image(), Before);
    // An RLE header that claims more data than there is fails the same way.
    TBmpLayout R;
    R.BitCount = 8;
    R.Compression = 1;
    R.Pixels = {1, 1, 0, 1};
    // Just under 1 GiB, which is below the 2 GiB that gets a header refused as invalid, so the
    // failure has to come from the stream running out.
    R.SizeImage = (1 << 30) - 16;
    EXPECT_EQ(ErrorOf([&] { LoadBMP(D, MakeBMP(R)); }), "Stream read error");
    EXPECT_EQ(D.Image(), Before);
}

// A stream that cannot tell how much it holds, as a pipe would be.
class TUntoldStream : public TBitmapStream {
public:
    explicit TUntoldStream(TBytes B) : FBytes(std::move(B)) {}
    // Read and Write are the two functions overridden here, so any question about size or position
    // gets the answer of the TBitmapStream base and not that of the FBytes stream behind it.
    size_t Read(void* Buffer, size_t Count) override { return FBytes.Read(Buffer, Count); }
    void Write(const void* Buffer, size_t Count) override { FBytes.Write(Buffer, Count); }

private:
    // Owns the bytes, so the stream can be built from a temporary. Reading uses them up, which is
    // why the tests make a new stream for each load.
    TBitmapMemoryStream FBytes;
};

TEST(BmpRead, StreamsThatCannotTellTheirSizeReadTheSame)
{
    TBmpLayout Top;
    Top.Width = 5;
    Top.Height = -3;
    // Starts from an empty list, since the loop appends. Five 24-bit pixels are 15 bytes, padded
    // to 16, and three rows make the 48 values; I * 5 reaches 235, so no two bytes are equal and a
    // misplaced row would be seen.
    Top.Pixels = {};
    for (int I = 0; I < 48; ++I) Top.Pixels.push_back(uint8_t(I * 5));
    TBmpLayout Bottom = Top;
    Bottom.Height = 3;
    TBmpLayout Rle;
    Rle.Width = 4;
    Rle.Height = 2;
    Rle.BitCount = 8;
    Rle.Compression = 1;
    Rle.Palette.assign(1024, 0);
    // A run of four 7s, end of row, a run of four 1s, end of bitmap.
    Rle.Pixels = {4, 7, 0, 0, 4, 1, 0, 1};
    for (const TBmpLayout& L : {Top, Bottom, Rle}) {
        const TBytes File = MakeBMP(L);
        TDIB Known, Untold;
        LoadBMP(Known, File);
        TUntoldStream S(File);
        Untold.LoadFromStream(S);
        // Comparing the saved files covers header, palette and pixel data in one step, for RLE as
        // well as for plain rows.
        EXPECT_EQ(SaveBMP(Untold), SaveBMP(Known)) << L.Height << " rows, compression " << L.Compression;
    }
    // A short file fails as it does from memory, and a claim past the end
    // is read in steps rather than allocated.
    TBmpLayout Short = Bottom;
    Short.Pixels.pop_back();
    TBmpLayout Claim = Rle;
    Claim.SizeImage = (1 << 30) - 16;
    for (const TBmpLayout& L : {Short, Claim}) {
        TDIB D(2, 2, 24, true);
        TDIBSharedImage* Before = D.Image();
        TUntoldStream S(MakeBMP(L));
        EXPECT_EQ(ErrorOf([&] { D.LoadFromStream(S); }), "Stream read error") << L.Compression;
        EXPECT_EQ(D.Image(), Before);
    }
}

TEST(BmpRead, RleDataMustBeAbleToCoverTheImage)
{
    // Every two bytes of RLE data give at most 255 pixels: four bytes cover
    // 510 pixels however they are coded, and not one more.
    struct Case { int32_t W, H; uint16_t Bits; TBytes Data; bool Loads; };
    // Two pairs give 2 * 255 = 510 pixels, which is exactly 17 x 30, while 17 x 31 = 527 is
    // refused. The test is an upper bound and does not follow the codes: {0, 0, 0, 1} paints
    // nothing and still loads. A single byte is no full pair, so it covers no pixel at all.
    const Case Cases[] = {
        {510, 1, 8, {255, 7, 0, 1}, true},      {511, 1, 8, {255, 7, 0, 1}, false},
        {17, 30, 8, {0, 0, 0, 1}, true},        {17, 31, 8, {0, 0, 0, 1}, false},
        {510, 1, 4, {255, 0x12, 255, 0x34}, true}, {510, 2, 4, {255, 0x12, 255, 0x34}, false},
        {1, 1, 8, {7}, false},                  {1, 1, 8, {}, false},
    };
    for (const Case& C : Cases) {
        TBmpLayout L;
        L.Width = C.W;
        L.Height = C.H;
        L.BitCount = C.Bits;
        L.Compression = C.Bits == 8 ? 1 : 2;
        // Four bytes for each of 2^Bits colours: 1024 at 8 bits and 64 at 4 bits. Compression 1
        // goes with 8-bit pixels and 2 with 4-bit ones; other pairings are refused as invalid.
        L.Palette.assign(size_t(4) << C.Bits, 0);
        L.Pixels = C.Data;
        TDIB D(2, 2, 24, true);
        TDIBSharedImage* Before = D.Image();
        const std::string E = ErrorOf([&] { LoadBMP(D, MakeBMP(L)); });
        const std::string Name = std::to_string(C.W) + " x " + std::to_string(C.H) + " from " +
                                 std::to_string(C.Data.size()) + " bytes of RLE" + std::to_string(C.Bits);
        if (C.Loads) {
            EXPECT_EQ(E, "") << Name;
            EXPECT_EQ(D.Width(), C.W) << Name;
        } else {
            EXPECT_EQ(E, "DIB is invalid") << Name;
            EXPECT_EQ(D.Image(), Before) << Name;
        }
    }
}

// ---------------------------------------------------------------------------
// RLE

struct TRleCase {
    const char* Name;
    int32_t Width, Height;
    uint16_t Bits;
    TBytes Data;
    // The padding is part of each row and has to come out as zero too: five 4-bit pixels take 3
    // bytes and the fourth is padding.
    std::vector<std::string> Rows;  // top row first, WidthBytes each
};

TEST(Rle, DecodesAndClipsEveryCode)
{
    // Decoding starts at the bottom row. In the first case 2,7 and 2,8 fill it with 7 7 8 8, 0,0
    // moves up, 1,9 sets one pixel and 0,1 ends, so the row with the 9 is listed first. 0,2,1,1
    // moves one right and one up. A literal of three bytes is followed by a pad byte to keep the
    // codes on even offsets. Runs are cut at the row end and do not wrap: 200,3 in a row of four
    // leaves four 3s and the next row untouched. For RLE4, 5,0x12 alternates 1 2 1 2 1, stored as
    // 12 12 10.
    const TRleCase Cases[] = {
        {"runs, rows and the end", 4, 2, 8, {2, 7, 2, 8, 0, 0, 1, 9, 0, 1},
         {S({9, 0, 0, 0}), S({7, 7, 8, 8})}},
        {"literal with padding", 4, 1, 8, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {S({1, 2, 3, 4})}},
        {"delta", 4, 3, 8, {0, 2, 1, 1, 1, 5, 0, 1}, {S({0, 0, 0, 0}), S({0, 5, 0, 0}), S({0, 0, 0, 0})}},
        {"run past the row end", 4, 2, 8, {200, 3, 0, 0, 1, 4, 0, 1}, {S({4, 0, 0, 0}), S({3, 3, 3, 3})}},
        {"literal past the row end", 2, 1, 8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {S({1, 2, 0, 0})}},
        {"delta past the image", 4, 2, 8, {0, 2, 0, 200, 1, 9, 0, 1}, {S({0, 0, 0, 0}), S({0, 0, 0, 0})}},
        {"delta past the row end", 4, 1, 8, {0, 2, 250, 0, 2, 6, 0, 1}, {S({0, 0, 0, 0})}},
        {"rows past the top", 1, 1, 8, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3}, {S({1, 0, 0, 0})}},
        {"end of bitmap stops decoding", 4, 1, 8, {1, 1, 0, 1, 3, 9}, {S({1, 0, 0, 0})}},
        {"data without an end code", 4, 1, 8, {2, 6}, {S({6, 6, 0, 0})}},
        {"literal cut by the data end", 4, 1, 8, {0, 4, 1, 2}, {S({1, 2, 0, 0})}},
        {"delta cut by the data end", 4, 1, 8, {1, 3, 0, 2, 1}, {S({3, 0, 0, 0})}},
        {"odd byte left over", 4, 1, 8, {1, 3, 7}, {S({3, 0, 0, 0})}},
        {"RLE4 run alternates nibbles", 5, 1, 4, {5, 0x12, 0, 1}, {S({0x12, 0x12, 0x10, 0})}},
        {"RLE4 literal", 4, 1, 4, {0, 3, 0x34, 0x50, 0, 1}, {S({0x34, 0x50, 0, 0})}},
        {"RLE4 run past the row end", 3, 1, 4, {255, 0xAB, 0, 1}, {S({0xAB, 0xA0, 0, 0})}},
        {"RLE4 literal past the row end", 3, 1, 4, {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1}, {S({0x12, 0x30, 0, 0})}},
        {"RLE4 literal cut by the data end", 8, 1, 4, {0, 8, 0x12}, {S({0x12, 0, 0, 0})}},
    };
    for (const TRleCase& C : Cases) {
        TBmpLayout Layout;
        Layout.Width = C.Width;
        Layout.Height = C.Height;
        Layout.BitCount = C.Bits;
        Layout.Compression = C.Bits == 8 ? 1 : 2;
        Layout.Pixels = C.Data;
        Layout.Palette.assign(size_t(4) << C.Bits, 0);
        TDIB D;
        LoadBMP(D, MakeBMP(Layout));
        // Loading keeps the RLE data as it is, so nothing has been expanded up to here.
        // MakeUnique(true) gives the plain store that ScanLine is then read from, and the ASSERT
        // stops the test before rows are read from a store that is still compressed.
        EXPECT_TRUE(D.Image()->Compressed) << C.Name;
        D.MakeUnique(true);
        ASSERT_FALSE(D.Image()->Compressed) << C.Name;
        for (int Y = 0; Y < C.Height; ++Y)
            EXPECT_EQ(Row(D, Y, D.WidthBytes()), C.Rows[size_t(Y)]) << C.Name << ", row " << Y;
    }
}

TEST(Rle, CompressedStoresCopyConvertAndSaveBottomUp)
{
    TBmpLayout Layout;
    Layout.Width = 4;
    Layout.Height = 2;
    Layout.BitCount = 8;
    Layout.Compression = 1;
    Layout.Palette.assign(1024, 0);
    // Entries are four bytes in the order blue, green, red, unused, so offset 4 * 7 + 2 = 30 is
    // the red of entry 7.
    Layout.Palette[4 * 7 + 2] = 200;  // entry 7 is red 200
    Layout.Pixels = {4, 7, 0, 0, 4, 1, 0, 1};
    TDIB D;
    LoadBMP(D, MakeBMP(Layout));
    ASSERT_TRUE(D.Image()->Compressed);
    const TBytes Saved = SaveBMP(D);
    int32_t Height;
    std::memcpy(&Height, Saved.data() + 22, 4);
    // Unlike uncompressed pixels, which are saved with a negative height, RLE data is written with
    // a positive one; a negative sign would turn the picture upside down.
    EXPECT_EQ(Height, 2) << "RLE data is bottom-up";
    TDIB Again;
    LoadBMP(Again, Saved);
    Again.MakeUnique(true);
    // The first run in the data is the 7s, so they belong to the bottom row, which is row 1 of
    // two.
    EXPECT_EQ(Row(Again, 1, 4), S({7, 7, 7, 7}));

    TDIB Copy(D, true);
    EXPECT_EQ(Row(Copy, 1, 4), S({7, 7, 7, 7}));
    EXPECT_EQ(Row(Copy, 0, 4), S({1, 1, 1, 1}));
    // D has had no MakeUnique call, so the conversion starts from the store as it was loaded. The
    // first pixel of the bottom row has index 7, whose red of 200 must end up in byte 2.
    D.SetBitCount(24);
    EXPECT_EQ(D.ScanLine(1)[2], 200);
}

// ---------------------------------------------------------------------------
// PNG

struct TPngCase { uint8_t ColorType, Depth; };

TEST(PngRead, EveryColourTypeAndDepthInterlacedOrNot)
{
    // These are the fifteen pairs of colour type and bit depth that the PNG standard allows.
    const TPngCase Cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                              {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    // 1 x 1 leaves six of the seven interlace passes empty, and odd widths make rows of 1, 2 and
    // 4-bit samples end inside a byte.
    const int Sizes[][2] = {{1, 1}, {3, 2}, {13, 11}, {33, 9}};
    uint64_t Seed = 1;
    for (const TPngCase& C : Cases) {
        for (uint8_t Interlace = 0; Interlace < 2; ++Interlace) {
            for (const auto& Size : Sizes) {
                // Each image gets its own seed, which is part of the failure message, so a single
                // bad combination can be run again.
                TTestRandom Rnd(++Seed);
                TPngSpec P;
                P.Width = Size[0];
                P.Height = Size[1];
                P.ColorType = C.ColorType;
                P.BitDepth = C.Depth;
                P.Interlace = Interlace;
                const int Ch = PngChannels(C.ColorType);
                const uint32_t Limit = 1u << C.Depth;
                // At 8 bits the palette stops at 200 entries while the samples run up to 255, so
                // some pixels point past its end; those are expected to be black.
                const int PaletteCount = C.ColorType == 3 ? int(std::min<uint32_t>(Limit, 200)) : 0;
                for (int I = 0; I < PaletteCount * 3; ++I) P.Palette.push_back(uint8_t(Rnd.Next()));
                for (int I = 0; I < P.Width * P.Height * Ch; ++I) P.Samples.push_back(uint16_t(Rnd.Next() % Limit));
                TDIB D;
                D.Premultiplied = false;
                // The pointer and the size come from two separate calls, so MakePNG has to build
                // the same file twice from the same P. Both temporaries last until LoadPNG
                // returns.
                D.LoadPNG(MakePNG(P).data(), MakePNG(P).size());
                // Alpha is kept for 8-bit RGBA alone. Grey with alpha and 16-bit RGBA come out as
                // 24-bit colour with the alpha dropped.
                const bool Alpha = C.ColorType == 6 && C.Depth == 8;
                const std::string Name = "type " + std::to_string(C.ColorType) + " depth " +
                                         std::to_string(C.Depth) + " interlace " + std::to_string(Interlace) +
                                         " seed " + std::to_string(Seed);
                ASSERT_EQ(D.BitCount(), Alpha ? 32 : 24) << Name;
                ASSERT_EQ(D.Width(), P.Width) << Name;
                ASSERT_EQ(D.Height(), P.Height) << Name;
                EXPECT_TRUE(D.Image()->MemoryOnly);
                // Mismatches are counted, so a broken decoder reports one failure per image
                // instead of one per pixel.
                int Bad = 0;
                for (int Y = 0; Y < P.Height; ++Y) {
                    for (int X = 0; X < P.Width; ++X) {
                        const uint16_t* Sm = &P.Samples[(size_t(Y) * P.Width + X) * Ch];
                        // 16-bit samples keep their high byte. Low grey depths are spread over 0
                        // to 255 by a factor of 255, 85 or 17 for 1, 2 or 4 bits: a 2-bit 2
                        // becomes 2 * 85 = 170.
                        auto To8 = [&](uint16_t V) -> int {
                            if (C.Depth == 16) return V >> 8;
                            if (C.Depth < 8 && C.ColorType != 3) return V * (255 / (Limit - 1));
                            return V;
                        };
                        int R, G, B, A = 255;
                        if (C.ColorType == 3) {
                            if (Sm[0] < PaletteCount) {
                                R = P.Palette[Sm[0] * 3]; G = P.Palette[Sm[0] * 3 + 1]; B = P.Palette[Sm[0] * 3 + 2];
                            } else {
                                R = G = B = 0;
                            }
                        } else if (Ch <= 2) {
                            R = G = B = To8(Sm[0]);
                        } else {
                            R = To8(Sm[0]); G = To8(Sm[1]); B = To8(Sm[2]);
                            if (Ch == 4) A = To8(Sm[3]);
                        }
                        const uint8_t* Px = D.ScanLine(Y) + X * D.BytesPerPixel();
                        if (Px[0] != B || Px[1] != G || Px[2] != R || (Alpha && Px[3] != A)) ++Bad;
                    }
                }
                EXPECT_EQ(Bad, 0) << Name;
            }
        }
    }
}

TEST(PngRead, AlphaIsPremultipliedWhenAsked)
{
    TPngSpec P;
    P.Width = 2;
    P.Samples = {200, 100, 50, 128, 10, 20, 30, 255};
    P.Width = 2;
    const TBytes F = MakePNG(P);
    TDIB D;
    D.LoadPNG(F.data(), F.size());
    // Colours are scaled by alpha / 255 and stored blue first: 200 * 128 / 255 is about 100, 100
    // gives 50 and 50 gives 25. The second pixel has alpha 255 and keeps its values. Premultiplied
    // was not set, so this is also what a new TDIB does by default.
    const uint8_t Want[8] = {25, 50, 100, 128, 30, 20, 10, 255};
    EXPECT_EQ(std::memcmp(D.Bits(), Want, 8), 0);
    // The flag takes effect while loading, so the file has to be loaded again to see the unscaled
    // values.
    D.Premultiplied = false;
    D.LoadPNG(F.data(), F.size());
    const uint8_t Straight[8] = {50, 100, 200, 128, 30, 20, 10, 255};
    EXPECT_EQ(std::memcmp(D.Bits(), Straight, 8), 0);
}

TEST(PngRead, PhysicalResolution)
{
    struct Case { bool Phys; uint32_t Ppm; int32_t Ppi; };
    // An inch is 0.0254 m: 5906 * 0.0254 = 150.01 gives 150, and 11811 * 0.0254 = 299.9994 gives
    // 300, so the result is rounded and not cut off. 2835 is 72 per inch, which is raised to 96,
    // and a zero or absent resolution gives 96 too.
    const Case Cases[] = {{true, 5906, 150}, {true, 0, 96}, {false, 0, 96}, {true, 2835, 96}, {true, 11811, 300}};
    for (const Case& C : Cases) {
        TPngSpec P;
        P.ColorType = 2;
        P.Samples = {1, 2, 3};
        P.Phys = C.Phys;
        P.PixelsPerUnit = C.Ppm;
        const TBytes F = MakePNG(P);
        TDIB D;
        // An odd value set beforehand shows that the load replaces the resolution even when the
        // file names none.
        D.PixelsPerInch = 1234;
        D.LoadPNG(F.data(), F.size());
        EXPECT_EQ(D.PixelsPerInch, C.Ppi) << C.Ppm;
    }
}

TBytes SmallPng(int32_t W = 4, int32_t H = 3)
{
    TPngSpec P;
    P.Width = W;
    P.Height = H;
    P.ColorType = 2;
    // In the default 4 x 3 size the 36 samples run from 0 to 245 without wrapping, so no two are
    // equal.
    for (int I = 0; I < W * H * 3; ++I) P.Samples.push_back(uint16_t(I * 7 % 256));
    return MakePNG(P);
}

TBytes WithImageData(const TBytes& Zlib, int32_t W = 4, int32_t H = 3, uint8_t Type = 2, uint8_t Depth = 8)
{
    // The header and the image data are independent of each other here. Tests can pair a sound
    // stream with a header that does not fit it, or a sound header with a damaged stream.
    TBytes F = PngSignature();
    Append(F, PngHeaderChunk(W, H, Depth, Type, 0));
    Append(F, PngChunk("IDAT", Zlib));
    Append(F, PngChunk("IEND", {}));
    return F;
}

TEST(PngRead, DamagedFilesAreErrorsAndChangeNothing)
{
    const TBytes Good = SmallPng();
    // One filter byte and four RGB pixels make 13 bytes per row. Raw is three such rows of zeros,
    // a valid black image with filter type 0.
    const size_t RowBytes = 1 + 4 * 3;
    TBytes Raw(RowBytes * 3, 0);
    // A null Error accepts any message, as long as there is one.
    struct Case { const char* Name; TBytes File; const char* Error; };
    std::vector<Case> Cases;
    {
        TBytes F = Good;
        // Past the 8-byte signature and the chunk's 8 bytes of length and type, offset 3 is the
        // low byte of the big-endian width. It changes 4 into 5, a size that would be legal, so
        // the checksum has to catch it.
        F[8 + 8 + 3] ^= 1;  // a byte of the IHDR body
        Cases.push_back({"IHDR CRC", F, "PNG checksum error"});
        F = Good;
        // IEND takes the last 12 bytes and the IDAT checksum the 4 before them, so 20 from the end
        // falls in the zlib stream.
        F[F.size() - 20] ^= 0x40;  // inside the IDAT data
        Cases.push_back({"IDAT CRC", F, "PNG checksum error"});
    }
    // The cuts fall in nothing at all, inside the signature, right after it, inside IHDR, right
    // after IHDR (8 + 25 = 33), one byte short of the IDAT checksum's end, and one byte short of
    // the file's end.
    for (size_t Cut : {size_t(0), size_t(5), size_t(8), size_t(20), size_t(33), Good.size() - 13, Good.size() - 1})
        Cases.push_back({"truncated file", TBytes(Good.begin(), Good.begin() + long(Cut)), nullptr});
    Cases.push_back({"one row short", WithImageData(Deflate(TBytes(Raw.begin(), Raw.end() - long(RowBytes)))),
                     "PNG data size mismatch"});
    {
        TBytes Long = Raw;
        Long.push_back(0);
        Cases.push_back({"one byte too many", WithImageData(Deflate(Long)), "PNG data size mismatch"});
        // 13000 bytes come out where the image needs 39. The answer must be the same as for a
        // single byte too many.
        TBytes Huge(RowBytes * 1000, 0);
        Cases.push_back({"inflates far past the image", WithImageData(Deflate(Huge)), "PNG data size mismatch"});
        TBytes Z = Deflate(Raw);
        Z[Z.size() - 1] ^= 1;  // the Adler-32 check
        Cases.push_back({"zlib checksum", WithImageData(Z), "PNG compressed data is invalid"});
        TBytes Cut = Deflate(Raw);
        // Just the four checksum bytes at the end of the zlib stream are gone. The pixels are
        // complete, yet the file still has to be refused.
        Cut.resize(Cut.size() - 4);
        Cases.push_back({"zlib stream cut", WithImageData(Cut), "PNG data is truncated"});
        Cases.push_back({"not zlib", WithImageData(TBytes(20, 0xFF)), "PNG compressed data is invalid"});
        TBytes BadFilter = Raw;
        // The first byte of a row is its filter type, and PNG defines 0 to 4.
        BadFilter[0] = 5;
        Cases.push_back({"filter type 5", WithImageData(Deflate(BadFilter)), "PNG filter type is invalid"});
    }
    {
        // An IEND chunk has no body: 4 bytes of length, 4 of type and 4 of checksum.
        TBytes NoEnd(Good.begin(), Good.end() - 12);
        Cases.push_back({"no IEND", NoEnd, "PNG data is truncated"});
        TBytes NoHeader = PngSignature();
        Append(NoHeader, PngChunk("IDAT", Deflate(Raw)));
        Append(NoHeader, PngChunk("IEND", {}));
        Cases.push_back({"no IHDR", NoHeader, "PNG is invalid"});
        Cases.push_back({"zero width", WithImageData(Deflate(Raw), 0, 3), "DIB is invalid"});
        Cases.push_back({"width over the limit", WithImageData(Deflate(Raw), 40000, 3), "DIB is invalid"});
        Cases.push_back({"2 GiB block", WithImageData(Deflate(Raw), 32768, 16384), "DIB is invalid"});
        Cases.push_back({"RGB of 4 bits", WithImageData(Deflate(Raw), 4, 3, 2, 4), "PNG is invalid"});
        Cases.push_back({"colour type 5", WithImageData(Deflate(Raw), 4, 3, 5, 8), "PNG is invalid"});
        Cases.push_back({"palette image without PLTE", WithImageData(Deflate(Raw), 4, 3, 3, 8), "PNG is invalid"});
        TBytes Critical = PngSignature();
        Append(Critical, PngHeaderChunk(4, 3, 8, 2, 0));
        // A capital first letter marks a PNG chunk as critical, so a reader that does not know it
        // may not skip it.
        Append(Critical, PngChunk("ABCD", {}));
        Cases.push_back({"unknown critical chunk", Critical, "PNG has an unknown critical chunk"});
    }
    TDIB D(2, 2, 32, true);
    TDIBSharedImage* Before = D.Image();
    for (const Case& C : Cases) {
        const std::string E = ErrorOf([&] { D.LoadPNG(C.File.data(), C.File.size()); });
        if (C.Error) EXPECT_EQ(E, C.Error) << C.Name;
        else EXPECT_NE(E, "") << C.Name << " of " << C.File.size() << " bytes";
        EXPECT_EQ(D.Image(), Before) << C.Name;
    }
    // After all those failures the same object must still load a good file.
    D.LoadPNG(Good.data(), Good.size());
    EXPECT_EQ(D.Width(), 4);
}

TEST(PngRead, ImageDataNearDeflatesLargestRatioLoads)
{
    // zlib packs these 16 MB of zero rows about 1028 to 1; the reader's
    // bound (1032 to 1, deflate's limit) must not refuse them.
    const int32_t N = 4096;
    // Each row is 4096 grey bytes and a filter byte, so 4096 * 4097 = 16781312 bytes go into the
    // stream.
    const TBytes Zlib = Deflate(TBytes(size_t(N) * (N + 1), 0), 9);
    // Guards the test itself: if the data packed less tightly, the load would stay far from the
    // bound and prove nothing about it.
    ASSERT_GT(size_t(N) * (N + 1), Zlib.size() * 1020);
    TBytes F = PngSignature();
    Append(F, PngHeaderChunk(N, N, 8, 0, 0));
    Append(F, PngChunk("IDAT", Zlib));
    Append(F, PngChunk("IEND", {}));
    TDIB D;
    D.LoadPNG(F.data(), F.size());
    ASSERT_EQ(D.Width(), N);
    ASSERT_EQ(D.Height(), N);
    EXPECT_EQ(D.ScanLine(N - 1)[3 * N - 1], 0);
}

TEST(PngRead, DataSplitOverManyChunksAndAncillaryChunks)
{
    TPngSpec P;
    P.Width = 7;
    P.Height = 5;
    P.ColorType = 2;
    for (int I = 0; I < 7 * 5 * 3; ++I) P.Samples.push_back(uint16_t(I));
    const TBytes Z = PngImageData(P);
    TBytes F = PngSignature();
    Append(F, PngHeaderChunk(7, 5, 8, 2, 0));
    Append(F, PngChunk("tEXt", {'a', 0, 'b'}));
    // Pieces of three bytes split the zlib stream at arbitrary places, so the reader has to join
    // the chunks into one stream. std::min keeps the last piece inside Z, and the empty IDAT added
    // after the loop has to be harmless.
    for (size_t I = 0; I < Z.size(); I += 3)
        Append(F, PngChunk("IDAT", TBytes(Z.begin() + long(I), Z.begin() + long(std::min(Z.size(), I + 3)))));
    Append(F, PngChunk("IDAT", {}));
    Append(F, PngChunk("IEND", {}));
    TDIB D;
    D.LoadPNG(F.data(), F.size());
    ASSERT_EQ(D.Width(), 7);
    // The last pixel is number 4 * 7 + 6 = 34. Its red is sample 34 * 3 = 102, stored in the third
    // byte because the bitmap keeps blue first.
    EXPECT_EQ(D.ScanLine(4)[6 * 3 + 2], (4 * 7 + 6) * 3);
}

TEST(PngWrite, RoundTripLevelsResolutionAndDepths)
{
    TDIB D(5, 3, 32, true);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 20; ++X) D.ScanLine(Y)[X] = uint8_t(Y * 40 + X * 3);
    D.PixelsPerInch = 150;
    const TBytes F = D.SavePNG();
    const TBytes Stored = D.SavePNG(1);
    // Subtracting 1 lets equal sizes pass: level 1 may not be smaller than the default level, but
    // it may tie.
    EXPECT_GT(Stored.size(), F.size() - 1);
    TPngHeader H;
    std::vector<uint8_t> Out(5 * 3 * 3);
    // Decodes straight into Out, 5 * 3 pixels of 3 bytes with 15 bytes to a row, to get at the
    // header fields that LoadPNG does not hand back.
    DecodePNG(F.data(), F.size(), [&](const TPngHeader&) { return TPngTarget{Out.data(), 15, 3}; }, &H);
    EXPECT_EQ(H.ColorType, 2);
    EXPECT_EQ(H.BitDepth, 8);
    // 150 / 0.0254 = 5905.5, written as 5906 per metre, which reads back as 150.
    EXPECT_EQ(H.PixelsPerUnitX, 5906u);
    EXPECT_EQ(H.PixelsPerUnitY, 5906u);
    EXPECT_EQ(H.PhysUnit, 1);
    for (const TBytes* File : {&F, &Stored}) {
        TDIB E;
        E.LoadPNG(File->data(), File->size());
        ASSERT_EQ(E.BitCount(), 24);
        EXPECT_EQ(E.PixelsPerInch, 150);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X)
                for (int C = 0; C < 3; ++C) EXPECT_EQ(E.ScanLine(Y)[X * 3 + C], D.ScanLine(Y)[X * 4 + C]);
    }
    // A palette bitmap is written with its colours, not black.
    TDIB P(2, 1, 8, true);
    TRGBQuad T[256] = {};
    // Blue 10, green 20 and red 30. The first pixel uses this entry, so bytes 0 and 2 of the
    // 24-bit result must be 10 and 30.
    T[3] = {10, 20, 30, 0};
    P.SetColorTable(T);
    P.Bits()[0] = 3;
    P.Bits()[1] = 0;
    const TBytes PF = P.SavePNG();
    TDIB Q;
    Q.LoadPNG(PF.data(), PF.size());
    EXPECT_EQ(Q.Bits()[0], 10);
    EXPECT_EQ(Q.Bits()[2], 30);
    EXPECT_EQ(P.BitCount(), 8) << "saving does not change the bitmap";
    TDIB Low;
    Low.PixelsPerInch = 20;
    Low.SetSize(1, 1, 24);
    const TBytes LF = Low.SavePNG();
    TDIB L2;
    L2.LoadPNG(LF.data(), LF.size());
    EXPECT_EQ(L2.PixelsPerInch, 96) << "resolutions below 96 are written as 96";
}

// ---------------------------------------------------------------------------
// TGA

TEST(TgaRead, TrueColourRowsAndDamage)
{
    TDIB D;
    // The file is an 18-byte header and 12 bytes of pixels. TGA rows carry no padding, while the
    // store pads them to 8 bytes, which is why two zeros are expected at the end of row 1.
    D.LoadTGA(MakeTGA(2, 2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).data(), 18 + 12);
    ASSERT_EQ(D.BitCount(), 24);
    EXPECT_EQ(Row(D, 0, 6), S({7, 8, 9, 10, 11, 12})) << "rows are stored bottom-up";
    EXPECT_EQ(Row(D, 1, 8), S({1, 2, 3, 4, 5, 6, 0, 0}));

    // 0x28 is bit 5 plus 8 in the low bits, the number of alpha bits. The two id bytes lie between
    // header and pixels, so failing to skip them would shift every colour.
    const TBytes Top = MakeTGA(2, 1, 2, 32, 0x28, {1, 2, 3, 4, 5, 6, 7, 8}, {'i', 'd'});
    D.LoadTGA(Top.data(), Top.size());
    EXPECT_EQ(D.BitCount(), 32);
    EXPECT_EQ(Row(D, 0, 4), S({1, 2, 3, 4})) << "descriptor bit 5 marks top-down rows; the id is skipped";

    const TBytes Sixteen = MakeTGA(2, 1, 1, 16, 0, {0x1F, 0x7C});
    D.LoadTGA(Sixteen.data(), Sixteen.size());
    EXPECT_EQ(D.BitCount(), 16);
    EXPECT_EQ(D.PixelFormatRef(), PixelFormat555());
    // Five-bit channels widen with their own top bits, as in BMP files.
    const TBytes Widened = MakeTGA(2, 2, 1, 16, 0, {0x41, 0x51, 0xFF, 0x7F});  // 10100 01010 00001, full scale
    D.LoadTGA(Widened.data(), Widened.size());
    D.SetBitCount(24);
    EXPECT_EQ(Row(D, 0, 6), S({0x08, 0x52, 165, 255, 255, 255}));

    const TBytes Before = MakeTGA(2, 3, 3, 24, 0, TBytes(27, 5));
    D.LoadTGA(Before.data(), Before.size());
    TDIBSharedImage* Kept = D.Image();
    const TBytes Short = MakeTGA(2, 3, 3, 24, 0, TBytes(26, 5));
    EXPECT_EQ(ErrorOf([&] { D.LoadTGA(Short.data(), Short.size()); }), "Stream read error");
    // 17 bytes are one short of the header itself.
    EXPECT_EQ(ErrorOf([&] { D.LoadTGA(Short.data(), 17); }), "Stream read error");
    // The 120000 bytes are exactly what 40000 pixels of 3 bytes need, so the width is the one
    // thing wrong with this file.
    const TBytes Wide = MakeTGA(2, 40000, 1, 24, 0, TBytes(120000, 5));
    EXPECT_EQ(ErrorOf([&] { D.LoadTGA(Wide.data(), Wide.size()); }), "DIB is invalid");
    const TBytes Zero = MakeTGA(2, 0, 1, 24, 0, {});
    EXPECT_EQ(ErrorOf([&] { D.LoadTGA(Zero.data(), Zero.size()); }), "DIB is invalid");
    const TBytes OneBit = MakeTGA(2, 16, 1, 1, 0, TBytes(16, 0xFF));
    EXPECT_EQ(ErrorOf([&] { D.LoadTGA(OneBit.data(), OneBit.size()); }), "DIB is invalid");
    EXPECT_EQ(D.Image(), Kept);

    // Run-length and other types leave a cleared bitmap of the header's size.
    const TBytes Rle = MakeTGA(10, 3, 2, 32, 0, {0x82, 1, 2, 3, 4});
    D.LoadTGA(Rle.data(), Rle.size());
    ASSERT_EQ(D.Width(), 3);
    ASSERT_EQ(D.Height(), 2);
    for (int I = 0; I < 24; ++I) EXPECT_EQ(D.Bits()[I], 0) << I;
}

TEST(TgaRead, EveryTypeNeedsTheBytesItsPixelsComeFrom)
{
    // Uncompressed types need every row; a run-length packet (a count byte
    // and one pixel) gives at most 128 pixels, so 8 bytes of 24-bit packets
    // cover 256 pixels at most.
    struct Case { uint8_t Type; uint16_t W, H; uint8_t Bpp; size_t Bytes; bool Loads; };
    // A 24-bit packet is 4 bytes, so 8 bytes reach 2 * 128 = 256 pixels: 16 x 16 loads and 16 x 17
    // does not. 7 bytes hold one whole packet and fall short of 129 pixels. 8-bit packets are 2
    // bytes, so 6 bytes reach 384 = 128 x 3. Type 0 is held to the uncompressed rule, 3 bytes for
    // its single pixel.
    const Case Cases[] = {
        {10, 16, 16, 24, 8, true},  {10, 16, 17, 24, 8, false}, {10, 129, 1, 24, 7, false}, {10, 1, 1, 24, 3, false},
        {11, 64, 4, 8, 4, true},    {11, 64, 5, 8, 4, false},   {9, 128, 3, 8, 6, true},
        {3, 7, 5, 8, 35, true},     {3, 7, 5, 8, 34, false},    {1, 4, 4, 8, 16, true},
        {1, 4, 4, 8, 15, false},    {0, 1, 1, 24, 0, false},    {0, 1, 1, 24, 3, true},
        {2, 3, 3, 24, 27, true},    {2, 3, 3, 24, 26, false},
    };
    for (const Case& C : Cases) {
        TDIB D(2, 2, 24, true);
        TDIBSharedImage* Before = D.Image();
        const TBytes File = MakeTGA(C.Type, C.W, C.H, C.Bpp, 0, TBytes(C.Bytes, 1));
        const std::string E = ErrorOf([&] { D.LoadTGA(File.data(), File.size()); });
        const std::string Name = "type " + std::to_string(C.Type) + ", " + std::to_string(C.W) + " x " +
                                 std::to_string(C.H) + " from " + std::to_string(C.Bytes) + " bytes";
        if (C.Loads) {
            EXPECT_EQ(E, "") << Name;
            EXPECT_EQ(D.Height(), C.H) << Name;
        } else {
            // The wording differs from BMP, where RLE data too short for the image makes the
            // bitmap invalid.
            EXPECT_EQ(E, "Stream read error") << Name;
            EXPECT_EQ(D.Image(), Before) << Name;
        }
    }
}

// ---------------------------------------------------------------------------
// Files by name

TEST(DIBFiles, TypeFollowsTheExtension)
{
    const std::string Dir = testing::TempDir();
    TDIB D(3, 2, 24, true);
    std::memset(D.Bits(), 0x5A, size_t(D.WidthBytes()) * 2);
    struct Case { const char* Name; bool Png; };
    // The extension is matched without regard to case, and a name with another extension or none
    // is saved as BMP.
    const Case Cases[] = {{"a.png", true}, {"b.PnG", true}, {"c.bmp", false}, {"d.dat", false}, {"e", false}};
    for (const Case& C : Cases) {
        const std::string Name = Dir + C.Name;
        D.SaveToFile(Name);
        const TBytes F = [&] {
            TBytes B(8);
            std::FILE* Fp = std::fopen(Name.c_str(), "rb");
            EXPECT_NE(Fp, nullptr);
            // Shrinks the buffer to what was really read, so the size check that follows catches
            // an empty or very short file.
            B.resize(std::fread(B.data(), 1, 8, Fp));
            std::fclose(Fp);
            return B;
        }();
        ASSERT_GE(F.size(), 2u) << C.Name;
        EXPECT_EQ(F[0] == 137 && F[1] == 'P', C.Png) << C.Name;
        EXPECT_EQ(F[0] == 'B' && F[1] == 'M', !C.Png) << C.Name;
        std::remove(Name.c_str());
    }
    D.SaveToFile(Dir + "round.bmp");
    TDIB E;
    E.LoadFromFile(Dir + "round.BMP" == Dir + "round.bmp" ? Dir + "round.bmp" : Dir + "round.bmp");
    EXPECT_EQ(Row(E, 1, 9), Row(D, 1, 9));
    std::remove((Dir + "round.bmp").c_str());
    // The upper-case extension checks that loading ignores case as well.
    WriteFileBytes(Dir + "t.TGA", MakeTGA(2, 1, 1, 24, 0, {1, 2, 3}));
    E.LoadFromFile(Dir + "t.TGA");
    EXPECT_EQ(E.Bits()[2], 3);
    std::remove((Dir + "t.TGA").c_str());
    // rfind with position 0 is a test for the start of the text, as the message may go on after
    // these words.
    EXPECT_EQ(ErrorOf([&] { E.LoadFromFile(Dir + "missing.png"); }).rfind("Cannot open file", 0), 0u);
    // x.gif was never created, so this message shows that the extension is judged before the file
    // is opened. The extension is quoted in capitals.
    EXPECT_EQ(ErrorOf([&] { E.LoadFromFile(Dir + "x.gif"); }), "Unknown picture file extension (GIF)");
}

}  // namespace
