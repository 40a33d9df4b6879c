// Bitmap files: BMP after Microsoft's "Bitmap Storage" documentation
// (BITMAPFILEHEADER, BITMAPCOREHEADER, BITMAPINFOHEADER, and "Bitmap
// Compression" for RLE8 and RLE4), TGA after Truevision's file format,
// version 2.0 (uncompressed true-colour images, type 2), and PNG through
// PngCodec.
#include "graphics/DIBmp.h"

#include "graphics/DIBPlatform.h"
#include "graphics/DIBRowOps.h"
#include "graphics/PixelBlock.h"
#include "graphics/PngCodec.h"
#include "base/Errors.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic("DIB is invalid"); }

uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
uint32_t LE32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }

void PutLE16(uint8_t* P, uint32_t V) { P[0] = uint8_t(V); P[1] = uint8_t(V >> 8); }
void PutLE32(uint8_t* P, uint32_t V) { for (int I = 0; I < 4; ++I) P[I] = uint8_t(V >> (8 * I)); }

std::string UpperExtension(const std::string& Name)
{
    const size_t Dot = Name.find_last_of('.');
    const size_t Sep = Name.find_last_of("/\\");
    if (Dot == std::string::npos || (Sep != std::string::npos && Dot < Sep)) return std::string();
    std::string E = Name.substr(Dot);
    for (char& C : E) C = char(std::toupper(static_cast<unsigned char>(C)));
    return E;
}

using TStoreHolder = std::unique_ptr<TDIBSharedImage>;

// One colour channel of a BI_BITFIELDS header: where its bits lie in the
// pixel value.
struct TMaskField {
    uint32_t Mask = 0;
    int32_t Shift = 0, Bits = 0;
};

// Red, green and blue masks of 16- and 32-bit pixels. Each must be one run
// of set bits inside the pixel, and no two may share a bit; anything else
// describes no colour a reader could recover.
bool ReadMaskFields(const uint32_t (&Masks)[3], uint32_t PixelBits, TMaskField (&F)[3])
{
    uint32_t Used = 0;
    for (int I = 0; I < 3; ++I) {
        const uint32_t M = Masks[I];
        if (!M || (PixelBits < 32 && (M >> PixelBits)) || (M & Used)) return false;
        const int32_t Shift = std::countr_zero(M);
        const uint32_t Run = M >> Shift;
        if (Run & (Run + 1)) return false;
        F[I] = {M, Shift, std::popcount(Run)};
        Used |= M;
    }
    return true;
}

// Moves 16-bit pixels whose channels lie elsewhere to the positions of the
// store's format (red highest, blue at bit 0, same widths), row by row in
// place. Bits outside the three masks are dropped.
void RepackRows16(TDIBSharedImage& S, const TMaskField (&F)[3])
{
    const int32_t To[3] = {F[1].Bits + F[2].Bits, F[2].Bits, 0};
    for (int32_t Y = 0; Y < S.Height; ++Y) {
        uint8_t* P = S.Bits + static_cast<ptrdiff_t>(Y) * S.WidthBytes;
        for (int32_t X = 0; X < S.Width; ++X, P += 2) {
            const uint32_t V = LE16(P);
            uint32_t N = 0;
            for (int I = 0; I < 3; ++I) N |= ((V & F[I].Mask) >> F[I].Shift) << To[I];
            PutLE16(P, N);
        }
    }
}

// Turns 32-bit pixels of any masks of up to eight bits per channel into
// blue, green, red bytes, each channel widened by ExpandChannel. The fourth
// byte stays as stored when no mask reaches into it, as it does for the
// standard masks; when colour lives there the pixel is opaque.
void ExpandRows32(TDIBSharedImage& S, const TMaskField (&F)[3])
{
    uint8_t Table[3][256];
    for (int I = 0; I < 3; ++I)
        for (uint32_t V = 0; V < (1u << F[I].Bits); ++V) Table[I][V] = ExpandChannel(V, F[I].Bits);
    const bool KeepAlpha = !((F[0].Mask | F[1].Mask | F[2].Mask) & 0xFF000000u);
    for (int32_t Y = 0; Y < S.Height; ++Y) {
        uint8_t* P = S.Bits + static_cast<ptrdiff_t>(Y) * S.WidthBytes;
        for (int32_t X = 0; X < S.Width; ++X, P += 4) {
            const uint32_t V = LE32(P);
            const uint8_t R = Table[0][(V & F[0].Mask) >> F[0].Shift];
            const uint8_t G = Table[1][(V & F[1].Mask) >> F[1].Shift];
            const uint8_t B = Table[2][(V & F[2].Mask) >> F[2].Shift];
            P[0] = B;
            P[1] = G;
            P[2] = R;
            if (!KeepAlpha) P[3] = 0xFF;
        }
    }
}

