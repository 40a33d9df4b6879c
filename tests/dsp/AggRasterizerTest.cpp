// The rasteriser and the stroker against AGG's own: coverage level for
// level against rasterizer_scanline_aa on seeded random polygons (grids of
// one band and of several, row widths across the 64-cell words, clip boxes
// cutting them), solid fills byte for byte against AGG's premultiplied
// blend, and strokes against AGG's stroke generator (libagg.a).
#include "dsp/AggRasterizer.h"
#include "dsp/AggRenderer.h"
#include "dsp/AggRendererDetail.h"
#include "dsp/AggStroker.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct Box {
    int l, t, r, b;
};

// Coverage per pixel of a buffer, with the order rules of a sweep checked
// as the spans arrive.
struct Recorder {
    Recorder(int w, int h, Box clip) : w(w), h(h), clip(clip), cov(size_t(w) * h, -1) {}
    int w, h;
    Box clip;
    std::vector<int> cov;
    int lastY = -1, lastX = -1;
    std::string fault;

    void Note(int y, int x, int len, const char* what)
    {
        if (!fault.empty()) return;
        if (len <= 0) fault = std::string(what) + ": empty run";
        else if (y < clip.t || y >= clip.b || x < clip.l || x + len > clip.r) fault = std::string(what) + ": outside the clip box";
        else if (y < lastY || (y == lastY && x <= lastX)) fault = std::string(what) + ": out of order";
        lastY = y;
        lastX = x + len - 1;
    }
    void Set(int y, int x, int c)
    {
        int& v = cov[size_t(y) * w + x];
        if (v >= 0 && fault.empty()) fault = "a pixel came twice";
        v = c;
    }
    void Cells(int y, int x, int len, const uint8_t* covers)
    {
        Note(y, x, len, "cells");
        if (fault.empty())
            for (int i = 0; i < len; ++i) Set(y, x + i, covers[i]);
    }
    void Span(int y, int x, int len, unsigned cover)
    {
        Note(y, x, len, "span");
        if (cover == 0 && fault.empty()) fault = "a span of no coverage";
        if (fault.empty())
            for (int i = 0; i < len; ++i) Set(y, x + i, int(cover));
    }
    int At(int x, int y) const { return std::max(0, cov[size_t(y) * w + x]); }
};

using Polygon = std::vector<dsp::Point>;

std::vector<int> AggCoverage(const std::vector<Polygon>& polys, int w, int h, Box clip, bool evenOdd)
{
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
    ras.clip_box(clip.l, clip.t, clip.r, clip.b);
    ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    for (const Polygon& p : polys) {
        ras.move_to_d(p[0].x, p[0].y);
        for (size_t i = 1; i < p.size(); ++i) ras.line_to_d(p[i].x, p[i].y);
        ras.close_polygon();
    }
    std::vector<int> cov(size_t(w) * h, 0);
    if (!ras.rewind_scanlines()) return cov;
    agg::scanline_u8 sl;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span)
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                // AGG leaves cutting at the box's right edge to its renderer.
                if (x >= clip.l && x < clip.r && sl.y() >= clip.t && sl.y() < clip.b) cov[size_t(sl.y()) * w + x] = span->covers[i];
            }
    }
    return cov;
}

struct RasterCase {
    const char* name;
    int w, h;  // buffer
    Box clip;  // where the rasteriser may draw
    Box range; // where the random points fall
    int polygons, points;
    bool evenOdd;
    // 0: level for level. Edges the box cuts are cut where their rounded
    // ends put them, AGG's where its unrounded ends do: the pixels they
    // cross may be 2 levels apart.
    int maxDiff;
};

const RasterCase RasterCases[] = {
    {"SmallInside", 64, 48, {0, 0, 64, 48}, {2, 2, 62, 46}, 2, 7, false, 0},
    {"SmallEvenOdd", 64, 48, {0, 0, 64, 48}, {2, 2, 62, 46}, 3, 9, true, 0},
    {"RowOfOneWord", 63, 20, {0, 0, 63, 20}, {0, 0, 63, 20}, 1, 12, false, 0},
    {"RowAcrossWords", 131, 30, {0, 0, 131, 30}, {0, 0, 131, 30}, 2, 15, true, 0},
    {"ManyBands", 700, 260, {0, 0, 700, 260}, {3, 1, 697, 259}, 3, 40, false, 0},
    {"ManyBandsEvenOdd", 700, 260, {0, 0, 700, 260}, {3, 1, 697, 259}, 3, 40, true, 0},
    {"TallThin", 9, 900, {0, 0, 9, 900}, {0, 0, 9, 900}, 2, 30, false, 0},
    {"CutByTheBox", 96, 80, {13, 9, 77, 61}, {-40, -30, 140, 120}, 2, 9, false, 2},
    {"CutByTheBoxEvenOdd", 96, 80, {13, 9, 77, 61}, {-40, -30, 140, 120}, 3, 9, true, 2},
    {"CutAcrossBands", 600, 300, {37, 21, 555, 280}, {-100, -100, 700, 400}, 2, 25, false, 2},
};

