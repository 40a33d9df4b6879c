// The vector renderer natively: coverage against a fine sampling of the
// exact shapes and against AGG's own full pipeline (libagg.a), strokes
// against cairo, gradients, hit tests, and what bad input must not do.
#include "dsp/AggRenderer.h"
#include "dsp/AggRendererDetail.h"

#include "ShapeReplay.h"

#include <agg_conv_curve.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int W = 64, H = 64;
// Distance of a cubic's control point from its end point, as a fraction of the radius, for a
// quarter circle: 4/3 x (sqrt(2) - 1). The curve then strays from the true circle by less than
// 0.03% of the radius, under 0.01 pixel at the radii used here.
constexpr double Kappa = 0.5522847498307936;

using shapes::Cmd;
using shapes::Shape;

// Appends to the shape without clearing it, so calls can be stacked. The corners run clockwise on
// screen (y points down), the same direction as a forward AddCircle, which decides whether nested
// contours add or cancel under the non-zero rule.
void AddRect(Shape& s, double l, double t, double r, double b)
{
    s.push_back({'M', {l, t}});
    s.push_back({'L', {r, t}});
    s.push_back({'L', {r, b}});
    s.push_back({'L', {l, b}});
    s.push_back({'Z', {}});
}

// Four quarter-circle cubics, starting and ending at the rightmost point. With reverse they run
// the other way round, so inside a forward circle the windings cancel, 1 - 1 = 0, and the non-zero
// rule leaves a hole.
void AddCircle(Shape& s, double cx, double cy, double r, bool reverse = false)
{
    const double k = r * Kappa;
    if (!reverse) {
        s.push_back({'M', {cx + r, cy}});
        s.push_back({'C', {cx + r, cy + k, cx + k, cy + r, cx, cy + r}});
        s.push_back({'C', {cx - k, cy + r, cx - r, cy + k, cx - r, cy}});
        s.push_back({'C', {cx - r, cy - k, cx - k, cy - r, cx, cy - r}});
        s.push_back({'C', {cx + k, cy - r, cx + r, cy - k, cx + r, cy}});
    } else {
        s.push_back({'M', {cx + r, cy}});
        s.push_back({'C', {cx + r, cy - k, cx + k, cy - r, cx, cy - r}});
        s.push_back({'C', {cx - k, cy - r, cx - r, cy - k, cx - r, cy}});
        s.push_back({'C', {cx - r, cy + k, cx - k, cy + r, cx, cy + r}});
        s.push_back({'C', {cx + k, cy + r, cx + r, cy + k, cx + r, cy}});
    }
    s.push_back({'Z', {}});
}

void AddStar(Shape& s, double cx, double cy, double r)
{
    // A five-pointed star drawn in one stroke: it crosses itself, so its
    // centre winds twice.
    for (int i = 0; i < 5; ++i) {
        // Starts at the top and advances 144 degrees a step, two fifths of a turn, so consecutive
        // points skip a neighbour and the five edges cross each other.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        s.push_back({i == 0 ? 'M' : 'L', {cx + r * std::cos(a), cy + r * std::sin(a)}});
    }
    s.push_back({'Z', {}});
}

using shapes::Replay;

// The shape as polygons of a very fine flattening.
std::vector<std::vector<dsp::Point>> Polygons(const Shape& s)
{
    std::vector<std::vector<dsp::Point>> out;
    dsp::Point cur{0, 0};
    for (const Cmd& c : s) {
        // A segment extends the last polygon, so a shape must start each contour with 'M'. 'Z'
        // adds nothing: the users of the polygons join the last point back to the first
        // themselves.
        if (c.op == 'M') {
            out.push_back({{c.v[0], c.v[1]}});
            cur = {c.v[0], c.v[1]};
        } else if (c.op == 'L') {
            out.back().push_back({c.v[0], c.v[1]});
            cur = {c.v[0], c.v[1]};
        } else if (c.op == 'C') {
            // Starts at 1 because the curve's start point is already in the polygon. With 400
            // chords, a quarter circle of radius 25 is off by about 0.00005 pixel, far below the
            // error the tests allow.
            for (int i = 1; i <= 400; ++i) {
                const double t = i / 400.0, u = 1 - t;
                out.back().push_back({u * u * u * cur.x + 3 * u * u * t * c.v[0] + 3 * u * t * t * c.v[2] + t * t * t * c.v[4],
                                      u * u * u * cur.y + 3 * u * u * t * c.v[1] + 3 * u * t * t * c.v[3] + t * t * t * c.v[5]});
            }
            cur = {c.v[4], c.v[5]};
        }
    }
    return out;
}

// Coverage of each pixel: 256 sample rows per pixel, each cut exactly
// across by the fill rule.
std::vector<double> SampledCoverage(const Shape& s, bool evenOdd)
{
    const auto polys = Polygons(s);
    std::vector<double> cov(W * H, 0.0);
    constexpr int Rows = 256;
    std::vector<std::pair<double, int>> xs;
    for (int y = 0; y < H; ++y) {
        for (int k = 0; k < Rows; ++k) {
            // Samples the middle of each of the 256 strips: the first row of pixel 0 lies at
            // 1/512, not on the pixel's edge.
            const double sy = y + (k + 0.5) / Rows;
            xs.clear();
            for (const auto& p : polys)
                for (size_t i = 0; i < p.size(); ++i) {
                    const dsp::Point& a = p[i];
                    const dsp::Point& b = p[(i + 1) % p.size()];
                    // An edge counts when exactly one end is at or above the sample row. A vertex
                    // lying on the row is therefore not counted twice by the two edges that pass
                    // through it, and horizontal edges drop out, which also keeps b.y - a.y below
                    // from being zero.
                    if ((a.y <= sy) == (b.y <= sy)) continue;
                    // Where the edge cuts the row, paired with its direction: +1 going down, -1
                    // going up.
                    xs.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
                }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            // Between two neighbouring crossings the winding number is constant, so one test
            // decides the whole stretch. After the last crossing a closed polygon is back at
            // winding 0, and the loop need not look there.
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                const bool in = evenOdd ? (wind & 1) : wind != 0;
                if (!in) continue;
                const double x0 = std::max(0.0, xs[i].first), x1 = std::min(double(W), xs[i + 1].first);
                for (int x = int(std::floor(x0)); x < W && x < x1; ++x) {
                    const double l = std::max(x0, double(x)), r = std::min(x1, x + 1.0);
                    // Adds the exact width of the stretch inside this pixel, weighted by one row.
                    // A rectangle from x = 10.3 to 10.7 adds 0.4 / 256 a row, which makes 0.4 for
                    // a pixel it crosses from top to bottom.
                    if (r > l) cov[y * W + x] += (r - l) / Rows;
                }
            }
        }
    }
    return cov;
}

