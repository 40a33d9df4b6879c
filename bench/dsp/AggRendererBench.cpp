// The vector renderer against cairo and AGG's own full pipeline (path
// storage, curve flattening and stroker from libagg.a) on the same paths:
// a rounded rectangle of 120 x 32 and a closed path of 200 cubic segments,
// filled and stroked into a 256 x 128 premultiplied buffer. Each side's
// coverage is checked against ours first, with the peers' curves cut
// about as finely as ours; times are medians of 15 interleaved runs of
// a batch, printed as ratios (ours / peer: below 1 is faster).
#include "dsp/AggRenderer.h"

#include "ShapeReplay.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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

void AggFull(Buffer& b, const Shape& s, bool stroke)
{
    agg::rendering_buffer buf(reinterpret_cast<uint8_t*>(b.px.data()), W, H, W * 4);
    agg::pixfmt_bgra32_pre pf(buf);
    agg::renderer_base<agg::pixfmt_bgra32_pre> base(pf);
    agg::path_storage path;
    shapes::Replay(path, s);
    agg::conv_curve<agg::path_storage> curves(path);
    curves.approximation_scale(8);  // likewise
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    if (stroke) {
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> st(curves);
        st.width(1.5);
        st.approximation_scale(8);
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

// Medians of 15 repetitions of a batch per side, the sides taking turns in
// each repetition so that a busy machine slows them alike.
std::vector<double> MedianSeconds(const std::vector<std::function<void()>>& sides, int batch)
{
    std::vector<std::vector<double>> t(sides.size());
    for (int rep = 0; rep < 15; ++rep)
        for (size_t s = 0; s < sides.size(); ++s) {
            const auto a = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) sides[s]();
            t[s].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count() / batch);
        }
    std::vector<double> medians;
    for (auto& v : t) {
        std::sort(v.begin(), v.end());
        medians.push_back(v[v.size() / 2]);
    }
    return medians;
}

}  // namespace

int main()
{
    Buffer ours, agg, cai;
    AggRenderer* r = AggCreateInstance(nullptr);
    r->ops->attach(r, ours.px.data(), W, H, W * 4);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(cai.px.data()),
                                                                CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(surf);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // Curves cut about as finely as ours (its default of 0.1 pixel is coarser).
    cairo_set_tolerance(cr, 0.01);

    struct Case {
        const char* name;
        Shape shape;
        bool stroke;
    } cases[] = {{"rounded 120x32 fill", RoundedRect(), false}, {"rounded 120x32 stroke", RoundedRect(), true},
                 {"200-segment fill", Wavy(), false},         {"200-segment stroke", Wavy(), true}};
    int bad = 0;
    std::printf("%-24s %10s %10s %10s %12s %12s\n", "path", "ours us", "agg us", "cairo us", "ours/agg", "ours/cairo");
    for (const Case& c : cases) {
        ours.Clear();
        agg.Clear();
        cai.Clear();
        Ours(ours, r, c.shape, c.stroke);
        AggFull(agg, c.shape, c.stroke);
        Cairo(cr, c.shape, c.stroke);
        cairo_surface_flush(surf);
        const double a = ours.Ink(), b = agg.Ink(), d = cai.Ink();
        // The same work: coverage within 1% of AGG's and 2% of cairo's
        // (cairo's stroker covers a thin outline's corners a little less).
        if (std::fabs(a - b) > 0.01 * a || std::fabs(a - d) > 0.02 * a) {
            std::printf("%s: coverage differs: ours %.1f, agg %.1f, cairo %.1f\n", c.name, a, b, d);
            ++bad;
            continue;
        }
        const int batch = 200;
        const std::vector<double> m = MedianSeconds({[&] { Ours(ours, r, c.shape, c.stroke); },
                                                     [&] { AggFull(agg, c.shape, c.stroke); },
                                                     [&] { Cairo(cr, c.shape, c.stroke); cairo_surface_flush(surf); }},
                                                    batch);
        const double to = m[0], ta = m[1], tc = m[2];
        std::printf("%-24s %10.2f %10.2f %10.2f %12.2f %12.2f\n", c.name, to * 1e6, ta * 1e6, tc * 1e6, to / ta, to / tc);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    r->ops->release(r);
    return bad ? 1 : 0;
}
