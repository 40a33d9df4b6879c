// PNG codec after the W3C recommendation for Portable Network Graphics,
// second edition (ISO/IEC 15948:2003): chunk layout and CRC
// (clause 5), IHDR, PLTE, IDAT, IEND and pHYs (clause 11), filtering
// (clause 9) and Adam7 interlacing (clause 8). The zlib stream is RFC 1950.
#include "graphics/PngCodec.h"

#include "graphics/PixelBlock.h"
#include "base/Errors.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void Fail(const char* Text) { throw EInvalidGraphic(Text); }

uint32_t BE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

struct TSegment {
    const uint8_t* Data;
    size_t Size;
};

struct TPass {
    int32_t X0, Y0, DX, DY;
};
const TPass Adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const TPass Whole = {0, 0, 1, 1};

// The pixels of one pass and the bytes of each of its rows after the filter
// byte; an empty pass has no rows and no bytes.
struct TPassShape {
    int32_t Columns = 0, Rows = 0;
    size_t RowBytes = 0;
};

TPassShape ShapeOf(int32_t Width, int32_t Height, const TPass& P, int32_t BitsPerPixel)
{
    if (P.X0 >= Width || P.Y0 >= Height) return {};
    TPassShape S;
    S.Columns = (Width - P.X0 + P.DX - 1) / P.DX;
    S.Rows = (Height - P.Y0 + P.DY - 1) / P.DY;
    S.RowBytes = (size_t(S.Columns) * BitsPerPixel + 7) / 8;
    return S;
}

int32_t ChannelsOf(uint8_t ColorType)
{
    switch (ColorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
    }
}

bool ValidDepth(uint8_t ColorType, uint8_t Depth)
{
    switch (ColorType) {
    case 0: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
    case 3: return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
    case 2: case 4: case 6: return Depth == 8 || Depth == 16;
    default: return false;
    }
}

inline uint8_t Paeth(int A, int B, int C)
{
    const int P = A + B - C;
    const int PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    if (PA <= PB && PA <= PC) return uint8_t(A);
    return PB <= PC ? uint8_t(B) : uint8_t(C);
}

// Reverses the filter of one row in place; Prior is the previous unfiltered
// row of the same pass (all zero for the first).
void Unfilter(uint8_t Type, uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp)
{
    switch (Type) {
    case 0: break;
    case 1:
        for (size_t I = Bpp; I < N; ++I) Row[I] = uint8_t(Row[I] + Row[I - Bpp]);
        break;
    case 2:
        for (size_t I = 0; I < N; ++I) Row[I] = uint8_t(Row[I] + Prior[I]);
        break;
    case 3:
        for (size_t I = 0; I < Bpp && I < N; ++I) Row[I] = uint8_t(Row[I] + (Prior[I] >> 1));
        for (size_t I = Bpp; I < N; ++I) Row[I] = uint8_t(Row[I] + ((Row[I - Bpp] + Prior[I]) >> 1));
        break;
    case 4:
        for (size_t I = 0; I < Bpp && I < N; ++I) Row[I] = uint8_t(Row[I] + Prior[I]);
        for (size_t I = Bpp; I < N; ++I) Row[I] = uint8_t(Row[I] + Paeth(Row[I - Bpp], Prior[I], Prior[I - Bpp]));
        break;
    default: Fail("PNG filter type is invalid");
    }
}

