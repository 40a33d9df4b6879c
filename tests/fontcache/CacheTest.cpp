// Sharing of engine fonts and files, the glyph cache (no rasterising and
// no allocation when the same text is drawn again), missing files, and the
// metrics record, which must be written within its 16 bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FontTestSupport.h"

using namespace fctest;

namespace {
// Replaced operator new bumps this count for the whole program, on whichever thread allocates, so
// it is atomic. It is constant-initialised and therefore ready before static constructors make
// their first allocations.
std::atomic<long> allocations{0};
}

// Counts every allocation of the test program.
void* operator new(std::size_t n)
{
    ++allocations;
    // malloc may answer a request for zero bytes with null, which would look like exhaustion here,
    // so zero is raised to one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replacement new above allocates with malloc, so free is the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// Sized form, which the compiler may pick when it knows the object's size. It must free the same
// way, because the memory came from malloc too.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

TEST(Cache, EqualPathAndParametersShareOneFont)
{
    const FontParams p = Params(13);
    FontParams q = p;
    q.Weight = 0.5f;
    Font a(p), b(p), c(q);
    EXPECT_EQ(a.f, b.f);
    EXPECT_NE(a.f, c.f);
    Font other(p, "OpenSans-Bold.ttf");
    EXPECT_NE(a.f, other.f);
    // a and b each hold a reference, so one more makes 3. The extra one is given back at once,
    // leaving each Font's destructor exactly its own reference to release.
    EXPECT_EQ(a->Ops->AddRef(a), 3);
    EXPECT_EQ(a->Ops->Release(a), 2);
}

TEST(Cache, RepeatedDrawingRasterisesAndAllocatesNothing)
{
    Font f(Params(12.5f));
    Canvas c(200, 30);
    TextJob j = c.JobFor(u"Typical label, 20 ch", {1, 2, 200, 30}, TF_VCenter | TF_NoPrefix);
    // The first drawing fills the cache. The counters are read only afterwards, so its rasterising
    // and allocations stay outside the comparison.
    f->Ops->RenderText(f, &j);
    const FontCacheStats first = Stats();
    const long before = allocations.load();
    for (int i = 0; i < 10; ++i) {
        // RenderText writes results into the job when it measures, so each round starts from a
        // fresh copy or a new job instead of a used one.
        TextJob k = j;
        f->Ops->RenderText(f, &k);
        TextJob m = Job(u"Typical label, 20 ch", {0, 0, kBig, kBig}, TF_Measure | TF_InkBounds);
        f->Ops->RenderText(f, &m);
    }
    EXPECT_EQ(allocations.load(), before);
    const FontCacheStats again = Stats();
    EXPECT_EQ(again.GlyphsRendered, first.GlyphsRendered);
    // The text has 20 characters and is drawn ten times, so at least 10 * 19 = 190 lookups must
    // hit. It is a lower bound because measuring the ink may look glyphs up as well.
    EXPECT_GE(again.GlyphCacheHits, first.GlyphCacheHits + 10 * 19);
    EXPECT_EQ(again.ScratchGrowths, first.ScratchGrowths);
    EXPECT_GT(again.GlyphsCached, 10u);
}

TEST(Cache, SubPixelPositionsAreCachedApart)
{
    Font f(Params(12, QFF_Default, QFH_None));
    Canvas c(60, 20);
    c.Draw(f, u"i", {1.0, 0, 60, 20}, 0);
    const uint64_t one = Stats().GlyphsRendered;
    // Going from 1.0 to 1.25 changes the fraction of the pen position, which needs its own bitmap.
    // Going on to 9.25 adds 8 whole pixels and keeps the fraction.
    c.Draw(f, u"i", {1.25, 0, 60, 20}, 0);
    EXPECT_EQ(Stats().GlyphsRendered, one + 1);
    c.Draw(f, u"i", {9.25, 0, 60, 20}, 0); // same phase: a hit
    EXPECT_EQ(Stats().GlyphsRendered, one + 1);
}

TEST(Cache, ReleasedFontsAreParkedAndCleanedUp)
{
    const FontParams p = Params(17);
    // Acquired without the Font wrapper, because the test itself decides when the last reference
    // goes and checks what Release returns.
    EngineFont* first = FontCache_AcquireFont(FontPath("OpenSans-Italic.ttf").c_str(), &p);
    Canvas c(100, 30);
    c.Draw(first, u"parked", {0, 0, 100, 30}, 0);
    const uint64_t rendered = Stats().GlyphsRendered;
    EXPECT_EQ(first->Ops->Release(first), 0);
    EngineFont* again = FontCache_AcquireFont(FontPath("OpenSans-Italic.ttf").c_str(), &p);
    EXPECT_EQ(again, first);
    c.Draw(again, u"parked", {0, 0, 100, 30}, 0);
    EXPECT_EQ(Stats().GlyphsRendered, rendered); // its glyphs survived the parking
    again->Ops->Release(again);
    // A lower bound, since fonts released by earlier tests may be parked as well. The file count
    // is read after this, so the next acquire must load the file again and raise it by one.
    EXPECT_GE(FontCache_CleanUp(), 2); // the font and its file
    const uint32_t files = Stats().FilesCached;
    EngineFont* fresh = FontCache_AcquireFont(FontPath("OpenSans-Italic.ttf").c_str(), &p);
    EXPECT_EQ(Stats().FilesCached, files + 1);
    fresh->Ops->Release(fresh);
}

TEST(Cache, MissingOrBadFilesGiveAQuietFont)
{
    // Counters run on across tests, so only the difference from this starting value means
    // anything.
    const uint64_t rejected = Stats().FilesRejected;
    const FontParams p = Params(12);
    for (const char* path : {"/nonexistent/arial.ttf", "", "/"}) {
        EngineFont* f = FontCache_AcquireFont(path, &p);
        ASSERT_NE(f, nullptr) << path;
        const Bounds b = Measure(f, u"text", {0, 0, kBig, kBig}, 0);
        // A quiet font has no glyph widths but still a line height, so callers can lay out around
        // it without a special case.
        EXPECT_EQ(b.x2 - b.x1, 0) << path;
        EXPECT_GT(b.y2 - b.y1, 0) << path;
        Canvas c(40, 20);
        c.Draw(f, u"text", {0, 0, 40, 20}, 0);
        EXPECT_EQ(c.AlphaSum(), 0u);
        f->Ops->Release(f);
    }
    EXPECT_GE(Stats().FilesRejected, rejected + 3);
    EngineFont* null = FontCache_AcquireFont(nullptr, nullptr);
    ASSERT_NE(null, nullptr);
    null->Ops->Release(null);
}

TEST(Cache, MetricsRecordIsSixteenBytes)
{
    Font f(Params(11));
    // Twice the record's size: the upper 16 bytes keep the 0xA5 pattern unless GetMetrics writes
    // too far.
    uint8_t record[32];
    std::memset(record, 0xA5, sizeof record);
    EXPECT_EQ(f->Ops->GetMetrics(f, reinterpret_cast<FontMetricsRecord*>(record)), 1);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(record[i], 0xA5) << i;
    float m;
    std::memcpy(&m, record + 12, 4);
    // The last float of the record is M, the capital height: 11 * 1462 / 2048 is about 7.85
    // pixels.
    EXPECT_NEAR(m, 11 * 1462 / 2048.0, 0.6);
    FontCacheStats s{};
    std::memset(&s, 0xA5, sizeof s);
    // Only 8 bytes are offered, yet the return value and the Size field both give the full
    // structure size, so a caller with a shorter structure can tell that more exists.
    EXPECT_EQ(FontCache_GetStats(&s, 8), int32_t(sizeof(FontCacheStats)));
    EXPECT_EQ(s.Size, sizeof(FontCacheStats));
    EXPECT_EQ(s.GlyphsCached, 0xA5A5A5A5u); // beyond the 8 bytes asked for
}
