// TrueType file checks and tables after Apple's "TrueType Reference Manual"
// and Microsoft's "OpenType" font file reference (table directory, 'head',
// 'hhea', 'maxp', 'hmtx', 'loca', 'glyf', 'cmap' formats 0/4/12, 'kern'
// format 0, 'OS/2'). Outlines are decoded by stb_truetype, which is only
// ever given glyphs that passed CheckGlyph.
#include "fontcache/FontFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// stb_truetype keeps coordinates as short by default; composite transforms
// can leave that range, so its vertices hold floats here.
#define stbtt_vertex_type float
typedef struct {
    float x, y, cx, cy, cx1, cy1;
    unsigned char type, padding;
} fontcache_stbtt_vertex;
#define stbtt_vertex fontcache_stbtt_vertex
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "fontcache/GlyphRaster.h"

namespace fontcache {

namespace {

constexpr int kMaxComponentDepth = 8;
constexpr uint32_t kMaxGlyphPoints = 100000;      // after composites are expanded
constexpr size_t kMaxFileSize = 64u * 1024 * 1024;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Fail(std::string* error, const char* text)
{
    if (error) *error = text;
    return false;
}

} // namespace

struct TFontFile::StbInfo {
    stbtt_fontinfo info;
    std::mutex checkLock; // glyph checks are remembered and may run on any thread
};

TFontFile::~TFontFile() = default;

std::unique_ptr<TFontFile> TFontFile::Load(const std::string& path, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Fail(error, "Cannot open font file");
        return nullptr;
    }
    std::vector<uint8_t> data;
    // A file of known size is read in one call into a block of its size;
    // the loop below takes whatever else there is (or all of a stream).
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > long(kMaxFileSize)) {
            std::fclose(f);
            Fail(error, "Font file is too large");
            return nullptr;
        }
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data.resize(size_t(size));
            data.resize(std::fread(data.data(), 1, data.size(), f));
        } else {
            std::fseek(f, 0, SEEK_SET);
        }
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (data.size() + n > kMaxFileSize) {
            std::fclose(f);
            Fail(error, "Font file is too large");
            return nullptr;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return Parse(std::move(data), error);
}

std::unique_ptr<TFontFile> TFontFile::Parse(std::vector<uint8_t> data, std::string* error)
{
    std::unique_ptr<TFontFile> font(new TFontFile);
    font->data_ = std::move(data);
    font->stb_ = std::make_unique<StbInfo>();
    if (!font->Check(error)) return nullptr;
    return font;
}