// Owns a cleared W x H image and a renderer drawing into it. The renderer is given the raw address
// of px, so a test that replaces the contents of px attaches again. Do not copy a Canvas: both
// destructors would release the same renderer.
struct Canvas {
    std::vector<uint32_t> px = std::vector<uint32_t>(W * H, 0);
    AggRenderer* r = AggCreateInstance(nullptr);
    // The last argument is the stride in bytes, not in pixels: 64 x 4 = 256. The member
    // initialisers have run by now, so both the pixels and the renderer exist.
    Canvas() { r->ops->attach(r, px.data(), W, H, W * 4); }
    ~Canvas() { r->ops->release(r); }
    int Alpha(int x, int y) const { return px[y * W + x] >> 24; }
};

// Draws the shape with AGG's own classes and returns the alpha bytes. Opaque white on a cleared
// buffer leaves the coverage itself in the alpha channel, so the result compares directly with
// Canvas::Alpha.
std::vector<uint8_t> AggOwnCoverage(const Shape& s, bool evenOdd)
{
    std::vector<uint32_t> px(W * H, 0);
    agg::rendering_buffer buf(reinterpret_cast<uint8_t*>(px.data()), W, H, W * 4);
    agg::pixfmt_bgra32_pre pf(buf);
    agg::renderer_base<agg::pixfmt_bgra32_pre> base(pf);
    agg::path_storage path;
    shapes::Replay(path, s);
    // The rasterizer knows only straight edges. Without this converter it would take the control
    // points of a cubic for corners and join them with lines.
    agg::conv_curve<agg::path_storage> curves(path);
    agg::rasterizer_scanline_aa<> ras;
    ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    ras.add_path(curves);
    agg::scanline_u8 sl;
    agg::render_scanlines_aa_solid(ras, sl, base, agg::rgba8(255, 255, 255, 255));
    std::vector<uint8_t> a(W * H);
    for (int i = 0; i < W * H; ++i) a[i] = px[i] >> 24;
    return a;
}

// One shape for the fill test. The curved flag also switches off the search for crossings, so a
// curved case must not cross itself; the circles and rings below do not.
struct FillCase {
    const char* name;
    std::function<void(Shape&)> build;
    bool evenOdd;
    // AGG's own flattening is coarser than ours: its pixels differ by its
    // chords' error, up to 0.1 of a pixel's coverage.
    bool curved;
};

// Points where edges of the shape cross. Exact-area rasterising, AGG's and
// so ours, adds the signed areas of a pixel before the fill rule sees them,
// so a pixel holding a crossing (winding 2 beside 0) is not its area; those
// pixels are held to AGG's own result alone.
std::vector<dsp::Point> Crossings(const Shape& s)
{
    // Looks for crossings within one polygon, not between two contours of the same shape.
    std::vector<dsp::Point> out;
    for (const auto& p : Polygons(s))
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = i + 2; j < p.size(); ++j) {
                // The first and last edges share the first point, just as neighbouring edges share
                // a corner; the inner loop already skips those by starting at i + 2. A shared end
                // is not a crossing.
                if (i == 0 && j + 1 == p.size()) continue;
                const dsp::Point a = p[i], b = p[(i + 1) % p.size()], c = p[j], d = p[(j + 1) % p.size()];
                // Cross product of the two edge directions. It is zero for parallel edges, which
                // have no single crossing point and would divide by zero below.
                const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
                if (std::fabs(den) < 1e-12) continue;
                const double t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
                const double u = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
                // t and u are the positions of the meeting point along the two edges. Strictly
                // between 0 and 1 on both means that the edges really cross, rather than touch at
                // an end or meet only when extended.
                if (t > 0 && t < 1 && u > 0 && u < 1) out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
    return out;
}

const FillCase FillCases[] = {
    {"RectWhole", [](Shape& s) { AddRect(s, 8, 8, 40, 30); }, false, false},
    {"RectQuarterOffsets", [](Shape& s) { AddRect(s, 8.25, 7.75, 40.5, 30.125); }, false, false},
    {"RectThinSubPixel", [](Shape& s) { AddRect(s, 10.3, 10.1, 10.7, 50.9); }, false, false},
    {"Circle", [](Shape& s) { AddCircle(s, 31.3, 30.6, 20.2); }, false, true},
    {"StarNonZero", [](Shape& s) { AddStar(s, 32, 33, 28); }, false, false},
    {"StarEvenOdd", [](Shape& s) { AddStar(s, 32, 33, 28); }, true, false},
    {"RingEvenOdd", [](Shape& s) { AddCircle(s, 32, 32, 25); AddCircle(s, 32, 32, 12.5); }, true, true},
    {"RingOppositeNonZero", [](Shape& s) { AddCircle(s, 32, 32, 25); AddCircle(s, 32.4, 31.7, 12.5, true); }, false, true},
    {"Rotated", [](Shape& s) {
         s.push_back({'M', {32, 3.3}}); s.push_back({'L', {60.1, 31}});
         s.push_back({'L', {32.5, 60.2}}); s.push_back({'L', {4.2, 32.7}}); s.push_back({'Z', {}}); }, false, false},
};

