// PNG codec after the W3C recommendation for Portable Network Graphics,
// second edition (ISO/IEC 15948:2003): chunk layout and CRC
// (clause 5), IHDR, PLTE, IDAT, IEND and pHYs (clause 11), filtering
// (clause 9) and Adam7 interlacing (clause 8). The zlib stream is RFC 1950,
// made and read by libdeflate a whole image at a time: faster than zlib's
// streaming, at the cost of the filtered rows held in one buffer.
#include "graphics/PngCodec.h"

#include "graphics/PixelBlock.h"
#include "base/Errors.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Turns PNG bytes into blue-green-red rows, and such rows back into PNG bytes. Decoding first
// walks and checks the chunks, noting where the compressed pieces lie in the caller's data; only
// then does it ask for a target and inflate, unfilter and store row after row. Encoding filters
// and deflates each row into a buffer that is emptied as chunks, and writes 8-bit RGB without
// alpha. Both directions swap two row buffers, because filters refer to the row before. Failures
// are raised as exceptions, so a decode target may be left partly filled.
const uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void Fail(const char* Text) { throw EInvalidGraphic(Text); }

uint32_t BE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

// A view into the caller's PNG bytes, not a copy; those bytes must stay in place until decoding
// ends.
struct TSegment {
    const uint8_t* Data;
    size_t Size;
};

// First column and row of a pass, and the steps between its columns and rows.
struct TPass {
    int32_t X0, Y0, DX, DY;
};
// Together the passes touch each pixel once. The last one, for example, takes every column of rows
// 1, 3, 5 and so on.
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

// The default stands for colour type 6 alone, since DecodePNG has already refused unknown types
// through ValidDepth.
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

#if defined(__SSE2__)
// Sub, average and Paeth of 3- and 4-byte pixels, one pixel at a time in
// 16-bit lanes: each pixel depends on the one before, so the lanes of one
// pixel are the parallelism there is (the way libpng's SSE2 filters work).
inline __m128i LoadPixel(const uint8_t* P, size_t Bpp)
{
    uint32_t V = 0;
    std::memcpy(&V, P, Bpp);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(V)), _mm_setzero_si128());
}

inline void StorePixel(uint8_t* P, __m128i V, size_t Bpp)
{
    const uint32_t W = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(V, V)));
    std::memcpy(P, &W, Bpp);
}

inline __m128i Abs16(__m128i V) { return _mm_max_epi16(V, _mm_sub_epi16(_mm_setzero_si128(), V)); }

// Answers false for the filters it leaves to the plain loops.
bool UnfilterPixels(uint8_t Type, uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp)
{
    if ((Bpp != 3 && Bpp != 4) || Type == 0 || Type == 2 || Type > 4 || N % Bpp) return false;
    const __m128i Mask = _mm_set1_epi16(0xFF);
    __m128i A = _mm_setzero_si128(), C = _mm_setzero_si128();
    for (size_t I = 0; I < N; I += Bpp) {
        const __m128i X = LoadPixel(Row + I, Bpp);
        __m128i Predict;
        if (Type == 1) {
            Predict = A;
        } else {
            const __m128i B = LoadPixel(Prior + I, Bpp);
            if (Type == 3) {
                Predict = _mm_srli_epi16(_mm_add_epi16(A, B), 1);
            } else {
                // |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |(b - c) + (a - c)|;
                // ties go to a, then b.
                const __m128i Bc = _mm_sub_epi16(B, C), Ac = _mm_sub_epi16(A, C);
                const __m128i Pa = Abs16(Bc), Pb = Abs16(Ac), Pc = Abs16(_mm_add_epi16(Bc, Ac));
                const __m128i Least = _mm_min_epi16(Pc, _mm_min_epi16(Pa, Pb));
                const __m128i IsA = _mm_cmpeq_epi16(Least, Pa), IsB = _mm_cmpeq_epi16(Least, Pb);
                const __m128i BorC = _mm_or_si128(_mm_and_si128(IsB, B), _mm_andnot_si128(IsB, C));
                Predict = _mm_or_si128(_mm_and_si128(IsA, A), _mm_andnot_si128(IsA, BorC));
            }
            C = B;
        }
        A = _mm_and_si128(_mm_add_epi16(X, Predict), Mask);
        StorePixel(Row + I, A, Bpp);
    }
    return true;
}
#endif

