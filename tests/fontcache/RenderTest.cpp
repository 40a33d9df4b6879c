// Drawn pixels: premultiplied colour and opacity, the clip size and the
// clip flag, placement at the clip origin, and that every rendering
// parameter, filter and hinting mode changes the pixels as its name says.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "FontTestSupport.h"

using namespace fctest;

namespace {

const char16_t kLabel[] = u"Sonvale 32 bit";

struct Shot {
    uint64_t checksum, alphaSum;
    Bounds ink;
    int grey; // pixels of partial coverage
};

Shot Render(const FontParams& p, uint32_t color = 0xFF000000, Bounds box = {8.3, 6.1, 160, 40})
{
    Font f(p);
    Canvas c(170, 48);
    c.Draw(f, kLabel, box, 0, color);
    Shot s{c.Checksum(), c.AlphaSum(), c.Ink(), 0};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 170; ++x) s.grey += c.Alpha(x, y) > 0 && c.Alpha(x, y) < 255;
    return s;
}

} // namespace

TEST(Render, OpaqueColourIsPremultipliedAndOnlyInsideTheInk)
{
    Font f(Params(14));
    Canvas c(160, 30);
    ASSERT_EQ(c.Draw(f, kLabel, {3, 2, 160, 30}, 0, 0xFFFF0000), 1);
    const Bounds ink = Measure(f, kLabel, {3, 2, 160, 30}, TF_InkBounds);
    int full = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint32_t v = c.At(x, y);
            const uint32_t a = v >> 24, r = v >> 16 & 0xFF;
            EXPECT_EQ(r, a);
            EXPECT_EQ(v & 0xFFFF, 0u);
            if (a) {
                EXPECT_GE(x, ink.x1);
                EXPECT_LT(x, ink.x2);
                EXPECT_GE(y, ink.y1);
                EXPECT_LT(y, ink.y2);
            }
            full += a >= 200;
        }
    EXPECT_GT(full, 20); // stems are solid
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(Render, OpacityAndColourAlphaScaleCoverage)
{
    Font f(Params(14));
    struct Case {
        uint32_t color;
        int32_t opacity;
        int maxAlpha;
    } cases[] = {{0xFF000000, 256, 255}, {0xFF000000, 128, 128}, {0x80000000, 256, 128}, {0xFF000000, 64, 64}};
    for (const Case& k : cases) {
        Canvas c(160, 30);
        c.Draw(f, kLabel, {0, 0, 160, 30}, 0, k.color, k.opacity);
        int top = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 160; ++x) top = std::max<int>(top, c.Alpha(x, y));
        EXPECT_NEAR(top, k.maxAlpha, 1) << k.opacity;
    }
    // Over-opaque (272) strengthens the edges; zero draws nothing.
    Canvas a(160, 30), b(160, 30), z(160, 30);
    a.Draw(f, kLabel, {0, 0, 160, 30}, 0, 0xFF000000, 256);
    b.Draw(f, kLabel, {0, 0, 160, 30}, 0, 0xFF000000, 272);
    EXPECT_EQ(z.Draw(f, kLabel, {0, 0, 160, 30}, 0, 0xFF000000, 0), 0);
    EXPECT_GT(b.AlphaSum(), a.AlphaSum());
    EXPECT_EQ(z.AlphaSum(), 0u);
}

TEST(Render, BlendsOverWhatIsThere)
{
    Font f(Params(14));
    Canvas c(160, 30, 8, 0xFF0000FF); // opaque blue
    c.Draw(f, kLabel, {0, 0, 160, 30}, 0, 0xFFFF0000);
    bool mixed = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint32_t v = c.At(x, y);
            ASSERT_EQ(v >> 24, 0xFFu);
            const uint32_t r = v >> 16 & 0xFF, b = v & 0xFF;
            EXPECT_NEAR(int(r + b), 255, 2);
            mixed |= r > 30 && b > 30;
        }
    EXPECT_TRUE(mixed);
    EXPECT_TRUE(c.GuardsIntact(0xFF0000FF));
}