bool TFontFile::Check(std::string* error)
{
    const uint8_t* d = data_.data();
    const size_t size = data_.size();
    if (size < 12) return Fail(error, "Font file is truncated");

    uint32_t start = 0;
    if (std::memcmp(d, "ttcf", 4) == 0) {
        // A collection: the first face is used.
        if (size < 16 || U32(d + 8) == 0) return Fail(error, "Font collection header is damaged");
        start = U32(d + 12);
        if (start > size || size - start < 12) return Fail(error, "Font collection offset is out of the file");
    }
    const uint32_t version = U32(d + start);
    if (version == 0x4F54544F) return Fail(error, "CFF outlines are not supported");
    if (version != 0x00010000 && version != 0x74727565) return Fail(error, "Not a TrueType font file");

    // The table directory and every table in it must lie inside the file.
    const uint32_t numTables = U16(d + start + 4);
    if (numTables == 0 || uint64_t(start) + 12 + uint64_t(numTables) * 16 > size)
        return Fail(error, "Font table directory is out of the file");
    struct Table { uint32_t offset = 0, length = 0; bool found = false; };
    auto find = [&](const char* tag) {
        // The first entry of a tag, as stb_truetype's own lookup takes it.
        Table t;
        for (uint32_t i = 0; i < numTables; ++i) {
            const uint8_t* e = d + start + 12 + 16 * i;
            if (std::memcmp(e, tag, 4) == 0) {
                t.offset = U32(e + 8);
                t.length = U32(e + 12);
                t.found = true;
                break;
            }
        }
        return t;
    };
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint8_t* e = d + start + 12 + 16 * i;
        if (uint64_t(U32(e + 8)) + U32(e + 12) > size) return Fail(error, "Font table is out of the file");
    }

    const Table head = find("head"), hhea = find("hhea"), maxp = find("maxp"), hmtx = find("hmtx");
    const Table loca = find("loca"), glyf = find("glyf"), cmap = find("cmap");
    if (!glyf.found && find("CFF ").found) return Fail(error, "CFF outlines are not supported");
    if (!head.found || !hhea.found || !maxp.found || !hmtx.found || !loca.found || !glyf.found || !cmap.found)
        return Fail(error, "A required font table is missing");
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
        return Fail(error, "A font table is too short");

    unitsPerEm_ = U16(d + head.offset + 18);
    if (unitsPerEm_ < 16 || unitsPerEm_ > 16384) return Fail(error, "Font units per em are out of range");
    locaFormat_ = S16(d + head.offset + 50);
    if (locaFormat_ != 0 && locaFormat_ != 1) return Fail(error, "Unknown glyph location format");
    numGlyphs_ = U16(d + maxp.offset + 4);
    if (numGlyphs_ == 0) return Fail(error, "Font has no glyphs");

    ascender_ = S16(d + hhea.offset + 4);
    descender_ = S16(d + hhea.offset + 6);
    lineGap_ = S16(d + hhea.offset + 8);
    numLongMetrics_ = U16(d + hhea.offset + 34);
    if (numLongMetrics_ == 0 || numLongMetrics_ > numGlyphs_) return Fail(error, "Horizontal metrics count is out of range");
    if (uint64_t(numLongMetrics_) * 4 + uint64_t(numGlyphs_ - numLongMetrics_) * 2 > hmtx.length)
        return Fail(error, "Horizontal metrics table is too short");
    if (ascender_ - descender_ <= 0) {
        // Some symbol fonts leave hhea empty; fall back to the em.
        ascender_ = unitsPerEm_ * 4 / 5;
        descender_ = -unitsPerEm_ / 5;
    }
    if (lineGap_ < 0 || lineGap_ > unitsPerEm_ * 4) lineGap_ = 0;
    hmtx_ = hmtx.offset;
    hmtxLength_ = hmtx.length;

    // Every glyph location must lie inside 'glyf' and not run backwards.
    const uint32_t entry = locaFormat_ == 0 ? 2 : 4;
    if (uint64_t(numGlyphs_ + 1) * entry > loca.length) return Fail(error, "Glyph location table is too short");
    uint32_t previous = 0;
    for (int i = 0; i <= numGlyphs_; ++i) {
        const uint8_t* p = d + loca.offset + i * entry;
        const uint32_t at = locaFormat_ == 0 ? uint32_t(U16(p)) * 2 : U32(p);
        if (at > glyf.length || at < previous) return Fail(error, "Glyph location is out of the glyph table");
        previous = at;
    }
    glyf_ = glyf.offset;
    glyfLength_ = glyf.length;
    loca_ = loca.offset;

    // Character map: the best Unicode subtable of a format read here.
    const uint32_t records = U16(d + cmap.offset + 2);
    if (4 + uint64_t(records) * 8 > cmap.length) return Fail(error, "Character map directory is out of its table");
    int bestRank = 0;
    for (uint32_t i = 0; i < records; ++i) {
        const uint8_t* r = d + cmap.offset + 4 + 8 * i;
        const uint16_t platform = U16(r), encoding = U16(r + 2);
        const uint32_t offset = U32(r + 4);
        if (offset > cmap.length || cmap.length - offset < 8) continue;
        const uint8_t* s = d + cmap.offset + offset;
        const uint16_t format = U16(s);
        uint32_t length = 0;
        if (format == 0 || format == 4) length = U16(s + 2);
        else if (format == 12) length = U32(s + 4);
        else continue;
        if (length > cmap.length - offset) continue;
        if (format == 0 && length < 262) continue;
        if (format == 4 && (length < 16 || 16 + uint64_t(U16(s + 6)) * 2 > length)) continue;
        if (format == 12 && (length < 16 || 16 + uint64_t(U32(s + 12)) * 12 > length)) continue;
        int rank = 0;
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (unicode) rank = format == 12 ? 5 : format == 4 ? 4 : 1;
        else if (platform == 3 && encoding == 0 && format == 4) rank = 3; // symbol fonts
        else if (format == 0) rank = 1;
        if (rank > bestRank) {
            bestRank = rank;
            cmapSub_ = cmap.offset + offset;
            cmapSubLength_ = length;
            cmapFormat_ = format;
        }
    }
    if (bestRank == 0) return Fail(error, "No usable character map");

    const Table kern = find("kern");
    if (kern.found) ReadKerning(kern.offset, kern.length);

    glyphState_.assign(size_t(numGlyphs_), 0);
    glyphPoints_.assign(size_t(numGlyphs_), 0);

    capHeight_ = xHeight_ = 0;
    const Table os2 = find("OS/2");
    if (os2.found && os2.length >= 90 && U16(d + os2.offset) >= 2) {
        xHeight_ = S16(d + os2.offset + 86);
        capHeight_ = S16(d + os2.offset + 88);
    }
    int x0, y0, x1, y1;
    if (capHeight_ <= 0 || capHeight_ > unitsPerEm_ * 2)
        capHeight_ = GlyphBox(GlyphIndex('H'), x0, y0, x1, y1) && y1 > 0 ? y1 : unitsPerEm_ * 7 / 10;
    if (xHeight_ <= 0 || xHeight_ > capHeight_)
        xHeight_ = GlyphBox(GlyphIndex('x'), x0, y0, x1, y1) && y1 > 0 && y1 <= capHeight_ ? y1 : capHeight_ * 7 / 10;

    // Everything stb_truetype's set-up reads has been checked above. Its
    // set-up also insists on a Unicode character map, which icon fonts
    // with only a symbol map (or a Macintosh one) lack; it has filled in
    // every field but the location format by then, and its own character
    // lookup is never used here (GlyphIndex reads the map chosen above).
    if (!stbtt_InitFont(&stb_->info, data_.data(), int(start))) {
        if (stb_->info.index_map != 0 || !stb_->info.head || !stb_->info.hhea || !stb_->info.hmtx || !stb_->info.glyf)
            return Fail(error, "Font tables are inconsistent");
        stb_->info.indexToLocFormat = locaFormat_;
    }
    if (uint32_t(stb_->info.glyf) != glyf_ || uint32_t(stb_->info.loca) != loca_ || stb_->info.numGlyphs != numGlyphs_)
        return Fail(error, "Font tables are inconsistent");
    return true;
}

