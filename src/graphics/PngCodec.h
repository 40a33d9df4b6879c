// PNG reading and writing over zlib, after the W3C recommendation for
// Portable Network Graphics, second edition (ISO/IEC 15948:2003).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The level of the writer unless told otherwise (zlib's own default).
constexpr int PngDefaultLevel = 6;

struct TPngHeader {
    int32_t Width = 0, Height = 0;
    uint8_t BitDepth = 0, ColorType = 0, Interlace = 0;
    bool HasPhys = false;
    uint32_t PixelsPerUnitX = 0, PixelsPerUnitY = 0;
    uint8_t PhysUnit = 0;
};

// Where decoded pixels go: Channels 3 (blue, green, red) or 4 (blue, green,
// red, alpha) bytes per pixel, rows Stride bytes apart. The decoder asks for
// it once every chunk has passed its CRC check; errors of the zlib stream
// come later, so callers decode into memory they can drop on failure.
struct TPngTarget {
    uint8_t* Pixels = nullptr;
    ptrdiff_t Stride = 0;
    int32_t Channels = 3;
};
using TPngAllocate = std::function<TPngTarget(const TPngHeader&)>;

// Decodes every colour type and bit depth, interlaced or not; samples of 16
// bits keep their high byte, grey is replicated, palette indices outside the
// palette give black, the alpha of 4-channel output is the file's. Raises
// EInvalidGraphic for a bad signature, chunk CRC, header, palette or zlib
// stream, a truncated file, or image data that inflates to any size other
// than the header's (inflating stops at the end of the expected data).
void DecodePNG(const uint8_t* Data, size_t Size, const TPngAllocate& Allocate, TPngHeader* HeaderOut = nullptr);

// Writes Width x Height pixels of 8-bit RGB (colour type 2) from rows of
// blue, green, red bytes SrcBytesPerPixel apart (3 or 4), with a pHYs chunk
// of PixelsPerMetre in both directions; Level is the zlib level (0-9, or -1
// for zlib's default).
std::vector<uint8_t> EncodePNG(const uint8_t* Pixels, ptrdiff_t Stride, int32_t Width, int32_t Height,
                               int32_t SrcBytesPerPixel, uint32_t PixelsPerMetre, int Level);
