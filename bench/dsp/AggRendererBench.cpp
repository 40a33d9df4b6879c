// The vector renderer against cairo and AGG's own full pipeline (path
// storage, curve flattening and stroker from libagg.a) on the same paths:
// a rounded rectangle of 120 x 32 and a closed path of 200 cubic segments,
// filled and stroked into a 256 x 128 premultiplied buffer. Before timing,
// each peer's curve setting is chosen as the coarsest that comes as close to
// a finely cut reference as the shared bar of 4 coverage levels (or its own
// best, where it never gets that close), and each is also timed at its own
// default setting; the rows are interleaved medians (bench/BenchTable.h).
#include "dsp/AggRenderer.h"

#include "ShapeReplay.h"

#include "BenchTable.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int W = 256, H = 128;

using shapes::Cmd;
using shapes::Shape;

Shape RoundedRect()
{
    const double l = 60.3, t = 40.6, r = l + 120, b = t + 32, q = 6, k = q * (1 - 0.5522847498307936);
    return {{'M', {l, t + q}},         {'C', {l, t + k, l + k, t, l + q, t}}, {'L', {r - q, t}},
            {'C', {r - k, t, r, t + k, r, t + q}}, {'L', {r, b - q}}, {'C', {r, b - k, r - k, b, r - q, b}},
            {'L', {l + q, b}},         {'C', {l + k, b, l, b - k, l, b - q}}, {'Z', {}}};
}

Shape Wavy()
{
    // 200 cubic segments around a wavy ring.
    Shape s;
    const double cx = 128, cy = 64;
    auto at = [&](double a) {
        const double r = 50 + 6 * std::sin(a * 12);
        return std::pair<double, double>(cx + r * std::cos(a) * 2, cy + r * std::sin(a));
    };
    auto p0 = at(0);
    s.push_back({'M', {p0.first, p0.second}});
    for (int i = 0; i < 200; ++i) {
        const double a0 = i * 2 * M_PI / 200, a1 = (i + 1) * 2 * M_PI / 200;
        auto c1 = at(a0 + (a1 - a0) / 3), c2 = at(a0 + 2 * (a1 - a0) / 3), e = at(a1);
        s.push_back({'C', {c1.first, c1.second, c2.first, c2.second, e.first, e.second}});
    }
    s.push_back({'Z', {}});
    return s;
}

struct Buffer {
    std::vector<uint32_t> px = std::vector<uint32_t>(W * H, 0);
    void Clear() { std::fill(px.begin(), px.end(), 0u); }
    double Ink() const
    {
        double s = 0;
        for (uint32_t p : px) s += p >> 24;
        return s / 255;
    }
};

void Ours(Buffer& b, AggRenderer* r, const Shape& s, bool stroke)
{
    shapes::Replay(r, s);
    if (stroke) r->ops->stroke(r, 0xFFFFFFFF, 256, 1.5, AGG_JOIN_MITER);
    else r->ops->fill(r, 0xFFFFFFFF, 256, AGG_FILL_NONZERO);
}

void AggFull(Buffer& b, const Shape& s, bool stroke, double scale)
{
    agg::rendering_buffer buf(reinterpret_cast<uint8_t*>(b.px.data()), W, H, W * 4);
    agg::pixfmt_bgra32_pre pf(buf);
    agg::renderer_base<agg::pixfmt_bgra32_pre> base(pf);
    agg::path_storage path;
    shapes::Replay(path, s);
    agg::conv_curve<agg::path_storage> curves(path);
    curves.approximation_scale(scale);
    agg::rasterizer_scanline_aa<> ras;
    // AGG's fastest scanline for one solid colour: runs of one coverage packed.
    agg::scanline_p8 sl;
    if (stroke) {
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> st(curves);
        st.width(1.5);
        st.approximation_scale(scale);
        ras.add_path(st);
    } else {
        ras.add_path(curves);
    }
    agg::render_scanlines_aa_solid(ras, sl, base, agg::rgba8(255, 255, 255, 255));
}

void Cairo(cairo_t* cr, const Shape& s, bool stroke)
{
    cairo_new_path(cr);
    shapes::Replay(cr, s);
    if (stroke) {
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
}

// The largest difference of coverage levels between two buffers.
int MaxDiff(const Buffer& a, const Buffer& b)
{
    int m = 0;
    for (size_t i = 0; i < a.px.size(); ++i) m = std::max(m, std::abs(int(a.px[i] >> 24) - int(b.px[i] >> 24)));
    return m;
}

}  // namespace

