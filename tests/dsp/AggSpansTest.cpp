// The renderer's painting of recorded coverage against AGG's own scanline
// renderers over pixfmt_bgra32_pre, byte for byte: solid fills and the
// gradients (with a span generator of the per-pixel formulas), on
// translucent backgrounds, odd sizes and clip boxes that cut the shapes;
// and the reuse of a coverage only while path, fill rule and clip stay.
#include "dsp/AggRenderer.h"
#include "dsp/AggSpans.h"

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Odd, so that no row is a whole number of SIMD steps.
constexpr int W = 61, H = 47;

using Polygon = std::vector<std::pair<double, double>>;

struct Clip {
    int l, t, r, b;
};

std::vector<uint32_t> Background(int seed)
{
    std::vector<uint32_t> px(W * H);
    for (int i = 0; i < W * H; ++i) {
        const uint32_t a = uint32_t((i * 37 + seed) % 256), c = a * uint32_t(i % 5) / 4;
        px[size_t(i)] = a << 24 | c << 16 | (a - c) << 8 | c / 2;
    }
    return px;
}

struct Canvas {
    std::vector<uint32_t> px;
    AggRenderer* r = AggCreateInstance(nullptr);
    explicit Canvas(int seed) : px(Background(seed)) { r->ops->attach(r, px.data(), W, H, W * 4); }
    ~Canvas() { r->ops->release(r); }
    // A new instance on the same pixels: nothing of the last one's kept.
    void Renew()
    {
        r->ops->release(r);
        r = AggCreateInstance(nullptr);
        r->ops->attach(r, px.data(), W, H, W * 4);
    }
    // Each polygon a sub-path, closed unless asked otherwise (the
    // rasteriser closes it either way).
    void Path(const std::vector<Polygon>& polys, bool close = true)
    {
        r->ops->newPath(r);
        for (const Polygon& p : polys) {
            r->ops->moveTo(r, p[0].first, p[0].second);
            for (size_t i = 1; i < p.size(); ++i) r->ops->lineTo(r, p[i].first, p[i].second);
            if (close) r->ops->closePath(r);
        }
    }
};

// AGG's side: the same polygons, clip box and fill rule.
struct AggSide {
    std::vector<uint32_t> px;
    agg::rendering_buffer buf;
    agg::pixfmt_bgra32_pre pf;
    agg::renderer_base<agg::pixfmt_bgra32_pre> base;
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
    agg::scanline_u8 sl;
    AggSide(int seed, const std::vector<Polygon>& polys, bool evenOdd, Clip c)
        : px(Background(seed)), buf(reinterpret_cast<uint8_t*>(px.data()), W, H, W * 4), pf(buf), base(pf)
    {
        base.clip_box(c.l, c.t, c.r - 1, c.b - 1);
        ras.clip_box(c.l, c.t, c.r, c.b);
        ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        for (const Polygon& p : polys) {
            ras.move_to_d(p[0].first, p[0].second);
            for (size_t i = 1; i < p.size(); ++i) ras.line_to_d(p[i].first, p[i].second);
            ras.close_polygon();
        }
    }
};

// A colour word and the toolkit's opacity as AGG's premultiplied colour.
agg::rgba8 Premultiplied(uint32_t colour, int opacity)
{
    const unsigned a = (colour >> 24) * unsigned(std::min(opacity, 256)) >> 8;
    auto mul = [a](unsigned v) { return agg::int8u((v * a + 127) / 255); };
    return agg::rgba8(mul((colour >> 16) & 255), mul((colour >> 8) & 255), mul(colour & 255), agg::int8u(a));
}

// The pixels of which a channel is more than Levels apart.
int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int Levels = 0)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool differs = false;
        for (int s = 0; s < 32; s += 8) differs |= std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)) > Levels;
        n += differs;
    }
    return n;
}

Polygon Rect(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

Polygon Star(double cx, double cy, double rad)
{
    Polygon p;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        p.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
    }
    return p;
}

