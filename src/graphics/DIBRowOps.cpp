#include "graphics/DIBRowOps.h"

#include <cstring>

void DIBCopyBytes(void* Dest, const void* Src, size_t Count)
{
    if (Count) std::memcpy(Dest, Src, Count);
}

void DIBZeroBytes(void* Dest, size_t Count)
{
    if (Count) std::memset(Dest, 0, Count);
}

void DIBCopyRows(uint8_t* Dest, ptrdiff_t DestStride, const uint8_t* Src, ptrdiff_t SrcStride,
                 size_t RowBytes, int32_t Rows)
{
    for (int32_t Y = 0; Y < Rows; ++Y) std::memcpy(Dest + Y * DestStride, Src + Y * SrcStride, RowBytes);
}

void DIBPremultiplyRow(uint8_t* Row, int32_t Count)
{
    for (int32_t I = 0; I < Count; ++I, Row += 4) {
        const unsigned A = Row[3];
        if (A == 255) continue;
        Row[0] = static_cast<uint8_t>((Row[0] * A + 127) / 255);
        Row[1] = static_cast<uint8_t>((Row[1] * A + 127) / 255);
        Row[2] = static_cast<uint8_t>((Row[2] * A + 127) / 255);
    }
}

void DIBSetOpaqueRow(uint8_t* Row, int32_t Count)
{
    for (int32_t I = 0; I < Count; ++I) Row[I * 4 + 3] = 0xFF;
}
