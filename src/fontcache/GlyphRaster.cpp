// Glyph coverage with the engine font's rendering parameters. Emboldening
// and thinning are grey-scale dilation and erosion of the coverage (the
// morphological max/min filter, interpolated for fractional radii); blurs
// are binomial kernels; the contrast curve is a power law about 50 %.
#include "fontcache/GlyphRaster.h"

#include <algorithm>
#include <cmath>

namespace fontcache {

namespace {

// A NaN passes through std::clamp unchanged because both of its comparisons are false, so
// parameters are replaced here before they are clamped.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Horizontal (dx = 1) or vertical (dx = 0) dilation or erosion by `radius`
// pixels of a w x h plane.
void Morph(std::vector<uint8_t>& plane, int w, int h, float radius, bool horizontal)
{
    if (radius == 0) return;
    const bool grow = radius > 0;
    const float r = std::fabs(radius);
    // The radius splits into whole pixels and a fraction: -1.5 gives n = 1 and f = 0.5, and its
    // sign has already chosen erosion.
    const int n = int(r);
    const float f = r - float(n);
    // The plane is overwritten during the scan, so neighbours are read from a copy; otherwise
    // grown or thinned pixels would spread further along the line.
    std::vector<uint8_t> src = plane;
    auto at = [&](int x, int y) -> int {
        // Outside the plane counts as empty, so erosion also eats inwards from the border.
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return src[size_t(y) * w + x];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int m = at(x, y);
            for (int d = 1; d <= n; ++d) {
                const int a = horizontal ? at(x - d, y) : at(x, y - d);
                const int b = horizontal ? at(x + d, y) : at(x, y + d);
                m = grow ? std::max({m, a, b}) : std::min({m, a, b});
            }
            const int a = horizontal ? at(x - n - 1, y) : at(x, y - n - 1);
            const int b = horizontal ? at(x + n + 1, y) : at(x, y + n + 1);
            const int next = grow ? std::max({m, a, b}) : std::min({m, a, b});
            // Blends the result for radius n with that for n + 1. With radius 0.5, an empty pixel
            // beside a 255 has m = 0 and next = 255, and becomes 128.
            plane[size_t(y) * w + x] = uint8_t(std::lround(float(m) + f * float(next - m)));
        }
}

// Separable binomial blur: taps 1 (radius 1: 1 2 1) or 2 (1 4 6 4 1).
void Blur(std::vector<uint8_t>& plane, int w, int h, int radius)
{
    static const int k1[] = {1, 2, 1}, k2[] = {1, 4, 6, 4, 1};
    // Only radius 1 and 2 are valid: anything but 1 selects the five taps, and a larger radius
    // would index past them.
    const int* k = radius == 1 ? k1 : k2;
    const int sum = radius == 1 ? 4 : 16;
    std::vector<uint8_t> tmp(plane.size());
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass writes back into the plane, so the result ends up there without a copy.
        const std::vector<uint8_t>& src = pass == 0 ? plane : tmp;
        std::vector<uint8_t>& dst = pass == 0 ? tmp : plane;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int acc = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int sx = pass == 0 ? x + d : x, sy = pass == 0 ? y : y + d;
                    // Samples outside add nothing while the divisor stays the full sum, so
                    // coverage fades at the border.
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) acc += k[d + radius] * src[size_t(sy) * w + sx];
                }
                dst[size_t(y) * w + x] = uint8_t((acc + sum / 2) / sum);
            }
    }
}

// Contrast about 50 %: exponent 1 keeps the coverage, above 1 pushes it
// towards 0 and 1, below 1 towards 50 %; 0 and 255 stay put.
float Contrast(float c, float s)
{
    const float d = 2 * c - 1;
    // With s = 2 and c = 0.75, d is 0.5, v is about 0.707 and the result about 0.854. s must not
    // be 0.
    const float v = std::pow(std::fabs(d), 1 / s);
    return 0.5f + (d < 0 ? -0.5f : 0.5f) * v;
}

} // namespace

