// The vector renderer behind "AggCreateInstance" (AggRenderer.h).
//
// It draws as Anti-Grain Geometry 2.4 does: its exact-area rasteriser
// (AggRasterizer.*, the same cells in a layout of our own), its stroker's
// joins and caps (AggStroker.*) and its premultiplied BGRA blend, written
// here so the same code builds for Windows, where only AGG's headers exist;
// the colour type is AGG's.
#include "dsp/AggRenderer.h"
#include "dsp/AggRasterizer.h"
#include "dsp/AggRendererDetail.h"
#include "dsp/AggSpans.h"
#include "dsp/AggStroker.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace dsp {

namespace {

// Coordinates beyond this (in buffer pixels) are clamped: far enough that
// no drawing inside a buffer of up to 2^16 pixels changes, small enough that
// products stay exact in doubles and the rasteriser's 24.8 fixed point
// never overflows after clipping.
constexpr double kCoordLimit = 1 << 22;
// Pixels at scale 1: the error of a curve's polyline in one pixel's
// coverage (FlattenCubic) stays about one level of 255.
constexpr double kCurveTolerance = 0.004;
constexpr double kKappa = 0.5522847498307936;  // 4 (sqrt 2 - 1) / 3
constexpr double kSamePoint = 1.0 / 65536;
// Strokes wider than this cover any buffer; the cap bounds the points of a
// round join.
constexpr double kMaxStrokeWidth = 1 << 16;

// The rounded outline: from the top-left corner's lower end clockwise
// around the four corners (the caller closes it), into the sink's MoveTo,
// LineTo and CurveTo; a template, as it runs for every frame drawn.
template <class Sink>
void BuildRoundedOutline(double l, double t, double r, double b, const AggCorner corners[4], Sink& sink);

double ClampCoord(double v) { return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v; }

bool Finite(double v) { return std::isfinite(v); }

// A solid colour (a premultiplied pixel word) over the rasteriser's spans,
// blended as AGG's pixfmt_bgra32_pre blends: d := d + c' - d x c'.a, with
// c' the colour times the cover and every product rounded as AGG rounds.
// The colour is weighted once for each run of one coverage, a pixel's four
// channels go through one 64-bit word as 16-bit lanes, and covered runs of
// an opaque colour are stored whole.
struct SolidFiller {
    uint8_t* bits; // row 0
    int32_t stride;
    uint32_t color;

    uint8_t* At(int y, int x) const { return bits + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4; }