TEST(AggRasterizer, CoverageIsAggsOnRandomPolygons)
{
    for (const RasterCase& rc : RasterCases) {
        std::mt19937 rng(1234);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(rc.name) + " round " + std::to_string(round));
            std::uniform_real_distribution<double> xs(rc.range.l, rc.range.r), ys(rc.range.t, rc.range.b);
            std::vector<Polygon> polys(size_t(rc.polygons));
            for (Polygon& p : polys) {
                for (int i = 0; i < rc.points; ++i) p.push_back({xs(rng), ys(rng)});
                // Some points on the 1/256 grid and on pixel edges, where
                // the cell arithmetic meets its boundaries.
                p[1].x = std::floor(p[1].x);
                p[2].y = std::floor(p[2].y * 256) / 256;
                p[3] = {p[2].x, p[3].y}; // an upright edge
            }
            dsp::Rasterizer ras;
            ras.Reset(rc.clip.l, rc.clip.t, rc.clip.r, rc.clip.b, rc.evenOdd);
            // One polygon point by point, the others whole.
            ras.MoveTo(polys[0][0].x, polys[0][0].y);
            for (size_t i = 1; i < polys[0].size(); ++i) ras.LineTo(polys[0][i].x, polys[0][i].y);
            ras.Close();
            for (size_t k = 1; k < polys.size(); ++k) ras.AddPolygon(polys[k].data(), polys[k].size());
            Recorder rec{rc.w, rc.h, rc.clip};
            ras.Sweep(rec);
            ASSERT_EQ(rec.fault, "");
            const auto ref = AggCoverage(polys, rc.w, rc.h, rc.clip, rc.evenOdd);
            int worst = 0, ink = 0;
            for (int y = 0; y < rc.h; ++y)
                for (int x = 0; x < rc.w; ++x) {
                    worst = std::max(worst, std::abs(rec.At(x, y) - ref[size_t(y) * rc.w + x]));
                    ink += rec.At(x, y);
                }
            EXPECT_LE(worst, rc.maxDiff);
            EXPECT_GT(ink, 0);
            // A second sweep of the same edges gives the same again: the
            // first left every cell clean.
            Recorder again{rc.w, rc.h, rc.clip};
            ras.Sweep(again);
            EXPECT_EQ(again.cov, rec.cov);
        }
    }
}