// Feeds the IDAT segments to inflate and hands out exact row sizes.
class TInflater {
public:
    explicit TInflater(const std::vector<TSegment>& Segments) : FSegments(Segments)
    {
        std::memset(&FZ, 0, sizeof FZ);
        if (inflateInit(&FZ) != Z_OK) throw EOutOfResources("PNG decoder cannot be made");
    }
    ~TInflater() { inflateEnd(&FZ); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    void Read(uint8_t* Dest, size_t N)
    {
        FZ.next_out = Dest;
        FZ.avail_out = static_cast<uInt>(N);
        while (FZ.avail_out) {
            if (FEnded) Fail("PNG data size mismatch");
            if (FZ.avail_in == 0 && !NextSegment()) Fail("PNG data is truncated");
            const int R = inflate(&FZ, Z_NO_FLUSH);
            if (R == Z_STREAM_END) FEnded = true;
            else if (R != Z_OK && !(R == Z_BUF_ERROR && FZ.avail_in == 0)) Fail("PNG compressed data is invalid");
        }
    }

    // After the last row the stream must end, checksum included, with no
    // byte more: inflating goes on into one spare byte only.
    void Finish()
    {
        uint8_t Spare;
        while (!FEnded) {
            FZ.next_out = &Spare;
            FZ.avail_out = 1;
            if (FZ.avail_in == 0 && !NextSegment()) Fail("PNG data is truncated");
            const int R = inflate(&FZ, Z_NO_FLUSH);
            if (FZ.avail_out == 0) Fail("PNG data size mismatch");
            if (R == Z_STREAM_END) FEnded = true;
            else if (R != Z_OK && !(R == Z_BUF_ERROR && FZ.avail_in == 0)) Fail("PNG compressed data is invalid");
        }
    }

private:
    bool NextSegment()
    {
        while (FNext < FSegments.size()) {
            const TSegment& S = FSegments[FNext++];
            if (!S.Size) continue;
            FZ.next_in = const_cast<Bytef*>(S.Data);
            FZ.avail_in = static_cast<uInt>(S.Size);
            return true;
        }
        return false;
    }

    const std::vector<TSegment>& FSegments;
    size_t FNext = 0;
    z_stream FZ;
    bool FEnded = false;
};

struct TDecodeState {
    TPngHeader H;
    uint8_t Palette[256][3] = {};
    int32_t PaletteCount = 0;
    TPngTarget T;
};

inline uint32_t Sample(const uint8_t* Row, size_t Index, int Depth)
{
    switch (Depth) {
    case 1: return (Row[Index >> 3] >> (7 - (Index & 7))) & 1;
    case 2: return (Row[Index >> 2] >> (6 - 2 * (Index & 3))) & 3;
    case 4: return (Row[Index >> 1] >> ((Index & 1) ? 0 : 4)) & 15;
    case 8: return Row[Index];
    default: return Row[Index * 2];  // the high byte of a 16-bit sample
    }
}

// Writes one unfiltered row of a pass into the target.
void StoreRow(const TDecodeState& S, const uint8_t* Row, int32_t Y, const TPass& P, int32_t Columns)
{
    const int Depth = S.H.BitDepth;
    const int Ch = S.T.Channels;
    uint8_t* Out = S.T.Pixels + static_cast<ptrdiff_t>(Y) * S.T.Stride;
    const ptrdiff_t Step = static_cast<ptrdiff_t>(P.DX) * Ch;
    uint8_t* D = Out + static_cast<ptrdiff_t>(P.X0) * Ch;
    switch (S.H.ColorType) {
    case 0: {
        const uint32_t Scale = Depth >= 8 ? 1 : 255 / ((1u << Depth) - 1);
        for (int32_t X = 0; X < Columns; ++X, D += Step) {
            const uint8_t V = uint8_t(Sample(Row, size_t(X), Depth) * Scale);
            D[0] = D[1] = D[2] = V;
            if (Ch == 4) D[3] = 255;
        }
        break;
    }
    case 2: {
        const size_t B = Depth == 16 ? 2 : 1;
        for (int32_t X = 0; X < Columns; ++X, D += Step, Row += 3 * B) {
            D[0] = Row[2 * B];
            D[1] = Row[B];
            D[2] = Row[0];
            if (Ch == 4) D[3] = 255;
        }
        break;
    }
    case 3:
        for (int32_t X = 0; X < Columns; ++X, D += Step) {
            const uint32_t I = Sample(Row, size_t(X), Depth);
            if (int32_t(I) < S.PaletteCount) {
                D[0] = S.Palette[I][2];
                D[1] = S.Palette[I][1];
                D[2] = S.Palette[I][0];
            } else {
                D[0] = D[1] = D[2] = 0;
            }
            if (Ch == 4) D[3] = 255;
        }
        break;
    case 4: {
        const size_t B = Depth == 16 ? 2 : 1;
        for (int32_t X = 0; X < Columns; ++X, D += Step, Row += 2 * B) {
            D[0] = D[1] = D[2] = Row[0];
            if (Ch == 4) D[3] = Row[B];
        }
        break;
    }
    default: {
        const size_t B = Depth == 16 ? 2 : 1;
        for (int32_t X = 0; X < Columns; ++X, D += Step, Row += 4 * B) {
            D[0] = Row[2 * B];
            D[1] = Row[B];
            D[2] = Row[0];
            if (Ch == 4) D[3] = Row[3 * B];
        }
        break;
    }
    }
}

}  // namespace

