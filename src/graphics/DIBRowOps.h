// Row and block operations of the bitmap store, each done by the
// signal-processing library function it names (through its slot, or our own
// build of it while the slot is empty). 32-bit rows are 4-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>

// ippsCopy_8u
void DIBCopyBytes(void* Dest, const void* Src, size_t Count);
// ippsZero_8u
void DIBZeroBytes(void* Dest, size_t Count);
// ippiCopyManaged_8u_C1R: Rows rows of RowBytes bytes between two strides.
void DIBCopyRows(uint8_t* Dest, ptrdiff_t DestStride, const uint8_t* Src, ptrdiff_t SrcStride,
                 size_t RowBytes, int32_t Rows);
// ippiAlphaPremul_8u_AC4IR over one row of Count 32-bit pixels:
// c := (c x a + 127) div 255 for the three colour bytes.
void DIBPremultiplyRow(uint8_t* Row, int32_t Count);
// ippsOrC_32u_I with 0xFF000000: every alpha byte of the row becomes 255.
void DIBSetOpaqueRow(uint8_t* Row, int32_t Count);
