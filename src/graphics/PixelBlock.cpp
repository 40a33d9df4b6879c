#include "graphics/PixelBlock.h"

#include "base/Errors.h"

#include <cstdlib>

bool ValidDIBBitCount(int64_t BitCount)
{
    switch (BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}

bool ComputeDIBLayout(int64_t Width, int64_t Height, int64_t BitCount, TDIBLayout& Layout)
{
    if (!ValidDIBBitCount(BitCount)) return false;
    if (Width < 1 || Height < 1 || Width > MaxDIBDimension || Height > MaxDIBDimension) return false;
    // With both dimensions capped at 2^15 and at most 32 bits per pixel the
    // products below stay far inside 64 bits; the block limit does the rest.
    const int64_t WidthBytes = ((Width * BitCount + 31) / 32) * 4;
    const int64_t Size = WidthBytes * Height;
    if (Size > MaxDIBBlockSize) return false;
    Layout.WidthBytes = static_cast<int32_t>(WidthBytes);
    Layout.Size = static_cast<int32_t>(Size);
    return true;
}

TDIBLayout CheckedDIBLayout(int64_t Width, int64_t Height, int64_t BitCount)
{
    TDIBLayout L;
    if (!ComputeDIBLayout(Width, Height, BitCount, L)) throw EInvalidGraphic("DIB is invalid");
    return L;
}

uint8_t* AllocPixelBlock(size_t Size, bool Zeroed)
{
    if (Size > size_t(MaxDIBBlockSize)) throw EOutOfResources("DIB cannot be made");
    // calloc hands out fresh zero pages without touching them.
    void* P = Zeroed ? std::calloc(Size ? Size : 1, 1) : std::malloc(Size ? Size : 1);
    if (!P) throw EOutOfResources("DIB cannot be made");
    return static_cast<uint8_t*>(P);
}

void FreePixelBlock(uint8_t* Block) { std::free(Block); }
