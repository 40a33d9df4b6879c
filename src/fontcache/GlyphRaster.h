// Turns one glyph of a checked font file into 8-bit coverage with the
// rendering parameters of an engine font applied: stretch, slant, vertical
// fitting, emboldening or thinning, contrast curves, blurs, and the second
// plane that shadows and glows draw under the text.
#pragma once

#include <cstdint>
#include <vector>

#include "fontcache/FontCacheTypes.h"
#include "fontcache/FontFile.h"

namespace fontcache {

// The rendering parameters, made sane (finite and clamped) from FontParams.
struct GlyphStyle {
    float scale = 1;      // pixels per font unit, vertical
    float scaleX = 1;     // pixels per font unit, horizontal (scale times Aspect)
    float shear = 0;      // x moves by shear times y
    float yFit = 1;       // vertical factor that puts the x-height on whole pixels
    float weightX = 0;    // pixels added to each side of a stroke horizontally (negative thins)
    float weightY = 0;    // the same vertically
    float sharpness = 1;  // contrast of the coverage
    TQFFilter filter = QFF_Default;
    TQFHinting hinting = QFH_Default;
    // Coverage level to drawn level: gamma, sharpness and the sharper
    // filter in one table, made once per style rather than per glyph.
    uint8_t curve[256] = {};
};

GlyphStyle MakeGlyphStyle(const FontParams& params, const TFontFile* file);

// Coverage of a glyph relative to its pen position on the baseline
// (y down): pixel (i, j) of a plane covers (left + i, top + j).
struct GlyphImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool hasEffect = false;          // a second plane follows the first
    std::vector<uint8_t> planes;     // width * height coverage, then the effect plane
};

// Renders glyph `glyph` with its pen at the sub-pixel offset (subX, subY)
// (0 <= sub < 1, y down). An empty or refused glyph gives width 0.
void RenderGlyph(const TFontFile& file, uint32_t glyph, const GlyphStyle& style, float subX, float subY, GlyphImage& out);

// The rasteriser of stb_truetype over an outline already in pixels (y up);
// pixel (i, j) covers (xOff + i, yOff + j) with y down.
void RasterizeOutline(const GlyphOutline& outline, uint8_t* pixels, int width, int height, int stride, int xOff, int yOff);

// Largest glyph image side and area accepted; larger ones draw nothing.
constexpr int kMaxGlyphSide = 4096;
constexpr int64_t kMaxGlyphArea = int64_t(2048) * 2048;

} // namespace fontcache
