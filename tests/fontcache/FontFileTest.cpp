// Font file checks: crafted damage in the table directory, the tables and
// single glyphs must be refused cleanly, and seeded truncations and bit
// flips of a real file must never read outside it (the sanitizers watch).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "FontTestSupport.h"
#include "fontcache/EngineFont.h"
#include "fontcache/FontFile.h"
#include "fontcache/GlyphRaster.h"

using namespace fctest;

namespace {

// The file is read once, on the first call, and then shared by every test, so callers take a copy
// before they damage it.
const std::vector<uint8_t>& OpenSans()
{
    static const std::vector<uint8_t> data = ReadFile(FontPath("OpenSans-Regular.ttf"));
    return data;
}

// Font files store numbers high byte first. Nothing checks the range here: `at` must leave four
// bytes before the end.
uint32_t Get32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
uint16_t Get16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] << 8 | d[at + 1]); }
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so 0x12345678 is stored as 12 34 56 78.
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (24 - 8 * i));
}
void Put16(std::vector<uint8_t>& d, size_t at, uint16_t v)
{
    d[at] = uint8_t(v >> 8);
    d[at + 1] = uint8_t(v);
}

// Offset of the directory entry of `tag`.
size_t Entry(const std::vector<uint8_t>& d, const char* tag)
{
    // The table count is at offset 4; the 16-byte records start at 12, each holding tag, checksum,
    // offset (+8) and length (+12).
    const uint16_t n = Get16(d, 4);
    for (uint16_t i = 0; i < n; ++i)
        if (std::memcmp(&d[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    // Zero means the tag was not found; no record can lie there, since the first starts at 12.
    // Table() does not test for it, so it must be asked only for tags the font has.
    return 0;
}
size_t Table(const std::vector<uint8_t>& d, const char* tag) { return Get32(d, Entry(d, tag) + 8); }

// Offset of glyph g's data (short or long 'loca').
size_t GlyphAt(const std::vector<uint8_t>& d, uint32_t g, uint32_t* length = nullptr)
{
    // The 16-bit field at 50 of 'head' gives the entry size of 'loca': 0 for two-byte entries,
    // otherwise four-byte ones.
    const bool shortLoca = Get16(d, Table(d, "head") + 50) == 0;
    const size_t loca = Table(d, "loca");
    // Short entries hold half the byte offset, so a stored 300 means byte 600 of 'glyf'.
    const uint32_t a = shortLoca ? Get16(d, loca + 2 * g) * 2u : Get32(d, loca + 4 * g);
    // A glyph has no length of its own: it ends where the next one starts, which is why 'loca' has
    // one entry more than there are glyphs.
    const uint32_t b = shortLoca ? Get16(d, loca + 2 * g + 2) * 2u : Get32(d, loca + 4 * g + 4);
    if (length) *length = b - a;
    return Table(d, "glyf") + a;
}

// One named way to spoil a font. `apply` edits the bytes in place and may also shrink them; the
// name tells in a failure message which case it was.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

} // namespace

TEST(FontFile, ParsesOpenSans)
{
    ASSERT_FALSE(OpenSans().empty()) << "fonts-open-sans is needed for the tests";
    std::string error;
    auto f = TFontFile::Parse(OpenSans(), &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->UnitsPerEm(), 2048);
    EXPECT_GT(f->NumGlyphs(), 500);
    EXPECT_NE(f->GlyphIndex('A'), 0u);
    // Index 0 is the glyph for characters the font lacks, so it doubles as the answer "not
    // mapped".
    EXPECT_EQ(f->GlyphIndex(0x1F600), 0u); // not in the font: the missing glyph
    EXPECT_TRUE(f->HasKerning());
    EXPECT_LT(f->Kerning(f->GlyphIndex('A'), f->GlyphIndex('V')), 0);
    EXPECT_GT(f->CapHeight(), f->XHeight());
    GlyphOutline o;
    EXPECT_TRUE(f->GetOutline(f->GlyphIndex('A'), o));
    EXPECT_FALSE(o.vertices.empty());
}

// Damage to the structure that the whole file depends on: each case must make Parse return null
// and give a reason.
TEST(FontFile, RefusesDamagedTables)
{
    const Damage cases[] = {
        {"empty", [](auto& d) { d.clear(); }},
        {"header only", [](auto& d) { d.resize(11); }},
        {"not a font", [](auto& d) { Put32(d, 0, 0x12345678); }},
        {"CFF outlines", [](auto& d) { std::memcpy(d.data(), "OTTO", 4); }},
        {"directory past the end", [](auto& d) { Put16(d, 4, 0xFFFF); }},
        {"table offset past the end", [](auto& d) { Put32(d, Entry(d, "glyf") + 8, uint32_t(d.size())); }},
        {"table length past the end", [](auto& d) { Put32(d, Entry(d, "hmtx") + 12, 0x7FFFFFFF); }},
        {"offset plus length wraps", [](auto& d) { Put32(d, Entry(d, "cmap") + 8, 0xFFFFFFF0); Put32(d, Entry(d, "cmap") + 12, 0x20); }},
        {"head missing", [](auto& d) { std::memcpy(&d[Entry(d, "head")], "xxxx", 4); }},
        {"loca missing", [](auto& d) { std::memcpy(&d[Entry(d, "loca")], "xxxx", 4); }},
        {"head too short", [](auto& d) { Put32(d, Entry(d, "head") + 12, 20); }},
        {"units per em zero", [](auto& d) { Put16(d, Table(d, "head") + 18, 0); }},
        {"unknown loca format", [](auto& d) { Put16(d, Table(d, "head") + 50, 7); }},
        {"no glyphs", [](auto& d) { Put16(d, Table(d, "maxp") + 4, 0); }},
        {"more glyphs than loca holds", [](auto& d) { Put16(d, Table(d, "maxp") + 4, 0xFFFF); }},
        {"metrics count above glyphs", [](auto& d) { Put16(d, Table(d, "hhea") + 34, 0xFFFF); }},
        {"metrics count zero", [](auto& d) { Put16(d, Table(d, "hhea") + 34, 0); }},
        {"hmtx too short", [](auto& d) { Put32(d, Entry(d, "hmtx") + 12, 8); }},
        {"loca past glyf", [](auto& d) {
             const size_t loca = Table(d, "loca");
             // Entries 5 and 6 get the same value, so glyph 5 is empty rather than reversed. In
             // the short format, which these two-byte writes assume, 0xFFFF stands for byte
             // 131070.
             Put16(d, loca + 2 * 5, 0xFFFF);
             Put16(d, loca + 2 * 6, 0xFFFF);
         }},
        {"loca runs backwards", [](auto& d) { Put16(d, Table(d, "loca") + 2 * 40, 0); }},
        {"cmap directory past its table", [](auto& d) { Put16(d, Table(d, "cmap") + 2, 0x7FFF); }},
        {"every cmap subtable out of its table", [](auto& d) {
             const size_t cmap = Table(d, "cmap");
             // Every encoding record (8 bytes, its subtable offset at +4) is spoiled, so no intact
             // subtable is left to fall back on. Added to the table's start in 32 bits, such an
             // offset could wrap round to a small number.
             for (uint16_t i = 0; i < Get16(d, cmap + 2); ++i) Put32(d, cmap + 4 + 8 * i + 4, 0xFFFFFF00);
         }},
    };
    for (const Damage& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        std::vector<uint8_t> d = OpenSans();
        c.apply(d);
        std::string error;
        EXPECT_EQ(TFontFile::Parse(d, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(FontFile, RefusesDamagedGlyphsOnly)
{
    // The file stays usable; only the damaged glyph is refused (it draws
    // nothing), and neighbours still render.
    const Damage cases[] = {
        {"composite that contains itself", [](auto& d) {
             const uint32_t g = 36; // a simple glyph long enough for a component record
             const size_t at = GlyphAt(d, g);
             // The contour count comes first, then four 16-bit box values, so the component record
             // starts at +10: flags, glyph index, then the placement.
             Put16(d, at, 0xFFFF); // -1 contours: composite
             // This flag says the placement is an x, y offset. The flag for word-sized arguments
             // is clear, so both offsets are single bytes and the one 16-bit zero below covers
             // them; the flag for further components is clear too.
             Put16(d, at + 10, 0x0002);
             // The component names the glyph it belongs to, so following it without a check would
             // never end.
             Put16(d, at + 12, uint16_t(g));
             Put16(d, at + 14, 0);
         }},
        {"composite of a component out of range", [](auto& d) {
             const size_t at = GlyphAt(d, 36);
             Put16(d, at, 0xFFFF);
             Put16(d, at + 10, 0x0002);
             Put16(d, at + 12, 0xFFF0);
         }},
        {"composite placed by point numbers", [](auto& d) {
             const size_t at = GlyphAt(d, 36);
             Put16(d, at, 0xFFFF);
             // With the offset flag clear, the two arguments are point numbers to be matched.
             // Component 37 is itself a sound glyph, as its rendering below shows, so the
             // placement is the only ground for refusal.
             Put16(d, at + 10, 0x0000);
             Put16(d, at + 12, 37);
         }},
        {"contour ends that decrease", [](auto& d) {
             const size_t at = GlyphAt(d, 36);
             // Two contours ending at points 9 and 3: the second would have to end before it
             // starts.
             Put16(d, at, 2);
             Put16(d, at + 10, 9);
             Put16(d, at + 12, 3);
         }},
        {"more contours than the glyph holds", [](auto& d) { Put16(d, GlyphAt(d, 36), 0x7FFF); }},
        {"points past the glyph", [](auto& d) {
             const size_t at = GlyphAt(d, 36);
             // The last contour's end is the highest point index, so 0xFFF0 claims 65521 points.
             Put16(d, at + 10 + 2 * (Get16(d, at) - 1), 0xFFF0);
         }},
        {"instructions past the glyph", [](auto& d) {
             const size_t at = GlyphAt(d, 36);
             // The instruction length follows directly after the array of contour ends, hence two
             // bytes per contour past +10.
             Put16(d, at + 10 + 2 * Get16(d, at), 0xFFFF);
         }},
    };
    for (const Damage& c : cases) {
        std::vector<uint8_t> d = OpenSans();
        c.apply(d);
        std::string error;
        auto f = TFontFile::Parse(d, &error);
        ASSERT_TRUE(f) << c.name << ": " << error;
        // Parse accepts the file, so the refusal must show glyph by glyph, and the soundness
        // check, the outline and the drawing must agree on it.
        EXPECT_FALSE(f->GlyphIsSound(36)) << c.name;
        GlyphOutline o;
        EXPECT_FALSE(f->GetOutline(36, o)) << c.name;
        GlyphImage img;
        RenderGlyph(*f, 36, MakeGlyphStyle(Params(20), f.get()), 0, 0, img);
        EXPECT_EQ(img.width, 0) << c.name;
        // The same image is used again, so this also shows that a refused glyph leaves it fit for
        // the next one.
        RenderGlyph(*f, 37, MakeGlyphStyle(Params(20), f.get()), 0, 0, img);
        EXPECT_GT(img.width, 0) << c.name;
    }
}

// Every outcome of a damaged file is an answer, never a fault: the whole
// path from parsing to drawing runs under the sanitizers.
static void ExerciseFile(const std::vector<uint8_t>& d)
{
    std::string error;
    auto f = TFontFile::Parse(d, &error);
    if (!f) {
        // A refusal is a valid outcome here, but only with a reason.
        EXPECT_FALSE(error.empty());
        return;
    }
    // The engine font shares ownership of the parsed file; `f` is empty from here on.
    auto shared = std::shared_ptr<const TFontFile>(std::move(f));
    TEngineFont font(shared, "damaged", Params(14));
    Canvas c(64, 24, 2);
    // The text mixes plain letters, a prefix character, an accented letter and an ellipsis, to
    // reach different parts of the character map and several glyphs.
    TextJob j = c.JobFor(u"Hag&y\u00e9\u2026", {0, 0, 64, 24}, TF_VCenter);
    font.RenderText(j);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(FontFile, TruncatedFilesFailCleanly)
{
    const auto& full = OpenSans();
    // The fixed seed gives the same lengths on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (int i = 0; i < 60; ++i) {
        // The remainder is below the full size, so at least one byte is always cut off, and an
        // empty file is possible.
        const size_t length = random() % full.size();
        ExerciseFile(std::vector<uint8_t>(full.begin(), full.begin() + length));
    }
}

TEST(FontFile, BitFlippedFilesFailCleanly)
{
    // Flips concentrated where the structure lives: directory, cmap, loca, glyf.
    const auto& full = OpenSans();
    std::mt19937 random(777);
    for (int i = 0; i < 120; ++i) {
        std::vector<uint8_t> d = full;
        const int flips = 1 + int(random() % 16);
        for (int k = 0; k < flips; ++k) {
            // About one flip in three may land anywhere; the others stay within the first 20000
            // bytes, so the file must be at least that long.
            const size_t span = (random() % 3 == 0) ? d.size() : 20000;
            const size_t at = random() % span;
            // Exclusive-or flips a single bit; hitting the same bit twice restores it.
            d[at] ^= uint8_t(1u << (random() % 8));
        }
        SCOPED_TRACE(i);
        ExerciseFile(d);
    }
}

#if !defined(_WIN32)
// Every font file the system has is read, or refused with a reason: the
// reader never fails silently, and (under the sanitizers) never reads
// outside a file, on real fonts of every kind the system ships (TrueType,
// CFF OpenType, collections, bitmap fonts).
TEST(FontFile, EveryFontOfTheSystemLoadsOrIsRefusedWithAReason)
{
    namespace fs = std::filesystem;
    int loaded = 0, refused = 0;
    for (const char* root : {"/usr/share/fonts", "/usr/share/wine/fonts"}) {
        std::error_code ec;
        // A directory that is not installed is passed over, not counted as a failure.
        if (!fs::is_directory(root, ec)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root, ec)) {
            if (!e.is_regular_file(ec)) continue;
            std::string ext = e.path().extension().string();
            // tolower is undefined for negative values, which a plain char from a non-ASCII name
            // can have.
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".fon" && ext != ".pfb") continue;
            const std::string path = e.path().string();
            SCOPED_TRACE(path);
            std::string error;
            auto f = TFontFile::Load(path, &error);
            if (!f) {
                EXPECT_FALSE(error.empty()) << "refused without a reason";
                if (std::getenv("FCTEST_SHOW_REFUSED")) std::printf("%s: %s\n", path.c_str(), error.c_str());
                ++refused;
                continue;
            }
            ++loaded;
            EXPECT_GT(f->UnitsPerEm(), 0);
            for (uint32_t cp = 32; cp < 127; ++cp) {
                const uint32_t g = f->GlyphIndex(cp);
                if (g == 0) continue;
                EXPECT_LT(g, uint32_t(f->NumGlyphs()));
                GlyphOutline o;
                // Both must give the same answer for every mapped glyph: an outline is returned
                // exactly when the glyph is sound.
                EXPECT_EQ(f->GetOutline(g, o), f->GlyphIsSound(g));
                int x0, y0, x1, y1;
                // The box and the advance are not compared with anything; the calls are made so
                // that the sanitizers see their reads.
                f->GlyphBox(g, x0, y0, x1, y1);
                f->AdvanceWidth(g);
            }
        }
    }
    // Without this, a system with no fonts, or a reader that refused them all, would pass.
    EXPECT_GT(loaded, 0) << "no font of the system was read";
    std::printf("system fonts: %d read, %d refused with a reason\n", loaded, refused);
}
#endif