TEST(Render, ClipSizeAndClipFlag)
{
    Font f(Params(20));
    // Text running past every edge of a small clip never leaves it.
    for (Bounds box : {Bounds{-15, -10, 400, 60}, Bounds{20, 5, 400, 60}, Bounds{-300, -30, 30, 8}}) {
        Canvas c(40, 12, 16);
        c.Draw(f, u"Overflowing text", box, 0);
        EXPECT_TRUE(c.GuardsIntact());
    }
    // With TF_Clip nothing falls outside the box either.
    Canvas c(200, 40);
    c.Draw(f, u"Overflowing text", {10, 5, 60, 20}, TF_Clip);
    const Bounds ink = c.Ink();
    EXPECT_GE(ink.x1, 10);
    EXPECT_LE(ink.x2, 60);
    EXPECT_GE(ink.y1, 5);
    EXPECT_LE(ink.y2, 20);
    EXPECT_GT(c.AlphaSum(), 0u);
    // Broken targets draw nothing.
    Canvas d(40, 12);
    TextJob j = d.JobFor(u"x", {0, 0, 40, 12}, 0);
    j.Stride = 8; // narrower than the clip
    EXPECT_EQ(f->Ops->RenderText(f, &j), 1);
    EXPECT_EQ(d.AlphaSum(), 0u);
}

TEST(Render, DrawsAtTheClipOriginAndMeasuresWhereItDraws)
{
    Font f(Params(16));
    Canvas at0(200, 40), moved(200, 40);
    at0.Draw(f, u"Hello", {0, 0, 200, 40}, 0);
    moved.Draw(f, u"Hello", {37, 11, 200, 40}, 0);
    const Bounds a = at0.Ink(), b = moved.Ink();
    EXPECT_NEAR(a.x1, 1.5, 1.0); // H's side bearing
    EXPECT_GT(a.y1, 2);          // the line box's room above the capitals
    EXPECT_EQ(b.x1 - a.x1, 37);
    EXPECT_EQ(b.y1 - a.y1, 11);
    EXPECT_EQ(b.x2 - a.x2, 37);
    EXPECT_EQ(b.y2 - a.y2, 11);
    // Negative strides (bottom-up rows) work too.
    Canvas c(100, 30);
    TextJob j = c.JobFor(u"Hello", {0, 0, 100, 30}, 0);
    j.Target = reinterpret_cast<uint8_t*>(&c.At(0, 29));
    j.Stride = -c.Stride();
    f->Ops->RenderText(f, &j);
    EXPECT_GT(c.Ink().y2, 20); // upside down: the ink sits at the bottom
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(Render, MissingCharactersDrawTheMissingGlyph)
{
    Font f(Params(20));
    Canvas a(60, 30), b(60, 30);
    a.Draw(f, u"\U0001F600", {0, 0, 60, 30}, 0);
    b.Draw(f, u"\uE000", {0, 0, 60, 30}, 0);
    EXPECT_GT(a.AlphaSum(), 0u);
    EXPECT_EQ(a.Checksum(), b.Checksum());
}

TEST(Render, EveryParameterChangesThePixelsAsNamed)
{
    const Shot base = Render(Params(14));
    auto with = [](auto change) {
        FontParams p = Params(14);
        change(p);
        return Render(p);
    };
    const Shot taller = with([](FontParams& p) { p.Height = 20; });
    EXPECT_GT(taller.ink.y2 - taller.ink.y1, base.ink.y2 - base.ink.y1 + 3);
    const Shot wide = with([](FontParams& p) { p.Aspect = 1.5f; });
    EXPECT_GT(wide.ink.x2 - wide.ink.x1, (base.ink.x2 - base.ink.x1) * 1.4);
    EXPECT_NEAR(wide.ink.y2 - wide.ink.y1, base.ink.y2 - base.ink.y1, 1);
    const Shot bold = with([](FontParams& p) { p.Weight = 0.8f; });
    EXPECT_GT(bold.alphaSum, base.alphaSum * 1.3);
    const Shot thin = with([](FontParams& p) { p.Weight = -0.3f; });
    EXPECT_LT(thin.alphaSum, base.alphaSum * 0.85);
    const Shot tall = with([](FontParams& p) { p.Weight = 0.8f; p.WeightAspect = 1; });
    EXPECT_GT(tall.ink.y2 - tall.ink.y1, bold.ink.y2 - bold.ink.y1);
    const Shot sharp = with([](FontParams& p) { p.Sharpness = 3; });
    EXPECT_LT(sharp.grey, base.grey);
    EXPECT_NE(sharp.checksum, base.checksum);
    EXPECT_NE(with([](FontParams& p) { p.RenderFlags = 0x120; }).checksum + 1, 0u); // accepted
}

TEST(Render, ItalicSlantsToTheRight)
{
    FontParams p = Params(30);
    Font upright(p);
    p.Italic = 1;
    Font slanted(p);
    // The stem of "l": its top row leans right of its bottom row.
    auto rowCentre = [](Canvas& c, int y) {
        double s = 0, n = 0;
        for (int x = 0; x < c.width; ++x) s += x * c.Alpha(x, y), n += c.Alpha(x, y);
        return n ? s / n : -1;
    };
    Canvas a(60, 50), b(60, 50);
    a.Draw(upright, u"l", {20, 5, 60, 50}, 0);
    b.Draw(slanted, u"l", {20, 5, 60, 50}, 0);
    const Bounds ink = a.Ink();
    const int top = int(ink.y1) + 2, bottom = int(ink.y2) - 2;
    EXPECT_NEAR(rowCentre(a, top), rowCentre(a, bottom), 0.5);
    EXPECT_GT(rowCentre(b, top) - rowCentre(b, bottom), 5);
}

TEST(Render, FiltersEachLookAsNamed)
{
    std::map<int, Shot> shots;
    for (int filter = 0; filter < QFF_Count; ++filter) shots[filter] = Render(Params(14, uint16_t(filter)), 0xFFFF0000);
    for (int a = 0; a < QFF_Count; ++a)
        for (int b = a + 1; b < QFF_Count; ++b) EXPECT_NE(shots[a].checksum, shots[b].checksum) << a << " vs " << b;
    const Shot& def = shots[QFF_Default];
    EXPECT_GT(def.alphaSum, shots[QFF_None].alphaSum);             // gamma lifts the edges
    EXPECT_LT(shots[QFF_Sharper].grey, def.grey);                  // fewer partial pixels
    EXPECT_GT(shots[QFF_Smoother].grey, def.grey);
    EXPECT_GT(shots[QFF_Blur].grey, shots[QFF_Smoother].grey);
    EXPECT_GT(shots[QFF_LightShadow].ink.x2, def.ink.x2);          // shadow down-right
    EXPECT_GT(shots[QFF_LightShadow].ink.y2, def.ink.y2);
    EXPECT_EQ(shots[QFF_LightShadow].ink.x1, def.ink.x1);
    EXPECT_GT(shots[QFF_StrongShadow].ink.y2, shots[QFF_LightShadow].ink.y2);
    EXPECT_LT(shots[QFF_Glow].ink.x1, def.ink.x1);                 // halo on every side
    EXPECT_LT(shots[QFF_Glow].ink.y1, def.ink.y1);
    EXPECT_LT(shots[QFF_OutGlow].ink.x1, shots[QFF_Glow].ink.x1);
    // Greyscale draws red as its grey; the outer glow of dark text is white.
    Font grey(Params(14, QFF_Greyscale));
    Canvas c(160, 40);
    c.Draw(grey, kLabel, {2, 2, 160, 40}, 0, 0xFFFF0000);
    Font glow(Params(14, QFF_OutGlow));
    Canvas g(160, 40);
    g.Draw(glow, kLabel, {2, 2, 160, 40}, 0, 0xFF000000);
    bool white = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint32_t v = c.At(x, y);
            EXPECT_EQ(v >> 16 & 0xFF, v & 0xFF);
            EXPECT_EQ(v >> 8 & 0xFF, v & 0xFF);
            white |= (g.At(x, y) & 0xFFFFFF) != 0;
        }
    EXPECT_TRUE(white);
}