TEST(AggRendererFill, CoverageIsTheAreaOfTheShapeAndAggsOwn)
{
    for (const FillCase& fc : FillCases) {
        SCOPED_TRACE(fc.name);
        Shape s;
        fc.build(s);
        Canvas c;
        Replay(c.r, s);
        // An opacity of 256 is full strength, so white on the cleared canvas makes each alpha byte
        // the pixel's coverage.
        ASSERT_EQ(c.r->ops->fill(c.r, 0xFFFFFFFF, 256, fc.evenOdd ? AGG_FILL_EVENODD : AGG_FILL_NONZERO), AGG_OK);
        const auto area = SampledCoverage(s, fc.evenOdd);
        const auto own = AggOwnCoverage(s, fc.evenOdd);
        const auto crossings = fc.curved ? std::vector<dsp::Point>() : Crossings(s);
        double worst = 0, sum = 0;
        int worstAgg = 0, counted = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool crossed = std::any_of(crossings.begin(), crossings.end(), [&](const dsp::Point& q) {
                    // Leaves out a block of three by three pixels around a crossing. One at x =
                    // 20.4 excludes columns 19, 20 and 21, so rounding of the crossing's position
                    // cannot let an affected pixel through.
                    return q.x > x - 1 && q.x < x + 2 && q.y > y - 1 && q.y < y + 2;
                });
                if (!crossed) {
                    const double e = std::fabs(c.Alpha(x, y) / 255.0 - area[y * W + x]);
                    worst = std::max(worst, e);
                    sum += e;
                    ++counted;
                }
                // Outside the check above on purpose: pixels at crossings are still compared with
                // AGG's own result.
                worstAgg = std::max(worstAgg, std::abs(c.Alpha(x, y) - own[y * W + x]));
            }
        // AGG's coverage is floor(256 x area) on a 1/256 vertex grid, shown
        // as a level of 255: up to three levels from the exact area in one
        // pixel, and well under one on average.
        EXPECT_LE(worst, 3.0 / 255) << "largest error";
        EXPECT_LE(sum / counted, 0.25 / 255) << "mean error";
        // Shapes of straight edges must match AGG byte for byte. For curves 26 levels are allowed,
        // 26 / 255 being about 0.1 of a pixel.
        EXPECT_LE(worstAgg, fc.curved ? 26 : 0);
    }
}

// Strokes against cairo's, alpha only: cairo's stroker and ours differ in
// how finely round joins and curves are cut, so single pixels may differ
// by a few levels; the mean difference must stay well under one level.
struct StrokeCase {
    const char* name;
    std::function<void(Shape&)> build;
    double width;
    int join;
};

// Zigzags have a miter ratio of about 2.8 at their corners, below the limit of 4, so their miters
// stay pointed. The rectangle of width 1 lies on half pixels: 10.5 +/- 0.5 covers whole pixels
// from 10 to 11, which would show a stroke shifted by a fraction.
const StrokeCase StrokeCases[] = {
    {"ZigZagMiter", [](Shape& s) {
         s.push_back({'M', {6, 50}}); s.push_back({'L', {20, 12.5}}); s.push_back({'L', {34.2, 50}});
         s.push_back({'L', {48, 14}}); s.push_back({'L', {58, 40}}); }, 3.5, AGG_JOIN_MITER},
    {"ZigZagRound", [](Shape& s) {
         s.push_back({'M', {6, 50}}); s.push_back({'L', {20, 12.5}}); s.push_back({'L', {34.2, 50}});
         s.push_back({'L', {48, 14}}); s.push_back({'L', {58, 40}}); }, 5, AGG_JOIN_ROUND},
    {"ClosedRectMiter", [](Shape& s) { AddRect(s, 10.5, 10.5, 50.5, 40.5); }, 1, AGG_JOIN_MITER},
    {"ClosedRectWide", [](Shape& s) { AddRect(s, 12.25, 14.75, 48.5, 44); }, 6.5, AGG_JOIN_MITER},
    {"CircleThin", [](Shape& s) { AddCircle(s, 32, 32, 22.3); }, 1.25, AGG_JOIN_ROUND},
    {"CurveOpen", [](Shape& s) {
         s.push_back({'M', {5, 40}}); s.push_back({'C', {15, 0, 45, 70, 60, 20}}); }, 2.5, AGG_JOIN_ROUND},
    {"SharpAngleBevels", [](Shape& s) {
         // The half angle at the tip has a sine of 6 / 53.3, so the miter would be about 8.9 times
         // the line width. That is over the limit of 4, and the corner has to fall back to a
         // bevel.
         s.push_back({'M', {5, 20}}); s.push_back({'L', {58, 26}}); s.push_back({'L', {5, 32}}); }, 4, AGG_JOIN_MITER},
};

// The reference stroke: white on cairo's transparent image surface, returned as alpha bytes in the
// same layout as Canvas, without row padding.
std::vector<uint8_t> CairoStroke(const Shape& s, double width, int join)
{
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surf);
    shapes::Replay(cr, s);
    cairo_set_tolerance(cr, 0.01);  // its default of 0.1 pixel would be the larger error
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, join == AGG_JOIN_ROUND ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Cairo's default limit is 10. With that, the sharp corner in the cases above would keep its
    // point in the reference.
    cairo_set_miter_limit(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_stroke(cr);
    // Pending drawing must be finished before the pixels are read directly. The data belongs to
    // the surface, so it is copied out before the surface is destroyed.
    cairo_surface_flush(surf);
    std::vector<uint8_t> a(W * H);
    const uint8_t* data = cairo_image_surface_get_data(surf);
    // Cairo chooses the row length, so rows are found by its stride instead of W * 4.
    const int stride = cairo_image_surface_get_stride(surf);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) a[y * W + x] = data[y * stride + x * 4 + 3];
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    return a;
}

