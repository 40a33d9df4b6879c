// The scanline rasteriser (AggRasterizer.h). The cell arithmetic of Line
// and HLine is AGG 2.4's rasterizer_cells_aa (its line and render_hline):
// an edge is walked row by row and, within a row, cell by cell, each cell
// getting the height the edge covers in it (cover) and twice the area to
// the edge's left times 256 (area), with the same integer divisions, so the
// sums per cell, and the coverage levels, are AGG's.
#include "dsp/AggRasterizer.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr int kShift = 8; // 24.8 fixed point
constexpr int kOne = 1 << kShift;
constexpr int kMask = kOne - 1;
// Cells in one band: a grid that stays in the second-level cache; a taller
// polygon is swept in bands of rows.
constexpr size_t kBandCells = size_t(1) << 15;

// a + b * c / d rounded to the nearest, as AGG's cut in doubles rounds the
// point where an edge meets the clip box.
int64_t Along(int64_t a, int64_t b, int64_t c, int64_t d) { return a + std::llround(double(b) * double(c) / double(d)); }

int64_t FloorDiv(int64_t p, int64_t d, int64_t& mod)
{
    int64_t q = p / d;
    mod = p % d;
    if (mod < 0) {
        --q;
        mod += d;
    }
    return q;
}

} // namespace

void Rasterizer::Reset(int left, int top, int right, int bottom, bool evenOdd)
{
    auto px = [](int v) { return std::clamp<int64_t>(v, -int64_t(kLimit), int64_t(kLimit)) * kOne; };
    clipL_ = px(left);
    clipT_ = px(top);
    clipR_ = px(right);
    clipB_ = px(bottom);
    empty_ = !(clipL_ < clipR_ && clipT_ < clipB_);
    if (empty_) clipL_ = clipR_ + 1; // no edge is inside
    evenOdd_ = evenOdd;
    if (dirty_) {
        std::fill(cells_.begin(), cells_.end(), Cell{0, 0});
        std::fill(bits_.begin(), bits_.end(), 0);
        dirty_ = false;
    }
    edges_.clear();
    minX_ = minY_ = INT64_MAX;
    maxX_ = maxY_ = INT64_MIN;
    haveStart_ = false;
}

void Rasterizer::MoveTo(double x, double y)
{
    Close();
    startX_ = curX_ = Fix(x);
    startY_ = curY_ = Fix(y);
    haveStart_ = true;
}

void Rasterizer::Close()
{
    if (!haveStart_) return;
    AddEdge(curX_, curY_, startX_, startY_);
    curX_ = startX_;
    curY_ = startY_;
    haveStart_ = false;
}

void Rasterizer::Cut(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // An edge wholly above or below the box touches no row of it.
    if (empty_) return;
    if ((y0 <= clipT_ && y1 <= clipT_) || (y0 >= clipB_ && y1 >= clipB_)) return;
    const int64_t ya = std::clamp(y0, clipT_, clipB_), yb = std::clamp(y1, clipT_, clipB_);
    const int64_t xa = ya == y0 ? x0 : Along(x0, x1 - x0, ya - y0, y1 - y0);
    const int64_t xb = yb == y1 ? x1 : Along(x0, x1 - x0, yb - y0, y1 - y0);
    CutX(xa, ya, xb, yb);
}

void Rasterizer::CutX(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // Beyond either side of the box an edge still bounds the row's runs,
    // as an edge along that side: on the left it covers what lies to its
    // right, on the right it ends the runs that reach the box's edge. The
    // part on this side of x = side goes on to next.
    auto cut = [this](int64_t side, bool left, int64_t x0, int64_t y0, int64_t x1, int64_t y1, auto&& next) {
        const bool b0 = left ? x0 < side : x0 > side, b1 = left ? x1 < side : x1 > side;
        if (!b0 && !b1) {
            next(x0, y0, x1, y1);
        } else if (b0 && b1) {
            Store(side, y0, side, y1);
        } else {
            const int64_t yc = Along(y0, y1 - y0, side - x0, x1 - x0);
            if (b0) {
                Store(side, y0, side, yc);
                next(side, yc, x1, y1);
            } else {
                next(x0, y0, side, yc);
                Store(side, yc, side, y1);
            }
        }
    };
    auto store = [this](int64_t x0, int64_t y0, int64_t x1, int64_t y1) { Store(x0, y0, x1, y1); };
    cut(clipL_, true, x0, y0, x1, y1, [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) { cut(clipR_, false, x0, y0, x1, y1, store); });
}