// Every float parameter is made finite and limited here, so RenderGlyph uses the style as it
// stands. Without a file the em is taken as 1000 units and no x-height fitting is done.
GlyphStyle MakeGlyphStyle(const FontParams& p, const TFontFile* file)
{
    GlyphStyle s;
    const float height = std::clamp(std::fabs(Finite(p.Height, 16)), 1.0f, 1000.0f);
    const float aspect = std::clamp(Finite(p.Aspect, 1), 0.05f, 20.0f);
    const int upem = file ? file->UnitsPerEm() : 1000;
    s.scale = height / float(upem);
    s.scaleX = s.scale * aspect;
    s.shear = 0.4f * std::clamp(Finite(p.Italic, 0), -2.0f, 2.0f);
    s.weightX = std::clamp(Finite(p.Weight, 0), -16.0f, 16.0f);
    s.weightY = s.weightX * std::clamp(Finite(p.WeightAspect, 0), 0.0f, 4.0f);
    s.sharpness = std::clamp(Finite(p.Sharpness, 1), 0.1f, 10.0f);
    s.filter = p.Filter < QFF_Count ? TQFFilter(p.Filter) : QFF_Default;
    s.hinting = p.Hinting < QFH_Count ? TQFHinting(p.Hinting) : QFH_Default;
    if (file && (s.hinting == QFH_Default || s.hinting == QFH_Internal || s.hinting == QFH_LCD)) {
        // Fit the x-height to whole pixels, as an autohinter does, within 15 %.
        const float xh = float(file->XHeight()) * s.scale;
        // An x-height of 9.6 pixels is stretched by 10 / 9.6, about 1.042. Below 3 pixels rounding
        // would distort too much, and the test also keeps a zero height out of the division.
        if (xh >= 3) s.yFit = std::clamp(std::round(xh) / xh, 0.85f, 1.15f);
    }
    // One curve for gamma, the font's sharpness and the sharper filter.
    const float sharp = s.sharpness * (s.filter == QFF_Sharper ? 1.8f : 1.0f);
    // The curve is worked out once per style, so a pixel costs one lookup. Both 0 and 255 map to
    // themselves, which keeps the empty background empty for the trimming in RenderGlyph.
    for (int i = 0; i < 256; ++i) {
        float c = float(i) / 255;
        if (s.filter != QFF_None) c = std::pow(c, 0.8f);
        if (sharp != 1) c = Contrast(c, sharp);
        s.curve[i] = uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
    }
    return s;
}

