// The engine font: one font file at one set of rendering parameters, with
// its glyph coverage cache, the text layout of the text flags, and drawing
// into 32-bit premultiplied BGRA targets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontcache/CoverageBlend.h"
#include "fontcache/FontCacheTypes.h"
#include "fontcache/FontFile.h"
#include "fontcache/GlyphRaster.h"

namespace fontcache {

// Counters of one engine font, for tests and the statistics export.
struct EngineFontCounters {
    uint64_t glyphsRendered = 0;  // rasterisations
    uint64_t cacheHits = 0;       // glyph lookups served from the cache
    uint64_t scratchGrowths = 0;  // layout buffers that had to grow
};

class TEngineFont {
public:
    // `file` may be null (a file that could not be read): such a font lays
    // out lines of zero width and draws nothing.
    TEngineFont(std::shared_ptr<const TFontFile> file, std::string path, const FontParams& params);
    ~TEngineFont();

    // The object handed to callers: its first field is the operation table.
    EngineFont* Handle() { return &handle_; }
    static TEngineFont* FromHandle(EngineFont* h) { return static_cast<EngineFontObject*>(h)->owner; }

    // Measures or draws as the job's flags say; returns 1 when it did.
    int32_t RenderText(TextJob& job);
    void GetMetrics(FontMetricsRecord& record) const;
    float GetAdvance(uint32_t codePoint) const;

    const std::string& Path() const { return path_; }
    const FontParams& Params() const { return params_; }
    const TFontFile* File() const { return file_.get(); }
    EngineFontCounters Counters() const;
    size_t GlyphsCached() const;
    size_t GlyphBytes() const;

    std::atomic<int32_t> references{1};

private:
    struct CachedGlyph {
        int16_t left, top;
        uint16_t width, height;
        uint32_t offset;  // into pixels_
        bool hasEffect;
    };
    struct Item {        // one character of the text after decoding
        uint32_t glyph;
        uint32_t codePoint;
        float advance;   // the glyph's own advance
        float gap;       // kerning and spacing to the next item on the line
        bool underline;
        bool space;
        bool lineBreak;
    };
    struct Placed {      // a glyph at its pen position, box coordinates
        uint32_t glyph;
        double x, y;     // pen on the baseline
        float advance;
        bool underline;
    };
    struct Line {
        uint32_t first, count; // into placed_
        double width;
    };
    struct Layout {
        double left, top, right, bottom; // line boxes
        double inkLeft, inkTop, inkRight, inkBottom;
        bool hasInk;
    };

    // Where a drawing goes: the target, its clip and the blend's colours.
    struct DrawTarget {
        uint8_t* target;
        int64_t stride;
        int cx0, cy0, cx1, cy1;
        CoverageColour ink, effect;
    };

    bool Lay(const TextJob& job, Layout& out);
    // The measuring (Drawing false) or drawing of one left- and top-aligned
    // line in a single pass, with results equal to Lay's and Draw's; false
    // (nothing written or drawn) for any other job, which then goes through
    // Lay.
    // Out of line: inlined into RenderText, its loops lose their registers.
    template <bool Drawing>
    [[gnu::noinline]] bool WalkLine(TextJob& job, const DrawTarget* target);
    double LineHeight(double ySpacing, double& baseOffset) const;
    void Decode(const char16_t* text, uint32_t flags, double spacing);
    void BreakLines(uint32_t flags, double boxWidth);
    void EmitLine(uint32_t begin, uint32_t end, uint32_t flags, double boxWidth);
    double RangeWidth(uint32_t begin, uint32_t end) const;
    void Put(uint32_t glyph, float advance, bool underline, double& pen);
    void PutEllipsis(double& pen);
    float EllipsisWidth() const;
    void InkBounds(Layout& l);
    const CachedGlyph* Glyph(uint32_t glyph, double x, double y, int& px, int& py);
    [[gnu::noinline]] const CachedGlyph* Miss(uint32_t glyph, int sx, int sy);
    // False when the job draws nothing: no pixels, or an empty clip.
    bool PrepareTarget(const TextJob& job, DrawTarget& t);
    static void Blit(const DrawTarget& t, const uint8_t* plane, int w, int h, int x, int y, const CoverageColour& colour);
    void Draw(const DrawTarget& t);
    float Kern(uint32_t left, uint32_t right);
    template <class T> void Reserve(std::vector<T>& v, size_t n);

    struct EngineFontObject : EngineFont {
        TEngineFont* owner;
    };
    EngineFontObject handle_;

    std::shared_ptr<const TFontFile> file_;
    std::string path_;
    FontParams params_;
    GlyphStyle style_;
    float ascent_ = 0, descent_ = 0, gap_ = 0, cap_ = 0, em_ = 0;
    int subX_ = 4, subY_ = 1; // sub-pixel positions per pixel
    bool wholePixels_ = false, snapBaseline_ = true;
    uint32_t ellipsisGlyph_ = 0, dotGlyph_ = 0;

    // Characters below kDirectChars resolved once: glyph and final advance.
    static constexpr uint32_t kDirectChars = 256;
    struct CharEntry {
        uint32_t glyph;
        float advance;
    };
    CharEntry chars_[kDirectChars] = {};
    // Characters below kDirectChars that decode as themselves: not a
    // control character and not '&' (the accelerator prefix).
    bool plain_[kDirectChars] = {};
    bool effects_ = false; // the filter draws a second plane under the glyphs

    mutable std::mutex lock_;
    std::unordered_map<uint32_t, CachedGlyph> glyphs_;
    // Glyphs below kDirectGlyphs at each sub-pixel position, pointing into
    // glyphs_ (its nodes do not move); saves the hash lookup per glyph.
    static constexpr uint32_t kDirectGlyphs = 1024;
    std::vector<const CachedGlyph*> direct_;
    // Kerning pairs already looked up, direct-mapped by the pair.
    struct KernSlot {
        uint32_t key; // left << 16 | right; UINT32_MAX is empty
        float value;  // scaled (and rounded) as the layout uses it
    };
    static constexpr uint32_t kKernSlots = 4096;
    std::vector<KernSlot> kern_;
    // The coverage-to-alpha table of the last colour alpha and opacity drawn.
    uint8_t alpha_[256] = {};
    uint32_t alphaKey_ = UINT32_MAX;
    std::vector<uint8_t> pixels_;
    std::vector<Item> items_;
    std::vector<Placed> placed_;
    std::vector<Line> lines_;
    GlyphImage scratchImage_;
    double spacing_ = 0, maxSpacing_ = 8; // of the job being laid out
    EngineFontCounters counters_;
};

// The operation table every engine font object points to.
extern const EngineFontOps kEngineFontOps;

} // namespace fontcache