bool Rasterizer::PlanBands()
{
    if (edges_.empty()) return false;
    // Cells hold the pixels an edge passes through, from its leftmost
    // column to its rightmost, and from the row of its top to the row
    // holding its last sub-pixel row.
    originX_ = static_cast<int>(minX_ >> kShift);
    originY_ = static_cast<int>(minY_ >> kShift);
    cols_ = static_cast<int>(maxX_ >> kShift) - originX_ + 1;
    rows_ = static_cast<int>((maxY_ - 1) >> kShift) - originY_ + 1;
    visibleCols_ = std::min(cols_, static_cast<int>(clipR_ >> kShift) - originX_);
    bandRows_ = static_cast<int>(std::clamp<size_t>(kBandCells / static_cast<size_t>(cols_), 1, static_cast<size_t>(rows_)));
    words_ = (static_cast<size_t>(cols_) + 63) / 64;
    // Grown with zeros; what is there already is zero.
    const size_t cells = static_cast<size_t>(cols_) * static_cast<size_t>(bandRows_);
    if (cells_.size() < cells) cells_.resize(cells);
    if (bits_.size() < words_ * static_cast<size_t>(bandRows_)) bits_.resize(words_ * static_cast<size_t>(bandRows_));
    if (covers_.size() < static_cast<size_t>(cols_)) covers_.resize(static_cast<size_t>(cols_));
    dirty_ = true; // until the sweep has cleared what it rendered
    if (bandRows_ < rows_) {
        // Edges in the order of the band they start in (a counting sort).
        const size_t bands = static_cast<size_t>((rows_ + bandRows_ - 1) / bandRows_);
        std::vector<uint32_t>& start = active_;
        start.assign(bands + 1, 0);
        auto bandOf = [this](const Edge& e) {
            return static_cast<size_t>(((std::min(e.y0, e.y1) >> kShift) - originY_) / bandRows_);
        };
        for (const Edge& e : edges_) ++start[bandOf(e) + 1];
        for (size_t b = 1; b <= bands; ++b) start[b] += start[b - 1];
        order_.resize(edges_.size());
        for (size_t i = 0; i < edges_.size(); ++i) order_[start[bandOf(edges_[i])]++] = static_cast<uint32_t>(i);
        active_.clear();
        active_.reserve(edges_.size()); // no allocation once cells are dirty
        nextEdge_ = 0;
    }
    return true;
}

void Rasterizer::RenderBand(int top, int rows)
{
    const Grid g{cells_.data(), bits_.data(), static_cast<size_t>(cols_), words_};
    const int ox = originX_ << kShift;
    if (rows == rows_) {
        const int oy = originY_ << kShift;
        for (const Edge& e : edges_) Line(g, e.x0 - ox, e.y0 - oy, e.x1 - ox, e.y1 - oy, 0, rows);
        return;
    }
    // The band's rows of each edge that reaches it, walked as if the
    // edge were whole.
    const int64_t bandTop = static_cast<int64_t>(originY_ + top) << kShift;
    const int64_t bandBottom = bandTop + (static_cast<int64_t>(rows) << kShift);
    while (nextEdge_ < order_.size()) {
        const Edge& e = edges_[order_[nextEdge_]];
        if (std::min(e.y0, e.y1) >= bandBottom) break;
        active_.push_back(order_[nextEdge_++]);
    }
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        const Edge& e = edges_[active_[i]];
        Line(g, e.x0 - ox, static_cast<int>(e.y0 - bandTop), e.x1 - ox, static_cast<int>(e.y1 - bandTop), 0, rows);
        if (std::max(e.y0, e.y1) > bandBottom) active_[kept++] = active_[i];
    }
    active_.resize(kept);
}

