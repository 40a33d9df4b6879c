// A path as the renderer's tests and benchmark build it: a list of commands
// replayed the same way into our renderer, into AGG's own path storage and
// into cairo, so that every side draws exactly the same path.
#pragma once

#include "dsp/AggRenderer.h"

#include <agg_path_storage.h>
#include <cairo.h>

#include <vector>

namespace shapes {

struct Cmd {
    char op;  // 'M', 'L', 'C', 'Z'
    double v[6];
};
using Shape = std::vector<Cmd>;

// A new path on the renderer holding the shape.
inline void Replay(AggRenderer* r, const Shape& s)
{
    r->ops->newPath(r);
    for (const Cmd& c : s) {
        switch (c.op) {
        case 'M': r->ops->moveTo(r, c.v[0], c.v[1]); break;
        case 'L': r->ops->lineTo(r, c.v[0], c.v[1]); break;
        case 'C': r->ops->curveTo(r, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]); break;
        case 'Z': r->ops->closePath(r); break;
        }
    }
}

inline void Replay(agg::path_storage& path, const Shape& s)
{
    for (const Cmd& c : s) {
        switch (c.op) {
        case 'M': path.move_to(c.v[0], c.v[1]); break;
        case 'L': path.line_to(c.v[0], c.v[1]); break;
        case 'C': path.curve4(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]); break;
        case 'Z': path.close_polygon(); break;
        }
    }
}

// Appends the shape to cairo's current path.
inline void Replay(cairo_t* cr, const Shape& s)
{
    for (const Cmd& c : s) {
        switch (c.op) {
        case 'M': cairo_move_to(cr, c.v[0], c.v[1]); break;
        case 'L': cairo_line_to(cr, c.v[0], c.v[1]); break;
        case 'C': cairo_curve_to(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]); break;
        case 'Z': cairo_close_path(cr); break;
        }
    }
}

} // namespace shapes