int main()
{
    Buffer ours, agg, cai, ref;
    AggRenderer* r = AggCreateInstance(nullptr);
    r->ops->attach(r, ours.px.data(), W, H, W * 4);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(cai.px.data()),
                                                                CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);

    struct Case {
        const char* name;
        Shape shape;
        bool stroke;
    } cases[] = {{"rounded 120x32 fill", RoundedRect(), false}, {"rounded 120x32 stroke", RoundedRect(), true},
                 {"200-segment fill", Wavy(), false},         {"200-segment stroke", Wavy(), true}};
    for (const Case& c : cases) {
        // The truth: AGG's pipeline with its curves cut far finer than anyone
        // needs. Each peer gets the coarsest setting of its flattening that is
        // as close to the truth as we are: its fastest path to our result.
        ref.Clear();
        AggFull(ref, c.shape, c.stroke, 4000);
        ours.Clear();
        Ours(ours, r, c.shape, c.stroke);
        const int mine = MaxDiff(ours, ref);
        // The shared bar: within 4 coverage levels of the truth, a difference
        // nobody sees. Each peer gets the coarsest setting of its flattening
        // that reaches the bar, or its own best where no setting does.
        constexpr int Bar = 4;
        const std::string aggRow = std::string("renderer ") + c.name + " vs AGG's own pipeline";
        const std::string cairoRow = std::string("renderer ") + c.name + " vs cairo";
        bench::Check(mine <= Bar, aggRow, "ours is " + std::to_string(mine) + " levels from the reference");
        auto aggAt = [&](double s) {
            agg.Clear();
            AggFull(agg, c.shape, c.stroke, s);
            return MaxDiff(agg, ref);
        };
        const double scales[] = {1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 256.0};
        const int aggGoal = std::max(Bar, aggAt(scales[std::size(scales) - 1]));
        double scale = 0;
        for (double s : scales)
            if (aggAt(s) <= aggGoal) {
                scale = s;
                break;
            }
        bench::Check(scale > 0, aggRow, "no curve scale of AGG's reaches the bar");
        const double tolerances[] = {0.25, 0.1, 0.05, 0.025, 0.01, 0.005, 0.0025};
        auto cairoAt = [&](double t) {
            cai.Clear();
            cairo_set_tolerance(cr, t);
            Cairo(cr, c.shape, c.stroke);
            cairo_surface_flush(surf);
            return MaxDiff(cai, ref);
        };
        const int cairoGoal = std::max(Bar, cairoAt(tolerances[std::size(tolerances) - 1]));
        double tolerance = 0;
        for (double t : tolerances)
            if (cairoAt(t) <= cairoGoal) {
                tolerance = t;
                break;
            }
        bench::Check(tolerance > 0, cairoRow, "no tolerance of cairo's reaches the bar");
        // Strokes: cairo's stroker draws joins a little differently, so its
        // ink must also be ours within 2 %.
        cairoAt(tolerance);
        bench::Check(!c.stroke || std::fabs(cai.Ink() - ours.Ink()) <= 0.02 * ours.Ink(), cairoRow,
                     "cairo's stroke has other ink than ours");
        // Their own defaults: AGG's approximation scale 1, cairo's tolerance 0.1.
        const int aggDefault = aggAt(1.0), cairoDefault = cairoAt(0.1);
        std::printf("%s: ours %d levels from the reference; at the bar AGG scale %g (%d levels), cairo tolerance %g "
                    "(%d levels); at their defaults AGG %d, cairo %d levels\n",
                    c.name, mine, scale, aggAt(scale), tolerance, cairoAt(tolerance), aggDefault, cairoDefault);
        auto oursSide = [&] { Ours(ours, r, c.shape, c.stroke); };
        auto aggSide = [&](double s) { return [&, s] { AggFull(agg, c.shape, c.stroke, s); }; };
        auto cairoSide = [&](double t) {
            return [&, t] {
                cairo_set_tolerance(cr, t);
                Cairo(cr, c.shape, c.stroke);
                cairo_surface_flush(surf);
            };
        };
        char at[64];
        std::snprintf(at, sizeof at, " (scale %g, %d levels)", scale, aggAt(scale));
        bench::Row(aggRow + at, bench::Interleaved(oursSide, aggSide(scale), 15), bench::Kind::Time, 1.0);
        std::snprintf(at, sizeof at, " (tolerance %g, %d levels)", tolerance, cairoAt(tolerance));
        bench::Row(cairoRow + at, bench::Interleaved(oursSide, cairoSide(tolerance), 15), bench::Kind::Time, 1.0);
        std::snprintf(at, sizeof at, " at its default (scale 1, %d levels)", aggDefault);
        bench::Info(aggRow + at, bench::Interleaved(oursSide, aggSide(1.0), 15));
        std::snprintf(at, sizeof at, " at its default (tolerance 0.1, %d levels)", cairoDefault);
        bench::Info(cairoRow + at, bench::Interleaved(oursSide, cairoSide(0.1), 15));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    r->ops->release(r);
    return 0;
}