const Clip Whole{0, 0, W, H};

struct SolidCase {
    const char* name;
    std::vector<Polygon> polys;
    bool evenOdd;
    uint32_t colour;
    int opacity;
    Clip clip;
};

const SolidCase SolidCases[] = {
    {"OpaqueQuad", {{{3.3, 1.7}, {58.2, 6.1}, {50.6, 45.4}, {9.8, 41.3}}}, false, 0xFF3060C0, 256, Whole},
    {"TranslucentQuad", {{{3.3, 1.7}, {58.2, 6.1}, {50.6, 45.4}, {9.8, 41.3}}}, false, 0x80FF8040, 256, Whole},
    {"StarEvenOddAtPartOpacity", {Star(30, 24, 22)}, true, 0xFF20A0E0, 100, Whole},
    {"StarNonZeroCutByTheClip", {Star(30, 24, 22)}, false, 0xFFFFFFFF, 256, {7, 5, 44, 30}},
    {"RectPastEveryEdge", {Rect(-4.5, -3.25, 70.5, 52)}, false, 0xFF102030, 256, {1, 2, 60, 46}},
    {"RingEvenOdd", {Rect(4.5, 4.5, 56.5, 42.5), Rect(6.5, 6.5, 54.5, 40.5)}, true, 0xE0C08040, 256, Whole},
    {"SubPixelSliver", {Rect(10.3, 3.1, 10.7, 44.9)}, false, 0xFFFFFFFF, 256, Whole},
    {"TransparentColour", {Rect(2, 2, 50, 40)}, false, 0x00FFFFFF, 256, Whole},
};

TEST(AggSpansSolid, FillsGiveAggsScanlineRenderersBytes)
{
    int seed = 0;
    for (const SolidCase& c : SolidCases) {
        SCOPED_TRACE(c.name);
        ++seed;
        Canvas ours(seed);
        ours.r->ops->clipBox(ours.r, c.clip.l, c.clip.t, c.clip.r, c.clip.b);
        ours.Path(c.polys);
        ASSERT_EQ(ours.r->ops->fill(ours.r, c.colour, c.opacity, c.evenOdd ? AGG_FILL_EVENODD : AGG_FILL_NONZERO), AGG_OK);
        AggSide ref(seed, c.polys, c.evenOdd, c.clip);
        agg::render_scanlines_aa_solid(ref.ras, ref.sl, ref.base, Premultiplied(c.colour, c.opacity));
        EXPECT_EQ(Differences(ours.px, ref.px), 0) << "pixels differ from AGG's";
        if (c.colour >> 24) {
            EXPECT_NE(ours.px, Background(seed)) << "nothing drawn";
        }
    }
}

// The gradients' per-pixel formulas, as AGG span generators see them: the
// ramp position of a linear gradient steps from the span's first pixel.
struct GradientCase {
    const char* name;
    bool radial;
    double x1, y1, x2, y2; // linear: start and end; radial: centre and radius in x2
    int opacity;
    Clip clip;
};

