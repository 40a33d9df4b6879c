// Row kernels of the 32-bit blends and fills. The scalar table is the
// reference: it is the formula of each operation written out, and every SIMD
// table must give the same bytes. The table in use is chosen once, by CPU
// feature, on the first call of ActivePixelKernels (the bitmap start-up makes
// that call).
//
// Rows are n pixels of four bytes, blue, green, red, alpha; no alignment is
// needed, and source and destination rows do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

struct TDIBPixelKernels {
    const char* Name;
    // Each works on Rows rows of n pixels; a row starts Stride bytes (ss for
    // the source, ds for the destination, either sign) after the one before.
    // Looping over the rows inside the kernel keeps a small rectangle's
    // per-row cost to the row's own ends.
    // every pixel := c
    void (*Fill32)(uint8_t* d, ptrdiff_t ds, uint32_t c, size_t n, size_t Rows);
    // every byte: d := (c x o + d x (256 - o)) shr 8, o in 1..256
    void (*FillBlend32)(uint8_t* d, ptrdiff_t ds, uint32_t c, unsigned o, size_t n, size_t Rows);
    // premultiplied over: d := min(255, s + (((d + 1) x (255 - sA)) shr 8))
    void (*BlendOver32)(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows);
    // the same after s := (s x o) shr 8 for every source byte, o in 1..255
    void (*BlendScaled32)(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, unsigned o);
    // constant opacity o in 1..256, source alpha ignored:
    // d := d + floor((s - d) x o / 256) = (s x o + d x (256 - o)) shr 8
    void (*BlendConst32)(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t Rows, unsigned o);
};

const TDIBPixelKernels& ScalarPixelKernels();
const TDIBPixelKernels& Sse2PixelKernels();
// Null when the processor or the operating system lacks AVX2.
const TDIBPixelKernels* Avx2PixelKernels();
// The AVX2 table itself; only after Avx2PixelKernels answered non-null.
const TDIBPixelKernels& Avx2PixelTable();
const TDIBPixelKernels& ActivePixelKernels();