TEST(AggRasterizer, NothingInAnEmptyBoxOrOutsideIt)
{
    struct Case {
        const char* name;
        Box clip;
        Polygon poly;
    } cases[] = {
        {"EmptyBox", {10, 10, 10, 30}, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}},
        {"Above", {0, 10, 40, 40}, {{0, 0}, {40, 0}, {40, 10}, {0, 10}}},
        {"Below", {0, 0, 40, 20}, {{0, 20}, {40, 20}, {40, 39}, {0, 39}}},
        {"Right", {0, 0, 20, 40}, {{20, 0}, {40, 0}, {40, 40}, {20, 40}}},
        {"Level", {0, 0, 40, 40}, {{1, 5}, {30, 5}, {12, 5}}},
        {"Huge", {0, 0, 40, 40}, {{-1e300, -1e300}, {-1e300, -1e299}, {-1e299, -1e300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsp::Rasterizer ras;
        ras.Reset(c.clip.l, c.clip.t, c.clip.r, c.clip.b, false);
        ras.AddPolygon(c.poly.data(), c.poly.size());
        Recorder rec{40, 40, c.clip};
        ras.Sweep(rec);
        EXPECT_EQ(rec.fault, "");
        EXPECT_TRUE(std::all_of(rec.cov.begin(), rec.cov.end(), [](int v) { return v <= 0; }));
    }
    // Left of the box a polygon still covers the box's pixels to its right.
    dsp::Rasterizer ras;
    ras.Reset(5, 0, 40, 40, false);
    const Polygon wide{{-1e9, 3}, {20.5, 3}, {20.5, 7}, {-1e9, 7}};
    ras.AddPolygon(wide.data(), wide.size());
    Recorder rec{40, 40, {5, 0, 40, 40}};
    ras.Sweep(rec);
    EXPECT_EQ(rec.fault, "");
    EXPECT_EQ(rec.At(5, 4), 255);
    EXPECT_EQ(rec.At(19, 6), 255);
    EXPECT_EQ(rec.At(20, 6), 128);
    EXPECT_EQ(rec.At(21, 6), 0);
}

// A filler may throw (the renderer's run out of memory): the cells the
// sweep had not reached must not show in the next polygon's coverage.
TEST(AggRasterizer, ASweepLeftByAnExceptionLeavesNoCellsBehind)
{
    struct Throwing {
        int calls = 0;
        void Cells(int, int, int, const uint8_t*)
        {
            if (++calls == 3) throw std::bad_alloc();
        }
        void Span(int, int, int, unsigned) {}
    };
    const Polygon big{{1.5, 1.5}, {60.5, 4.5}, {50.5, 38.5}, {3.5, 30.5}};
    const Polygon small{{20.25, 10.5}, {30.75, 12.25}, {25.5, 20.5}};
    dsp::Rasterizer ras;
    ras.Reset(0, 0, 64, 40, false);
    ras.AddPolygon(big.data(), big.size());
    Throwing t;
    EXPECT_THROW(ras.Sweep(t), std::bad_alloc);
    ras.Reset(0, 0, 64, 40, false);
    ras.AddPolygon(small.data(), small.size());
    Recorder rec(64, 40, {0, 0, 64, 40});
    ras.Sweep(rec);
    EXPECT_EQ(rec.fault, "");
    const auto ref = AggCoverage({small}, 64, 40, {0, 0, 64, 40}, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(rec.At(x, y), ref[size_t(y) * 64 + x]) << x << "," << y;
}

// Whole fills through the renderer against AGG's rasteriser and blend over
// a translucent background: every byte, for opaque and translucent colours
// at full and partial opacity, on a buffer with an odd width.
TEST(AggRasterizer, SolidFillsBlendAsAggsPixelFormat)
{
    constexpr int W = 77, H = 41;
    const Polygon star{{38.3, 1.2}, {48.1, 39.7}, {2.6, 14.1}, {74.2, 13.8}, {27.9, 40.3}};
    struct Case {
        uint32_t color;
        int opacity;
        int rule;
    } cases[] = {{0xFF20A0F0, 256, AGG_FILL_NONZERO}, {0xFFFFFFFF, 256, AGG_FILL_EVENODD}, {0x80FF4010, 256, AGG_FILL_NONZERO}, {0xFF336699, 100, AGG_FILL_EVENODD}, {0x01FFFFFF, 256, AGG_FILL_NONZERO}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.color);
        std::vector<uint32_t> background(W * H);
        std::mt19937 rng(7);
        for (uint32_t& p : background) {
            const uint32_t a = rng() & 255, r = (rng() & 255) * a / 255, g = (rng() & 255) * a / 255, b = (rng() & 255) * a / 255;
            p = a << 24 | r << 16 | g << 8 | b;
        }
        std::vector<uint32_t> ours = background;
        AggRenderer* r = AggCreateInstance(nullptr);
        r->ops->attach(r, ours.data(), W, H, W * 4);
        r->ops->newPath(r);
        r->ops->moveTo(r, star[0].x, star[0].y);
        for (size_t i = 1; i < star.size(); ++i) r->ops->lineTo(r, star[i].x, star[i].y);
        r->ops->closePath(r);
        ASSERT_EQ(r->ops->fill(r, k.color, k.opacity, k.rule), AGG_OK);
        r->ops->release(r);

        std::vector<uint32_t> ref = background;
        agg::rendering_buffer buf(reinterpret_cast<uint8_t*>(ref.data()), W, H, W * 4);
        agg::pixfmt_bgra32_pre pf(buf);
        agg::renderer_base<agg::pixfmt_bgra32_pre> base(pf);
        agg::rasterizer_scanline_aa<> ras;
        ras.filling_rule(k.rule == AGG_FILL_EVENODD ? agg::fill_even_odd : agg::fill_non_zero);
        ras.move_to_d(star[0].x, star[0].y);
        for (size_t i = 1; i < star.size(); ++i) ras.line_to_d(star[i].x, star[i].y);
        ras.close_polygon();
        const unsigned a = (k.color >> 24) * unsigned(k.opacity) >> 8;
        auto mul = [a](unsigned c) { return agg::int8u((c * a + 127) / 255); };
        agg::scanline_u8 sl;
        agg::render_scanlines_aa_solid(ras, sl, base,
                                       agg::rgba8(mul((k.color >> 16) & 255), mul((k.color >> 8) & 255), mul(k.color & 255), agg::int8u(a)));
        int differ = 0;
        for (int i = 0; i < W * H; ++i) differ += ours[size_t(i)] != ref[size_t(i)];
        EXPECT_EQ(differ, 0) << "pixels differ from AGG's blend";
        EXPECT_NE(ours, background);
    }
}

// Strokes of polylines against AGG's stroke generator with the same joins:
// miters (reverted to bevels past the limit), inner miters, butt caps, and
// round joins cut at the same approximation scale.
TEST(AggStroker, OutlinesAreAggsStrokes)
{
    constexpr int W = 96, H = 72;
    struct Case {
        const char* name;
        Polygon points;
        bool closed;
        double width;
        bool round;
        int maxDiff; // round joins: our arcs step evenly, AGG's spread the rest
    } cases[] = {
        {"ZigZagMiter", {{6, 60}, {24, 12.5}, {40.2, 62}, {58, 14}, {90, 50}}, false, 3.5, false, 0},
        {"SharpTurnBevels", {{5, 20}, {88, 26}, {5, 32}}, false, 4, false, 0},
        {"UTurn", {{10, 30}, {80, 30}, {10, 30.0}}, false, 6, false, 0},
        {"CollinearAndRepeated", {{8, 8}, {30, 20}, {30, 20}, {52, 32}, {74, 44}}, false, 2.5, false, 0},
        {"ClosedTriangle", {{12, 60}, {48, 6}, {86, 64}}, true, 5, false, 0},
        {"ClosedRectThin", {{10.5, 10.5}, {80.5, 10.5}, {80.5, 60.5}, {10.5, 60.5}}, true, 1, false, 0},
        {"ZigZagRound", {{6, 60}, {24, 12.5}, {40.2, 62}, {58, 14}, {90, 50}}, false, 7, true, 2},
        {"ClosedRound", {{12, 60}, {48, 6}, {86, 64}, {50, 40}}, true, 9, true, 2},
        {"UTurnRound", {{10, 30}, {80, 30}, {10, 30.0}}, false, 6, true, 2},
        {"NearlyStraightRound", {{4, 10}, {40, 30}, {90, 58}}, false, 11, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsp::Path path;
        path.Start(c.points[0].x, c.points[0].y);
        for (size_t i = 1; i < c.points.size(); ++i) path.Add(c.points[i].x, c.points[i].y);
        if (c.closed) path.Close();
        dsp::Rasterizer ras;
        ras.Reset(0, 0, W, H, false);
        dsp::Stroker stroker;
        stroker.Stroke(path, c.width, c.round, 8, ras);
        Recorder rec{W, H, {0, 0, W, H}};
        ras.Sweep(rec);
        ASSERT_EQ(rec.fault, "");

        agg::path_storage ps;
        ps.move_to(c.points[0].x, c.points[0].y);
        for (size_t i = 1; i < c.points.size(); ++i) ps.line_to(c.points[i].x, c.points[i].y);
        if (c.closed) ps.close_polygon();
        agg::conv_stroke<agg::path_storage> st(ps);
        st.width(c.width);
        st.line_join(c.round ? agg::round_join : agg::miter_join_revert);
        st.inner_join(agg::inner_miter);
        st.line_cap(agg::butt_cap);
        st.miter_limit(4);
        st.approximation_scale(8);
        agg::rasterizer_scanline_aa<> aras;
        aras.add_path(st);
        std::vector<int> ref(W * H, 0);
        agg::scanline_u8 sl;
        ASSERT_TRUE(aras.rewind_scanlines());
        sl.reset(aras.min_x(), aras.max_x());
        while (aras.sweep_scanline(sl)) {
            auto span = sl.begin();
            for (unsigned n = sl.num_spans(); n; --n, ++span)
                for (int i = 0; i < span->len; ++i) ref[size_t(sl.y()) * W + span->x + i] = span->covers[i];
        }
        int worst = 0;
        long ink = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                worst = std::max(worst, std::abs(rec.At(x, y) - ref[size_t(y) * W + x]));
                ink += ref[size_t(y) * W + x];
            }
        EXPECT_GT(ink, 0);
        EXPECT_LE(worst, c.maxDiff);
    }
}

} // namespace