void DecodePNG(const uint8_t* Data, size_t Size, const TPngAllocate& Allocate, TPngHeader* HeaderOut)
{
    if (Size < 8 || std::memcmp(Data, Signature, 8) != 0) Fail("PNG signature is invalid");
    TDecodeState S;
    std::vector<TSegment> Idat;
    bool HaveHeader = false, HaveEnd = false, HavePalette = false;
    size_t Pos = 8;
    while (!HaveEnd) {
        if (Size - Pos < 12) Fail("PNG data is truncated");
        const uint32_t Length = BE32(Data + Pos);
        if (Length > 0x7FFFFFFFu) Fail("PNG is invalid");
        if (Size - Pos - 12 < Length) Fail("PNG data is truncated");
        const uint8_t* Type = Data + Pos + 4;
        const uint8_t* Body = Type + 4;
        const uint32_t Crc = BE32(Body + Length);
        if (uint32_t(crc32(crc32(0, nullptr, 0), Type, Length + 4)) != Crc) Fail("PNG checksum error");
        Pos += 12 + size_t(Length);
        const bool IsHeader = std::memcmp(Type, "IHDR", 4) == 0;
        if (HaveHeader == IsHeader) Fail("PNG is invalid");  // IHDR first, and only once
        if (IsHeader) {
            if (Length != 13) Fail("PNG is invalid");
            const uint32_t W = BE32(Body), Hh = BE32(Body + 4);
            // A target takes at least three bytes a pixel; its builder
            // checks its own size.
            TDIBLayout L;
            if (W == 0 || Hh == 0 || !ComputeDIBLayout(W, Hh, 24, L)) Fail("DIB is invalid");
            S.H.Width = int32_t(W);
            S.H.Height = int32_t(Hh);
            S.H.BitDepth = Body[8];
            S.H.ColorType = Body[9];
            S.H.Interlace = Body[12];
            if (!ValidDepth(S.H.ColorType, S.H.BitDepth) || Body[10] != 0 || Body[11] != 0 || Body[12] > 1)
                Fail("PNG is invalid");
            HaveHeader = true;
        } else if (std::memcmp(Type, "PLTE", 4) == 0) {
            if (HavePalette || !Idat.empty() || Length % 3 != 0 || Length == 0 || Length > 768) Fail("PNG is invalid");
            S.PaletteCount = int32_t(Length / 3);
            std::memcpy(S.Palette, Body, Length);
            HavePalette = true;
        } else if (std::memcmp(Type, "IDAT", 4) == 0) {
            Idat.push_back({Body, Length});
        } else if (std::memcmp(Type, "IEND", 4) == 0) {
            HaveEnd = true;
        } else if (std::memcmp(Type, "pHYs", 4) == 0) {
            if (Length == 9) {
                S.H.HasPhys = true;
                S.H.PixelsPerUnitX = BE32(Body);
                S.H.PixelsPerUnitY = BE32(Body + 4);
                S.H.PhysUnit = Body[8];
            }
        } else if (!(Type[0] & 0x20)) {
            Fail("PNG has an unknown critical chunk");  // ancillary chunks are skipped
        }
    }
    if (Idat.empty()) Fail("PNG data is truncated");
    if (S.H.ColorType == 3 && !HavePalette) Fail("PNG is invalid");

    const int32_t BitsPerPixel = ChannelsOf(S.H.ColorType) * S.H.BitDepth;
    const size_t Bpp = size_t(BitsPerPixel + 7) / 8;
    // Deflate gives at most 1032 bytes for each byte it reads (a match of
    // 258 bytes in two bits), so data too short to fill the image is
    // refused before the pixels are allocated.
    const int PassCount = S.H.Interlace ? 7 : 1;
    uint64_t Filtered = 0, Compressed = 0;
    for (int Pi = 0; Pi < PassCount; ++Pi) {
        const TPassShape Shape = ShapeOf(S.H.Width, S.H.Height, S.H.Interlace ? Adam7[Pi] : Whole, BitsPerPixel);
        Filtered += uint64_t(Shape.Rows) * (Shape.RowBytes + 1);
    }
    for (const TSegment& Segment : Idat) Compressed += Segment.Size;
    if (Filtered > Compressed * 1032) Fail("PNG data is truncated");

    // Width is at most 32768 and a pixel at most 64 bits: rows stay small.
    const size_t MaxRow = (size_t(S.H.Width) * BitsPerPixel + 7) / 8;
    std::unique_ptr<uint8_t[]> Buffer(new uint8_t[2 * (MaxRow + 1)]);
    if (HeaderOut) *HeaderOut = S.H;
    S.T = Allocate(S.H);
    TInflater Z(Idat);
    for (int Pi = 0; Pi < PassCount; ++Pi) {
        const TPass& P = S.H.Interlace ? Adam7[Pi] : Whole;
        const TPassShape Shape = ShapeOf(S.H.Width, S.H.Height, P, BitsPerPixel);
        const size_t N = Shape.RowBytes;
        uint8_t* Cur = Buffer.get();
        uint8_t* Prior = Buffer.get() + MaxRow + 1;
        std::memset(Prior, 0, N + 1);
        for (int32_t R = 0; R < Shape.Rows; ++R) {
            Z.Read(Cur, N + 1);
            Unfilter(Cur[0], Cur + 1, Prior + 1, N, Bpp);
            StoreRow(S, Cur + 1, P.Y0 + R * P.DY, P, Shape.Columns);
            std::swap(Cur, Prior);
        }
    }
    Z.Finish();
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void PutBE32(std::vector<uint8_t>& Out, uint32_t V)
{
    const uint8_t B[4] = {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
    Out.insert(Out.end(), B, B + 4);
}

void PutChunk(std::vector<uint8_t>& Out, const char* Type, const uint8_t* Body, size_t Length)
{
    PutBE32(Out, uint32_t(Length));
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    if (Length) Out.insert(Out.end(), Body, Body + Length);
    PutBE32(Out, uint32_t(crc32(crc32(0, nullptr, 0), Out.data() + Start, uInt(Length + 4))));
}

// The filter whose residuals have the smallest sum of magnitudes, the
// usual heuristic for adaptive filtering. Each candidate is its own loop
// over the row, and stops as soon as its sum can no longer win; the first
// of equal sums wins.
template <class F>
uint64_t Candidate(const uint8_t* Row, const uint8_t* Prior, size_t N, uint8_t* C, uint64_t Bound, F Predict)
{
    const size_t Bpp = 3;
    uint64_t Sum = 0;
    auto One = [&](size_t I, int A, int B, int Cc) {
        const uint8_t V = uint8_t(Row[I] - Predict(A, B, Cc));
        C[I + 1] = V;
        return unsigned(V < 128 ? V : 256 - V);
    };
    size_t I = 0;
    for (; I < Bpp && I < N; ++I) Sum += One(I, 0, Prior[I], 0);
    // Blocks of 64 bytes without a test inside, so the compiler can use
    // vectors; the bound is checked between blocks.
    while (I < N) {
        const size_t End = std::min(N, I + 64);
        unsigned Block = 0;
        for (; I < End; ++I) Block += One(I, Row[I - Bpp], Prior[I], Prior[I - Bpp]);
        Sum += Block;
        if (Sum >= Bound) return UINT64_MAX;
    }
    return Sum;
}

void ChooseFilter(const uint8_t* Row, const uint8_t* Prior, size_t N, uint8_t* Out)
{
    uint8_t* Best = Out;  // N + 1 bytes each, five candidates after Out
    uint64_t BestSum = UINT64_MAX;
    auto Try = [&](int F, auto Predict) {
        uint8_t* C = Out + (N + 1) * size_t(F + 1);
        C[0] = uint8_t(F);
        const uint64_t Sum = Candidate(Row, Prior, N, C, BestSum, Predict);
        if (Sum < BestSum) {
            BestSum = Sum;
            Best = C;
        }
    };
    Try(0, [](int, int, int) { return 0; });
    Try(1, [](int A, int, int) { return A; });
    Try(2, [](int, int B, int) { return B; });
    Try(3, [](int A, int B, int) { return (A + B) >> 1; });
    Try(4, [](int A, int B, int C) { return int(Paeth(A, B, C)); });
    if (Best != Out) std::memcpy(Out, Best, N + 1);
}

}  // namespace

std::vector<uint8_t> EncodePNG(const uint8_t* Pixels, ptrdiff_t Stride, int32_t Width, int32_t Height,
                               int32_t SrcBytesPerPixel, uint32_t PixelsPerMetre, int Level)
{
    TDIBLayout L;
    if (!ComputeDIBLayout(Width, Height, 24, L)) throw EInvalidGraphic("DIB is invalid");
    std::vector<uint8_t> Out(Signature, Signature + 8);
    // A stored file's size is known: the rows, five bytes per stored block
    // of at most 65535 bytes, and the chunks around them; growing the file
    // block by block would copy it several times.
    if (Level == 0) {
        const uint64_t Raw = (uint64_t(Width) * 3 + 1) * uint64_t(Height);
        Out.reserve(size_t(Raw + Raw / 65535 * 5 + 1024 + Raw / (uint64_t(1) << 18) * 12));
    }
    uint8_t Ihdr[13] = {};
    for (int I = 0; I < 4; ++I) {
        Ihdr[I] = uint8_t(uint32_t(Width) >> (24 - 8 * I));
        Ihdr[4 + I] = uint8_t(uint32_t(Height) >> (24 - 8 * I));
    }
    Ihdr[8] = 8;
    Ihdr[9] = 2;
    PutChunk(Out, "IHDR", Ihdr, 13);
    uint8_t Phys[9];
    for (int I = 0; I < 4; ++I) Phys[I] = Phys[4 + I] = uint8_t(PixelsPerMetre >> (24 - 8 * I));
    Phys[8] = 1;
    PutChunk(Out, "pHYs", Phys, 9);

    const size_t N = size_t(Width) * 3;
    std::vector<uint8_t> Rows(2 * N + (N + 1) * 6, 0);
    uint8_t* Cur = Rows.data();
    uint8_t* Prior = Cur + N;
    uint8_t* Filtered = Prior + N;

    z_stream Z;
    std::memset(&Z, 0, sizeof Z);
    if (deflateInit(&Z, Level) != Z_OK) throw EOutOfResources("PNG encoder cannot be made");
    std::vector<uint8_t> Idat(size_t(1) << 18);
    auto Flush = [&](bool Force) {
        const size_t Have = Idat.size() - Z.avail_out;
        if (Have && (Force || Z.avail_out == 0)) {
            PutChunk(Out, "IDAT", Idat.data(), Have);
            Z.next_out = Idat.data();
            Z.avail_out = uInt(Idat.size());
        }
    };
    Z.next_out = Idat.data();
    Z.avail_out = uInt(Idat.size());
    try {
        for (int32_t Y = 0; Y <= Height; ++Y) {
            const bool Last = Y == Height;
            if (!Last) {
                const uint8_t* Src = Pixels + Y * Stride;
                // Without filters the row is written straight after its filter byte.
                uint8_t* To = Level == 0 ? Filtered + 1 : Cur;
                if (SrcBytesPerPixel == 4) {
                    for (int32_t X = 0; X < Width; ++X) {
                        To[X * 3] = Src[X * 4 + 2];
                        To[X * 3 + 1] = Src[X * 4 + 1];
                        To[X * 3 + 2] = Src[X * 4];
                    }
                } else {
                    for (int32_t X = 0; X < Width; ++X, Src += SrcBytesPerPixel) {
                        To[X * 3] = Src[2];
                        To[X * 3 + 1] = Src[1];
                        To[X * 3 + 2] = Src[0];
                    }
                }
                if (Level == 0) Filtered[0] = 0;
                else ChooseFilter(Cur, Prior, N, Filtered);
                Z.next_in = Filtered;
                Z.avail_in = uInt(N + 1);
            }
            for (;;) {
                const int R = deflate(&Z, Last ? Z_FINISH : Z_NO_FLUSH);
                if (R == Z_STREAM_ERROR) throw EOutOfResources("PNG encoder failed");
                Flush(false);
                if (Last ? R == Z_STREAM_END : (Z.avail_in == 0 && Z.avail_out != 0)) break;
            }
            std::swap(Cur, Prior);
        }
        Flush(true);
    } catch (...) {
        deflateEnd(&Z);
        throw;
    }
    deflateEnd(&Z);
    PutChunk(Out, "IEND", nullptr, 0);
    return Out;
}