// The most pixels BMP RLE data of Bytes bytes can give: its best code is a
// run of 255 pixels in two bytes. End-of-line, delta and end-of-bitmap codes
// skip pixels instead of giving them, and are held to the same rate, so a
// few bytes cannot stand for a gigabyte of background.
int64_t MostRlePixels(uint32_t Bytes) { return int64_t(Bytes / 2) * 255; }

// Reads Count bytes from a stream that cannot tell how much it holds, in
// steps: a claim past the stream's end fails after reading what is there,
// not after allocating the claim.
std::vector<uint8_t> ReadInSteps(TBitmapStream& Stream, size_t Count)
{
    std::vector<uint8_t> Data;
    while (Data.size() < Count) {
        const size_t Done = Data.size();
        const size_t Step = std::min<size_t>(Count - Done, size_t(1) << 20);
        Data.resize(Done + Step);
        Stream.ReadBuffer(Data.data() + Done, Step);
    }
    return Data;
}

}  // namespace

// ---------------------------------------------------------------------------
// RLE

void DecodeDIBRLE(const TDIBSharedImage& S, TDIBSharedImage& D)
{
    DIBZeroBytes(D.Bits, static_cast<size_t>(D.Size));
    const uint8_t* P = S.Bits;
    const size_t N = P ? S.Header().biSizeImage : 0;
    const bool Four = S.BitCount == 4;
    const int64_t W = D.Width, H = D.Height;
    int64_t X = 0, Y = 0;  // Y counts rows from the bottom of the image
    uint8_t* Row = D.Bits + (H - 1) * D.WidthBytes;
    auto NextRows = [&](int64_t DY) {
        Y += DY;
        if (Y < H) Row = D.Bits + (H - 1 - Y) * D.WidthBytes;
    };
    auto Put = [&](int64_t At, uint8_t V) {
        if (Four) {
            const int Sh = (At & 1) ? 0 : 4;
            Row[At >> 1] = uint8_t((Row[At >> 1] & ~(15 << Sh)) | (V << Sh));
        } else {
            Row[At] = V;
        }
    };
    size_t I = 0;
    while (I + 2 <= N && Y < H) {
        const uint8_t Count = P[I], V = P[I + 1];
        I += 2;
        if (Count > 0) {
            // A run that passes the end of the row is cut there.
            const int64_t End = std::min<int64_t>(X + Count, W);
            for (int64_t K = X; K < End; ++K) Put(K, Four ? ((K - X) & 1 ? V & 15 : V >> 4) : V);
            X += Count;
        } else if (V == 0) {
            X = 0;
            NextRows(1);
        } else if (V == 1) {
            break;
        } else if (V == 2) {
            if (I + 2 > N) break;
            X += P[I];
            NextRows(P[I + 1]);
            I += 2;
        } else {
            const size_t Bytes = Four ? (size_t(V) + 1) / 2 : V;
            const size_t Have = std::min(Bytes, N - I);
            const int64_t Pixels = std::min<int64_t>(V, Four ? int64_t(Have) * 2 : int64_t(Have));
            const int64_t End = std::min<int64_t>(X + Pixels, W);
            for (int64_t K = X; K < End; ++K) {
                const int64_t J = K - X;
                Put(K, Four ? (J & 1 ? P[I + J / 2] & 15 : P[I + J / 2] >> 4) : P[I + J]);
            }
            X += V;
            I += Bytes;
            I = (I + 1) & ~size_t(1);
        }
    }
}

// ---------------------------------------------------------------------------
// BMP

void TDIB::LoadFromStream(TBitmapStream& Stream)
{
    uint8_t F[14];
    const size_t N = Stream.Read(F, 14);
    if (N == 0) return;
    if (N < 14 || LE16(F) != 0x4D42) Invalid();
    ReadData(Stream);
}