struct Reference {
    const GradientCase& c;
    const AggRampEntry* ramp;
    double sx = 0, shx = 0, tx = 0, sy = 0, ty = 0;
    explicit Reference(const GradientCase& gc, const AggRampEntry* r) : c(gc), ramp(r)
    {
        if (c.radial) {
            sx = sy = 1 / c.x2;
            tx = -c.x1 / c.x2;
            ty = -c.y1 / c.x2;
        } else {
            const double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len2 = dx * dx + dy * dy;
            sx = dx / len2;
            shx = dy / len2;
            tx = -(c.x1 * dx + c.y1 * dy) / len2;
        }
    }
    agg::rgba8 Colour(int i) const
    {
        auto chan = [](int v) { return unsigned(std::clamp((v + 64) >> 7, 0, 255)); };
        const AggRampEntry& e = ramp[i];
        const uint32_t word = chan(e.a) << 24 | chan(e.r) << 16 | chan(e.g) << 8 | chan(e.b);
        return Premultiplied(word, c.opacity);
    }
    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned len) const
    {
        if (!c.radial) {
            const double gy = y + 0.5, step = sx * 255, base = (shx * gy + tx) * 255 + 0.5;
            auto at = [](double f) { return !(f > 0.5) ? 0 : f >= 255.5 ? 255
                                                                        : int(f); };
            const double first = (x + 0.5) * step + base;
            for (unsigned i = 0; i < len; ++i) span[i] = Colour(at(step == 0 ? base : first + i * step));
            return;
        }
        for (unsigned i = 0; i < len; ++i) {
            const double gx = x + i + 0.5, gy = y + 0.5;
            const double px = sx * gx + 0 * gy + tx, py = 0 * gx + sy * gy + ty;
            double t = std::sqrt(px * px + py * py);
            if (!(t > 0)) t = 0;
            if (t > 1) t = 1;
            span[i] = Colour(int(t * 255 + 0.5));
        }
    }
};

const GradientCase GradientCases[] = {
    {"Vertical", false, 0, 0, 0, 510, 256, Whole},
    {"VerticalHalfOpacityClipped", false, 0, 40, 0, 3, 128, {5, 4, 50, 39}},
    {"Slanted", false, 3, 1, 57, 40, 256, Whole},
    {"SlantedClippedLeft", false, 50, 2, 6, 44, 200, {9, 0, 61, 47}},
    {"Horizontal", false, 7.5, 0, 52.25, 0, 256, {0, 3, 40, 47}},
    {"Radial", true, 31.3, 20.7, 27, 0, 256, Whole},
    {"RadialBeyondItsRadius", true, 12.5, 40.25, 19, 0, 180, {2, 1, 59, 45}},
};

TEST(AggSpansGradient, GivesAggsSpanPipelinesBytes)
{
    AggRampEntry ramp[AGG_RAMP_SIZE];
    for (int i = 0; i < AGG_RAMP_SIZE; ++i)
        ramp[i] = {int16_t(i * 128), int16_t((255 - i) * 128), int16_t((i * 7 % 256) * 128),
                   int16_t((i % 3 == 0 ? 255 : i % 5 == 0 ? 0
                                                          : i) *
                           128)};
    const std::vector<Polygon> shape = {{{3.3, 1.7}, {58.2, 6.1}, {50.6, 45.4}, {9.8, 41.3}}, Star(30, 24, 14)};
    int seed = 40;
    for (const GradientCase& c : GradientCases)
        for (bool evenOdd : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(evenOdd ? "even-odd" : "non-zero");
            ++seed;
            Canvas ours(seed);
            ours.r->ops->clipBox(ours.r, c.clip.l, c.clip.t, c.clip.r, c.clip.b);
            ours.Path(shape);
            AggRampEntry* r = c.radial ? ours.r->ops->radialGradient(ours.r, c.x1, c.y1, c.x2)
                                       : ours.r->ops->linearGradient(ours.r, c.x1, c.y1, c.x2, c.y2);
            ASSERT_NE(r, nullptr);
            std::copy(ramp, ramp + AGG_RAMP_SIZE, r);
            ASSERT_EQ(ours.r->ops->fillGradient(ours.r, c.opacity, evenOdd ? AGG_FILL_EVENODD : AGG_FILL_NONZERO), AGG_OK);
            AggSide ref(seed, shape, evenOdd, c.clip);
            Reference gen(c, ramp);
            agg::span_allocator<agg::rgba8> alloc;
            agg::render_scanlines_aa(ref.ras, ref.sl, ref.base, alloc, gen);
            // Edges the clip box cuts are cut where their rounded ends put
            // them, AGG's where its unrounded ends do: the pixels they cross
            // may be 2 levels apart. Everywhere else, AGG's bytes.
            const bool cut = c.clip.l != Whole.l || c.clip.t != Whole.t || c.clip.r != Whole.r || c.clip.b != Whole.b;
            EXPECT_EQ(Differences(ours.px, ref.px, cut ? 2 : 0), 0) << "pixels differ from AGG's pipeline";
            EXPECT_NE(ours.px, Background(seed)) << "nothing drawn";
        }
}

