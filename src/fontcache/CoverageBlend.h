// The blend of a glyph's coverage into 32-bit premultiplied BGRA pixels:
// each channel becomes (s * k + d * (255 - k)) / 255 rounded to nearest,
// with the colour's alpha 255, k the coverage weighted by the colour's alpha
// and the opacity. Coverage 0 leaves a pixel as it is and 255 stores the
// colour, exactly, so no pixel needs a test of its own. The reference stays
// beside the SSE2 variant (every x86-64 processor has it) for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fontcache {

// What the blend of one colour needs, made once per drawing.
struct CoverageColour {
    uint32_t bgr;          // 0x00RRGGBB: the colour's channels, alpha not used
    const uint8_t* weight; // coverage to k (256 entries); null when k is the coverage itself
};

// Blends a block of `width` x `rows` pixels at `target` (4 bytes each, rows
// `targetStride` bytes apart, no alignment needed) with the coverage bytes
// at `coverage` (rows `coverageStride` bytes apart). Nothing is checked.
void BlendCoverage(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride, int width,
                   int rows, const CoverageColour& colour);

// One pixel at a time, the definition the fast variant is tested against.
void BlendCoverageReference(uint8_t* target, ptrdiff_t targetStride, const uint8_t* coverage, size_t coverageStride,
                            int width, int rows, const CoverageColour& colour);

} // namespace fontcache
