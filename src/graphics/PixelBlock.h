// The one place where the size of a pixel block is worked out. Every reader
// and every store builder asks here before it allocates, so a header that
// claims an impossible or oversize image is refused before any memory moves.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest width or height a bitmap may have.
constexpr int64_t MaxDIBDimension = 32768;
// Largest pixel block, in bytes (1 GiB): a 32768 x 32768 bitmap of 8 bits,
// or 32768 x 8192 of 32. Readers refuse files that ask for more.
constexpr int64_t MaxDIBBlockSize = int64_t(1) << 30;

struct TDIBLayout {
    int32_t WidthBytes = 0;  // row stride, padded to 4 bytes
    int32_t Size = 0;        // WidthBytes x Height
};

// True for the bit counts a bitmap can have: 1, 4, 8, 16, 24 and 32.
bool ValidDIBBitCount(int64_t BitCount);

// Fills Layout and answers true when Width x Height pixels of BitCount bits
// make a real block within the limits; answers false otherwise (zero or
// negative sizes, bad bit counts, overflow, oversize).
bool ComputeDIBLayout(int64_t Width, int64_t Height, int64_t BitCount, TDIBLayout& Layout);

// As ComputeDIBLayout, but raises EInvalidGraphic "DIB is invalid".
TDIBLayout CheckedDIBLayout(int64_t Width, int64_t Height, int64_t BitCount);

// Allocates Size bytes of pixel memory (contents undefined); raises
// EOutOfResources "DIB cannot be made" when Size is over MaxDIBBlockSize or
// the heap refuses. Free with FreePixelBlock.
uint8_t* AllocPixelBlock(size_t Size, bool Zeroed = false);
void FreePixelBlock(uint8_t* Block);

// Multiplication of sizes that reports overflow instead of wrapping.
inline bool CheckedMulSize(size_t A, size_t B, size_t& Result)
{
    return !__builtin_mul_overflow(A, B, &Result);
}