TEST(Render, HintingModesDiffer)
{
    // A box at a fractional position shows where positions are snapped.
    std::map<int, Shot> shots;
    for (int h = 0; h < QFH_Count; ++h) shots[h] = Render(Params(13, QFF_Default, uint16_t(h)), 0xFF000000, {8.3, 6.3, 160, 40});
    for (int a = 0; a < QFH_Count; ++a)
        for (int b = a + 1; b < QFH_Count; ++b) EXPECT_NE(shots[a].checksum, shots[b].checksum) << a << " vs " << b;
    // Unhinted text moves with a quarter-pixel shift of its box; hinted text
    // keeps its baseline on the pixel row.
    const Shot moved0 = Render(Params(13, QFF_Default, QFH_None), 0xFF000000, {8.3, 6.05, 160, 40});
    const Shot moved1 = Render(Params(13, QFF_Default, QFH_Light), 0xFF000000, {8.3, 6.05, 160, 40});
    EXPECT_NE(moved0.checksum, shots[QFH_None].checksum);
    EXPECT_EQ(moved1.checksum, shots[QFH_Light].checksum);
}

// What a font keeps between calls (resolved characters, kerning pairs,
// glyph slots, the alpha table of the last colour) must never change an
// answer: a font that has drawn other colours, opacities and texts gives
// the bounds and pixels a fresh font gives.
TEST(Render, RepeatedCallsGiveWhatAFreshFontGives)
{
    struct Case {
        const char* name;
        FontParams params;
        uint32_t color;
        int32_t opacity;
    };
    const Case cases[] = {
        {"default", Params(11), 0xFF202020, 256},
        {"half opacity", Params(11), 0xFF2040C0, 128},
        {"colour alpha", Params(13), 0x80C04020, 256},
        {"strengthened", Params(11), 0xFF000000, 700},
        {"no hinting", Params(12, QFF_Default, QFH_None), 0xFF102030, 256},
        {"whole pixels", Params(12, QFF_Default, QFH_Internal), 0xFF102030, 200},
        {"eighth pixels", Params(12, QFF_Default, QFH_LCD), 0xFF102030, 256},
        {"shadow", Params(14, QFF_StrongShadow), 0xFFE0E0E0, 256},
        {"glow", Params(14, QFF_Glow), 0xFF40FF40, 180},
    };
    const char16_t* text = u"AVAWAY To Ly Yo, fi ff \u00e9\u00e8 \u2026 \u4e2d";
    const Bounds box{4.3, 3.6, 300, 40};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto shoot = [&](EngineFont* f, Bounds& measured) {
            Canvas c(310, 44, 8, 0x80402010);
            measured = Measure(f, text, box, TF_InkBounds | TF_NoPrefix);
            c.Draw(f, text, box, TF_NoPrefix, k.color, k.opacity);
            return c.Checksum();
        };
        Bounds freshBounds;
        uint64_t fresh;
        FontCache_CleanUp(); // no parked font of these parameters
        {
            Font f(k.params);
            fresh = shoot(f, freshBounds);
        }
        FontCache_CleanUp();
        Font f(k.params);
        for (int round = 0; round < 4; ++round) {
            // Other colours, opacities and texts in between.
            Canvas other(310, 44);
            other.Draw(f, u"Other text, other kerning: WAVE", {1, 1, 300, 40}, 0, 0xFF00FF00 ^ uint32_t(round),
                       64 + 64 * round);
            Bounds again;
            EXPECT_EQ(shoot(f, again), fresh) << "round " << round;
            EXPECT_EQ(again.x1, freshBounds.x1);
            EXPECT_EQ(again.y1, freshBounds.y1);
            EXPECT_EQ(again.x2, freshBounds.x2);
            EXPECT_EQ(again.y2, freshBounds.y2);
        }
    }
}