void RenderGlyph(const TFontFile& file, uint32_t glyph, const GlyphStyle& style, float subX, float subY, GlyphImage& out)
{
    // Clearing the image first means that each early return below leaves it empty.
    out = GlyphImage{};
    GlyphOutline outline;
    if (!file.GetOutline(glyph, outline) || outline.vertices.empty()) return;

    // Into pixels, y up, with stretch, slant and fitting.
    const float sy = style.scale * style.yFit;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    auto map = [&](float& x, float& y) {
        const float py = y * sy;
        // The slant uses the scaled height py, so it must be applied before y is replaced.
        x = x * style.scaleX + style.shear * py + subX;
        y = py - subY;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (auto& v : outline.vertices) {
        map(v.x, v.y);
        // A quadratic curve stays within the hull of its end points and control point, so
        // including the control point makes the bounds cover it. Other vertex types have no
        // control point to count.
        if (v.type == 3) map(v.cx, v.cy);
    }
    if (!(maxX - minX < float(kMaxGlyphSide)) || !(maxY - minY < float(kMaxGlyphSide))) return;

    // effectPad must match the second switch below: shift plus grow plus blur radius, so a strong
    // shadow needs 2 + 2 = 4 and a glow 1 + 2 = 3.
    int effectPad = 0, blurRadius = 0;
    switch (style.filter) {
    case QFF_Smoother: blurRadius = 1; break;
    case QFF_Blur: blurRadius = 2; break;
    case QFF_LightShadow: effectPad = 2; break;
    case QFF_StrongShadow: effectPad = 4; break;
    case QFF_Glow: effectPad = 3; break;
    case QFF_OutGlow: effectPad = 4; break;
    default: break;
    }
    const int padX = int(std::ceil(std::max(style.weightX, 0.0f))) + 1 + blurRadius + effectPad;
    const int padY = int(std::ceil(std::max(style.weightY, 0.0f))) + 1 + blurRadius + effectPad;
    const int x0 = int(std::floor(minX)) - padX, x1 = int(std::ceil(maxX)) + padX;
    // Bitmap rows run downwards, so the top comes from -maxY: a maxY of 10.4 gives -11 before
    // padding.
    const int y0 = int(std::floor(-maxY)) - padY, y1 = int(std::ceil(-minY)) + padY;
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w > kMaxGlyphSide || h > kMaxGlyphSide || int64_t(w) * h > kMaxGlyphArea) return;

    std::vector<uint8_t> cov(size_t(w) * h, 0);
    RasterizeOutline(outline, cov.data(), w, h, w, x0, y0);

    Morph(cov, w, h, style.weightX, true);
    Morph(cov, w, h, style.weightY, false);

    // The curve follows the weight changes and precedes any blur, so shadows and glows are also
    // built from the adjusted coverage.
    for (auto& c : cov) c = style.curve[c];
    if (blurRadius) Blur(cov, w, h, blurRadius);

    std::vector<uint8_t> effect;
    if (effectPad) {
        effect = cov;
        int shift = 0, radius = 2;
        float strength = 1, grow = 0;
        switch (style.filter) {
        case QFF_LightShadow: shift = 1; radius = 1; strength = 0.4f; break;
        case QFF_StrongShadow: shift = 2; radius = 2; strength = 0.75f; break;
        case QFF_Glow: grow = 1; strength = 0.6f; break;
        default: grow = 2; strength = 0.8f; break; // outer glow
        }
        if (grow > 0) {
            Morph(effect, w, h, grow, true);
            Morph(effect, w, h, grow, false);
        }
        Blur(effect, w, h, radius);
        if (shift) {
            // Pixel (5, 7) takes its value from (3, 5) when shift is 2; the top rows and left
            // columns stay 0.
            std::vector<uint8_t> moved(effect.size(), 0);
            for (int y = shift; y < h; ++y)
                for (int x = shift; x < w; ++x) moved[size_t(y) * w + x] = effect[size_t(y - shift) * w + x - shift];
            effect.swap(moved);
        }
        for (auto& e : effect) e = uint8_t(std::lround(float(e) * strength));
    }

    // Trim to the pixels that carry anything.
    int tx0 = w, ty0 = h, tx1 = -1, ty1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // Either plane can keep a pixel, so both are cut to the same rectangle and stay
            // aligned.
            if (cov[i] || (!effect.empty() && effect[i])) {
                tx0 = std::min(tx0, x);
                tx1 = std::max(tx1, x);
                ty0 = std::min(ty0, y);
                ty1 = std::max(ty1, y);
            }
        }
    // Nothing is left to draw, for instance when thinning has removed every pixel.
    if (tx1 < 0) return;
    const int tw = tx1 - tx0 + 1, th = ty1 - ty0 + 1;
    out.left = x0 + tx0;
    out.top = y0 + ty0;
    out.width = tw;
    out.height = th;
    out.hasEffect = !effect.empty();
    // Coverage comes first and the effect follows directly: for 10 x 12 pixels the effect starts
    // at byte 120 of 240.
    out.planes.resize(size_t(tw) * th * (out.hasEffect ? 2 : 1));
    for (int y = 0; y < th; ++y) {
        std::copy_n(&cov[size_t(ty0 + y) * w + tx0], tw, &out.planes[size_t(y) * tw]);
        if (out.hasEffect)
            std::copy_n(&effect[size_t(ty0 + y) * w + tx0], tw, &out.planes[size_t(tw) * th + size_t(y) * tw]);
    }
}

} // namespace fontcache