void TDIB::ReadData(TBitmapStream& Stream)
{
    uint8_t Raw[40] = {};
    const size_t N = Stream.Read(Raw, 4);
    if (N == 0) return;
    if (N < 4) Invalid();
    const uint32_t HeaderSize = LE32(Raw);
    int64_t Width, Height;
    uint32_t BitCount, Compression = 0, ClrUsed = 0, SizeImage = 0;
    bool Core;
    if (HeaderSize == 12) {
        Stream.ReadBuffer(Raw + 4, 8);
        Width = LE16(Raw + 4);
        Height = LE16(Raw + 6);
        BitCount = LE16(Raw + 10);
        Core = true;
    } else if (HeaderSize == 40) {
        Stream.ReadBuffer(Raw + 4, 36);
        Width = int32_t(LE32(Raw + 4));
        Height = int32_t(LE32(Raw + 8));
        BitCount = LE16(Raw + 14);
        Compression = LE32(Raw + 16);
        SizeImage = LE32(Raw + 20);
        ClrUsed = LE32(Raw + 32);
        Core = false;
    } else {
        Invalid();
    }
    const bool TopDown = Height < 0;
    if (TopDown) Height = -Height;
    TDIBLayout Layout;
    if (!ComputeDIBLayout(Width, Height, BitCount, Layout) || Compression > 3) Invalid();
    // RLE8 only describes 8-bit pixels and RLE4 4-bit ones.
    if ((Compression == BI_RLE8_ && BitCount != 8) || (Compression == BI_RLE4_ && BitCount != 4)) Invalid();

    TPixelFormat Format = BitCount == 16 ? PixelFormat555() : PixelFormat888();
    // Pixels whose masks differ from the store's layout are moved into it
    // after reading.
    TMaskField Fields[3];
    bool Repack = false;
    if (Compression == BI_BITFIELDS_) {
        uint8_t M[12];
        Stream.ReadBuffer(M, 12);
        const uint32_t Masks[3] = {LE32(M), LE32(M + 4), LE32(M + 8)};
        TPixelFormat Masked;
        if (!PixelFormatFromMasks(Masks[0], Masks[1], Masks[2], Masked)) Invalid();
        if (BitCount == 16) {
            if (!ReadMaskFields(Masks, 16, Fields)) Invalid();
            Format = Masked;
            Repack = uint32_t(Format.RMask) != Masks[0] || uint32_t(Format.GMask) != Masks[1] ||
                     uint32_t(Format.BMask) != Masks[2];
        } else if (BitCount == 32) {
            // A 32-bit store has one byte per channel; wider channels are
            // refused rather than cut.
            if (!ReadMaskFields(Masks, 32, Fields) || Fields[0].Bits > 8 || Fields[1].Bits > 8 || Fields[2].Bits > 8)
                Invalid();
            Repack = Masks[0] != 0x00FF0000u || Masks[1] != 0x0000FF00u || Masks[2] != 0x000000FFu;
        }
    }
    uint32_t Colours = ClrUsed;
    if (Colours == 0 && BitCount <= 8) Colours = 1u << BitCount;
    if (Colours > 256) Colours = 256;
    TRGBQuad Table[256] = {};
    const size_t EntrySize = Core ? 3 : 4;
    uint8_t Entries[256 * 4];
    Stream.ReadBuffer(Entries, Colours * EntrySize);
    for (uint32_t I = 0; I < Colours; ++I)
        Table[I] = {Entries[I * EntrySize], Entries[I * EntrySize + 1], Entries[I * EntrySize + 2], 0};

    const bool Rle = Compression == BI_RLE8_ || Compression == BI_RLE4_;
    // The pixels must be able to come from the bytes there are before their
    // block is allocated: rows x stride of them, or RLE data that could
    // cover the image.
    if (Rle && (SizeImage > MaxDIBBlockSize || Width * Height > MostRlePixels(SizeImage))) Invalid();
    const size_t Need = Rle ? SizeImage : static_cast<size_t>(Layout.Size);
    std::vector<uint8_t> Held;
    std::optional<TBitmapReadView> HeldView;
    TBitmapStream* Pixels = &Stream;
    const size_t Left = Stream.Remaining();
    if (Left == UnknownStreamSize) {
        Held = ReadInSteps(Stream, Need);
        Pixels = &HeldView.emplace(Held.data(), Held.size());
    } else if (Need > Left) {
        throw EReadError("Stream read error");
    }
    TStoreHolder S(TDIBSharedImage::Build(int32_t(Width), int32_t(Height), int32_t(BitCount), Format, Table,
                                          FImage->MemoryOnly, Rle));
    if (Rle) {
        S->Bits = AllocPixelBlock(Need);
        Pixels->ReadBuffer(S->Bits, Need);
        S->Header().biSizeImage = SizeImage;
    } else if (TopDown) {
        Pixels->ReadBuffer(S->Bits, static_cast<size_t>(S->Size));
    } else {
        for (int32_t Y = S->Height - 1; Y >= 0; --Y)
            Pixels->ReadBuffer(S->Bits + static_cast<ptrdiff_t>(Y) * S->WidthBytes, static_cast<size_t>(S->WidthBytes));
    }
    if (Repack) {
        if (BitCount == 16) RepackRows16(*S, Fields);
        else ExpandRows32(*S, Fields);
    }
    SetImage(S.release());
    Changed();
}

