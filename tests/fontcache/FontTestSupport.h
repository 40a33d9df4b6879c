// Shared helpers of the font cache tests: the Open Sans files, a canvas of
// premultiplied BGRA pixels with guard rows, and one-call measuring and
// drawing through the engine font's operation table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fontcache/FontCache.h"
#include "fontcache/FontCacheTypes.h"

namespace fctest {

using namespace fontcache;

// The Windows build expects the Unix root on drive Z:, as Wine maps it, so both builds read the
// same installed files.
inline std::string FontPath(const char* file)
{
#if defined(_WIN32)
    return std::string("Z:\\usr\\share\\fonts\\truetype\\open-sans\\") + file;
#else
    return std::string("/usr/share/fonts/truetype/open-sans/") + file;
#endif
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers that depend on
    // the data must check for that.
    std::vector<uint8_t> data;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) data.insert(data.end(), b, b + n);
        std::fclose(f);
    }
    return data;
}

inline FontParams Params(float height, uint16_t filter = QFF_Default, uint16_t hinting = QFH_Default)
{
    // Fields not set here, such as Weight and Italic, stay zero. Tests that need them change the
    // returned copy.
    FontParams p{};
    p.Height = height;
    p.Aspect = 1;
    p.Sharpness = 1;
    p.Filter = filter;
    p.Hinting = hinting;
    return p;
}

// Serves both as the box handed to a job and as the rectangle read back from it.
struct Bounds {
    double x1, y1, x2, y2;
};

inline TextJob Job(const char16_t* text, Bounds box, uint32_t flags)
{
    // Starts from zeros, so there is no target and no extra spacing until a caller adds them. The
    // cap of 8 is what fill-width tests meet: four letters have three gaps and widen by at most
    // 24.
    TextJob j{};
    j.X1 = box.x1;
    j.Y1 = box.y1;
    j.X2 = box.x2;
    j.Y2 = box.y2;
    j.Text = text;
    j.Flags = flags;
    j.YSpacing = 1;
    j.MaxXSpacing = 8;
    return j;
}

inline Bounds Measure(EngineFont* f, const char16_t* text, Bounds box, uint32_t flags, double xSpacing = 0)
{
    // TF_Measure is always added, so no pixel target is needed. RenderText replaces the job's box
    // with the measured one, which is what gets returned.
    TextJob j = Job(text, box, flags | TF_Measure);
    j.XSpacing = xSpacing;
    f->Ops->RenderText(f, &j);
    return {j.X1, j.Y1, j.X2, j.Y2};
}

// 2 to the power 20: wide enough not to constrain the test texts, yet finite and exact in a
// double, so adding it to a box origin loses little precision.
constexpr double kBig = 1048576.0;

// A canvas whose drawable clip is inset by a margin of guard pixels.
struct Canvas {
    // These must stay declared before px, whose size is computed from them. A 60 by 20 canvas with
    // margin 8 holds 76 * 36 = 2736 pixels.
    int width, height, margin;
    std::vector<uint32_t> px; // 0xAARRGGBB words (BGRA bytes little-endian)
    Canvas(int w, int h, int m = 8, uint32_t fill = 0) : width(w), height(h), margin(m), px(size_t(w + 2 * m) * (h + 2 * m), fill) {}
    int Stride() const { return (width + 2 * margin) * 4; }
    // Coordinates count from the clip's corner, so values from -margin reach the guards. On that
    // 60 by 20 canvas, At(0, 0) is element 8 * 76 + 8 = 616.
    uint32_t& At(int x, int y) { return px[size_t(y + margin) * (width + 2 * margin) + x + margin]; }
    uint8_t Alpha(int x, int y) { return uint8_t(At(x, y) >> 24); }
    TextJob JobFor(const char16_t* text, Bounds box, uint32_t flags, uint32_t color = 0xFF000000, int32_t opacity = 256)
    {
        TextJob j = Job(text, box, flags);
        // Points at the first clip pixel and not at the start of the buffer, so a small overrun on
        // any side lands in guard pixels, where GuardsIntact can see it.
        j.Target = reinterpret_cast<uint8_t*>(&At(0, 0));
        j.Stride = Stride();
        j.ClipWidth = width;
        j.ClipHeight = height;
        j.Color = color;
        j.Opacity = opacity;
        return j;
    }
    int32_t Draw(EngineFont* f, const char16_t* text, Bounds box, uint32_t flags, uint32_t color = 0xFF000000,
                 int32_t opacity = 256)
    {
        TextJob j = JobFor(text, box, flags, color, opacity);
        return f->Ops->RenderText(f, &j);
    }
    // Everything outside the clip still holds `fill`.
    bool GuardsIntact(uint32_t fill = 0) const
    {
        const int w = width + 2 * margin;
        for (int y = 0; y < height + 2 * margin; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= margin && y >= margin && x < margin + width && y < margin + height;
                if (!inside && px[size_t(y) * w + x] != fill) return false;
            }
        return true;
    }
    // Ink box of the pixels with alpha (x0 > x1 when there is none).
    Bounds Ink()
    {
        // Starting with the corners swapped lets min and max work without a special first pixel.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Alpha(x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        // The far edges are exclusive: ink in columns 3 to 7 gives 3 and 8. An empty 40 by 20
        // canvas gives 40, 20, 0, 0.
        return {double(x0), double(y0), double(x1 + 1), double(y1 + 1)};
    }
    uint64_t AlphaSum()
    {
        uint64_t s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s += Alpha(x, y);
        return s;
    }
    uint64_t Checksum() const
    {
        // Each word is mixed into the running value, so order matters as well as content, and the
        // guards count too. The multiplication wraps, which is well defined for unsigned types.
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : px) h = (h ^ v) * 1099511628211ull;
        return h;
    }
};

// One reference to a font, released at the end of the scope.
struct Font {
    EngineFont* f;
    explicit Font(const FontParams& p, const char* file = "OpenSans-Regular.ttf")
        : f(FontCache_AcquireFont(FontPath(file).c_str(), &p)) {}
    ~Font()
    {
        if (f) f->Ops->Release(f);
    }
    // A copy would release the same single reference a second time, so copying is ruled out.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    EngineFont* operator->() const { return f; }
    // Lets a Font be passed straight to the operation table and the helpers, which take the raw
    // pointer. The pointer is valid only while the Font holds its reference.
    operator EngineFont*() const { return f; }
};

inline FontCacheStats Stats()
{
    // A snapshot by value: later drawing does not change it, so tests can take one before and one
    // after and compare them.
    FontCacheStats s{};
    FontCache_GetStats(&s, sizeof s);
    return s;
}

} // namespace fctest
