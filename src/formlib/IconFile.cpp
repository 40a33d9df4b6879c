/*
 * Checks the bytes of an .ico file and lists its images, throwing at the first fault, so that a
 * caller gets the complete list or none. ParseIconFile proves that an image's bytes lie inside the
 * data before ReadPng or ReadDib looks at them. IconGroupDirectory makes no checks of its own: it
 * must be given data that passed ParseIconFile, together with the number of images found there.
 */
#include "formlib/IconFile.h"

#include "base/Errors.h"

#include <algorithm>
#include <string>

namespace {

constexpr size_t HeaderSize = 6, EntrySize = 16, GroupEntrySize = 14, InfoHeaderSize = 40;
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The readers do not check lengths; callers do that first. Going byte by byte, they need no
// alignment of P.
uint16_t U16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
// Widened before the shift, since a top byte of 0x80 or more shifted by 24 as an int would reach
// the sign bit.
uint32_t U32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint32_t U32BigEndian(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

[[noreturn]] void Invalid(const char* Why)
{
    throw EInvalidGraphic(std::string("Icon image is not valid: ") + Why);
}

// The PNG's size from its IHDR chunk, which must come first.
void ReadPng(const uint8_t* P, uint32_t Size, TIconImage& Image)
{
    // Signature, chunk length and type, and the 13 bytes of IHDR make 29, which covers the reads
    // below up to P + 23.
    if (Size < 8 + 8 + 13) Invalid("a PNG image is short");
    if (U32BigEndian(P + 8) != 13 || P[12] != 'I' || P[13] != 'H' || P[14] != 'D' || P[15] != 'R')
        Invalid("a PNG image has no header chunk");
    const uint32_t W = U32BigEndian(P + 16), H = U32BigEndian(P + 20);
    // Compared while unsigned, so that a huge value cannot turn negative in the casts to int.
    if (W == 0 || H == 0 || W > uint32_t(MaxIconSide) || H > uint32_t(MaxIconSide)) Invalid("an image has a wrong size");
    Image.Width = int(W);
    Image.Height = int(H);
    Image.BitCount = 32;
    Image.Png = true;
}

// The DIB's header and the bytes its colour table, colour bits and mask need.
void ReadDib(const uint8_t* P, uint32_t Size, TIconImage& Image)
{
    if (Size < InfoHeaderSize) Invalid("an image header is short");
    const uint32_t HeaderBytes = U32(P);
    if (HeaderBytes < InfoHeaderSize || HeaderBytes > Size) Invalid("an image header has a wrong size");
    // Signed, so that the negative height of a top-down DIB is refused by the check below.
    const int32_t W = int32_t(U32(P + 4)), DoubleH = int32_t(U32(P + 8));
    const uint16_t Planes = U16(P + 12), Bits = U16(P + 14);
    const uint32_t Compression = U32(P + 16), ColorsUsed = U32(P + 32);
    // The height counts the colour rows and the mask rows.
    if (W <= 0 || W > MaxIconSide || DoubleH <= 0 || DoubleH % 2 != 0 || DoubleH / 2 > MaxIconSide)
        Invalid("an image has a wrong size");
    if (Planes != 1) Invalid("an image has a wrong plane count");
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
        Invalid("an image has a wrong colour depth");
    // Compression 3 is BI_BITFIELDS: the pixels are still uncompressed, with masks telling where
    // the colours lie.
    const bool BitFields = Compression == 3 && (Bits == 16 || Bits == 32);
    if (Compression != 0 && !BitFields) Invalid("an image is compressed");
    uint64_t Colors = 0;
    if (Bits <= 8) {
        if (ColorsUsed > (1u << Bits)) Invalid("an image has too many colours");
        // Zero colours used means a full table, 16 entries at 4 bits.
        Colors = ColorsUsed ? ColorsUsed : 1u << Bits;
    }
    const uint64_t H = uint64_t(DoubleH / 2);
    const uint64_t ColorStride = (uint64_t(W) * Bits + 31) / 32 * 4, MaskStride = (uint64_t(W) + 31) / 32 * 4;
    // The 12 bytes of colour masks follow a 40-byte header but lie inside a longer one. A 32 x 32
    // image at 4 bits needs 40 + 64 + 512 + 128 = 744 bytes. Spare bytes behind the image are
    // accepted.
    const uint64_t Needed = HeaderBytes + (BitFields && HeaderBytes == InfoHeaderSize ? 12 : 0) + Colors * 4 +
                            ColorStride * H + MaskStride * H;
    if (Needed > Size) Invalid("an image's bits run past its size");
    Image.Width = W;
    Image.Height = int(H);
    Image.BitCount = Bits;
}

} // namespace

std::vector<TIconImage> ParseIconFile(std::span<const uint8_t> Data)
{
    if (Data.size() > MaxIconFileSize) Invalid("the file is too large");
    if (Data.size() < HeaderSize) Invalid("the header is short");
    const uint8_t* P = Data.data();
    if (U16(P) != 0) Invalid("the reserved word is not 0");
    if (U16(P + 2) != 1) Invalid("the file is not an icon");
    const size_t Count = U16(P + 4);
    if (Count == 0) Invalid("the file holds no image");
    const size_t DirectoryEnd = HeaderSize + Count * EntrySize;
    if (DirectoryEnd > Data.size()) Invalid("the image count runs past the data");
    std::vector<TIconImage> Images(Count);
    for (size_t I = 0; I < Count; ++I) {
        const uint8_t* E = P + HeaderSize + I * EntrySize;
        TIconImage& Image = Images[I];
        Image.Size = U32(E + 8);
        Image.Offset = U32(E + 12);
        if (Image.Size == 0) Invalid("an image has zero size");
        if (Image.Offset < DirectoryEnd) Invalid("an image overlaps the directory");
        // Added in 64 bits: offset 0xFFFFFFF0 and size 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(Image.Offset) + Image.Size > Data.size()) Invalid("an image runs past the end of the data");
        const uint8_t* Bytes = P + Image.Offset;
        // An image too short for the signature goes to ReadDib, which refuses it as a short
        // header.
        bool IsPng = Image.Size >= sizeof(PngSignature);
        for (size_t K = 0; IsPng && K < sizeof(PngSignature); ++K) IsPng = Bytes[K] == PngSignature[K];
        if (IsPng) ReadPng(Bytes, Image.Size, Image);
        else ReadDib(Bytes, Image.Size, Image);
    }
    return Images;
}

std::vector<uint8_t> IconGroupDirectory(std::span<const uint8_t> Data, size_t ImageCount)
{
    std::vector<uint8_t> Out(HeaderSize + ImageCount * GroupEntrySize);
    std::copy_n(Data.data(), HeaderSize, Out.data());
    for (size_t I = 0; I < ImageCount; ++I) {
        const uint8_t* E = Data.data() + HeaderSize + I * EntrySize;
        uint8_t* G = Out.data() + HeaderSize + I * GroupEntrySize;
        // Width, height, colours, reserved, planes, bits and byte size are
        // the file's; the offset becomes the image's number.
        std::copy_n(E, 12, G);
        // Numbers start at 1, so BestImage can tell the first image from a failed lookup; the
        // third image is stored as 03 00.
        const uint16_t Id = uint16_t(I + 1);
        G[12] = uint8_t(Id);
        G[13] = uint8_t(Id >> 8);
    }
    return Out;
}