// A second fill on the same instance must see the path, rule and clip of
// that moment, as a fresh instance does: the coverage is reused only while
// nothing of them changed.
TEST(AggSpansReuse, AChangedPathRuleOrClipIsRasterisedAgain)
{
    const Polygon triangle = {{5, 5}, {50, 8}, {20, 40}};
    struct Step {
        const char* name;
        // Applied to the first instance between its two fills.
        void (*change)(Canvas&);
        std::vector<Polygon> second; // the path of the second fill
        bool evenOdd;
        Clip clip;
    };
    const Step steps[] = {
        {"unchanged", [](Canvas&) {}, {triangle}, false, Whole},
        {"a point added to the open sub-path", [](Canvas& c) { c.r->ops->lineTo(c.r, 58, 44); }, {{{5, 5}, {50, 8}, {20, 40}, {58, 44}}}, false, Whole},
        {"the sub-path closed", [](Canvas& c) { c.r->ops->closePath(c.r); }, {triangle}, false, Whole},
        {"a sub-path added",
         [](Canvas& c) {
             c.r->ops->moveTo(c.r, 30, 2);
             c.r->ops->lineTo(c.r, 60, 2);
             c.r->ops->lineTo(c.r, 60, 30);
             c.r->ops->closePath(c.r);
         },
         {triangle, {{30, 2}, {60, 2}, {60, 30}}},
         false,
         Whole},
        {"another clip", [](Canvas& c) { c.r->ops->clipBox(c.r, 10, 9, 33, 30); }, {triangle}, false, {10, 9, 33, 30}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Canvas reused(7), fresh(7);
        for (Canvas* c : {&reused, &fresh}) {
            c->Path({triangle}, false);
            c->r->ops->fill(c->r, 0xFF204060, 256, AGG_FILL_NONZERO);
        }
        s.change(reused);
        fresh.Renew();
        fresh.r->ops->clipBox(fresh.r, s.clip.l, s.clip.t, s.clip.r, s.clip.b);
        fresh.Path(s.second, false);
        // The second layer translucent, so that a stale coverage shows.
        for (Canvas* c : {&reused, &fresh}) c->r->ops->fill(c->r, 0x90E0C020, 256, AGG_FILL_NONZERO);
        EXPECT_EQ(Differences(reused.px, fresh.px), 0);
    }
    // The fill rule: a self-crossing star, whose centre only non-zero fills.
    Canvas reused(9), fresh(9);
    reused.Path({Star(30, 24, 20)});
    reused.r->ops->fill(reused.r, 0xFF204060, 256, AGG_FILL_NONZERO);
    reused.r->ops->fill(reused.r, 0xFFE0C020, 256, AGG_FILL_EVENODD);
    fresh.Path({Star(30, 24, 20)});
    fresh.r->ops->fill(fresh.r, 0xFF204060, 256, AGG_FILL_NONZERO);
    fresh.Renew();
    fresh.Path({Star(30, 24, 20)});
    fresh.r->ops->fill(fresh.r, 0xFFE0C020, 256, AGG_FILL_EVENODD);
    EXPECT_EQ(Differences(reused.px, fresh.px), 0);
    EXPECT_EQ(reused.px[24 * W + 30], 0xFF204060u) << "the centre keeps the first fill";
}

// The same path filled again under a narrower clip box, solid and as a
// gradient across the rows (whose steps start where a run starts), must
// give a fresh instance's bytes under that box: whether the box cuts no
// edge (the recorded coverage may be cut to it), cuts a slanted edge at a
// side, cuts rows, or the first box had cut an edge already.
TEST(AggSpansReuse, ANarrowerClipGivesAFreshInstancesBytes)
{
    // Level top and bottom, a slanted corner at the top right, upright sides.
    const Polygon shape = {{8.5, 5.25}, {40.3, 5.25}, {50.7, 37.9}, {50.7, 40.75}, {8.5, 40.75}};
    struct Case {
        const char* name;
        Clip first, second;
    };
    const Case cases[] = {
        {"a box the path's rows fit, crossed by level edges only", Whole, {20, 0, 61, 47}},
        {"a box with a side at an upright edge", Whole, {8, 3, 51, 44}},
        {"a box whose right side cuts the slanted corner", Whole, {20, 0, 46, 47}},
        {"a box that cuts rows", Whole, {20, 10, 61, 47}},
        {"after a first box that cut the corner", {0, 0, 43, 47}, {20, 0, 42, 47}},
        {"the same box", {0, 0, 45, 47}, {0, 0, 45, 47}},
    };
    for (const Case& k : cases)
        for (bool gradient : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (gradient ? ", a gradient" : ", solid"));
            Canvas reused(11), fresh(11);
            reused.r->ops->clipBox(reused.r, k.first.l, k.first.t, k.first.r, k.first.b);
            reused.Path({shape});
            reused.r->ops->fill(reused.r, 0xFF204060, 256, AGG_FILL_NONZERO);
            fresh.r->ops->clipBox(fresh.r, k.first.l, k.first.t, k.first.r, k.first.b);
            fresh.Path({shape});
            fresh.r->ops->fill(fresh.r, 0xFF204060, 256, AGG_FILL_NONZERO);
            fresh.Renew();
            fresh.Path({shape});
            for (Canvas* c : {&reused, &fresh}) {
                c->r->ops->clipBox(c->r, k.second.l, k.second.t, k.second.r, k.second.b);
                if (!gradient) {
                    c->r->ops->fill(c->r, 0x90E0C020, 256, AGG_FILL_NONZERO);
                    continue;
                }
                AggRampEntry* ramp = c->r->ops->linearGradient(c->r, 3.3, 0, 57.1, 0);
                for (int i = 0; i < AGG_RAMP_SIZE; ++i)
                    ramp[i] = AggRampEntry{int16_t(i * 128), int16_t((255 - i) * 128), int16_t(i * 64), int16_t(160 * 128)};
                c->r->ops->fillGradient(c->r, 256, AGG_FILL_NONZERO);
            }
            EXPECT_EQ(Differences(reused.px, fresh.px), 0);
        }
}