TEST(AggRendererStroke, MatchesCairoWithinTolerance)
{
    for (const StrokeCase& sc : StrokeCases) {
        SCOPED_TRACE(sc.name);
        Shape s;
        sc.build(s);
        Canvas c;
        Replay(c.r, s);
        ASSERT_EQ(c.r->ops->stroke(c.r, 0xFFFFFFFF, 256, sc.width, sc.join), AGG_OK);
        const auto ref = CairoStroke(s, sc.width, sc.join);
        long sum = 0, ink = 0;
        int worst = 0;
        for (int i = 0; i < W * H; ++i) {
            const int d = std::abs(int(c.px[i] >> 24) - ref[i]);
            worst = std::max(worst, d);
            sum += d;
            ink += ref[i];
        }
        // An empty reference would make the ratio below divide by zero, and would let a renderer
        // that draws nothing pass the other limits.
        ASSERT_GT(ink, 0);
        EXPECT_LE(worst, 24) << "largest difference in one pixel";
        EXPECT_LE(double(sum) / (W * H), 0.5) << "mean difference";
        // Thin strokes leave most of the canvas empty, which dilutes the mean over all pixels.
        // Measured against the ink, the thin circle (about 175 pixels of it) may differ by some
        // 900 levels in total, where the mean above would allow 2048.
        EXPECT_LE(double(sum) / ink, 0.02) << "difference against the ink";
    }
}

// A vertical gradient over a polygon with slanted edges, on a translucent
// background: the renderer's own gradient loop gives the bytes AGG's span
// pipeline (render_scanlines_aa over pixfmt_bgra32_pre) gives the same
// colours, on edges (partial cover), over translucent and opaque entries,
// at full and half opacity. The ramp positions lie a quarter step from any
// rounding edge, so both sides pick the same entries.
TEST(AggRendererGradient, BlendsAsAggsSpanPipeline)
{
    Shape s;
    s.push_back({'M', {3.3, 1.7}});
    s.push_back({'L', {60.2, 6.1}});
    s.push_back({'L', {50.6, 62.4}});
    s.push_back({'L', {9.8, 41.3}});
    s.push_back({'Z', {}});
    AggRampEntry ramp[AGG_RAMP_SIZE];
    // Channels are levels times 128, in the order blue, green, red, alpha, and not premultiplied.
    // The largest, 255 x 128 = 32640, still fits an int16_t. Every third entry is opaque and the
    // others have alpha i, so neighbouring rows switch between opaque and translucent.
    for (int i = 0; i < AGG_RAMP_SIZE; ++i)
        ramp[i] = {int16_t(i * 128), int16_t((255 - i) * 128), int16_t((i * 7 % 256) * 128),
                   int16_t((i % 3 == 0 ? 255 : i) * 128)};
    for (int opacity : {256, 128}) {
        SCOPED_TRACE(opacity);
        std::vector<uint32_t> background(W * H);
        for (int i = 0; i < W * H; ++i) {
            // The background has to be valid premultiplied colour: c is at most a, so red c, green
            // a - c and blue c / 2 never exceed alpha.
            const uint32_t a = uint32_t(i * 37 % 256), c = a * uint32_t(i % 5) / 4;
            background[size_t(i)] = a << 24 | c << 16 | (a - c) << 8 | c / 2;
        }
        Canvas c;
        c.px = background;
        // Attached again because the assignment to px may have moved its storage.
        c.r->ops->attach(c.r, c.px.data(), W, H, W * 4);
        Replay(c.r, s);
        // The call sets the axis and hands back the renderer's ramp for the caller to fill;
        // fillGradient then draws with it. The ramp has to be written between the two.
        AggRampEntry* r = c.r->ops->linearGradient(c.r, 0, 0, 0, 510);
        ASSERT_NE(r, nullptr);
        std::copy(ramp, ramp + AGG_RAMP_SIZE, r);
        ASSERT_EQ(c.r->ops->fillGradient(c.r, opacity, AGG_FILL_NONZERO), AGG_OK);

        std::vector<uint32_t> ref = background;
        agg::rendering_buffer buf(reinterpret_cast<uint8_t*>(ref.data()), W, H, W * 4);
        agg::pixfmt_bgra32_pre pf(buf);
        agg::renderer_base<agg::pixfmt_bgra32_pre> base(pf);
        agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
        // The same four corners as in the shape above, given straight to AGG's rasterizer. Change
        // both together, or the comparison is between two different polygons.
        ras.move_to_d(3.3, 1.7);
        ras.line_to_d(60.2, 6.1);
        ras.line_to_d(50.6, 62.4);
        ras.line_to_d(9.8, 41.3);
        ras.close_polygon();
        // A span generator as AGG expects it: prepare once, then generate for a run of pixels in
        // one row. The gradient is vertical, so a run has a single colour and its x is ignored.
        struct Span {
            const AggRampEntry* ramp;
            int opacity;
            void prepare() {}
            void generate(agg::rgba8* span, int, int y, unsigned len) const
            {
                // The axis is 510 long for 255 steps, so a row's centre lies at (y + 0.5) / 2. Row
                // 5 gives 2.75, and adding 0.5 and truncating picks entry 3. The fraction is
                // always 0.25 or 0.75, never near the 0.5 where rounding would tip.
                const AggRampEntry& e = ramp[std::min(255, int((y + 0.5) / 510 * 255 + 0.5))];
                // Back from the ramp's seven fraction bits to a level, rounded to nearest and held
                // to 0..255: (32640 + 64) >> 7 = 255.
                auto chan = [](int v) { return unsigned(std::clamp((v + 64) >> 7, 0, 255)); };
                // Opacity scales alpha first, truncating: 255 x 128 >> 8 = 127. The colours are
                // then multiplied by this reduced alpha, since the pixel format takes
                // premultiplied colour; a full channel becomes (255 x 127 + 127) / 255 = 127.
                const unsigned a = chan(e.a) * unsigned(opacity) >> 8;
                auto mul = [a](unsigned v) { return agg::int8u((v * a + 127) / 255); };
                std::fill(span, span + len, agg::rgba8(mul(chan(e.r)), mul(chan(e.g)), mul(chan(e.b)), agg::int8u(a)));
            }
        } gen{ramp, opacity};
        agg::scanline_u8 sl;
        agg::span_allocator<agg::rgba8> alloc;
        agg::render_scanlines_aa(ras, sl, base, alloc, gen);
        int differ = 0;
        for (int i = 0; i < W * H; ++i) differ += c.px[size_t(i)] != ref[size_t(i)];
        EXPECT_EQ(differ, 0) << "pixels differ from AGG's pipeline";
        // If both sides drew nothing they would agree as well, so the image must also have
        // changed.
        EXPECT_NE(c.px, background) << "nothing drawn";
    }
}

