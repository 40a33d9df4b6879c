// A TrueType font file, checked before use. stb_truetype trusts every
// offset it reads, so nothing reaches it until the table directory, the
// tables it touches and each glyph's outline have been bounds-checked here.
// The character map, metrics and kerning are read by this class itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fontcache {

// An outline in pixels, y up, ready for the rasteriser.
struct GlyphOutline {
    struct Vertex {
        float x, y, cx, cy;
        uint8_t type; // 1 move, 2 line, 3 quadratic curve
    };
    std::vector<Vertex> vertices;
};

class TFontFile {
public:
    // Parses and checks a font file held in memory. Returns nullptr and an
    // error text for anything malformed; never reads outside `data`.
    static std::unique_ptr<TFontFile> Parse(std::vector<uint8_t> data, std::string* error);
    // Reads and parses a file; files over 64 MB are refused.
    static std::unique_ptr<TFontFile> Load(const std::string& path, std::string* error);

    ~TFontFile();
    TFontFile(const TFontFile&) = delete;
    TFontFile& operator=(const TFontFile&) = delete;

    int UnitsPerEm() const { return unitsPerEm_; }
    int NumGlyphs() const { return numGlyphs_; }
    int Ascender() const { return ascender_; }
    int Descender() const { return descender_; } // negative below the baseline
    int LineGap() const { return lineGap_; }
    int CapHeight() const { return capHeight_; }
    int XHeight() const { return xHeight_; }

    // 0 (the missing glyph) for a character the font lacks.
    uint32_t GlyphIndex(uint32_t codePoint) const;
    int AdvanceWidth(uint32_t glyph) const;
    // Horizontal kerning between two glyphs from the 'kern' table, font
    // units: the sum over its horizontal subtables.
    int Kerning(uint32_t left, uint32_t right) const;
    bool HasKerning() const { return !kern_.empty() || kernCount_ != 0; }

    // Whether the glyph's outline (and, for composites, every component)
    // passed the checks; the answer is remembered.
    bool GlyphIsSound(uint32_t glyph) const;
    // Outline in font units (y up). False for an unsound glyph; an empty
    // glyph gives true with no vertices.
    bool GetOutline(uint32_t glyph, GlyphOutline& out) const;
    // Ink box in font units from the glyph header; false when empty or unsound.
    bool GlyphBox(uint32_t glyph, int& x0, int& y0, int& x1, int& y1) const;

private:
    TFontFile() = default;
    bool Check(std::string* error);
    bool CheckGlyph(uint32_t glyph, int depth, uint32_t& points) const;
    bool CheckRemembered(uint32_t glyph, int depth, uint32_t& points) const;
    bool GlyphRange(uint32_t glyph, uint32_t& start, uint32_t& length) const;
    uint32_t Lookup4(uint32_t cp) const;
    uint32_t Lookup12(uint32_t cp) const;
    void ReadKerning(uint32_t offset, uint32_t length);

    std::vector<uint8_t> data_;
    struct StbInfo;
    std::unique_ptr<StbInfo> stb_;
    uint32_t glyf_ = 0, glyfLength_ = 0, loca_ = 0, hmtx_ = 0, hmtxLength_ = 0;
    uint32_t cmapSub_ = 0, cmapSubLength_ = 0;
    uint16_t cmapFormat_ = 0;
    struct KernPair {
        uint32_t key; // left glyph << 16 | right glyph
        int32_t value;
    };
    std::vector<KernPair> kern_; // sorted by key, the subtables summed
    // Or, for the usual table of one sorted horizontal subtable, its pairs
    // read where they lie in the file (six bytes each, big-endian).
    uint32_t kernAt_ = 0, kernCount_ = 0;
    int unitsPerEm_ = 0, numGlyphs_ = 0, numLongMetrics_ = 0, locaFormat_ = 0;
    int ascender_ = 0, descender_ = 0, lineGap_ = 0, capHeight_ = 0, xHeight_ = 0;
    // Per glyph: 0 not yet checked, 1 sound, 2 refused, 3 being checked;
    // and the point count of a sound glyph with its components expanded.
    mutable std::vector<uint8_t> glyphState_;
    mutable std::vector<uint32_t> glyphPoints_;
};

} // namespace fontcache