uint32_t TFontFile::GlyphIndex(uint32_t cp) const
{
    uint32_t g = 0;
    const uint8_t* s = data_.data() + cmapSub_;
    if (cmapFormat_ == 0) {
        g = cp < 256 ? s[6 + cp] : 0;
    } else if (cmapFormat_ == 4) {
        g = Lookup4(cp);
        if (g == 0 && cp < 0x100) g = Lookup4(cp + 0xF000); // symbol fonts map into U+F0xx
    } else {
        g = Lookup12(cp);
    }
    return g < uint32_t(numGlyphs_) ? g : 0;
}

uint32_t TFontFile::Lookup4(uint32_t cp) const
{
    if (cp > 0xFFFF) return 0;
    const uint8_t* s = data_.data() + cmapSub_;
    const uint32_t segX2 = U16(s + 6) & ~1u, segs = segX2 / 2;
    const uint32_t ends = 14, starts = 16 + segX2, deltas = 16 + 2 * segX2, ranges = 16 + 3 * segX2;
    if (uint64_t(ranges) + segX2 > cmapSubLength_) return 0;
    uint32_t lo = 0, hi = segs;
    while (lo < hi) { // first segment whose end is >= cp
        const uint32_t mid = (lo + hi) / 2;
        if (U16(s + ends + 2 * mid) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= segs) return 0;
    const uint32_t startCode = U16(s + starts + 2 * lo);
    if (cp < startCode) return 0;
    const uint16_t delta = U16(s + deltas + 2 * lo), range = U16(s + ranges + 2 * lo);
    if (range == 0) return (cp + delta) & 0xFFFF;
    const uint64_t at = uint64_t(ranges) + 2 * lo + range + 2 * uint64_t(cp - startCode);
    if (at + 2 > cmapSubLength_) return 0;
    const uint32_t g = U16(s + at);
    return g == 0 ? 0 : (g + delta) & 0xFFFF;
}

uint32_t TFontFile::Lookup12(uint32_t cp) const
{
    const uint8_t* s = data_.data() + cmapSub_;
    const uint32_t groups = U32(s + 12);
    uint32_t lo = 0, hi = groups;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const uint8_t* g = s + 16 + 12 * uint64_t(mid);
        if (U32(g + 4) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= groups) return 0;
    const uint8_t* g = s + 16 + 12 * uint64_t(lo);
    const uint32_t first = U32(g), last = U32(g + 4);
    if (cp < first || cp > last) return 0;
    const uint64_t glyph = uint64_t(U32(g + 8)) + (cp - first);
    return glyph < uint32_t(numGlyphs_) ? uint32_t(glyph) : 0;
}

int TFontFile::AdvanceWidth(uint32_t glyph) const
{
    if (glyph >= uint32_t(numGlyphs_)) glyph = 0;
    const uint32_t i = std::min<uint32_t>(glyph, uint32_t(numLongMetrics_ - 1));
    return U16(data_.data() + hmtx_ + 4 * i);
}

// Every horizontal format 0 subtable of version 0 'kern' adds its value to
// a pair, or replaces the sum so far when its override bit (3) is set;
// subtables of minimum values (bit 1) or across the line (bit 2) are not
// kerning. A subtable's 16-bit length field overflows in large tables, so
// its pairs are checked against the table's own length, and the next
// subtable starts after them when the field is shorter than they are; no
// byte is read for two subtables, which bounds the work by the table size.
void TFontFile::ReadKerning(uint32_t offset, uint32_t length)
{
    kern_.clear();
    kernAt_ = kernCount_ = 0;
    const uint8_t* d = data_.data();
    if (length < 4 || U16(d + offset) != 0) return; // the directory check keeps the table inside the file

    struct Entry {
        uint32_t key;
        int32_t value;
        uint32_t subtable, index;
        bool override;
    };
    const uint32_t count = U16(d + offset + 2);
    // The usual table: one horizontal subtable of pairs in increasing order,
    // searched where it lies, with no list to build and sort.
    // Every horizontal pair subtable (format 0, coverage 1): its index, its
    // pairs and whether it overrides the sum so far.
    const auto forEachPairSubtable = [&](auto&& visit) {
        uint64_t at = 4;
        for (uint32_t i = 0; i < count && at + 6 <= length; ++i) {
            const uint8_t* s = d + offset + at;
            const uint16_t format = U16(s + 4) >> 8, coverage = U16(s + 4) & 0xFF;
            uint64_t next = U16(s + 2);
            if (format == 0 && at + 14 <= length) {
                uint32_t pairs = U16(s + 6);
                if (at + 14 + uint64_t(pairs) * 6 > length) pairs = 0;
                next = std::max<uint64_t>(next, 14 + uint64_t(pairs) * 6);
                if ((coverage & 0x7) == 1) visit(i, s + 14, pairs, (coverage & 0x8) != 0);
            }
            if (next < 6) break;
            at += next;
        }
    };
    {
        const uint8_t* only = nullptr;
        uint32_t onlyPairs = 0, eligible = 0;
        forEachPairSubtable([&](uint32_t, const uint8_t* pairsAt, uint32_t pairs, bool) {
            if (!pairs) return;
            ++eligible;
            only = pairsAt;
            onlyPairs = pairs;
        });
        if (eligible == 0) return;
        bool increasing = eligible == 1;
        for (uint32_t p = 1; increasing && p < onlyPairs; ++p) increasing = U32(only + 6 * size_t(p - 1)) < U32(only + 6 * size_t(p));
        if (increasing) {
            kernAt_ = uint32_t(only - d);
            kernCount_ = onlyPairs;
            return;
        }
    }
    std::vector<Entry> entries;
    forEachPairSubtable([&](uint32_t i, const uint8_t* pairsAt, uint32_t pairs, bool override) {
        for (uint32_t p = 0; p < pairs; ++p) {
            const uint8_t* q = pairsAt + 6 * size_t(p);
            entries.push_back({U32(q), S16(q + 4), i, p, override});
        }
    });
    // A pair's entries in subtable order, each subtable's in file order.
    // Fonts store each subtable's pairs sorted, so one subtable usually
    // needs no sorting at all.
    const auto before = [](const Entry& a, const Entry& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.subtable != b.subtable ? a.subtable < b.subtable : a.index < b.index;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), before)) std::sort(entries.begin(), entries.end(), before);
    for (size_t k = 0; k < entries.size();) {
        const uint32_t key = entries[k].key;
        int32_t sum = 0;
        uint32_t lastSubtable = UINT32_MAX;
        for (; k < entries.size() && entries[k].key == key; ++k) {
            const Entry& e = entries[k];
            if (e.subtable == lastSubtable) continue; // a repeated pair within one subtable: the first counts
            lastSubtable = e.subtable;
            sum = e.override ? e.value : sum + e.value;
        }
        if (sum != 0) kern_.push_back({key, sum});
    }
}

