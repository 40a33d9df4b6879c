// Layout and the text flags, seen through measuring: alignment, vertical
// variants, wrapping, single line, ellipses, keep inside, prefixes,
// spacing, kerning and metrics; and the one-line paths of measuring and
// drawing against the general layout.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "FontTestSupport.h"

using namespace fctest;

namespace {

double Width(const Bounds& b) { return b.x2 - b.x1; }
double Height(const Bounds& b) { return b.y2 - b.y1; }

FontMetricsRecord Metrics(EngineFont* f)
{
    FontMetricsRecord m{};
    f->Ops->GetMetrics(f, &m);
    return m;
}

} // namespace

TEST(Layout, MeasuresOneLineFromTheBoxOrigin)
{
    Font f(Params(16));
    const FontMetricsRecord m = Metrics(f);
    const Bounds b = Measure(f, u"Hello", {0, 0, kBig, kBig}, 0);
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.y1, 0);
    const double sum = f->Ops->GetAdvance(f, 'H') + f->Ops->GetAdvance(f, 'e') + 2 * f->Ops->GetAdvance(f, 'l') +
                       f->Ops->GetAdvance(f, 'o');
    EXPECT_NEAR(b.x2, sum, 1.0); // kerning may move it a little
    EXPECT_EQ(b.y2, m.LineHeight);
    EXPECT_NEAR(m.LineHeight, 16 * (2189 + 600) / 2048.0, 1.0); // Open Sans hhea
    EXPECT_NEAR(m.M, 16 * 1462 / 2048.0, 0.8);                   // its cap height
}

TEST(Layout, AlignmentFlagsPlaceTheLine)
{
    Font f(Params(16));
    const double w = Width(Measure(f, u"Label", {0, 0, kBig, kBig}, 0));
    const double line = Metrics(f).LineHeight;
    const Bounds box{10, 20, 210, 120};
    struct Case {
        uint32_t flags;
        double x1, y1;
    } cases[] = {
        {0, 10, 20},
        {TF_Right, 210 - w, 20},
        {TF_HCenter, 110 - w / 2, 20},
        {TF_VBottom, 10, 120 - line},
        {TF_VCenter, 10, 70 - line / 2},
        {TF_Right | TF_VCenter, 210 - w, 70 - line / 2},
        {TF_HCenter | TF_VBottom, 110 - w / 2, 120 - line},
    };
    for (const Case& c : cases) {
        const Bounds b = Measure(f, u"Label", box, c.flags);
        EXPECT_NEAR(b.x1, c.x1, 1e-6) << std::hex << c.flags;
        EXPECT_NEAR(b.y1, c.y1, 0.5) << std::hex << c.flags; // the baseline sits on a pixel row
        EXPECT_NEAR(Width(b), w, 1e-6) << std::hex << c.flags;
    }
}

TEST(Layout, VerticalCentringVariants)
{
    Font f(Params(20));
    const FontMetricsRecord m = Metrics(f);
    const Bounds box{0, 0, 300, 100};
    // Baseline: the glyph origin at Y1, the line box above it.
    const Bounds base = Measure(f, u"Hx", {5, 50, 300, 100}, TF_VBaseline);
    EXPECT_NEAR(base.y1, 50 - (m.LineHeight - m.Ascent - m.Descent) / 2 - m.Ascent, 0.6);
    // Capitals centred: the cap band's middle on the box middle.
    const Bounds caps = Measure(f, u"H", box, TF_VCenterUpper);
    const Bounds plain = Measure(f, u"H", box, TF_VCenter);
    const double capMiddle = caps.y1 + (m.LineHeight - m.Ascent - m.Descent) / 2 + m.Ascent - m.M / 2;
    EXPECT_NEAR(capMiddle, 50, 0.6);
    EXPECT_NE(caps.y1, plain.y1);
    // Ink centred: the ink of "H" (cap band) centred, whatever the line box says.
    const Bounds ink = Measure(f, u"H", box, TF_VCenterInk | TF_InkBounds);
    EXPECT_GT(ink.y2, 50);
    Canvas c(300, 100);
    c.Draw(f, u"H", box, TF_VCenterInk);
    const Bounds drawn = c.Ink();
    EXPECT_NEAR((drawn.y1 + drawn.y2) / 2, 50, 1.0);
}

TEST(Layout, LinesBreakAtLineFeedsUnlessSingleLine)
{
    Font f(Params(12));
    const double line = Metrics(f).LineHeight;
    EXPECT_NEAR(Height(Measure(f, u"one\ntwo\r\nthree", {0, 0, kBig, kBig}, 0)), 3 * line, 1e-9);
    EXPECT_NEAR(Height(Measure(f, u"one\ntwo\r\nthree", {0, 0, kBig, kBig}, TF_SingleLine)), line, 1e-9);
    EXPECT_NEAR(Height(Measure(f, u"", {0, 0, kBig, kBig}, 0)), line, 1e-9);
    EXPECT_EQ(Width(Measure(f, u"", {0, 0, kBig, kBig}, 0)), 0);
}