void TDIB::WriteData(TBitmapStream& Stream)
{
    TDIBSharedImage* S = FImage;
    if (S->Size == 0) return;
    if (!S->MemoryOnly) DIBGdiFlush();
    if (S->Compressed) {
        // RLE rows run bottom-up; the header must say so for other readers.
        std::vector<uint8_t> Info(S->BitmapInfo, S->BitmapInfo + S->BitmapInfoSize);
        PutLE32(Info.data() + 8, uint32_t(S->Height));
        Stream.Write(Info.data(), Info.size());
    } else {
        Stream.Write(S->BitmapInfo, static_cast<size_t>(S->BitmapInfoSize));
    }
    Stream.Write(S->Bits, S->Header().biSizeImage);
}

void TDIB::SaveToStream(TBitmapStream& Stream)
{
    TDIBSharedImage* S = FImage;
    if (S->Size == 0) return;
    uint8_t F[14] = {};
    PutLE16(F, 0x4D42);
    PutLE32(F + 2, uint32_t(14 + S->BitmapInfoSize) + S->Header().biSizeImage);
    PutLE32(F + 10, uint32_t(14 + S->BitmapInfoSize));
    Stream.Write(F, 14);
    WriteData(Stream);
}

// ---------------------------------------------------------------------------
// PNG

void TDIB::LoadPNG(const uint8_t* Data, size_t Size)
{
    TStoreHolder S;
    TPngHeader Header;
    DecodePNG(
        Data, Size,
        [&](const TPngHeader& H) {
            const bool Alpha = H.BitDepth == 8 && H.ColorType == 6;
            S.reset(TDIBSharedImage::Build(H.Width, H.Height, Alpha ? 32 : 24, PixelFormat888(), nullptr, true, false));
            return TPngTarget{S->Bits, S->WidthBytes, Alpha ? 4 : 3};
        },
        &Header);
    if (S->BitCount == 32 && Premultiplied)
        for (int32_t Y = 0; Y < S->Height; ++Y)
            DIBPremultiplyRow(S->Bits + static_cast<ptrdiff_t>(Y) * S->WidthBytes, S->Width);
    SetImage(S.release());
    const double Ppi = std::nearbyint(double(Header.HasPhys ? Header.PixelsPerUnitX : 0) / 39.37007874015748);
    PixelsPerInch = Ppi > 96 ? (Ppi > INT32_MAX ? INT32_MAX : int32_t(Ppi)) : 96;
    Changed();
}

std::vector<uint8_t> TDIB::SavePNG(uint32_t Options)
{
    if (GetEmpty()) return {};
    // Only 24- and 32-bit pixels map onto RGB directly; other depths are
    // converted on a temporary bitmap instead of being written black.
    TDIB Temp;
    TDIB* Src = this;
    if (FBitCount != 24 && FBitCount != 32) {
        Temp.SetImage(FImage);
        Temp.SetBitCount(24);
        Src = &Temp;
    }
    const double Ppm = std::nearbyint(std::max(PixelsPerInch, 96) * 39.37007874015748);
    TDIBSharedImage* S = Src->FImage;
    if (!S->MemoryOnly) DIBGdiFlush();
    return EncodePNG(S->Bits, S->WidthBytes, S->Width, S->Height, S->BitCount / 8,
                     Ppm > 4294967295.0 ? 0xFFFFFFFFu : uint32_t(Ppm), (Options & 1) ? 0 : PngDefaultLevel);
}

