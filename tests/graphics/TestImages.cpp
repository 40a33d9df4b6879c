/*
 * Builds BMP, PNG and TGA files as byte vectors and writes them to disk. LE serves the
 * little-endian BMP and TGA fields, BE32 the big-endian PNG ones. For a PNG, PngImageData filters
 * and packs the samples, Deflate compresses them, and PngChunk wraps the result with length and
 * CRC before MakePNG joins the chunks. Fields are written as given, without checks, so callers can
 * also describe files that a reader must refuse.
 */
#include "TestImages.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Appends the low N bytes of V, lowest first, and drops the rest: 0x0102 with N = 2 gives 02 01.
void LE(TBytes& B, uint64_t V, int N)
{
    for (int I = 0; I < N; ++I) B.push_back(uint8_t(V >> (8 * I)));
}

void BE32(TBytes& B, uint32_t V)
{
    for (int I = 3; I >= 0; --I) B.push_back(uint8_t(V >> (8 * I)));
}

}  // namespace

void Append(TBytes& To, const TBytes& From) { To.insert(To.end(), From.begin(), From.end()); }

TBytes MakeBMP(const TBmpLayout& S)
{
    TBytes Info;
    LE(Info, S.HeaderSize, 4);
    if (S.HeaderSize == 12) {
        // The short header has 16-bit sizes, so larger values are cut. Compression, SizeImage and
        // ClrUsed have no field in it and are ignored.
        LE(Info, uint16_t(S.Width), 2);
        LE(Info, uint16_t(S.Height), 2);
        LE(Info, 1, 2);
        LE(Info, S.BitCount, 2);
    } else {
        LE(Info, uint32_t(S.Width), 4);
        // The cast keeps a negative height as two's complement: -3 is stored as 0xFFFFFFFD.
        LE(Info, uint32_t(S.Height), 4);
        LE(Info, 1, 2);
        LE(Info, S.BitCount, 2);
        LE(Info, S.Compression, 4);
        // Any non-negative SizeImage is written as it stands, even when it disagrees with the
        // pixel data.
        LE(Info, uint32_t(S.SizeImage < 0 ? S.Pixels.size() : uint64_t(S.SizeImage)), 4);
        LE(Info, 2835, 4);
        LE(Info, 2835, 4);
        LE(Info, S.ClrUsed, 4);
        LE(Info, 0, 4);
        // Longer headers are filled up with zeros to the size they declare.
        if (S.HeaderSize > 40) Info.resize(S.HeaderSize, 0);
    }
    for (uint32_t M : S.Masks) LE(Info, M, 4);
    Append(Info, S.Palette);
    TBytes F = {'B', 'M'};
    // 14 is the length of the file header. Info holds masks and palette by now, so the same sum
    // without the pixels gives their offset: 54 for a plain 24-bit file.
    LE(F, 14 + Info.size() + S.Pixels.size(), 4);
    LE(F, 0, 4);
    LE(F, 14 + Info.size(), 4);
    Append(F, Info);
    Append(F, S.Pixels);
    return F;
}

