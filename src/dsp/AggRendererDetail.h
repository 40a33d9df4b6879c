// The renderer's own geometry beside AGG's rasteriser: the affine
// transform, the flattened path, curve flattening, the rounded outline and
// the hit test. Inside the library only; the tests reach it natively.
#pragma once

#include "dsp/AggRenderer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

    void Clear();
    void Start(double x, double y);
    // Appends unless the point is within 2^-16 of the last one.
    void Add(double x, double y);
    void Close();
    size_t SubPathEnd(size_t subPath) const;
};

bool PathContains(const Path& path, double x, double y, bool evenOdd);

// Emits the points after p0 of a cubic's polyline, the last being p3;
// no chord is further than tolerance from the curve, and there are at most
// 512 of them.
void FlattenCubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                  const std::function<void(double, double)>& emit);

struct OutlineSink {
    std::function<void(double, double)> moveTo;
    std::function<void(double, double)> lineTo;
    std::function<void(double, double, double, double, double, double)> curveTo;
};

// The rounded outline: from the top-left corner's lower end clockwise
// around the four corners (the caller closes it).
void BuildRoundedOutline(double left, double top, double right, double bottom, const AggCorner corners[4],
                         const OutlineSink& sink);

}  // namespace dsp
