// The .ico file format, read and checked without the Windows API.
//
// Layout (Microsoft's "Icons" documentation, the ICONDIR and ICONDIRENTRY
// records, all little-endian): a 6-byte header (reserved 0, type 1, image
// count), one 16-byte directory entry per image (width and height, 0
// meaning 256, colour count, reserved, planes, bits per pixel, the image's
// byte size and its offset from the start of the file), then the images,
// each a DIB (BITMAPINFOHEADER, colour table, colour bits, AND mask, the
// header's height counting both) or a whole PNG file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TIconImage {
    int Width = 0, Height = 0; // of the image itself, not of its directory entry
    int BitCount = 0;
    uint32_t Offset = 0, Size = 0;
    bool Png = false;
};

// Files above this size are refused before anything is read into memory.
constexpr uint32_t MaxIconFileSize = 16u << 20;
// Images larger than this on a side are refused.
constexpr int MaxIconSide = 1024;

// The images of an .ico file, in directory order. Raises EInvalidGraphic
// "Icon image is not valid: ..." naming the first fault: a short header, a
// wrong reserved word or type, no images, a directory or an image past the
// end of the data, an image of zero bytes, an image overlapping the
// directory, or an image whose own header is short, of an unknown kind or
// needs more bytes than its entry gives.
std::vector<TIconImage> ParseIconFile(std::span<const uint8_t> Data);

// The directory of a checked file in the layout of an icon group resource
// (GRPICONDIR: the same header, then 14-byte entries whose last field is
// the image's number, 1 for the first), as the system's search for the best
// image of a size reads it.
std::vector<uint8_t> IconGroupDirectory(std::span<const uint8_t> Data, size_t ImageCount);