    void Run(uint8_t* p, int len, unsigned cover) const
    {
        if (cover == 255 && color >= 0xFF000000u) {
            for (int i = 0; i < len; ++i) std::memcpy(p + 4 * i, &color, 4);
            return;
        }
        const uint64_t k = cover == 255 ? lanes::Spread(color) : lanes::Mul(lanes::Spread(color), cover);
        if (!k) return;
        for (int i = 0; i < len; ++i, p += 4) {
            uint32_t d;
            std::memcpy(&d, p, 4);
            d = lanes::Over(d, k);
            std::memcpy(p, &d, 4);
        }
    }
    void Span(int y, int x, int len, unsigned cover) const { Run(At(y, x), len, cover); }
    void Cells(int y, int x, int len, const uint8_t* covers) const
    {
        uint8_t* p = At(y, x);
        for (int i = 0; i < len;) {
            int j = i + 1;
            while (j < len && covers[j] == covers[i]) ++j;
            if (covers[i]) Run(p + 4 * i, j - i, covers[i]);
            i = j;
        }
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Affine transform

void Affine::Multiply(const Affine& o)
{
    // this := o applied first, then this.
    const Affine m = *this;
    sx = m.sx * o.sx + m.shx * o.shy;
    shx = m.sx * o.shx + m.shx * o.sy;
    tx = m.sx * o.tx + m.shx * o.ty + m.tx;
    shy = m.shy * o.sx + m.sy * o.shy;
    sy = m.shy * o.shx + m.sy * o.sy;
    ty = m.shy * o.tx + m.sy * o.ty + m.ty;
}

bool Affine::Invert(Affine& out) const
{
    const double det = sx * sy - shx * shy;
    if (!Finite(det) || std::fabs(det) < 1e-12) return false;
    const double d = 1 / det;
    out.sx = sy * d;
    out.shx = -shx * d;
    out.shy = -shy * d;
    out.sy = sx * d;
    out.tx = -(out.sx * tx + out.shx * ty);
    out.ty = -(out.shy * tx + out.sy * ty);
    return true;
}

// ---------------------------------------------------------------------------
// Path

void Path::Clear()
{
    ++revision;
    points.clear();
    starts.clear();
    closed.clear();
    open = false;
}

void Path::Start(double x, double y)
{
    if (points.size() >= AGG_MAX_PATH_POINTS) return;
    ++revision;
    starts.push_back(points.size());
    closed.push_back(0);
    points.push_back({x, y});
    open = true;
}

void Path::Add(double x, double y)
{
    if (!open) {
        Start(x, y);
        return;
    }
    if (points.size() >= AGG_MAX_PATH_POINTS) return;
    const Point& last = points.back();
    if (std::fabs(last.x - x) <= kSamePoint && std::fabs(last.y - y) <= kSamePoint) return;
    ++revision;
    points.push_back({x, y});
}

void Path::Close()
{
    if (!open) return;
    ++revision;
    closed.back() = 1;
    open = false;
}

size_t Path::SubPathEnd(size_t i) const { return i + 1 < starts.size() ? starts[i + 1] : points.size(); }

// ---------------------------------------------------------------------------
// The instance

struct Instance : AggRenderer {
    void* owner = nullptr;
    double scale = 1;
    uint8_t* bits = nullptr;  // row 0
    int32_t width = 0, height = 0, stride = 0;
    int32_t clipL = 0, clipT = 0, clipR = 0, clipB = 0;
    Affine transform;
    Path path;
    Point current{0, 0};
    bool haveCurrent = false;
    AggRampEntry ramp[AGG_RAMP_SIZE] = {};
    bool radial = false;
    Affine gradientInverse;
    bool gradientValid = false;

    Rasterizer raster;
    Stroker stroker;
    // The fills' coverage of the path as last rasterised, kept while the
    // path, the fill rule and the clip box stay (the layers of one shape):
    // warm, it allocates nothing.
    Coverage filled;
    // The fills' coverage cut to a narrower box (Filled).
    Coverage part;
    // Kept: a gradient allocates nothing once warm.
    std::vector<uint32_t> spanWords;
    uint64_t filledRevision = 0;
    // Even-odd, then the clip box.
    int32_t filledKey[5] = {-1, 0, 0, 0, 0};

    bool Drawable() const { return bits && clipL < clipR && clipT < clipB; }

    // User point to buffer point, clamped; false when not finite.
    bool Map(double x, double y, Point& out) const
    {
        if (!Finite(x) || !Finite(y)) return false;
        transform.Transform(x, y);
        if (!Finite(x) || !Finite(y)) return false;
        out = {ClampCoord(x), ClampCoord(y)};
        return true;
    }

    void MoveTo(double x, double y)
    {
        Point p;
        if (!Map(x, y, p)) return;
        path.Start(p.x, p.y);
        current = p;
        haveCurrent = true;
    }

    void LineTo(double x, double y)
    {
        Point p;
        if (!Map(x, y, p)) return;
        path.Add(p.x, p.y);
        current = p;
        haveCurrent = true;
    }

    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        Point p1, p2, p3;
        if (!Map(x1, y1, p1) || !Map(x2, y2, p2) || !Map(x3, y3, p3)) return;
        if (!path.open) {
            // A curve without a start begins at its first control point.
            path.Start(p1.x, p1.y);
            current = p1;
        }
        FlattenCubic(current, p1, p2, p3, kCurveTolerance / scale, scale, [this](double x, double y) { path.Add(ClampCoord(x), ClampCoord(y)); });
        current = p3;
        haveCurrent = true;
    }

    void SetupRasterizer(int32_t fillRule) { raster.Reset(clipL, clipT, clipR, clipB, fillRule == AGG_FILL_EVENODD); }

    void AddPathToRasterizer()
    {
        for (size_t s = 0; s < path.starts.size(); ++s) {
            const size_t b = path.starts[s], e = path.SubPathEnd(s);
            if (e - b >= 2) raster.AddPolygon(path.points.data() + b, e - b);
        }
    }

    void AddStrokeToRasterizer(double width, int32_t join)
    {
        // Round joins cut as finely as curves are.
        stroker.Stroke(path, width, join == AGG_JOIN_ROUND, scale * 8, raster);
    }

    PaintTarget Target() const { return PaintTarget{bits, stride}; }

    // True when the rasteriser, given the path under the box, cuts none of
    // its edges: every point lies within the box's rows and no edge that
    // rises or falls crosses the box's left or right side (an edge wholly
    // beyond a side is moved onto it, which leaves the coverage inside the
    // box as it was). Then the coverage inside the box is the path's own.
    bool CutsNothing(int32_t l, int32_t t, int32_t r, int32_t b) const
    {
        const int64_t L = int64_t(l) * 256, T = int64_t(t) * 256, R = int64_t(r) * 256, B = int64_t(b) * 256;
        for (size_t s = 0; s < path.starts.size(); ++s) {
            const size_t first = path.starts[s], end = path.SubPathEnd(s);
            if (end - first < 2) continue;
            int64_t px = Rasterizer::Fix(path.points[end - 1].x), py = Rasterizer::Fix(path.points[end - 1].y);
            for (size_t i = first; i < end; ++i) {
                const int64_t x = Rasterizer::Fix(path.points[i].x), y = Rasterizer::Fix(path.points[i].y);
                if (y < T || y > B) return false;
                const int64_t lo = std::min(x, px), hi = std::max(x, px);
                if (y != py && ((lo < L && hi > L) || (lo < R && hi > R))) return false;
                px = x;
                py = y;
            }
        }
        return true;
    }

    const Coverage& Filled(int32_t fillRule)
    {
        const int32_t key[5] = {fillRule == AGG_FILL_EVENODD, clipL, clipT, clipR, clipB};
        if (filledRevision == path.revision && std::equal(key, key + 5, filledKey)) return filled;
        // The same shape under a narrower box (a part of a face in another
        // shade): the recorded coverage cut to the box, when rasterising
        // again would give the same bytes, that is when neither box cuts an edge.
        const int32_t* was = filledKey + 1;
        if (filledRevision == path.revision && key[0] == filledKey[0] && clipL >= was[0] && clipT >= was[1] &&
            clipR <= was[2] && clipB <= was[3] && CutsNothing(clipL, clipT, clipR, clipB) &&
            CutsNothing(was[0], was[1], was[2], was[3])) {
            part.CutFrom(filled, clipL, clipT, clipR, clipB);
            return part;
        }
        SetupRasterizer(fillRule);
        AddPathToRasterizer();
        filled.RecordSweep(raster, clipL, clipT, clipR, clipB);
        filledRevision = path.revision;
        std::copy(key, key + 5, filledKey);
        return filled;
    }

    // Strokes are swept straight into the blend: nothing paints their
    // outline twice, so recording it would only cost.
    void RenderSolid(uint32_t word)
    {
        if (!(word >> 24)) return; // as AGG: a transparent colour draws nothing
        SolidFiller f{bits, stride, word};
        raster.Sweep(f);
    }

    void RenderGradient(int32_t opacity, int32_t fillRule)
    {
        PaintGradient(Filled(fillRule), Target(), GradientPaint{ramp, opacity, gradientInverse, radial}, spanWords);
    }
};

namespace {

Instance* Self(AggRenderer* r) { return static_cast<Instance*>(r); }

// Every entry: no exception leaves the library.
template <class F>
int32_t Guard(F&& f)
{
    try {
        return f();
    } catch (...) {
        return AGG_ERROR;
    }
}

void OpRelease(AggRenderer* r) { delete Self(r); }

void OpSetScale(AggRenderer* r, double s) { Self(r)->scale = Finite(s) && s > 0 ? std::clamp(s, 1.0 / 64, 64.0) : 1; }

int32_t OpAttach(AggRenderer* r, void* bits, int32_t width, int32_t height, int32_t stride)
{
    Instance* in = Self(r);
    const int64_t rowBytes = static_cast<int64_t>(width) * 4;
    const bool ok = bits && width > 0 && height > 0 && std::llabs(static_cast<int64_t>(stride)) >= rowBytes;
    in->bits = ok ? static_cast<uint8_t*>(bits) : nullptr;
    in->width = ok ? width : 0;
    in->height = ok ? height : 0;
    in->stride = ok ? stride : 0;
    in->clipL = in->clipT = 0;
    in->clipR = in->width;
    in->clipB = in->height;
    return ok ? AGG_OK : AGG_ERROR;
}

void OpClipBox(AggRenderer* r, int32_t l, int32_t t, int32_t rt, int32_t b)
{
    Instance* in = Self(r);
    in->clipL = std::clamp(l, 0, in->width);
    in->clipT = std::clamp(t, 0, in->height);
    in->clipR = std::clamp(rt, in->clipL, in->width);
    in->clipB = std::clamp(b, in->clipT, in->height);
}

void OpResetTransform(AggRenderer* r) { Self(r)->transform = Affine(); }

void OpTranslate(AggRenderer* r, double dx, double dy)
{
    if (!Finite(dx) || !Finite(dy)) return;
    Affine t;
    t.tx = dx;
    t.ty = dy;
    Self(r)->transform.Multiply(t);
}

void OpScaleTransform(AggRenderer* r, double sx, double sy)
{
    if (!Finite(sx) || !Finite(sy)) return;
    Affine t;
    t.sx = sx;
    t.sy = sy;
    Self(r)->transform.Multiply(t);
}

void OpNewPath(AggRenderer* r)
{
    Self(r)->path.Clear();
    Self(r)->haveCurrent = false;
}

void OpMoveTo(AggRenderer* r, double x, double y)
{
    Guard([&] { Self(r)->MoveTo(x, y); return AGG_OK; });
}

void OpLineTo(AggRenderer* r, double x, double y)
{
    Guard([&] { Self(r)->LineTo(x, y); return AGG_OK; });
}

void OpCurveTo(AggRenderer* r, double x1, double y1, double x2, double y2, double x3, double y3)
{
    Guard([&] { Self(r)->CurveTo(x1, y1, x2, y2, x3, y3); return AGG_OK; });
}

void OpClosePath(AggRenderer* r) { Self(r)->path.Close(); }

void OpRoundedOutline(AggRenderer* r, double l, double t, double rt, double b, const AggCorner corners[4])
{
    Guard([&] {
        Instance* in = Self(r);
        if (!corners) return AGG_ERROR;
        BuildRoundedOutline(l, t, rt, b, corners, *in);
        in->path.Close();
        return AGG_OK;
    });
}

int32_t OpFill(AggRenderer* r, uint32_t color, int32_t opacity, int32_t fillRule)
{
    return Guard([&] {
        Instance* in = Self(r);
        if (opacity <= 0 || !in->Drawable()) return AGG_OK;
        PaintSolid(in->Filled(fillRule), in->Target(), PremultipliedWord(color, opacity));
        return AGG_OK;
    });
}

int32_t OpStroke(AggRenderer* r, uint32_t color, int32_t opacity, double width, int32_t join)
{
    return Guard([&] {
        Instance* in = Self(r);
        if (opacity <= 0 || !in->Drawable() || !Finite(width) || width <= 0) return AGG_OK;
        // The width is in user units: scaled by the transform's mean factor.
        const double f = std::sqrt(std::fabs(in->transform.sx * in->transform.sy - in->transform.shx * in->transform.shy));
        const double w = std::min(width * f, kMaxStrokeWidth);
        if (!(w > 0)) return AGG_OK;
        in->SetupRasterizer(AGG_FILL_NONZERO);
        in->AddStrokeToRasterizer(w, join);
        in->RenderSolid(PremultipliedWord(color, opacity));
        return AGG_OK;
    });
}

AggRampEntry* SetGradient(AggRenderer* r, bool radial, const Affine& toGradient, bool valid)
{
    Instance* in = Self(r);
    in->radial = radial;
    in->gradientInverse = toGradient;
    in->gradientValid = valid;
    return in->ramp;
}

AggRampEntry* OpLinearGradient(AggRenderer* r, double x1, double y1, double x2, double y2)
{
    Instance* in = Self(r);
    Point a, b;
    if (!in->Map(x1, y1, a) || !in->Map(x2, y2, b)) return SetGradient(r, false, Affine(), false);
    // Buffer pixel to t along the line: t = ((p - a) . (b - a)) / |b - a|^2.
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    Affine g;
    if (len2 < 1e-12) {
        // A gradient of no length shows its end colour.
        g.sx = g.sy = 0;
        g.tx = 1;
        return SetGradient(r, false, g, true);
    }
    g.sx = dx / len2;
    g.shx = dy / len2;
    g.tx = -(a.x * dx + a.y * dy) / len2;
    g.shy = 0;
    g.sy = 0;
    g.ty = 0;
    return SetGradient(r, false, g, true);
}

AggRampEntry* OpRadialGradient(AggRenderer* r, double cx, double cy, double radius)
{
    Instance* in = Self(r);
    Point c;
    if (!in->Map(cx, cy, c) || !Finite(radius)) return SetGradient(r, true, Affine(), false);
    // The radius in buffer pixels along each axis (the transform may scale them apart).
    const double rx = std::fabs(radius * in->transform.sx), ry = std::fabs(radius * in->transform.sy);
    Affine g;
    if (rx < 1e-9 || ry < 1e-9) {
        g.sx = g.sy = 0;
        g.tx = 1;
        return SetGradient(r, true, g, true);
    }
    g.sx = 1 / rx;
    g.sy = 1 / ry;
    g.tx = -c.x / rx;
    g.ty = -c.y / ry;
    return SetGradient(r, true, g, true);
}

int32_t OpFillGradient(AggRenderer* r, int32_t opacity, int32_t fillRule)
{
    return Guard([&] {
        Instance* in = Self(r);
        if (opacity <= 0 || !in->Drawable() || !in->gradientValid) return AGG_OK;
        in->RenderGradient(opacity, fillRule);
        return AGG_OK;
    });
}

int32_t OpHitTest(AggRenderer* r, double x, double y, int32_t fillRule)
{
    Instance* in = Self(r);
    Point p;
    if (!in->Map(x, y, p)) return 0;
    return PathContains(in->path, p.x, p.y, fillRule == AGG_FILL_EVENODD) ? 1 : 0;
}

const AggRendererOps kOps = {
    sizeof(AggRendererOps), AGG_RENDERER_VERSION, OpRelease, OpSetScale, OpAttach, OpClipBox, OpResetTransform,
    OpTranslate, OpScaleTransform, OpNewPath, OpMoveTo, OpLineTo, OpCurveTo, OpClosePath, OpRoundedOutline, OpFill,
    OpStroke, OpLinearGradient, OpRadialGradient, OpFillGradient, OpHitTest,
};

}  // namespace

// ---------------------------------------------------------------------------
// Geometry shared with the tests

bool PathContains(const Path& path, double px, double py, bool evenOdd)
{
    // Crossings to the left of the point, counted half-open in y, so a
    // point on a left or top edge is inside and one on a right or bottom
    // edge outside, as pixel centres are.
    int winding = 0;
    for (size_t s = 0; s < path.starts.size(); ++s) {
        const size_t b = path.starts[s], e = path.SubPathEnd(s);
        if (e - b < 2) continue;
        for (size_t i = b; i < e; ++i) {
            const Point& p0 = path.points[i];
            const Point& p1 = path.points[i + 1 < e ? i + 1 : b];
            const bool up = p0.y <= py && py < p1.y, down = p1.y <= py && py < p0.y;
            if (!up && !down) continue;
            const double xi = p0.x + (py - p0.y) * (p1.x - p0.x) / (p1.y - p0.y);
            if (xi <= px) winding += up ? 1 : -1;
        }
    }
    return evenOdd ? (winding & 1) != 0 : winding != 0;
}

namespace {

template <class Sink>
void BuildRoundedOutline(double l, double t, double r, double b, const AggCorner corners[4], Sink& sink)
{
    // The two-cubic shapes: coefficients c0..c5 of each shape code 2..13.
    static const double kShapes[12][6] = {
        {1, 0.5, 0, 0, 1, 0.5},  {0.5, 1, 0, 0, 0.5, 1}, {0, 1, 0, -1, 0, 1}, {1, 0, -1, 0, 1, 0},
        {0, 0, 1, -1, 0, 0},     {0, 0, -1, 1, 0, 0},    {1, 0.5, 0, 0, 1, 0.5}, {0.5, 1, 0, 0, 0.5, 1},
        {1, 0, 0, 0, 1, 0},      {0, 1, 0, 0, 0, 1},     {1, 1, 0, 0, 1, 1},     {1, 1, 0, 0, 0, 0},
    };
    // Each corner is built in the top-left corner's frame (x grows away
    // from the vertical edge, y away from the horizontal one) and mapped to
    // its own: the corner's vertex, and the directions of its two edges.
    struct Frame {
        double vx, vy;  // vertex
        double ux, uy;  // along the horizontal edge, into the frame
        double wx, wy;  // along the vertical edge, into the frame
        bool horizontalFirst;  // the corner starts on its horizontal edge
    };
    const Frame frames[4] = {
        {l, t, 1, 0, 0, 1, false},   // top-left: from (l, t + ry) to (l + rx, t)
        {r, t, -1, 0, 0, 1, true},   // top-right: from (r - rx, t) to (r, t + ry)
        {r, b, -1, 0, 0, -1, false}, // bottom-right: from (r, b - ry) to (r - rx, b)
        {l, b, 1, 0, 0, -1, true},   // bottom-left: from (l + rx, b) to (l, b - ry)
    };
    bool first = true;
    for (int k = 0; k < 4; ++k) {
        const AggCorner& c = corners[k];
        const Frame& f = frames[k];
        const double rx = Finite(c.rx) ? c.rx : 0, ry = Finite(c.ry) ? c.ry : 0;
        const double tension = Finite(c.tension) ? c.tension : 1;
        // A point of the top-left construction: X along the horizontal
        // edge, Y along the vertical one.
        auto map = [&f](double X, double Y, double& x, double& y) {
            x = f.vx + f.ux * X + f.wx * Y;
            y = f.vy + f.uy * X + f.wy * Y;
        };
        // The construction runs from (0, ry) to (rx, 0); corners that start
        // on their horizontal edge run it backwards.
        // Start, then triples of cubic points, or start and end for a line;
        // a fixed array, as outlines are drawn on every paint.
        Point pts[7];
        size_t count = 2;
        int kind = 0;  // 0 line, 1 one cubic, 2 two cubics
        if (c.shape == 1) {
            const double h = tension * (1 - kKappa);
            const Point p[] = {{0, ry}, {0, ry * h}, {rx * h, 0}, {rx, 0}};
            std::copy(std::begin(p), std::end(p), pts);
            count = 4;
            kind = 1;
        } else if (c.shape >= 2 && c.shape <= 13) {
            const double* k6 = kShapes[c.shape - 2];
            const double q = std::min(std::fabs(rx), std::fabs(ry)) * tension;
            const Point a{-q * k6[2], ry - q * k6[1]};
            const Point bb{rx - q * k6[0], -q * k6[3]};
            const Point m{(a.x + bb.x) / 2, (a.y + bb.y) / 2};
            const Point p[] = {{0, ry}, {-q * k6[2], ry - q * k6[5]}, a, m, bb, {rx - q * k6[4], -q * k6[3]}, {rx, 0}};
            std::copy(std::begin(p), std::end(p), pts);
            count = 7;
            kind = 2;
        } else {
            pts[0] = {0, ry};
            pts[1] = {rx, 0};
        }
        if (f.horizontalFirst) std::reverse(pts, pts + count);
        double x, y;
        map(pts[0].x, pts[0].y, x, y);
        if (first) {
            sink.MoveTo(x, y);
            first = false;
        } else {
            sink.LineTo(x, y);
        }
        if (kind == 0) {
            map(pts[1].x, pts[1].y, x, y);
            sink.LineTo(x, y);
        } else {
            for (size_t i = 1; i + 2 < count; i += 3) {
                double x1, y1, x2, y2, x3, y3;
                map(pts[i].x, pts[i].y, x1, y1);
                map(pts[i + 1].x, pts[i + 1].y, x2, y2);
                map(pts[i + 2].x, pts[i + 2].y, x3, y3);
                sink.CurveTo(x1, y1, x2, y2, x3, y3);
            }
        }
    }
}

} // namespace

}  // namespace dsp

extern "C" AggRenderer* AggCreateInstance(void* owner)
{
    try {
        dsp::Instance* in = new dsp::Instance;
        in->ops = &dsp::kOps;
        in->owner = owner;
        return in;
    } catch (...) {
        return nullptr;
    }
}
