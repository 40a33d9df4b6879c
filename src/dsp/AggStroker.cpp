// The stroker (AggStroker.h). With unit directions a and b of the segments
// meeting at a vertex and unit offsets n1, n2 to one side of them, the two
// offset lines cross at v + h (n1 + n2) / (1 + a.b), at the distance
// h sqrt(2 / (1 + a.b)) from v (h the half width): AGG's miter point and
// its test against the limit, with no intersection to solve.
#include "dsp/AggStroker.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

// Points closer than this are one (AGG's vertex_dist_epsilon).
constexpr double kSameVertex = 1e-14;
// The outline of one sub-path has at most this many points, however wide
// its round joins.
constexpr size_t kMaxOutlinePoints = 1 << 22;
constexpr double kMiterLimit = 4;         // half widths
constexpr double kInnerMiterLimit = 1.01; // AGG's least inner limit

} // namespace

void Stroker::End()
{
    ras_->AddPolygon(outline_.data(), outline_.size());
    outline_.clear();
}

void Stroker::Miter(const Vertex& v, double n1x, double n1y, double n2x, double n2y, double dot, double limit)
{
    const double s = 1 + dot;
    if (limit * limit * s >= 2) {
        const double k = hw_ / s;
        Emit(v.x + k * (n1x + n2x), v.y + k * (n1y + n2y));
    } else {
        Emit(v.x + hw_ * n1x, v.y + hw_ * n1y);
        Emit(v.x + hw_ * n2x, v.y + hw_ * n2y);
    }
}

void Stroker::Arc(const Vertex& v, double n1x, double n1y, double n2x, double n2y)
{
    // From n1 round to n2 (an angle of at most a half turn), one fixed
    // step at a time while more than a step remains.
    double cx = hw_ * n1x, cy = hw_ * n1y;
    const double tx = hw_ * n2x, ty = hw_ * n2y, near = hw_ * hw_ * cosStep_;
    Emit(v.x + cx, v.y + cy);
    for (int i = 0; i < maxArcSteps_ && cx * tx + cy * ty < near; ++i) {
        const double nx = cx * cosStep_ - cy * sinStep_;
        cy = cx * sinStep_ + cy * cosStep_;
        cx = nx;
        Emit(v.x + cx, v.y + cy);
    }
    Emit(v.x + tx, v.y + ty);
}

void Stroker::Join(const Vertex& v, double ax, double ay, double la, double bx, double by, double lb)
{
    if (outline_.size() > kMaxOutlinePoints) return;
    const double n1x = ay, n1y = -ax, n2x = by, n2y = -bx;
    const double cross = bx * ay - by * ax, dot = ax * bx + ay * by;
    if (cross > 0) {
        // The inner side: the miter, unless it reaches past the shorter
        // segment.
        Miter(v, n1x, n1y, n2x, n2y, dot, std::max(std::min(la, lb) / hw_, kInnerMiterLimit));
    } else if (!round_) {
        Miter(v, n1x, n1y, n2x, n2y, dot, kMiterLimit);
    } else if (approx_ * (hw_ - hw_ * std::sqrt(std::max(0.0, 1 + dot) / 2)) < hw_ / 1024) {
        // Nearly straight: the arc would be its chord, one point does.
        Miter(v, n1x, n1y, n2x, n2y, dot, kMiterLimit);
    } else {
        Arc(v, n1x, n1y, n2x, n2y);
    }
}

void Stroker::Stroke(const Path& path, double width, bool roundJoin, double approximationScale, Rasterizer& ras)
{
    ras_ = &ras;
    hw_ = width / 2;
    round_ = roundJoin;
    approx_ = approximationScale;
    if (round_) {
        // AGG's step: the chord of an arc of radius h falls at most
        // 1/8 pixel (at scale 1) inside it.
        const double step = 2 * std::acos(hw_ / (hw_ + 0.125 / approx_));
        cosStep_ = std::cos(step);
        sinStep_ = std::sin(step);
        maxArcSteps_ = static_cast<int>(std::min(3.1416 / step + 2, double(kMaxOutlinePoints)));
    }
    outline_.clear();
    for (size_t s = 0; s < path.starts.size(); ++s) {
        const size_t b = path.starts[s], e = path.SubPathEnd(s);
        // The vertices, repeats dropped, each with the segment to the next.
        v_.clear();
        for (size_t i = b; i < e; ++i) {
            const Point& p = path.points[i];
            if (!v_.empty()) {
                Vertex& last = v_.back();
                const double dx = p.x - last.x, dy = p.y - last.y, len = std::sqrt(dx * dx + dy * dy);
                if (!(len > kSameVertex)) continue;
                last.ux = dx / len;
                last.uy = dy / len;
                last.len = len;
            }
            v_.push_back({p.x, p.y, 0, 0, 0});
        }
        const bool closed = path.closed[s] != 0;
        if (closed) {
            // The closing segment, unless the last vertex is the first again.
            while (v_.size() > 1) {
                Vertex& last = v_.back();
                const double dx = v_.front().x - last.x, dy = v_.front().y - last.y;
                const double len = std::sqrt(dx * dx + dy * dy);
                if (len > kSameVertex) {
                    last.ux = dx / len;
                    last.uy = dy / len;
                    last.len = len;
                    break;
                }
                v_.pop_back();
            }
        }
        const size_t n = v_.size();
        if (n < 2) continue;
        if (closed && n > 2) {
            // One side forwards, the other backwards (reversed segments).
            for (size_t i = 0; i < n; ++i) {
                const Vertex& a = v_[(i + n - 1) % n];
                const Vertex& c = v_[i];
                Join(c, a.ux, a.uy, a.len, c.ux, c.uy, c.len);
            }
            End();
            for (size_t k = n; k-- > 0;) {
                const Vertex& c = v_[k];
                const Vertex& a = v_[(k + n - 1) % n];
                Join(c, -c.ux, -c.uy, c.len, -a.ux, -a.uy, a.len);
            }
            End();
            continue;
        }
        // An open line: butt cap, one side, butt cap, the other side back.
        const Vertex& first = v_[0];
        Emit(first.x - hw_ * first.uy, first.y + hw_ * first.ux);
        Emit(first.x + hw_ * first.uy, first.y - hw_ * first.ux);
        for (size_t i = 1; i + 1 < n; ++i) Join(v_[i], v_[i - 1].ux, v_[i - 1].uy, v_[i - 1].len, v_[i].ux, v_[i].uy, v_[i].len);
        const Vertex& end = v_[n - 1];
        const Vertex& before = v_[n - 2];
        Emit(end.x + hw_ * before.uy, end.y - hw_ * before.ux);
        Emit(end.x - hw_ * before.uy, end.y + hw_ * before.ux);
        for (size_t i = n - 2; i >= 1; --i)
            Join(v_[i], -v_[i].ux, -v_[i].uy, v_[i].len, -v_[i - 1].ux, -v_[i - 1].uy, v_[i - 1].len);
        End();
    }
}

} // namespace dsp