TEST(AggRendererGradient, EndsOnTheEndColourAndStartsOnTheStart)
{
    for (bool radial : {false, true}) {
        SCOPED_TRACE(radial ? "radial" : "linear");
        Canvas c;
        Shape s;
        AddRect(s, 0, 0, W, H);
        Replay(c.r, s);
        AggRampEntry* ramp = radial ? c.r->ops->radialGradient(c.r, 0, 0, 40) : c.r->ops->linearGradient(c.r, 0, 0, 40, 0);
        ASSERT_NE(ramp, nullptr);
        // Opaque red (0x00FF0000 as B, G, R) to opaque blue.
        for (int i = 0; i < AGG_RAMP_SIZE; ++i) {
            // Runs from 0 to exactly 255 at the last entry, so the pixels past the end can be
            // compared with pure blue.
            const int t = i * 255 / (AGG_RAMP_SIZE - 1);
            ramp[i] = {int16_t(t * 128), 0, int16_t((255 - t) * 128), int16_t(255 * 128)};
        }
        ASSERT_EQ(c.r->ops->fillGradient(c.r, 256, AGG_FILL_NONZERO), AGG_OK);
        // The first pixel's centre lies just after the start: nearly red.
        EXPECT_GE((c.px[0] >> 16) & 0xFF, 0xF0u);
        // The centre of pixel 0 is 0.5 along the line, or 0.71 from the radial centre, out of 40:
        // about 3 to 5 levels of blue, within the 15 allowed.
        EXPECT_LE(c.px[0] & 0xFF, 0x0Fu);
        EXPECT_EQ(c.px[50], 0xFF0000FFu);                // beyond the end: blue
        EXPECT_EQ(c.px[63 * W + 63], 0xFF0000FFu);
        // Roughly halfway in both cases, 20.5 of 40, so red and blue are both near 128. The radial
        // case reads row 0, where the distance from the centre is almost exactly x.
        const uint32_t mid = c.px[20 + (radial ? 0 : 5) * W];
        EXPECT_GT(mid & 0xFF, 0x40u);
        EXPECT_GT((mid >> 16) & 0xFF, 0x40u);
    }
}