int PngChannels(uint8_t ColorType)
{
    switch (ColorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

TBytes PngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

TBytes PngChunk(const char* Type, const TBytes& Body)
{
    TBytes C;
    BE32(C, uint32_t(Body.size()));
    // Type must have at least four characters. The CRC covers type and body but not the length, so
    // those two are joined first.
    TBytes TB(Type, Type + 4);
    Append(TB, Body);
    Append(C, TB);
    BE32(C, uint32_t(crc32(0, TB.data(), uInt(TB.size()))));
    return C;
}

TBytes PngHeaderChunk(int32_t Width, int32_t Height, uint8_t Depth, uint8_t ColorType, uint8_t Interlace)
{
    TBytes B;
    BE32(B, uint32_t(Width));
    BE32(B, uint32_t(Height));
    B.push_back(Depth);
    B.push_back(ColorType);
    // Compression and filter method; zero is the only value PNG defines for either.
    B.push_back(0);
    B.push_back(0);
    B.push_back(Interlace);
    return PngChunk("IHDR", B);
}

TBytes Deflate(const TBytes& Raw, int Level)
{
    // The buffer starts at zlib's worst-case size; compress2 then sets Len to the bytes really
    // used, and the vector is cut to that.
    uLongf Len = compressBound(uLong(Raw.size()));
    TBytes Out(Len);
    compress2(Out.data(), &Len, Raw.data(), uLong(Raw.size()), Level);
    Out.resize(Len);
    return Out;
}

TBytes PngImageData(const TPngSpec& S)
{
    struct Pass { int X0, Y0, DX, DY; };
    const Pass Adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass Whole[1] = {{0, 0, 1, 1}};
    const Pass* Passes = S.Interlace ? Adam7 : Whole;
    const int Ch = PngChannels(S.ColorType);
    // Distance in bytes to the matching byte of the pixel on the left, at least 1: 1-bit grey
    // gives 1, 16-bit RGB gives 6.
    const int Bpp = (Ch * S.BitDepth + 7) / 8;
    TBytes Raw;
    int RowNo = 0;
    for (int P = 0; P < (S.Interlace ? 7 : 1); ++P) {
        const Pass& Q = Passes[P];
        // A pass without pixels adds nothing, not even filter bytes; an image 4 wide has no second
        // pass.
        if (Q.X0 >= S.Width || Q.Y0 >= S.Height) continue;
        // Rounds up, so a partly covered last step still counts: width 11 in the first pass gives
        // (11 + 7) / 8 = 2, columns 0 and 8.
        const int Cols = (S.Width - Q.X0 + Q.DX - 1) / Q.DX;
        const size_t N = (size_t(Cols) * Ch * S.BitDepth + 7) / 8;
        // Starts from zeros for each pass, because a pass is filtered like an image of its own.
        TBytes Prior(N, 0);
        for (int Y = Q.Y0; Y < S.Height; Y += Q.DY) {
            TBytes Row(N, 0);
            size_t Bit = 0;
            for (int C = 0; C < Cols; ++C) {
                const int X = Q.X0 + C * Q.DX;
                for (int K = 0; K < Ch; ++K) {
                    const uint16_t V = S.Samples[(size_t(Y) * S.Width + X) * Ch + K];
                    if (S.BitDepth == 16) {
                        Row[Bit / 8] = uint8_t(V >> 8);
                        Row[Bit / 8 + 1] = uint8_t(V);
                    } else if (S.BitDepth == 8) {
                        Row[Bit / 8] = uint8_t(V);
                    } else {
                        // Samples fill a byte from its high bits: at depth 2 the second sample is
                        // shifted left by 4. A value of 2^BitDepth or more would spill into its
                        // neighbours.
                        Row[Bit / 8] |= uint8_t(V << (8 - S.BitDepth - Bit % 8));
                    }
                    Bit += S.BitDepth;
                }
            }
            // RowNo runs on across passes, so short passes still get different filters.
            const int F = RowNo++ % 5;
            Raw.push_back(uint8_t(F));
            for (size_t I = 0; I < N; ++I) {
                // A is the byte to the left, B the one above, C the one above left. They are read
                // from unfiltered rows, since the differences go to Raw and leave Row untouched.
                const int A = I >= size_t(Bpp) ? Row[I - Bpp] : 0, B = Prior[I], C = I >= size_t(Bpp) ? Prior[I - Bpp] : 0;
                int Pred = 0;
                if (F == 1) Pred = A;
                else if (F == 2) Pred = B;
                else if (F == 3) Pred = (A + B) / 2;
                else if (F == 4) {
                    // Paeth predictor: takes the neighbour nearest to A + B - C, with ties going
                    // to A, then B. For A = 10, B = 20, C = 10 the estimate is 20, so B is chosen.
                    const int P0 = A + B - C, PA = std::abs(P0 - A), PB = std::abs(P0 - B), PC = std::abs(P0 - C);
                    Pred = (PA <= PB && PA <= PC) ? A : (PB <= PC ? B : C);
                }
                // The difference wraps modulo 256: 5 - 250 is stored as 11, and 11 + 250 wraps
                // back to 5.
                Raw.push_back(uint8_t(Row[I] - Pred));
            }
            Prior = Row;
        }
    }
    return Deflate(Raw, S.Level);
}

TBytes MakePNG(const TPngSpec& S)
{
    TBytes F = PngSignature();
    Append(F, PngHeaderChunk(S.Width, S.Height, S.BitDepth, S.ColorType, S.Interlace));
    // PNG requires the palette and pHYs to come before the image data.
    if (!S.Palette.empty()) Append(F, PngChunk("PLTE", S.Palette));
    if (S.Phys) {
        TBytes B;
        BE32(B, S.PixelsPerUnit);
        BE32(B, S.PixelsPerUnit);
        B.push_back(1);
        Append(F, PngChunk("pHYs", B));
    }
    Append(F, PngChunk("IDAT", PngImageData(S)));
    Append(F, PngChunk("IEND", {}));
    return F;
}

TBytes MakeTGA(uint8_t ImageType, uint16_t Width, uint16_t Height, uint8_t Bpp, uint8_t Descriptor,
               const TBytes& Pixels, const TBytes& Id)
{
    TBytes F;
    // The length field is one byte, so Id may hold at most 255 bytes. With the fields below it
    // makes up an 18-byte header, after which Id and then the pixels follow.
    F.push_back(uint8_t(Id.size()));
    F.push_back(0);
    F.push_back(ImageType);
    LE(F, 0, 5);
    LE(F, 0, 4);
    LE(F, Width, 2);
    LE(F, Height, 2);
    F.push_back(Bpp);
    F.push_back(Descriptor);
    Append(F, Id);
    Append(F, Pixels);
    return F;
}

bool WriteFileBytes(const std::string& Name, const TBytes& Bytes)
{
    std::FILE* F = std::fopen(Name.c_str(), "wb");
    if (!F) return false;
    const bool Ok = std::fwrite(Bytes.data(), 1, Bytes.size(), F) == Bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk only then.
    return std::fclose(F) == 0 && Ok;
}