// Reverses the filter of one row in place; Prior is the previous unfiltered
// row of the same pass (all zero for the first).
void Unfilter(uint8_t Type, uint8_t* Row, const uint8_t* Prior, size_t N, size_t Bpp)
{
#if defined(__SSE2__)
    if (UnfilterPixels(Type, Row, Prior, N, Bpp)) return;
#endif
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

// The IDAT segments inflated into one buffer of exactly the image's
// filtered rows, the zlib header and Adler-32 checked, no byte more or
// less; then handed out row by row.
class TInflater {
public:
    TInflater(const std::vector<TSegment>& Segments, size_t Need) : FSize(Need)
    {
        // A single segment is read in place; several are joined first.
        const uint8_t* In = Segments.size() == 1 ? Segments[0].Data : nullptr;
        size_t InSize = Segments.size() == 1 ? Segments[0].Size : 0;
        std::vector<uint8_t> Joined;
        if (!In) {
            for (const TSegment& S : Segments) InSize += S.Size;
            Joined.reserve(InSize);
            for (const TSegment& S : Segments) Joined.insert(Joined.end(), S.Data, S.Data + S.Size);
            In = Joined.data();
        }
        // Deflate makes at most 1032 bytes of one: a file whose data cannot
        // fill its image is cut short, and gets no buffer of the size it claims.
        if (InSize < 2 || Need / 1032 > InSize) Fail("PNG data is truncated");
        if ((In[0] & 0x0F) != 8 || (In[0] >> 4) > 7 || (In[1] & 0x20) || (unsigned(In[0]) << 8 | In[1]) % 31)
            Fail("PNG compressed data is invalid");
        FRows.reset(new (std::nothrow) uint8_t[Need]);
        libdeflate_decompressor* D = libdeflate_alloc_decompressor();
        if (!FRows || !D) {
            libdeflate_free_decompressor(D);
            throw EOutOfResources("PNG decoder cannot be made");
        }
        size_t Used = 0, Got = 0;
        const libdeflate_result R = libdeflate_deflate_decompress_ex(D, In + 2, InSize - 2, FRows.get(), Need, &Used, &Got);
        libdeflate_free_decompressor(D);
        if (R == LIBDEFLATE_INSUFFICIENT_SPACE || (R == LIBDEFLATE_SUCCESS && Got != Need)) Fail("PNG data size mismatch");
        if (R != LIBDEFLATE_SUCCESS) Fail("PNG compressed data is invalid");
        const size_t End = 2 + Used;
        if (InSize - End < 4) Fail("PNG data is truncated");
        if (libdeflate_adler32(1, FRows.get(), Need) != BE32(In + End)) Fail("PNG compressed data is invalid");
    }

    // The next N bytes of the filtered rows.
    uint8_t* Next(size_t N)
    {
        if (FSize - FPos < N) Fail("PNG data size mismatch");
        uint8_t* P = FRows.get() + FPos;
        FPos += N;
        return P;
    }

private:
    std::unique_ptr<uint8_t[]> FRows;
    size_t FSize, FPos = 0;
};

struct TDecodeState {
    TPngHeader H;
    uint8_t Palette[256][3] = {};
    int32_t PaletteCount = 0;
    TPngTarget T;
};

// Samples below 8 bits are packed from the high bits down. At depth 2, index 5 lies in byte 1 and
// is shifted right by 4.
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
        if (B == 1 && Ch == 4 && Step == 4) {
            // Whole pixels, red and blue swapped in a word: a loop the
            // compiler turns into vector code.
            for (int32_t X = 0; X < Columns; ++X) {
                uint32_t V;
                std::memcpy(&V, Row + size_t(X) * 4, 4);
                V = (V & 0xFF00FF00u) | (V >> 16 & 0xFFu) | (V & 0xFFu) << 16;
                std::memcpy(D + size_t(X) * 4, &V, 4);
            }
            break;
        }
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
        if (libdeflate_crc32(0, Type, Length + 4) != Crc) Fail("PNG checksum error");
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
    std::unique_ptr<uint8_t[]> Zero(new uint8_t[MaxRow + 1]());
    if (HeaderOut) *HeaderOut = S.H;
    S.T = Allocate(S.H);
    TInflater Z(Idat, size_t(Filtered));
    for (int Pi = 0; Pi < PassCount; ++Pi) {
        const TPass& P = S.H.Interlace ? Adam7[Pi] : Whole;
        const TPassShape Shape = ShapeOf(S.H.Width, S.H.Height, P, BitsPerPixel);
        const size_t N = Shape.RowBytes;
        // Rows are unfiltered in place: the prior row is the one before.
        const uint8_t* Prior = Zero.get();
        for (int32_t R = 0; R < Shape.Rows; ++R) {
            uint8_t* Cur = Z.Next(N + 1);
            Unfilter(Cur[0], Cur + 1, Prior + 1, N, Bpp);
            StoreRow(S, Cur + 1, P.Y0 + R * P.DY, P, Shape.Columns);
            Prior = Cur;
        }
    }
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
    PutBE32(Out, libdeflate_crc32(0, Out.data() + Start, Length + 4));
}

