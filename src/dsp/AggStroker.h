// The vector renderer's stroker: the outline of a path's stroke, sent as
// polygons straight into the rasteriser, to be filled by the nonzero rule.
// The joins and caps are AGG 2.4's (math_stroke with butt caps, inner
// miters, a miter past 4 half-widths reverted to a bevel), computed in
// closed form from the segments' unit directions; round joins step a
// rotation fixed per stroke, so no point costs a trigonometric function.
#pragma once

#include "dsp/AggRasterizer.h"
#include "dsp/AggRendererDetail.h"

#include <cstddef>
#include <vector>

namespace dsp {

class Stroker {
public:
    // Each sub-path of two distinct points or more: a closed one as the
    // outlines on its two sides, an open one as one outline around it.
    // approximationScale sets how finely round joins are cut (AGG's).
    void Stroke(const Path& path, double width, bool roundJoin, double approximationScale, Rasterizer& ras);

private:
    struct Vertex {
        double x, y;
        double ux, uy, len; // the unit direction and length of the segment to the next vertex
    };
    // The join at v between a segment of direction (ax, ay) and length la
    // and the next one of (bx, by) and lb, on the side the offsets
    // (ay, -ax) and (by, -bx) point to.
    void Join(const Vertex& v, double ax, double ay, double la, double bx, double by, double lb);
    void Miter(const Vertex& v, double n1x, double n1y, double n2x, double n2y, double dot, double limit);
    void Arc(const Vertex& v, double n1x, double n1y, double n2x, double n2y);
    void Emit(double x, double y) { outline_.push_back({x, y}); }
    void End();

    // Kept: a stroke allocates nothing once warm.
    std::vector<Vertex> v_;
    std::vector<Point> outline_; // the outline being built
    Rasterizer* ras_ = nullptr;
    double hw_ = 0, approx_ = 1, cosStep_ = 1, sinStep_ = 0;
    int maxArcSteps_ = 0;
    bool round_ = false;
};

} // namespace dsp
