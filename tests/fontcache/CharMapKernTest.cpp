// Character maps and kerning read from fonts generated for the purpose
// (make_test_fonts.py): a symbol-only character map, a 'kern' table split
// into subtables, one whose first subtable overflows its 16-bit length; and
// the same readings of the system's own files where they are installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "FontTestSupport.h"
#include "fontcache/FontFile.h"

#if defined(FCTEST_FREETYPE)
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

using namespace fctest;

namespace {

std::string TestFont(const char* file) { return std::string(FCTEST_FONT_DIR) + "/" + file; }

std::unique_ptr<TFontFile> Load(const std::string& path)
{
    std::string error;
    auto f = TFontFile::Load(path, &error);
    EXPECT_TRUE(f) << path << ": " << error;
    return f;
}

std::string WineFont(const char* file)
{
#if defined(_WIN32)
    return std::string("Z:\\usr\\share\\wine\\fonts\\") + file;
#else
    return std::string("/usr/share/wine/fonts/") + file;
#endif
}

bool Exists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

} // namespace

TEST(CharMap, SymbolOnlyMapIsAcceptedAndReachedFromBothRanges)
{
    auto f = Load(TestFont("symbolmap.ttf"));
    ASSERT_TRUE(f);
    // The map lies at U+F041..; the low codes reach it through U+F0xx.
    const struct { uint32_t code; uint32_t glyph; } cases[] = {
        {0xF041, 1}, {0xF042, 2}, {0xF043, 3}, {'A', 1}, {'B', 2}, {'C', 3}, {'D', 0}, {0xF044, 0}, {0x141, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(f->GlyphIndex(c.code), c.glyph) << std::hex << c.code;
    EXPECT_EQ(f->AdvanceWidth(f->GlyphIndex('C')), 800);
    GlyphOutline o;
    EXPECT_TRUE(f->GetOutline(2, o));
    EXPECT_EQ(o.vertices.size(), 5u); // one closed square

    // Through the cache: measured and drawn like any font.
    const FontParams p = Params(20);
    EngineFont* font = FontCache_AcquireFont(TestFont("symbolmap.ttf").c_str(), &p);
    ASSERT_NE(font, nullptr);
    const Bounds b = Measure(font, u"ABC", {0, 0, kBig, kBig}, 0);
    EXPECT_NEAR(b.x2 - b.x1, (400 + 600 + 800) * 20.0 / 1000, 1.0);
    Canvas c(64, 24);
    c.Draw(font, u"B", {0, 0, 64, 24}, 0);
    EXPECT_GT(c.AlphaSum(), 0u);
    EXPECT_TRUE(c.GuardsIntact());
    font->Ops->Release(font);
}

TEST(CharMap, WineSymbolFontsLoad)
{
    int found = 0;
    for (const char* file : {"marlett.ttf", "webdings.ttf", "wingding.ttf"}) {
        const std::string path = WineFont(file);
        if (!Exists(path)) continue;
        ++found;
        auto f = Load(path);
        ASSERT_TRUE(f) << file;
        // Each carries glyphs for some low codes of its symbol map, the
        // same as at U+F0xx.
        int mapped = 0;
        for (uint32_t code = 0x21; code < 0x100; ++code) {
            mapped += f->GlyphIndex(code) != 0;
            EXPECT_EQ(f->GlyphIndex(code), f->GlyphIndex(0xF000 + code)) << file << " " << code;
        }
        EXPECT_GT(mapped, 0) << file;
    }
    if (found == 0) GTEST_SKIP() << "Wine's fonts are not installed";
}

TEST(Kerning, SubtablesAreSummedAndOverridden)
{
    auto f = Load(TestFont("splitkern.ttf"));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->HasKerning());
    auto g = [&](char c) { return f->GlyphIndex(uint32_t(c)); };
    const struct { char left, right; int value; } cases[] = {
        {'A', 'V', -80},        // first subtable only
        {'V', 'A', -70},        // second subtable only
        {'T', 'o', -55},        // both: summed
        {'W', 'o', -5},         // replaced by the override subtable
        {'A', 'T', 0},          // only in a subtable of minimum values
        {'o', 'T', 0},          // nowhere
    };
    for (const auto& c : cases) EXPECT_EQ(f->Kerning(g(c.left), g(c.right)), c.value) << c.left << c.right;
}

TEST(Kerning, OverflowedSubtableLengthIsReadWhole)
{
    auto f = Load(TestFont("bigkern.ttf"));
    ASSERT_TRUE(f);
    const int count = 105;
    auto g = [&](int i) { return f->GlyphIndex(0x100 + uint32_t(i)); };
    // Pairs near the end of the first subtable lie past its 16-bit length.
    for (int i : {0, 1, 52, 103, 104})
        for (int j : {0, 2, 77, 104}) {
            int expected = -((i * count + j) % 97 + 1);
            if (i == 104 && j == 104) expected += 7;
            EXPECT_EQ(f->Kerning(g(i), g(j)), expected) << i << "," << j;
        }
    EXPECT_EQ(f->Kerning(g(0), g(1)), -((0 * count + 1) % 97 + 1) - 1000); // the second subtable adds
}

// The usual table, one horizontal subtable of sorted pairs (Open Sans
// Regular lists 18,694, past its 16-bit length), is searched where it lies: every
// pair the file lists answers its value, pairs it lacks answer 0. The
// pairs are read here straight from the file's bytes.
TEST(Kerning, ASingleSortedSubtableAnswersEveryPairItLists)
{
    const std::string path = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
    if (!Exists(path)) GTEST_SKIP() << path << " is not installed";
    auto f = Load(path);
    ASSERT_TRUE(f);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    std::vector<uint8_t> d(1 << 20);
    d.resize(std::fread(d.data(), 1, d.size(), file));
    std::fclose(file);
    auto u16 = [&](size_t at) { return uint32_t(d[at]) << 8 | d[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    size_t kern = 0;
    for (uint32_t t = 0; t < u16(4); ++t)
        if (u32(12 + 16 * t) == 0x6B65726E) kern = u32(12 + 16 * t + 8);  // 'kern'
    ASSERT_NE(kern, 0u);
    ASSERT_EQ(u16(kern + 2), 1u) << "one subtable";
    const uint32_t pairs = u16(kern + 4 + 6);
    ASSERT_GT(pairs, 10000u);
    uint32_t previous = 0;
    for (uint32_t p = 0; p < pairs; ++p) {
        const size_t at = kern + 4 + 14 + 6 * size_t(p);
        const uint32_t key = u32(at);
        const int value = int16_t(u16(at + 4));
        ASSERT_EQ(f->Kerning(key >> 16, key & 0xFFFF), value) << "pair " << p;
        // A pair between two listed ones, where there is room: not listed.
        if (p && key > previous + 1) {
            ASSERT_EQ(f->Kerning((key - 1) >> 16, (key - 1) & 0xFFFF), 0) << "before pair " << p;
        }
        previous = key;
    }
    EXPECT_EQ(f->Kerning(0xFFFF, 0xFFFF), 0);
}

TEST(Kerning, DamagedSubtableHeadersStayInsideTheTable)
{
    // Pair counts and lengths that claim more than the table holds are
    // refused subtable by subtable, never read past it.
    auto base = TFontFile::Load(TestFont("splitkern.ttf"), nullptr);
    ASSERT_TRUE(base);
    std::vector<uint8_t> d = ReadFile(TestFont("splitkern.ttf"));
    size_t kern = 0;
    for (size_t i = 0; i < (size_t(d[4]) << 8 | d[5]); ++i)
        if (std::memcmp(&d[12 + 16 * i], "kern", 4) == 0)
            kern = size_t(d[12 + 16 * i + 8]) << 24 | size_t(d[12 + 16 * i + 9]) << 16 | size_t(d[12 + 16 * i + 10]) << 8 | d[12 + 16 * i + 11];
    ASSERT_NE(kern, 0u);
    const size_t first = kern + 4; // the first subtable's header
    const struct { const char* name; size_t at; uint16_t value; } cases[] = {
        {"pair count past the table", first + 6, 0xFFFF},
        {"length of zero", first + 2, 0},
        {"length past the table", first + 2, 0xFFFF},
        {"subtable count past the table", kern + 2, 0xFFFF},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> m = d;
        m[c.at] = uint8_t(c.value >> 8);
        m[c.at + 1] = uint8_t(c.value);
        std::string error;
        auto f = TFontFile::Parse(m, &error);
        ASSERT_TRUE(f) << c.name << ": " << error;
        for (uint32_t l = 0; l < uint32_t(f->NumGlyphs()); ++l)
            for (uint32_t r = 0; r < uint32_t(f->NumGlyphs()); ++r) (void)f->Kerning(l, r);
    }
}

#if defined(FCTEST_FREETYPE)
// FreeType sums the subtables of 'kern' too: every pair of the printable
// ASCII characters must agree in font units.
TEST(Kerning, AgreesWithFreeTypeOnSplitTables)
{
    const std::string files[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSansOblique.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf",
        TestFont("splitkern.ttf"),
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int compared = 0;
    for (const std::string& path : files) {
        if (!Exists(path)) continue;
        auto f = Load(path);
        ASSERT_TRUE(f);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << path;
        std::vector<uint32_t> glyphs;
        for (uint32_t c = 0x20; c < 0x7F; ++c) glyphs.push_back(f->GlyphIndex(c));
        for (uint32_t c = 0x100; c < 0x169; ++c) glyphs.push_back(f->GlyphIndex(c));
        int nonzero = 0;
        for (uint32_t l : glyphs)
            for (uint32_t r : glyphs) {
                FT_Vector k{};
                FT_Get_Kerning(face, l, r, FT_KERNING_UNSCALED, &k);
                const int ours = f->Kerning(l, r);
                ASSERT_EQ(ours, int(k.x)) << path << " glyphs " << l << "," << r;
                nonzero += ours != 0;
            }
        EXPECT_GT(nonzero, 0) << path;
        FT_Done_Face(face);
        ++compared;
    }
    FT_Done_FreeType(lib);
    EXPECT_GE(compared, 2);
}
#endif