// The filter whose residuals have the smallest sum of magnitudes, the
// usual heuristic for adaptive filtering. Each candidate is its own loop
// over the row, and stops as soon as its sum can no longer win; the first
// of equal sums wins.
template <class F>
uint64_t Candidate(const uint8_t* Row, const uint8_t* Prior, size_t N, uint8_t* C, uint64_t Bound, F Predict)
{
    // Fixed at 3, as EncodePNG hands over nothing but 8-bit RGB.
    const size_t Bpp = 3;
    uint64_t Sum = 0;
    auto One = [&](size_t I, int A, int B, int Cc) {
        const uint8_t V = uint8_t(Row[I] - Predict(A, B, Cc));
        C[I + 1] = V;
        // Reads the residual as a signed byte: 250 stands for -6 and counts as 6.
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
        // The maximum tells ChooseFilter that C is only partly filled; it can never be below
        // BestSum, so such a row is not picked.
        if (Sum >= Bound) return UINT64_MAX;
    }
    return Sum;
}

void ChooseFilter(const uint8_t* Row, const uint8_t* Prior, size_t N, uint8_t* Out)
{
    uint8_t* Best = Out;  // N + 1 bytes each, five candidates after Out
    uint64_t BestSum = UINT64_MAX;
    auto Try = [&](int F, auto Predict) {
        // Candidate F has its own slot after Out, so a later attempt cannot overwrite the best one
        // so far. Out must therefore have room for 6 * (N + 1) bytes.
        uint8_t* C = Out + (N + 1) * size_t(F + 1);
        C[0] = uint8_t(F);
        const uint64_t Sum = Candidate(Row, Prior, N, C, BestSum, Predict);
        if (Sum < BestSum) {
            BestSum = Sum;
            Best = C;
        }
    };
    // The first bound is the maximum, so the unfiltered row is always completed and sets the sum
    // that the others must beat.
    Try(0, [](int, int, int) { return 0; });
    Try(1, [](int A, int, int) { return A; });
    Try(2, [](int, int B, int) { return B; });
    Try(3, [](int A, int B, int) { return (A + B) >> 1; });
    Try(4, [](int A, int B, int C) { return int(Paeth(A, B, C)); });
    if (Best != Out) std::memcpy(Out, Best, N + 1);
}

// IDAT chunks written in place at the end of the file: bytes appended
// into the open chunk, which closes (length and CRC) at its size limit and
// at the end.
class TIdatWriter {
public:
    explicit TIdatWriter(std::vector<uint8_t>& Out) : FOut(Out) {}