// ---------------------------------------------------------------------------
// TGA

void TDIB::LoadTGA(const uint8_t* Data, size_t Size)
{
    if (Size < 18) throw EReadError("Stream read error");
    const uint8_t IdLength = Data[0], ColorMapType = Data[1], ImageType = Data[2];
    const uint32_t MapLength = LE16(Data + 5), MapDepth = Data[7];
    const int32_t Width = LE16(Data + 12), Height = LE16(Data + 14);
    const uint8_t Bpp = Data[16], Descriptor = Data[17];
    const int32_t BitCount = Bpp == 15 ? 16 : Bpp;
    TDIBLayout Layout;
    if (!ComputeDIBLayout(Width, Height, BitCount, Layout)) Invalid();
    const size_t BytesPerPixel = Bpp == 15 || Bpp == 16 ? 2 : Bpp == 24 ? 3 : Bpp == 32 ? 4 : 1;
    const size_t RowBytes = BytesPerPixel * size_t(Width);
    // The identification field and a colour map, when present, lie between
    // the header and the pixels.
    const size_t Offset = 18 + size_t(IdLength) + (ColorMapType ? MapLength * ((MapDepth + 7) / 8) : 0);
    // One byte per pixel cannot fit a row of 1 or 4 bits.
    if (ImageType == 2 && BitCount < 8) Invalid();
    // Whatever the type, the pixels must be able to come from the bytes
    // after the header before their block is allocated: rows of RowBytes,
    // or for the run-length types (9 to 11) packets of a count byte and one
    // pixel that it repeats up to 128 times.
    const size_t Left = Offset < Size ? Size - Offset : 0;
    const bool Rle = ImageType >= 9 && ImageType <= 11;
    if (Rle ? uint64_t(Width) * uint64_t(Height) > Left / (1 + BytesPerPixel) * 128 : Left / RowBytes < size_t(Height))
        throw EReadError("Stream read error");
    // Only uncompressed true colour is read; anything else is a cleared bitmap.
    TStoreHolder S(TDIBSharedImage::Build(Width, Height, BitCount, BitCount == 16 ? PixelFormat555() : PixelFormat,
                                          FImage->ColorTable, FImage->MemoryOnly, false, ImageType != 2));
    if (!S->MemoryOnly) DIBGdiFlush();
    if (ImageType == 2) {
        const bool TopDown = Descriptor & 0x20;
        for (int32_t R = 0; R < Height; ++R) {
            uint8_t* Row = S->Bits + static_cast<ptrdiff_t>(TopDown ? R : Height - 1 - R) * S->WidthBytes;
            DIBCopyBytes(Row, Data + Offset + size_t(R) * RowBytes, RowBytes);
            DIBZeroBytes(Row + RowBytes, static_cast<size_t>(S->WidthBytes) - RowBytes);
        }
    }
    SetImage(S.release());
    Changed();
}

// ---------------------------------------------------------------------------
// By file name

TDIB::TOtherFileLoader TDIB::OtherFileLoader = nullptr;

void TDIB::LoadFromFile(const std::string& FileName)
{
    const std::string Ext = UpperExtension(FileName);
    if (Ext == ".BMP") {
        TBitmapFileStream F(FileName, false);
        LoadFromStream(F);
    } else if (Ext == ".PNG") {
        const std::vector<uint8_t> Bytes = ReadWholeFile(FileName);
        LoadPNG(Bytes.data(), Bytes.size());
    } else if (Ext == ".TGA") {
        const std::vector<uint8_t> Bytes = ReadWholeFile(FileName);
        LoadTGA(Bytes.data(), Bytes.size());
    } else if (OtherFileLoader) {
        OtherFileLoader(*this, FileName);
        MakeMemoryOnly();
    } else {
        throw EInvalidGraphic("Unknown picture file extension (" + (Ext.empty() ? std::string() : Ext.substr(1)) + ")");
    }
}

void TDIB::SaveToFile(const std::string& FileName, uint32_t Options)
{
    if (UpperExtension(FileName) == ".PNG") {
        const std::vector<uint8_t> Bytes = SavePNG(Options);
        TBitmapFileStream F(FileName, true);
        F.Write(Bytes.data(), Bytes.size());
        F.Close();
    } else {
        TBitmapFileStream F(FileName, true);
        SaveToStream(F);
        F.Close();
    }
}