TEST(Layout, WordWrapKeepsLinesInsideTheWidth)
{
    Font f(Params(12));
    const double line = Metrics(f).LineHeight;
    const char16_t* text = u"Open this project in Sonvale 32 bit to use this plugin.";
    const double natural = Width(Measure(f, text, {0, 0, kBig, kBig}, 0));
    for (double width : {60.0, 100.0, 150.0}) {
        const Bounds b = Measure(f, text, {0, 0, width, kBig}, TF_WordWrap);
        EXPECT_LE(Width(b), width) << width;
        const double lines = std::round(Height(b) / line);
        EXPECT_GE(lines, std::ceil(natural / width)) << width;
        EXPECT_NEAR(Height(b), lines * line, 1e-9);
    }
    // Single line wins over wrapping.
    EXPECT_NEAR(Height(Measure(f, text, {0, 0, 60, kBig}, TF_WordWrap | TF_SingleLine)), line, 1e-9);
}

TEST(Layout, EllipsesFitTheBoxAndKeepTheirEnd)
{
    Font f(Params(12));
    const char16_t* text = u"C:\\Program Files\\Korvane\\Plugins\\Effects\\file.dll";
    const double fileWidth = Width(Measure(f, u"\\file.dll", {0, 0, kBig, kBig}, 0));
    const double full = Width(Measure(f, text, {0, 0, kBig, kBig}, 0));
    for (uint32_t e : {TF_EndEllipsis, TF_StartEllipsis, TF_MidEllipsis, TF_PathEllipsis}) {
        const Bounds b = Measure(f, text, {0, 0, 150, kBig}, e);
        EXPECT_LE(Width(b), 150) << std::hex << e;
        EXPECT_GT(Width(b), 100) << std::hex << e;
        // A text that fits is left alone.
        EXPECT_NEAR(Width(Measure(f, text, {0, 0, full + 1, kBig}, e)), full, 1e-9) << std::hex << e;
    }
    // The path ellipsis keeps the file name: drawing it right-aligned ends
    // with the same pixels as "\file.dll" alone.
    Canvas a(200, 20), b(200, 20);
    a.Draw(f, text, {0, 0, 150, 20}, TF_PathEllipsis | TF_Right);
    b.Draw(f, u"\\file.dll", {0, 0, 150, 20}, TF_Right);
    for (int y = 0; y < 20; ++y)
        for (int x = int(150 - fileWidth) + 1; x < 150; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST(Layout, KeepInsideHoldsTheStartOfAWideText)
{
    Font f(Params(12));
    const char16_t* text = u"A caption wider than its box";
    const Bounds plain = Measure(f, text, {10, 0, 40, 20}, TF_Right | TF_VBottom);
    EXPECT_LT(plain.x1, 10);
    const Bounds kept = Measure(f, text, {10, 0, 40, 20}, TF_Right | TF_VBottom | TF_KeepInside);
    EXPECT_EQ(kept.x1, 10);
    EXPECT_GE(kept.y1, 0);
}

TEST(Layout, PrefixCharacters)
{
    Font f(Params(12));
    const Bounds box{0, 0, kBig, kBig};
    EXPECT_NEAR(Width(Measure(f, u"&File", box, 0)), Width(Measure(f, u"File", box, TF_NoPrefix)), 1e-9);
    EXPECT_NEAR(Width(Measure(f, u"a&&b", box, 0)), Width(Measure(f, u"a&b", box, TF_NoPrefix)), 1e-9);
    EXPECT_GT(Width(Measure(f, u"&File", box, TF_NoPrefix)), Width(Measure(f, u"File", box, TF_NoPrefix)));
    // The accelerator is underlined: ink below the baseline under the F.
    Canvas with(60, 24), without(60, 24);
    with.Draw(f, u"&File", {0, 0, 60, 24}, 0);
    without.Draw(f, u"File", {0, 0, 60, 24}, TF_NoPrefix);
    EXPECT_GT(with.Ink().y2, without.Ink().y2);
}

TEST(Layout, SpacingAndItsBound)
{
    Font f(Params(12));
    const Bounds box{0, 0, kBig, kBig};
    const double plain = Width(Measure(f, u"abcd", box, 0));
    EXPECT_NEAR(Width(Measure(f, u"abcd", box, 0, 2.0)), plain + 3 * 2.0, 1e-6);
    // MaxXSpacing caps XSpacing.
    TextJob j = Job(u"abcd", box, TF_Measure);
    j.XSpacing = 20;
    j.MaxXSpacing = 3;
    f->Ops->RenderText(f, &j);
    EXPECT_NEAR(j.X2 - j.X1, plain + 3 * 3.0, 1e-6);
    // Fill width widens the spacing up to the bound.
    const Bounds filled = Measure(f, u"abcd", {0, 0, plain + 9, kBig}, TF_FillWidth);
    EXPECT_NEAR(Width(filled), plain + 9, 1e-6);
    const Bounds capped = Measure(f, u"abcd", {0, 0, plain + 90, kBig}, TF_FillWidth);
    EXPECT_NEAR(Width(capped), plain + 3 * 8.0, 1e-6);
}

TEST(Layout, KerningAndSurrogatePairs)
{
    Font f(Params(24));
    const Bounds box{0, 0, kBig, kBig};
    EXPECT_LT(Width(Measure(f, u"AV", box, 0)), f->Ops->GetAdvance(f, 'A') + f->Ops->GetAdvance(f, 'V') - 0.5);
    // A pair is one character: U+1F600 measures like another missing one.
    EXPECT_NEAR(Width(Measure(f, u"\U0001F600", box, 0)), Width(Measure(f, u"\uE000", box, 0)), 1e-9);
    EXPECT_GT(Width(Measure(f, u"\U0001F600", box, 0)), 0);
    // A lone surrogate is a replacement character, not a crash or a merge.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_GT(Width(Measure(f, lone, box, 0)), Width(Measure(f, u"ab", box, 0)));
}

TEST(Layout, InkBoundsContainTheDrawnPixels)
{
    FontParams p = Params(20);
    p.Italic = 1;
    Font f(p);
    const char16_t* text = u"fjord";
    const Bounds ink = Measure(f, text, {4, 4, kBig, kBig}, TF_InkBounds);
    const Bounds lines = Measure(f, text, {4, 4, kBig, kBig}, 0);
    EXPECT_LE(ink.x1, lines.x1);
    EXPECT_GE(ink.x2, lines.x2); // the slanted f overhangs its advance
    Canvas c(120, 40);
    c.Draw(f, text, {4, 4, 120, 40}, 0);
    const Bounds drawn = c.Ink();
    EXPECT_GE(drawn.x1, ink.x1);
    EXPECT_GE(drawn.y1, ink.y1);
    EXPECT_LE(drawn.x2, ink.x2);
    EXPECT_LE(drawn.y2, ink.y2);
}

TEST(Layout, HostileJobsAnswerNeutrally)
{
    Font f(Params(12));
    TextJob j = Job(nullptr, {0, 0, 100, 100}, TF_Measure);
    EXPECT_EQ(f->Ops->RenderText(f, &j), 1); // no text measures one empty line
    j = Job(u"x", {std::nan(""), 0, 100, 100}, TF_Measure);
    EXPECT_EQ(f->Ops->RenderText(f, &j), 0);
    EXPECT_EQ(j.X1, 0);
    j = Job(u"x", {0, 0, 1e300, 1e300}, TF_Measure);
    EXPECT_EQ(f->Ops->RenderText(f, &j), 0);
    EXPECT_EQ(f->Ops->RenderText(f, nullptr), 0);
    j = Job(u"x", {0, 0, 100, 100}, TF_Measure);
    j.XSpacing = std::nan("");
    j.YSpacing = -5;
    EXPECT_EQ(f->Ops->RenderText(f, &j), 1);
    EXPECT_TRUE(std::isfinite(j.X2));
}

// Measuring one left- and top-aligned line takes a shorter road than the
// general layout; a word-wrap flag with a box far wider than the text
// sends the same job the general way without changing what it means. Both
// must agree to the bit, for every hinting mode (pixel phases 1, 4 and 8,
// vertical phases, whole pixels), spacing, box origin and character kind.
// A failing iteration prints its seed; set kOnlySeed to replay it alone.
namespace {

// One random one-line job: the kind the one-line paths of measuring and
// drawing take, and sometimes one they must hand to the general layout.
struct LineCase {
    const char* file;
    uint16_t hinting;
    uint32_t seed;
    std::u16string text;
    uint32_t flags;
    Bounds box;
    double spacing;
    std::function<uint32_t(uint32_t)> next; // more numbers of the same seed
};

// Calls `check(font, case)` for 300 seeds on each of five fonts; a failing
// seed replays alone with kOnlySeed.
template <class Check>
void ForEachLineCase(Check check)
{
    constexpr uint32_t kOnlySeed = 0;   // 0: all
    struct FontCase {
        uint16_t hinting;
        float height, aspect, italic;
        const char* file;
    } const fonts[] = {
        {QFH_Default, 11, 0.96f, 0, "OpenSans-Regular.ttf"}, {QFH_None, 13, 1, 0, "OpenSans-Regular.ttf"},
        {QFH_Internal, 16, 1, 0, "OpenSans-Bold.ttf"},       {QFH_LCD, 9, 1, 0.3f, "OpenSans-Italic.ttf"},
        {QFH_Light, 24, 1.2f, 0, "OpenSans-CondLight.ttf"},
    };
    // Plain letters most of the time, and every kind of character the
    // decoder treats apart.
    const std::u16string pieces[] = {u"a", u"W", u"o", u"T", u"y", u"V", u"A", u".", u" ", u"\u00A0", u"\u00E9",
                                     u"&", u"&&", u"\t", u"\x01", u"\r\n", u"\n", u"\r", u"\u0416", u"\u2026",
                                     u"\U0001F600", u"\xD800", u"\xDC00", u"fi", u"1"};
    for (const FontCase& fc : fonts) {
        FontParams p = Params(fc.height, QFF_Default, fc.hinting);
        p.Aspect = fc.aspect;
        p.Italic = fc.italic;
        Font f(p, fc.file);
        ASSERT_NE(f.f, nullptr);
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            if (kOnlySeed && seed != kOnlySeed) continue;
            uint32_t r = seed * 2654435761u + fc.hinting;
            auto next = [&r](uint32_t n) {
                r = r * 1664525u + 1013904223u;
                return (r >> 8) % n;
            };
            std::u16string text;
            const uint32_t length = next(30);
            for (uint32_t i = 0; i < length; ++i)
                text += next(3) ? pieces[next(7)] : pieces[next(std::size(pieces))];
            const uint32_t flags = (next(4) ? uint32_t(TF_InkBounds) : 0u) | (next(2) ? uint32_t(TF_NoPrefix) : 0u) |
                                   (next(2) ? uint32_t(TF_SingleLine) : 0u) | (next(4) ? 0u : uint32_t(TF_KeepInside));
            const double x1 = (int(next(2001)) - 1000) / 16.0 + (next(2) ? 1 / 3.0 : 0);
            const double y1 = (int(next(2001)) - 1000) / 16.0 + (next(2) ? 0.7 : 0);
            const double spacing = next(2) ? 0 : (int(next(41)) - 20) / 8.0;
            check(f, LineCase{fc.file, fc.hinting, seed, text, flags, {x1, y1, x1 + kBig, y1 + kBig}, spacing, next});
        }
    }
}

} // namespace

// TF_WordWrap with a box wider than any text lays out the same one line,
// through the general layout.
TEST(Layout, OneLineMeasuringAgreesWithTheGeneralLayout)
{
    ForEachLineCase([](EngineFont* f, const LineCase& c) {
        const Bounds shortRoad = Measure(f, c.text.c_str(), c.box, c.flags, c.spacing);
        const Bounds general = Measure(f, c.text.c_str(), c.box, c.flags | TF_WordWrap, c.spacing);
        const bool same = shortRoad.x1 == general.x1 && shortRoad.y1 == general.y1 && shortRoad.x2 == general.x2 &&
                          shortRoad.y2 == general.y2;
        EXPECT_TRUE(same) << "font " << c.file << " hinting " << c.hinting << " seed " << c.seed << ": " << shortRoad.x1
                          << ' ' << shortRoad.y1 << ' ' << shortRoad.x2 << ' ' << shortRoad.y2 << " vs " << general.x1
                          << ' ' << general.y1 << ' ' << general.x2 << ' ' << general.y2;
    });
}

// The same pixels, over a background, in colours and opacities that take
// the blend's weight table or skip it, clipped to the box or not.
TEST(Layout, OneLineDrawingAgreesWithTheGeneralLayout)
{
    const uint32_t colours[] = {0xFF000000, 0xFF2040C0, 0x80FFFFFF, 0xFF7F8081};
    const int32_t opacities[] = {256, 256, 100, 600};
    ForEachLineCase([&](EngineFont* f, const LineCase& c) {
        const uint32_t colour = colours[c.next(4)], background = c.next(2) ? 0 : 0xFF336699;
        const int32_t opacity = opacities[c.next(4)];
        const uint32_t flags = c.flags | (c.next(3) ? 0u : uint32_t(TF_Clip));
        Canvas shortRoad(160, 48, 8, background), general(160, 48, 8, background);
        TextJob a = shortRoad.JobFor(c.text.c_str(), c.box, flags, colour, opacity);
        TextJob b = general.JobFor(c.text.c_str(), c.box, flags | TF_WordWrap, colour, opacity);
        a.XSpacing = b.XSpacing = c.spacing;
        EXPECT_EQ(f->Ops->RenderText(f, &a), f->Ops->RenderText(f, &b));
        EXPECT_TRUE(shortRoad.px == general.px) << "font " << c.file << " hinting " << c.hinting << " seed " << c.seed;
        EXPECT_TRUE(shortRoad.GuardsIntact(background));
    });
}