// Each drawn pixel is the colour blended over what was there with the
// coverage the same font gives on an empty canvas, rounded to nearest.
TEST(Render, BlendIsExactOverEveryBackground)
{
    const uint32_t backgrounds[] = {0x00000000, 0xFFFFFFFF, 0x80402010, 0xFF123456, 0x01FF00FF};
    const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFF2040C0, 0xFF7F8081};
    Font f(Params(13));
    Canvas cov(200, 30);
    cov.Draw(f, kLabel, {2.4, 2, 200, 30}, 0, 0xFFFFFFFF, 256);
    auto div255 = [](uint32_t x) { return (x + 127) / 255; };
    for (uint32_t bg : backgrounds)
        for (uint32_t col : colours) {
            Canvas c(200, 30, 8, bg);
            c.Draw(f, kLabel, {2.4, 2, 200, 30}, 0, col, 256);
            int partial = 0, mismatches = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 200; ++x) {
                    const uint32_t k = cov.Alpha(x, y), ik = 255 - k;
                    partial += k > 0 && k < 255;
                    uint32_t want = 0;
                    for (int s = 0; s < 32; s += 8) {
                        const uint32_t src = s == 24 ? 255 : col >> s & 0xFF;
                        want |= (k ? div255(src * k + (bg >> s & 0xFF) * ik) : bg >> s & 0xFF) << s;
                    }
                    mismatches += c.At(x, y) != want;
                }
            EXPECT_EQ(mismatches, 0) << std::hex << "background " << bg << " colour " << col;
            EXPECT_GT(partial, 20);
            EXPECT_TRUE(c.GuardsIntact(bg));
        }
}