// Every table of row kernels against the scalar one, with guard words
// after each run: lengths from 0 to past two of the widest steps, every
// offset against the widest step, premultiplied colours of every alpha
// (0 and 255 too) over any pixels, valid premultiplied or not.
TEST(AggSpansKernels, EveryTableGivesTheScalarBytes)
{
    std::vector<const dsp::SpanKernels*> tables = {&dsp::Sse2SpanKernels()};
    if (const dsp::SpanKernels* avx2 = dsp::Avx2SpanKernels()) tables.push_back(avx2);
    const dsp::SpanKernels& ref = dsp::ScalarSpanKernels();
    std::mt19937 rng(20270103);
    auto premultiplied = [&rng] {
        const uint32_t a = rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256;
        return a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | rng() % (a + 1);
    };
    constexpr uint32_t Guard = 0xDEADBEEF;
    uint32_t lut[AGG_RAMP_SIZE];
    for (uint32_t& w : lut) w = premultiplied();
    for (const dsp::SpanKernels* t : tables) {
        SCOPED_TRACE(t->name);
        for (int32_t n = 0; n <= 19; ++n)
            for (int32_t offset = 0; offset < 8; ++offset) {
                std::vector<uint32_t> d(size_t(offset + n + 2), Guard), w(d.size());
                for (int32_t i = 0; i < n; ++i) d[size_t(offset + i)] = rng(), w[size_t(offset + i)] = premultiplied();
                const uint32_t k = premultiplied();
                auto a = d, b = d;
                t->blendRun(a.data() + offset, n, k);
                ref.blendRun(b.data() + offset, n, k);
                ASSERT_EQ(a, b) << "blendRun of " << n << " at " << offset << " with " << std::hex << k;
                a = d, b = d;
                t->blendWords(a.data() + offset, w.data() + offset, n);
                ref.blendWords(b.data() + offset, w.data() + offset, n);
                ASSERT_EQ(a, b) << "blendWords of " << n << " at " << offset;
                std::vector<uint8_t> covers(size_t(n + 1));
                for (uint8_t& c : covers) c = rng() % 3 == 0 ? 255 : uint8_t(rng());
                for (int form = 0; form < 4; ++form) {
                    const bool oneWord = form & 1, oneCover = form & 2;
                    a = d, b = d;
                    const uint32_t* words = oneWord ? &k : w.data() + offset;
                    t->blendCovered(a.data() + offset, words, oneWord, covers.data(), oneCover, n);
                    ref.blendCovered(b.data() + offset, words, oneWord, covers.data(), oneCover, n);
                    ASSERT_EQ(a, b) << "blendCovered of " << n << " at " << offset << " form " << form;
                }
                // Gradient spaces near the centre, far beyond the radius
                // and across it, with a shear.
                const double scale = (rng() % 1000 + 1) / 700.0;
                const dsp::RadialRow row{scale / 37, (rng() % 3) / 90.0, 0.01 * (rng() % 7), scale * 0.4,
                                         -scale * (rng() % 60) / 37, -0.3, int32_t(rng() % 40)};
                a = d, b = d;
                t->radialWords(row, lut, n, a.data() + offset);
                ref.radialWords(row, lut, n, b.data() + offset);
                ASSERT_EQ(a, b) << "radialWords of " << n << " from " << row.x;
            }
    }
}

