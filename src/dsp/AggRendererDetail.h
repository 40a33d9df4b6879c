// The renderer's own geometry beside its rasteriser: the affine
// transform, the flattened path, curve flattening, the rounded outline and
// the hit test. Inside the library only; the tests reach it natively.
#pragma once

#include "dsp/AggRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

struct Point {
    double x, y;
};

// x' = sx x + shx y + tx, y' = shy x + sy y + ty.
struct Affine {
    double sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;
    void Transform(double& x, double& y) const
    {
        const double nx = sx * x + shx * y + tx;
        y = shy * x + sy * y + ty;
        x = nx;
    }
    // This := this after o (o applies to the point first).
    void Multiply(const Affine& o);
    // False for a transform that flattens the plane.
    bool Invert(Affine& out) const;
};

// Sub-paths of points in buffer coordinates; curves arrive flattened.
struct Path {
    std::vector<Point> points;
    std::vector<size_t> starts;   // first point of each sub-path
    std::vector<uint8_t> closed;  // per sub-path
    bool open = false;            // the last sub-path takes more points
    // Counts the changes, so that a coverage recorded from the path knows
    // when it has gone stale.
    uint64_t revision = 0;

    void Clear();
    void Start(double x, double y);
    // Appends unless the point is within 2^-16 of the last one.
    void Add(double x, double y);
    void Close();
    size_t SubPathEnd(size_t subPath) const;
};

bool PathContains(const Path& path, double x, double y, bool evenOdd);

// Curves never take more segments than this, whatever their size.
constexpr int kMaxCurveSegments = 512;

// The farthest a flattened curve's polyline may be from the curve, in
// pixels at scale 1, whatever the tolerance of its coverage.
constexpr double kMaxCurveDeviation = 0.05;

// Emits the points after p0 of a cubic's polyline, the last being p3, at
// most kMaxCurveSegments of them. The inner points lie off the curve, on the
// outside of its bend by two thirds of a chord's sagitta, so that each chord
// crosses the curve and the areas on either side of it cancel. What a pixel
// then gets wrong is about the sagitta times the length of chord inside it:
// tolerance bounds that product (chords of a pixel and longer: the sagitta
// itself), and no point is further than kMaxCurveDeviation / scale from the
// curve. A template: it runs once per point, where a call through
// std::function costs as much as the point.
template <class Emit>
void FlattenCubic(Point p0, Point p1, Point p2, Point p3, double tolerance, double scale, Emit&& emit)
{
    // B''(t) = 6 ((1 - t) a + t b). In uniform steps of 1/n the points move
    // by -B'' / (12 n^2), two thirds of a chord's sagitta |B''| / (8 n^2),
    // which is at most s / n^2 with s = 6 max(|a|, |b|) * (2/3) / 8: the
    // farthest any point of the polyline gets from the curve. |B'| is at
    // most 3 times the longest leg of the control polygon, so no chord is
    // longer than len / n with len that.
    const double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    const double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    const double s = 0.5 * std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    // (Plain square roots: std::hypot costs as much as several points.)
    auto leg2 = [](Point a, Point b) { return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y); };
    const double len = 3 * std::sqrt(std::max({leg2(p0, p1), leg2(p1, p2), leg2(p2, p3)}));
    double n = std::ceil(std::sqrt(s / tolerance));
    if (n > len) {
        // Chords shorter than a pixel: s len / n^3 <= tolerance suffices,
        // with the least such n found by counting up, which costs less than
        // one std::cbrt for the few steps short curves take and never more
        // than the points it then emits.
        const double x = s * len / tolerance;
        int k = 1;
        while (k < kMaxCurveSegments && double(k) * k * k < x) ++k;
        n = k;
    }
    if (n * n * kMaxCurveDeviation < s * scale) n = std::ceil(std::sqrt(s * scale / kMaxCurveDeviation));
    if (!(n >= 1)) n = 1;
    const int steps = n > kMaxCurveSegments ? kMaxCurveSegments : static_cast<int>(n);
    // The shifted points lie on the cubic p0 - shift a + (c1 - shift (b - a)) t
    // + c2 t^2 + c3 t^3, c1 = 3 (p1 - p0), c2 = 3 a, c3 = b - a: stepped by
    // forward differences, three additions per coordinate and point.
    const double h = 1.0 / steps, shift = 0.5 * h * h, h2 = h * h, h3 = h2 * h;
    struct Axis {
        double f, d1, d2, d3;
        Axis(double q0, double q1, double a, double b, double h, double h2, double h3, double shift)
        {
            const double c1 = 3 * (q1 - q0) - shift * (b - a), c2 = 3 * a, c3 = b - a;
            f = q0 - shift * a;
            d1 = c1 * h + c2 * h2 + c3 * h3;
            d2 = 2 * c2 * h2 + 6 * c3 * h3;
            d3 = 6 * c3 * h3;
        }
        double Step()
        {
            f += d1;
            d1 += d2;
            d2 += d3;
            return f;
        }
    };
    Axis x(p0.x, p1.x, ax, bx, h, h2, h3, shift), y(p0.y, p1.y, ay, by, h, h2, h3, shift);
    for (int i = 1; i < steps; ++i) {
        const double px = x.Step();
        emit(px, y.Step());
    }
    emit(p3.x, p3.y);
}

}  // namespace dsp