int TFontFile::Kerning(uint32_t left, uint32_t right) const
{
    const uint32_t key = left << 16 | right;
    if (kernCount_) {
        const uint8_t* pairs = data_.data() + kernAt_;
        uint32_t lo = 0, hi = kernCount_;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (U32(pairs + 6 * size_t(mid)) < key) lo = mid + 1;
            else hi = mid;
        }
        return lo < kernCount_ && U32(pairs + 6 * size_t(lo)) == key ? S16(pairs + 6 * size_t(lo) + 4) : 0;
    }
    if (kern_.empty()) return 0;
    auto it = std::lower_bound(kern_.begin(), kern_.end(), key, [](const KernPair& p, uint32_t k) { return p.key < k; });
    return it != kern_.end() && it->key == key ? it->value : 0;
}

bool TFontFile::GlyphRange(uint32_t glyph, uint32_t& start, uint32_t& length) const
{
    if (glyph >= uint32_t(numGlyphs_)) return false;
    const uint8_t* d = data_.data() + loca_;
    uint32_t a, b;
    if (locaFormat_ == 0) {
        a = uint32_t(U16(d + 2 * glyph)) * 2;
        b = uint32_t(U16(d + 2 * glyph + 2)) * 2;
    } else {
        a = U32(d + 4 * glyph);
        b = U32(d + 4 * glyph + 4);
    }
    start = a;
    length = b - a; // checked at load: a <= b <= glyf length
    return true;
}