// The painters' batch conversion of ramp entries against RampWord, one
// entry at a time: channels below 0, at the rounding edges (63/64 of a
// step) and past 32640 up to the int16 limits, which the batch must clamp
// as the scalar does, at every opacity from below 0 to past 256, over
// batches of odd and even lengths.
TEST(AggSpansRampWords, GiveRampWordsBytes)
{
    const int16_t edges[] = {-32768, -65, -64, -1, 0, 63, 64, 127, 128, 191, 16320, 16383, 16384, 32575, 32639, 32640, 32703, 32704, 32767};
    std::mt19937 rng(20270103);
    std::vector<AggRampEntry> entries;
    auto any = [&] { return int16_t(rng() % 4 == 0 ? edges[rng() % std::size(edges)] : int16_t(rng() % 32768)); };
    for (int i = 0; i < 4000; ++i) entries.push_back({any(), any(), any(), any()});
    for (int16_t a : edges) entries.push_back({32640, 0, 16384, a});
    for (int32_t opacity = -3; opacity <= 260; ++opacity)
        for (int32_t n : {1, 2, 7, int32_t(entries.size())}) {
            const size_t from = size_t(rng() % (entries.size() - size_t(n) + 1));
            std::vector<uint32_t> got(size_t(n) + 1, 0xDEADBEEF);
            dsp::RampWords(entries.data() + from, n, opacity, got.data());
            for (int32_t i = 0; i < n; ++i) {
                const AggRampEntry& e = entries[from + size_t(i)];
                ASSERT_EQ(got[size_t(i)], dsp::RampWord(e, opacity))
                    << "entry " << e.b << " " << e.g << " " << e.r << " " << e.a << " at opacity " << opacity;
            }
            ASSERT_EQ(got[size_t(n)], 0xDEADBEEF) << "written past " << n;
        }
}

} // namespace