    void Append(const uint8_t* Data, size_t N)
    {
        while (N) {
            if (!FOpen) Open();
            const size_t Room = Limit - (FOut.size() - FStart - 8);
            const size_t Take = N < Room ? N : Room;
            FOut.insert(FOut.end(), Data, Data + Take);
            Data += Take;
            N -= Take;
            if (Take == Room) Close();
        }
    }
    void Finish()
    {
        if (FOpen) Close();
    }

private:
    static constexpr size_t Limit = size_t(1) << 30;   // chunk lengths stay below 2^31
    void Open()
    {
        FStart = FOut.size();
        const uint8_t Head[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
        FOut.insert(FOut.end(), Head, Head + 8);
        FOpen = true;
    }
    void Close()
    {
        const size_t Length = FOut.size() - FStart - 8;
        for (int I = 0; I < 4; ++I) FOut[FStart + size_t(I)] = uint8_t(Length >> (24 - 8 * I));
        PutBE32(FOut, libdeflate_crc32(0, FOut.data() + FStart + 4, Length + 4));
        FOpen = false;
    }
    std::vector<uint8_t>& FOut;
    size_t FStart = 0;
    bool FOpen = false;
};

// The BGR(A) source row as RGB.
void Swizzle(const uint8_t* Src, int32_t SrcBytesPerPixel, int32_t Width, uint8_t* To)
{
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
    const size_t Raw = (N + 1) * size_t(Height);
    TIdatWriter Idat(Out);
    if (Level == 0) {
        // Stored blocks written straight into the file: the zlib header,
        // blocks of at most 65535 bytes each behind their five-byte header,
        // the Adler-32 of the rows.
        const uint8_t Header[2] = {0x78, 0x01};
        Idat.Append(Header, 2);
        std::vector<uint8_t> Row(N + 1, 0);
        uint32_t Adler = 1;
        size_t Left = Raw, BlockLeft = 0;
        for (int32_t Y = 0; Y < Height; ++Y) {
            Swizzle(Pixels + Y * Stride, SrcBytesPerPixel, Width, Row.data() + 1);
            Adler = libdeflate_adler32(Adler, Row.data(), N + 1);
            for (size_t At = 0; At < N + 1;) {
                if (BlockLeft == 0) {
                    BlockLeft = Left < 65535 ? Left : 65535;
                    const uint8_t B[5] = {uint8_t(BlockLeft == Left ? 1 : 0), uint8_t(BlockLeft), uint8_t(BlockLeft >> 8),
                                          uint8_t(~BlockLeft), uint8_t(~BlockLeft >> 8)};
                    Idat.Append(B, 5);
                }
                const size_t Take = std::min(N + 1 - At, BlockLeft);
                Idat.Append(Row.data() + At, Take);
                At += Take;
                BlockLeft -= Take;
                Left -= Take;
            }
        }
        const uint8_t Tail[4] = {uint8_t(Adler >> 24), uint8_t(Adler >> 16), uint8_t(Adler >> 8), uint8_t(Adler)};
        Idat.Append(Tail, 4);
    } else {
        // Every row filtered into one buffer, then one call of the compressor.
        std::unique_ptr<uint8_t[]> Filtered(new (std::nothrow) uint8_t[Raw]);
        std::vector<uint8_t> Rows(2 * N + (N + 1) * 6, 0);
        uint8_t* Cur = Rows.data();
        uint8_t* Prior = Cur + N;
        uint8_t* Choice = Prior + N;
        libdeflate_compressor* Z = Filtered ? libdeflate_alloc_compressor(Level < 0 ? PngDefaultLevel : Level) : nullptr;
        if (!Z) throw EOutOfResources("PNG encoder cannot be made");
        for (int32_t Y = 0; Y < Height; ++Y) {
            Swizzle(Pixels + Y * Stride, SrcBytesPerPixel, Width, Cur);
            ChooseFilter(Cur, Prior, N, Choice);
            std::memcpy(Filtered.get() + (N + 1) * size_t(Y), Choice, N + 1);
            std::swap(Cur, Prior);
        }
        std::unique_ptr<uint8_t[]> Stream(new (std::nothrow) uint8_t[libdeflate_zlib_compress_bound(Z, Raw)]);
        const size_t Made =
            Stream ? libdeflate_zlib_compress(Z, Filtered.get(), Raw, Stream.get(), libdeflate_zlib_compress_bound(Z, Raw)) : 0;
        libdeflate_free_compressor(Z);
        if (!Made) throw EOutOfResources("PNG encoder failed");
        Out.reserve(Out.size() + Made + 64);
        Idat.Append(Stream.get(), Made);
    }
    Idat.Finish();
    PutChunk(Out, "IEND", nullptr, 0);
    return Out;
}