bool TFontFile::CheckGlyph(uint32_t glyph, int depth, uint32_t& points) const
{
    points = 0;
    uint32_t start, length;
    if (!GlyphRange(glyph, start, length)) return false;
    if (length == 0) return true;
    if (length < 10) return false;
    const uint8_t* g = data_.data() + glyf_ + start;
    const int contours = S16(g);
    if (contours == 0) return true;
    if (contours > 0) {
        const uint64_t headerEnd = 10 + uint64_t(contours) * 2 + 2;
        if (headerEnd > length) return false;
        int previous = -1;
        std::vector<uint8_t> contourStart; // 1 where a contour begins
        for (int c = 0; c < contours; ++c) {
            const int end = U16(g + 10 + 2 * c);
            if (end <= previous) return false; // contour ends must increase
            previous = end;
        }
        const uint32_t n = uint32_t(previous) + 1;
        contourStart.assign(n, 0);
        contourStart[0] = 1;
        for (int c = 0; c + 1 < contours; ++c) contourStart[U16(g + 10 + 2 * c) + 1u] = 1;
        const uint64_t instructions = U16(g + headerEnd - 2);
        uint64_t p = headerEnd + instructions;
        // The flags, read exactly as stb_truetype reads them.
        std::vector<uint8_t> flags(n);
        uint8_t f = 0, repeat = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (repeat == 0) {
                if (p >= length) return false;
                f = g[p++];
                if (f & 8) {
                    if (p >= length) return false;
                    repeat = g[p++];
                }
            } else {
                --repeat;
            }
            flags[i] = f;
        }
        uint64_t coordinateBytes = 0;
        for (uint32_t i = 0; i < n; ++i) {
            coordinateBytes += (flags[i] & 2) ? 1 : (flags[i] & 16) ? 0 : 2;
            coordinateBytes += (flags[i] & 4) ? 1 : (flags[i] & 32) ? 0 : 2;
        }
        if (p + coordinateBytes > length) return false;
        // A contour of one off-curve point makes stb_truetype read past its
        // point array; such contours draw nothing anyway.
        for (uint32_t i = 0; i < n; ++i)
            if (contourStart[i] && (i + 1 == n || contourStart[i + 1]) && !(flags[i] & 1)) return false;
        points = n + 2 * uint32_t(contours);
        return points <= kMaxGlyphPoints;
    }
    // A composite: every component record inside the glyph, every component
    // sound, no cycles, bounded depth and size.
    if (depth >= kMaxComponentDepth) return false;
    uint64_t p = 10;
    uint64_t total = 0;
    for (;;) {
        if (p + 4 > length) return false;
        const uint16_t cflags = U16(g + p);
        const uint32_t component = U16(g + p + 2);
        p += 4;
        if (!(cflags & 2)) return false; // point-matched placement is not supported by stb_truetype
        p += (cflags & 1) ? 4 : 2;
        if (cflags & 8) p += 2;
        else if (cflags & 0x40) p += 4;
        else if (cflags & 0x80) p += 8;
        if (p > length) return false;
        if (component >= uint32_t(numGlyphs_)) return false;
        uint32_t componentPoints = 0;
        if (!CheckRemembered(component, depth + 1, componentPoints)) return false;
        total += componentPoints;
        if (total > kMaxGlyphPoints) return false;
        if (!(cflags & 0x20)) break;
    }
    points = uint32_t(total);
    return true;
}