void Rasterizer::Line(Grid g, int x1, int y1, int x2, int y2, int lo, int hi)
{
    const int64_t dx = int64_t(x2) - x1;
    int64_t dy = int64_t(y2) - y1;
    const int ey1 = y1 >> kShift, ey2 = y2 >> kShift;
    const int fy1 = y1 & kMask, fy2 = y2 & kMask;
    if (ey1 == ey2) {
        if (ey1 >= lo && ey1 < hi) HLine(g, ey1, x1, fy1, x2, fy2);
        return;
    }
    // Row ey1 + j incr for j = 0 .. m; the rows of the window are jA .. jB.
    const int incr = dy < 0 ? -1 : 1, first = dy < 0 ? 0 : kOne, m = std::abs(ey2 - ey1);
    const int jA = std::max(0, incr > 0 ? lo - ey1 : ey1 - (hi - 1));
    const int jB = std::min(m, incr > 0 ? hi - 1 - ey1 : ey1 - lo);
    if (jA > jB) return;
    if (dx == 0) {
        // Upright: one cell a row, every inner row covered whole.
        const int ex = x1 >> kShift, twoFx = (x1 & kMask) << 1;
        const int whole = first + first - kOne;
        for (int j = jA; j <= jB; ++j) {
            const int delta = j == 0 ? first - fy1 : j == m ? fy2 - kOne + first
                                                            : whole;
            if (!delta) continue;
            const size_t ey = static_cast<size_t>(ey1 + j * incr);
            Cell& c = g.cells[ey * g.cols + static_cast<size_t>(ex)];
            c.cover += static_cast<uint32_t>(delta);
            c.area += static_cast<uint32_t>(twoFx * delta);
            g.bits[ey * g.words + static_cast<size_t>(ex >> 6)] |= uint64_t(1) << (ex & 63);
        }
        return;
    }
    // Where the edge leaves row j: x1 + floor((p + j 256 dx) / dy), which
    // AGG steps by lift and remainder from row to row; a window starting
    // further down takes its first value whole, so every row gets the cells
    // an unbroken walk gives it.
    int64_t p = (kOne - fy1) * dx;
    if (dy < 0) {
        p = fy1 * dx;
        dy = -dy;
    }
    const int64_t step = kOne * dx;
    int64_t mod;
    int64_t xFrom = x1 + FloorDiv(p + std::max(jA - 1, 0) * step, dy, mod);
    if (jA == 0) HLine(g, ey1, x1, fy1, static_cast<int>(xFrom), first);
    int j = std::max(jA, 1);
    if (j <= jB && j < m) {
        int64_t rem;
        const int64_t lift = FloorDiv(step, dy, rem);
        mod -= dy;
        for (; j <= jB && j < m; ++j) {
            int64_t delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= dy;
                ++delta;
            }
            const int64_t xTo = xFrom + delta;
            HLine(g, ey1 + j * incr, static_cast<int>(xFrom), kOne - first, static_cast<int>(xTo), first);
            xFrom = xTo;
        }
    }
    if (jB == m) HLine(g, ey2, static_cast<int>(xFrom), kOne - first, x2, fy2);
}

void Rasterizer::HLine(Grid g, int ey, int x1, int y1, int x2, int y2)
{
    if (y1 == y2) return;
    int ex1 = x1 >> kShift;
    const int ex2 = x2 >> kShift;
    const int fx1 = x1 & kMask, fx2 = x2 & kMask;
    Cell* const row = g.cells + static_cast<size_t>(ey) * g.cols;
    uint64_t* const bits = g.bits + static_cast<size_t>(ey) * g.words;
    auto add = [row, bits](int ex, int cover, int area) {
        row[ex].cover += static_cast<uint32_t>(cover);
        row[ex].area += static_cast<uint32_t>(area);
        bits[ex >> 6] |= uint64_t(1) << (ex & 63);
    };
    if (ex1 == ex2) {
        add(ex1, y2 - y1, (fx1 + fx2) * (y2 - y1));
        return;
    }
    // A run of cells along the row: the first and last take what lies in
    // them, the ones between a share of the height each.
    int64_t p = int64_t(kOne - fx1) * (y2 - y1), dx = int64_t(x2) - x1;
    int first = kOne, incr = 1;
    if (dx < 0) {
        p = int64_t(fx1) * (y2 - y1);
        first = 0;
        incr = -1;
        dx = -dx;
    }
    int64_t mod;
    int delta = static_cast<int>(FloorDiv(p, dx, mod));
    add(ex1, delta, (fx1 + first) * delta);
    ex1 += incr;
    y1 += delta;
    if (ex1 != ex2) {
        int64_t rem;
        const int lift = static_cast<int>(FloorDiv(int64_t(kOne) * (y2 - y1 + delta), dx, rem));
        mod -= dx;
        for (; ex1 != ex2; ex1 += incr) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= dx;
                ++delta;
            }
            add(ex1, delta, kOne * delta);
            y1 += delta;
        }
    }
    delta = y2 - y1;
    add(ex2, delta, (fx2 + kOne - first) * delta);
}

} // namespace dsp