TEST(AggRendererHitTest, EdgesCountLikePixelCentres)
{
    Canvas c;
    Shape s;
    AddRect(s, 10, 10, 20, 20);
    AddRect(s, 13, 13, 17, 17);  // same direction: a hole by even-odd only
    Replay(c.r, s);
    // Left and top edges belong to the shape, right and bottom ones do not: x = 10 is inside and x
    // = 20 outside. At (15, 15) both squares wind the same way, giving 2, which is inside by
    // non-zero and outside by even-odd. Points that are not finite or are far away must answer 0.
    struct Case {
        double x, y;
        int rule;
        int inside;
    } cases[] = {
        {15, 11, AGG_FILL_NONZERO, 1}, {10, 15, AGG_FILL_NONZERO, 1}, {20, 15, AGG_FILL_NONZERO, 0},
        {15, 10, AGG_FILL_NONZERO, 1}, {15, 20, AGG_FILL_NONZERO, 0}, {9.999, 15, AGG_FILL_NONZERO, 0},
        {15, 15, AGG_FILL_NONZERO, 1}, {15, 15, AGG_FILL_EVENODD, 0}, {11, 11, AGG_FILL_EVENODD, 1},
        {std::nan(""), 15, AGG_FILL_NONZERO, 0}, {15, INFINITY, AGG_FILL_NONZERO, 0}, {1e300, 15, AGG_FILL_NONZERO, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(c.r->ops->hitTest(c.r, k.x, k.y, k.rule), k.inside) << k.x << "," << k.y;

    // The transform applies to the point as to the path.
    c.r->ops->translate(c.r, 100, 0);
    // The path was added before the translation and stays where it was; the new transform moves
    // the queried point from -85 to 15.
    EXPECT_EQ(c.r->ops->hitTest(c.r, 15 - 100, 11, AGG_FILL_NONZERO), 1);
    c.r->ops->newPath(c.r);
    EXPECT_EQ(c.r->ops->hitTest(c.r, 15, 11, AGG_FILL_NONZERO), 0);
}

// The polyline of a cubic: ends on p3, keeps within the deviation bound of
// the curve (checked against a dense sampling both ways), balances its
// area against the curve's, and never exceeds the segment cap.
TEST(AggRendererFlatten, PolylineStaysNearTheCurveAndKeepsItsArea)
{
    struct Case {
        const char* name;
        dsp::Point p[4];
        double tolerance;
    } cases[] = {
        {"QuarterCircle", {{20, 0}, {20, 20 * Kappa}, {20 * Kappa, 20}, {0, 20}}, 0.004},
        {"ShortWave", {{0, 0}, {0.8, 0.6}, {1.6, -0.6}, {2.4, 0}}, 0.004},
        {"SCurveCoarse", {{0, 0}, {40, -30}, {-10, 60}, {50, 30}}, 0.05},
        {"Straight", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.004},
        {"HugeCapped", {{0, 0}, {4e6, 0}, {4e6, 4e6}, {0, 4e6}}, 0.004},
    };
    auto at = [](const dsp::Point* p, double t) {
        const double u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return dsp::Point{a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                          a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
    };
    // Distance from q to the segment a-b, not to the endless line: t is clamped to the ends. A
    // segment of zero length counts as the point a.
    auto segDist = [](dsp::Point q, dsp::Point a, dsp::Point b) {
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
        return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The start point is put in by hand; the callback appends what FlattenCubic hands out.
        std::vector<dsp::Point> poly{k.p[0]};
        dsp::FlattenCubic(k.p[0], k.p[1], k.p[2], k.p[3], k.tolerance, 1.0,
                          [&](double x, double y) { poly.push_back({x, y}); });
        ASSERT_GE(poly.size(), 2u);
        EXPECT_LE(poly.size() - 1, size_t(dsp::kMaxCurveSegments));
        // Exact equality, not nearness: a following segment starts at p3, and any difference would
        // leave a gap in the outline.
        EXPECT_EQ(poly.back().x, k.p[3].x);
        EXPECT_EQ(poly.back().y, k.p[3].y);
        const bool capped = poly.size() - 1 == size_t(dsp::kMaxCurveSegments);
        // When the segment cap is reached it takes precedence over accuracy, so the deviation is
        // not limited and the area check is skipped. The count and the end point still hold.
        const double bound = capped ? 1e300 : dsp::kMaxCurveDeviation;
        double far = 0;
        constexpr int Samples = 4000;
        // From the curve to the polyline, which finds stretches the polyline cuts off. The loop
        // over the vertices below goes the other way and finds vertices that lie off the curve.
        for (int i = 0; i <= Samples; ++i) {
            const dsp::Point q = at(k.p, double(i) / Samples);
            double d = 1e300;
            for (size_t j = 0; j + 1 < poly.size(); ++j) d = std::min(d, segDist(q, poly[j], poly[j + 1]));
            far = std::max(far, d);
        }
        for (const dsp::Point& v : poly) {
            double d = 1e300;
            for (int i = 0; i < Samples; ++i) d = std::min(d, segDist(v, at(k.p, double(i) / Samples), at(k.p, double(i + 1) / Samples)));
            far = std::max(far, d);
        }
        EXPECT_LE(far, bound);
        if (!capped) {
            // The area between polyline and curve (closed by the chord
            // p3 -> p0 on both) nearly cancels: well under the tolerance
            // times the curve's length.
            double polyArea = 0, curveArea = 0, length = 0;
            // Shoelace sums, each twice the area, hence the / 2 in the check. The closing edge
            // from p3 to p0 is left out of both, because it is the same term and vanishes in the
            // difference.
            for (size_t j = 0; j + 1 < poly.size(); ++j)
                polyArea += poly[j].x * poly[j + 1].y - poly[j + 1].x * poly[j].y;
            for (int i = 0; i < Samples; ++i) {
                const dsp::Point a = at(k.p, double(i) / Samples), b = at(k.p, double(i + 1) / Samples);
                curveArea += a.x * b.y - b.x * a.y;
                length += std::hypot(b.x - a.x, b.y - a.y);
            }
            EXPECT_LE(std::fabs(polyArea - curveArea) / 2, 0.5 * k.tolerance * length);
        }
    }
}

TEST(AggRendererOutline, RoundedCapsuleAndSquareCorners)
{
    Canvas c;
    AggCorner round[4], square[4];
    // Corners with radii of 10 by 10. The third field is the shape code that the loop at the end
    // of this test runs through.
    for (auto& k : round) k = {10, 10, 1, 0, 1};
    for (auto& k : square) k = {0, 0, 0, 0, 1};
    c.r->ops->newPath(c.r);
    c.r->ops->roundedOutline(c.r, 10, 20, 50, 40, round);
    EXPECT_EQ(c.r->ops->hitTest(c.r, 30, 30, AGG_FILL_NONZERO), 1);
    // The corner's arc is centred on (20, 30), and this point is 12.7 away from it, beyond the
    // radius of 10. The opposite corner is tested in the same way below.
    EXPECT_EQ(c.r->ops->hitTest(c.r, 11, 21, AGG_FILL_NONZERO), 0);  // cut off by the round corner
    EXPECT_EQ(c.r->ops->hitTest(c.r, 48.9, 38.9, AGG_FILL_NONZERO), 0);
    EXPECT_EQ(c.r->ops->hitTest(c.r, 10.5, 30, AGG_FILL_NONZERO), 1);
    c.r->ops->fill(c.r, 0xFFFFFFFF, 256, AGG_FILL_NONZERO);
    double sum = 0;
    for (uint32_t p : c.px) sum += (p >> 24) / 255.0;
    // The four corners together lose (4 - pi) x 100, about 86 pixels, from the full 800, leaving
    // about 714.
    EXPECT_NEAR(sum, 40 * 20 - (4 - M_PI) * 100, 2.0);  // a capsule of radius 10

    c.r->ops->newPath(c.r);
    c.r->ops->roundedOutline(c.r, 10, 20, 50, 40, square);
    EXPECT_EQ(c.r->ops->hitTest(c.r, 10.01, 20.01, AGG_FILL_NONZERO), 1);

    // Every shape code gives a closed outline inside a generous box around the frame.
    for (int shape = 0; shape <= 14; ++shape) {
        SCOPED_TRACE(shape);
        AggCorner k[4];
        for (auto& q : k) q = {8, 8, shape, 0, 0.8};
        // A new canvas for each shape code, so neither pixels nor path carry over from the
        // previous one.
        Canvas d;
        d.r->ops->roundedOutline(d.r, 16, 16, 48, 48, k);
        d.r->ops->fill(d.r, 0xFFFFFFFF, 256, AGG_FILL_NONZERO);
        EXPECT_EQ(d.Alpha(32, 32), 255);
        EXPECT_EQ(d.Alpha(2, 2), 0);
        EXPECT_EQ(d.Alpha(61, 61), 0);
    }
}

// Guard words around the buffer catch any write outside it.
struct Guarded {
    // Counted in pixels: one full row before and one after the image, so a write that is off by a
    // row still lands in the guard.
    static constexpr int Pad = 64;
    std::vector<uint32_t> mem = std::vector<uint32_t>(W * H + 2 * Pad, 0x5A5A5A5A);
    // The image starts behind the first guard. It is filled with the guard pattern too, so tests
    // clear it before drawing.
    uint32_t* px() { return mem.data() + Pad; }
    bool GuardsIntact() const
    {
        for (int i = 0; i < Pad; ++i)
            if (mem[i] != 0x5A5A5A5A || mem[mem.size() - 1 - i] != 0x5A5A5A5A) return false;
        return true;
    }
};

TEST(AggRendererRobustness, ClipsToTheBufferWhateverTheClipBoxSays)
{
    Guarded g;
    std::fill(g.px(), g.px() + W * H, 0u);
    AggRenderer* r = AggCreateInstance(nullptr);
    r->ops->attach(r, g.px(), W, H, W * 4);
    r->ops->clipBox(r, -1000, -1000, 100000, 100000);
    Shape s;
    AddRect(s, -50, -50, 200, 200);
    Replay(r, s);
    r->ops->fill(r, 0xFFFFFFFF, 256, AGG_FILL_NONZERO);
    // The outline lies 50 or more pixels outside the canvas, but half the width is 250, so the
    // stroke itself has to be clipped at the buffer too.
    r->ops->stroke(r, 0xFFFFFFFF, 256, 500, AGG_JOIN_ROUND);
    EXPECT_TRUE(g.GuardsIntact());
    EXPECT_EQ(g.px()[0], 0xFFFFFFFFu);
    EXPECT_EQ(g.px()[W * H - 1], 0xFFFFFFFFu);

    // A clip box inside keeps the rest untouched.
    std::fill(g.px(), g.px() + W * H, 0u);
    r->ops->clipBox(r, 10, 20, 30, 40);
    // Filling and stroking leave the path in place, so it is drawn again without a replay.
    r->ops->fill(r, 0xFFFFFFFF, 256, AGG_FILL_NONZERO);
    int touched = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (g.px()[y * W + x]) {
                ++touched;
                EXPECT_TRUE(x >= 10 && x < 30 && y >= 20 && y < 40) << x << "," << y;
            }
    // The loop shows that nothing outside the box changed; the count shows that all of the box was
    // painted, right and bottom edges excluded.
    EXPECT_EQ(touched, 20 * 20);
    r->ops->release(r);
}

TEST(AggRendererRobustness, BadNumbersAndBuffersDrawNothingWrong)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = INFINITY;
    Guarded g;
    std::fill(g.px(), g.px() + W * H, 0u);
    AggRenderer* r = AggCreateInstance(nullptr);

    // No buffer, a zero-sized one, one with too short a stride: nothing drawn, no fault.
    Shape s;
    AddRect(s, 0, 0, 10, 10);
    Replay(r, s);
    EXPECT_EQ(r->ops->fill(r, 0xFFFFFFFF, 256, 0), AGG_OK);
    EXPECT_EQ(r->ops->attach(r, g.px(), 0, 0, 0), AGG_ERROR);
    EXPECT_EQ(r->ops->fill(r, 0xFFFFFFFF, 256, 0), AGG_OK);
    // A row of 64 pixels needs 256 bytes, so a stride of 8 is refused. After a refused attach,
    // drawing still returns AGG_OK and changes nothing.
    EXPECT_EQ(r->ops->attach(r, g.px(), W, H, 8), AGG_ERROR);
    EXPECT_EQ(r->ops->stroke(r, 0xFFFFFFFF, 256, 3, 0), AGG_OK);
    EXPECT_TRUE(std::all_of(g.px(), g.px() + W * H, [](uint32_t p) { return p == 0; }));

    ASSERT_EQ(r->ops->attach(r, g.px(), W, H, W * 4), AGG_OK);
    // Non-finite points are skipped: the square still draws.
    r->ops->newPath(r);
    r->ops->moveTo(r, 5, 5);
    r->ops->lineTo(r, nan, 3);
    r->ops->lineTo(r, 15, 5);
    // One infinite control point drops the whole curve, including its finite end. If (1, 1) were
    // kept, the next edge to (15, 15) would cut through pixel (10, 10), which is expected to be
    // fully covered below.
    r->ops->curveTo(r, inf, 0, 0, 0, 1, 1);
    r->ops->lineTo(r, 15, 15);
    r->ops->lineTo(r, 5, 15);
    r->ops->closePath(r);
    r->ops->fill(r, 0xFFFFFFFF, 256, 0);
    EXPECT_EQ(g.px()[10 * W + 10], 0xFFFFFFFFu);
    EXPECT_EQ(g.px()[20 * W + 20], 0u);

    // Huge coordinates, huge widths and degenerate paths finish and stay inside.
    r->ops->newPath(r);
    // From here to the end no pixel values are checked. What counts is that the calls return and
    // the guard words survive.
    r->ops->moveTo(r, -1e300, 1e300);
    r->ops->lineTo(r, 1e300, 1e300);
    r->ops->curveTo(r, -1e308, 1e308, 1e308, -1e308, 3, 3);
    r->ops->lineTo(r, 3, 3);
    r->ops->fill(r, 0xFFFFFFFF, 256, 0);
    r->ops->stroke(r, 0xFFFFFFFF, 256, 1e300, AGG_JOIN_ROUND);
    r->ops->stroke(r, 0xFFFFFFFF, 256, nan, AGG_JOIN_ROUND);
    r->ops->newPath(r);
    // Segments of no length have no direction from which a join or an offset could be worked out.
    for (int i = 0; i < 1000; ++i) r->ops->lineTo(r, 7, 7);  // one point
    r->ops->stroke(r, 0xFFFFFFFF, 256, 4, AGG_JOIN_MITER);
    r->ops->fill(r, 0xFFFFFFFF, 256, 0);
    r->ops->scaleTransform(r, 0, 0);  // everything collapses onto one point
    r->ops->roundedOutline(r, 0, 0, 50, 50, nullptr);
    // Radii that are not finite, negative or huge, and a shape code of 99 where the outline test
    // goes up to 14.
    AggCorner k[4] = {{nan, inf, 1, 0, nan}, {1e300, -1e300, 7, 0, 1}, {0, 0, 99, 0, 1}, {-5, 5, 13, 0, -3}};
    r->ops->roundedOutline(r, 0, 0, 50, 50, k);
    r->ops->fill(r, 0xFFFFFFFF, 256, 0);
    r->ops->setScale(r, nan);
    r->ops->setScale(r, 1e300);
    // Undoes the zero scale; otherwise the next outline would again collapse to a point and the
    // bad corners would not be tried at full size.
    r->ops->resetTransform(r);
    r->ops->roundedOutline(r, 0, 0, 50, 50, k);
    r->ops->stroke(r, 0xFFFFFFFF, 256, 2, AGG_JOIN_ROUND);
    // Even for an axis that makes no sense a ramp must come back, since callers write to it before
    // they fill. The zero radius below is held to the same rule.
    EXPECT_NE(r->ops->linearGradient(r, nan, 0, 0, 0), nullptr);
    EXPECT_EQ(r->ops->fillGradient(r, 256, 0), AGG_OK);
    EXPECT_NE(r->ops->radialGradient(r, 0, 0, 0), nullptr);
    EXPECT_EQ(r->ops->fillGradient(r, 256, 0), AGG_OK);
    EXPECT_TRUE(g.GuardsIntact());
    r->ops->release(r);
    AggRenderer* none = nullptr;
    (void)none;
}

TEST(AggRendererRobustness, NegativeStrideIsTheSameImageUpsideDownInMemory)
{
    Shape s;
    AddStar(s, 30, 34, 25);
    Canvas top;
    Replay(top.r, s);
    // Partial opacity, a colour with three different channels and a self-crossing star, so the
    // comparison covers blended edge pixels as well as solid ones.
    top.r->ops->fill(top.r, 0xFF336699, 200, AGG_FILL_EVENODD);

    std::vector<uint32_t> mem(W * H, 0);
    AggRenderer* r = AggCreateInstance(nullptr);
    // Row 0 is the last row in memory.
    ASSERT_EQ(r->ops->attach(r, mem.data() + (H - 1) * W, W, H, -W * 4), AGG_OK);
    Replay(r, s);
    r->ops->fill(r, 0xFF336699, 200, AGG_FILL_EVENODD);
    r->ops->release(r);
    // Row y of the upright image against memory row H - 1 - y. Whole rows are compared as bytes,
    // so any difference in rounding would show.
    for (int y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(&top.px[y * W], &mem[(H - 1 - y) * W], W * 4), 0) << "row " << y;
}

TEST(AggRendererFill, OpacityAndColourArePremultiplied)
{
    Canvas c;
    Shape s;
    AddRect(s, 0, 0, 4, 4);
    Replay(c.r, s);
    c.r->ops->fill(c.r, 0x80FF0000, 256, 0);  // half-transparent red
    // The colour comes in as plain ARGB and is stored premultiplied: red 255 at alpha 128 becomes
    // 128, or 0x80.
    EXPECT_EQ(c.px[0], 0x80800000u);
    // Opacity zero or below draws nothing. The path is still there, so a fill that ignored the
    // opacity would turn the pixel white.
    c.r->ops->fill(c.r, 0xFFFFFFFF, 0, 0);
    c.r->ops->fill(c.r, 0xFFFFFFFF, -5, 0);
    EXPECT_EQ(c.px[0], 0x80800000u);
}

TEST(AggRendererTransform, TranslateThenScaleAppliesScaleFirst)
{
    Canvas c;
    // The later call acts first on the points: the corner (5, 5) is scaled to (10, 15), then moved
    // to (20, 35). In the other order the origin would land on (20, 60) and the checks below would
    // miss the rectangle.
    c.r->ops->translate(c.r, 10, 20);
    c.r->ops->scaleTransform(c.r, 2, 3);
    Shape s;
    AddRect(s, 0, 0, 5, 5);  // to (10, 20) - (20, 35)
    Replay(c.r, s);
    c.r->ops->fill(c.r, 0xFFFFFFFF, 256, 0);
    EXPECT_EQ(c.Alpha(10, 20), 255);
    EXPECT_EQ(c.Alpha(19, 34), 255);
    EXPECT_EQ(c.Alpha(20, 34), 0);
    EXPECT_EQ(c.Alpha(9, 20), 0);
    EXPECT_EQ(c.Alpha(19, 35), 0);

    dsp::Affine a;
    // Shear in both directions gives a determinant of 2 x 3 - 1 x -1 = 7, so an inverse that
    // neglected the shear terms would fail. Transform changes x and y in place, and the two calls
    // must bring the point back.
    a.sx = 2; a.shx = 1; a.tx = 5; a.shy = -1; a.sy = 3; a.ty = 7;
    dsp::Affine inv;
    ASSERT_TRUE(a.Invert(inv));
    double x = 3, y = -4;
    a.Transform(x, y);
    inv.Transform(x, y);
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, -4, 1e-12);
    dsp::Affine flat;
    // With both scales zero the matrix flattens the plane and cannot be undone; Invert has to
    // report that through its result.
    flat.sx = flat.sy = 0;
    EXPECT_FALSE(flat.Invert(inv));
}

}  // namespace