bool TFontFile::CheckRemembered(uint32_t glyph, int depth, uint32_t& points) const
{
    points = 0;
    uint8_t& state = glyphState_[glyph];
    if (state == 1) {
        points = glyphPoints_[glyph];
        return true;
    }
    if (state != 0) return false; // refused before, or a cycle back to a glyph being checked
    state = 3;
    const bool sound = CheckGlyph(glyph, depth, points);
    glyphState_[glyph] = sound ? 1 : 2;
    glyphPoints_[glyph] = sound ? points : 0;
    return sound;
}

bool TFontFile::GlyphIsSound(uint32_t glyph) const
{
    if (glyph >= uint32_t(numGlyphs_)) return false;
    std::lock_guard<std::mutex> lock(stb_->checkLock);
    uint32_t points;
    return CheckRemembered(glyph, 0, points);
}

bool TFontFile::GlyphBox(uint32_t glyph, int& x0, int& y0, int& x1, int& y1) const
{
    uint32_t start, length;
    if (!GlyphRange(glyph, start, length) || length < 10) return false;
    const uint8_t* g = data_.data() + glyf_ + start;
    if (S16(g) == 0) return false;
    x0 = S16(g + 2);
    y0 = S16(g + 4);
    x1 = S16(g + 6);
    y1 = S16(g + 8);
    return x1 >= x0 && y1 >= y0;
}

bool TFontFile::GetOutline(uint32_t glyph, GlyphOutline& out) const
{
    out.vertices.clear();
    if (!GlyphIsSound(glyph)) return false;
    stbtt_vertex* v = nullptr;
    const int count = stbtt_GetGlyphShape(&stb_->info, int(glyph), &v);
    out.vertices.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        uint8_t type = v[i].type == STBTT_vmove ? 1 : v[i].type == STBTT_vcurve ? 3 : 2;
        out.vertices.push_back({v[i].x, v[i].y, v[i].cx, v[i].cy, type});
    }
    stbtt_FreeShape(&stb_->info, v);
    return true;
}

void RasterizeOutline(const GlyphOutline& outline, uint8_t* pixels, int width, int height, int stride, int xOff, int yOff)
{
    if (outline.vertices.empty() || width <= 0 || height <= 0) return;
    std::vector<stbtt_vertex> v(outline.vertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& s = outline.vertices[i];
        v[i] = {};
        v[i].x = s.x;
        v[i].y = s.y;
        v[i].cx = s.cx;
        v[i].cy = s.cy;
        v[i].type = s.type == 1 ? STBTT_vmove : s.type == 3 ? STBTT_vcurve : STBTT_vline;
    }
    stbtt__bitmap bitmap{width, height, stride, pixels};
    stbtt_Rasterize(&bitmap, 0.35f, v.data(), int(v.size()), 1.0f, 1.0f, 0.0f, 0.0f, xOff, yOff, 1, nullptr);
}

} // namespace fontcache
