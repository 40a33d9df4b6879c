// The vector renderer's scanline rasteriser: polygons in, coverage spans
// out. Its cells are those of Anti-Grain Geometry 2.4's exact-area
// rasteriser (the same 24.8 fixed point, the same cell arithmetic and the
// same coverage rule), so a polygon gets the coverage levels AGG gives it.
// Where AGG lists its cells and sorts them by row and column, these live in
// a dense grid over the polygon's bounding box, one band of rows at a time,
// with a bit per touched cell: the sweep walks a row's set bits left to
// right, so nothing is sorted and cells that meet in one pixel add up where
// they land.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

class Rasterizer {
public:
    // Drops every edge and sets the clip box (buffer pixels, right and
    // bottom exclusive; an empty box takes no edge) and the fill rule.
    void Reset(int left, int top, int right, int bottom, bool evenOdd);

    // Sub-paths in buffer pixels: MoveTo closes the last one and starts
    // another, Close closes it. Coordinates are clamped to what the fixed
    // point holds.
    void MoveTo(double x, double y);
    void LineTo(double x, double y)
    {
        if (!haveStart_) {
            MoveTo(x, y);
            return;
        }
        const int64_t nx = Fix(x), ny = Fix(y);
        AddEdge(curX_, curY_, nx, ny);
        curX_ = nx;
        curY_ = ny;
    }
    void Close();
    // A closed sub-path of count points (anything with members x and y):
    // what MoveTo, LineTo and Close give, with less work for each point
    // while the points lie inside the clip box.
    template <class P>
    void AddPolygon(const P* points, size_t count);

    // Calls, row by row from the top and left to right within a row,
    // filler.Cells(y, x, len, covers) for pixels that hold an edge (one
    // coverage each, possibly 0) and filler.Span(y, x, len, cover) for the
    // pixels between two such runs, which share one coverage (never 0).
    // Everything lies inside the clip box. The edges stay for another sweep.
    template <class Filler>
    void Sweep(Filler& filler);

    // AGG's conversion of a coordinate to fixed point: times 256, rounded
    // half away from zero (clamped to what the rasteriser holds).
    static int64_t Fix(double v)
    {
        if (!(v > -kLimit)) v = -kLimit; // NaN too
        else if (v > kLimit) v = kLimit;
        v *= 256;
        return static_cast<int64_t>(v + std::copysign(0.5, v));
    }

private:
    struct Edge {
        int32_t x0, y0, x1, y1; // 24.8 fixed point, y0 != y1
    };
    // Sums of what edges give one pixel, wrapping as unsigned (no input can
    // make them undefined; only absurd stacks of edges reach the wrap).
    struct Cell {
        uint32_t cover, area;
    };

    // Pixels beyond this are never covered: coordinates are clamped to it,
    // so every fixed-point value and product fits its integer.
    static constexpr double kLimit = 1 << 22;
    bool Inside(int64_t x, int64_t y) const { return x >= clipL_ && x <= clipR_ && y >= clipT_ && y <= clipB_; }
    void AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        // A level edge covers nothing; most others lie inside the box.
        if (y0 == y1) return;
        if (Inside(x0, y0) && Inside(x1, y1)) Store(x0, y0, x1, y1);
        else Cut(x0, y0, x1, y1);
    }
    void Cut(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void CutX(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void Store(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        if (y0 == y1) return;
        minX_ = std::min(minX_, std::min(x0, x1));
        maxX_ = std::max(maxX_, std::max(x0, x1));
        minY_ = std::min(minY_, std::min(y0, y1));
        maxY_ = std::max(maxY_, std::max(y0, y1));
        edges_.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                          static_cast<int32_t>(y1)});
    }

    // Lays out the grid over the edges' bounding box, in bands of rows when
    // it would be large; false when there is nothing to sweep.
    bool PlanBands();
    void RenderBand(int bandTop, int bandRows);
    // A band's cells and bits, copied into the rendering loops so that
    // their stores leave the layout in registers.
    struct Grid {
        Cell* cells;
        uint64_t* bits;
        size_t cols, words;
    };
    // The cells of an edge in the grid's rows lo .. hi - 1 (the edge may
    // reach beyond them).
    static void Line(Grid g, int x1, int y1, int x2, int y2, int lo, int hi);
    static void HLine(Grid g, int ey, int x1, int y1, int x2, int y2);
    unsigned Alpha(int64_t area) const { return Alpha(area, evenOdd_); }
    static unsigned Alpha(int64_t area, bool evenOdd)
    {
        int64_t c = area >> 9; // of 256 x 256 x 2 sub-pixel units, in 256ths
        if (c < 0) c = -c;
        if (evenOdd) {
            c &= 511;
            if (c > 256) c = 512 - c;
        }
        return c > 255 ? 255u : static_cast<unsigned>(c);
    }

    int64_t clipL_ = 0, clipT_ = 0, clipR_ = 0, clipB_ = 0; // 24.8
    bool evenOdd_ = false;
    bool empty_ = true;
    int64_t startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
    bool haveStart_ = false;
    std::vector<Edge> edges_;
    int64_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;

    // The grid: cols_ cells a row from pixel column originX_ (the last
    // column may lie on the clip box's right edge, outside it), rows_ rows
    // from pixel row originY_, swept in bands of up to bandRows_ rows; one
    // bit per cell in words_ words a row. Between sweeps every cell and
    // every bit is zero, unless a sweep was left by an exception (dirty_),
    // which the next Reset clears.
    int originX_ = 0, originY_ = 0, cols_ = 0, rows_ = 0, bandRows_ = 0, visibleCols_ = 0;
    size_t words_ = 0;
    std::vector<Cell> cells_;
    std::vector<uint64_t> bits_;
    std::vector<uint8_t> covers_;
    std::vector<uint32_t> order_;  // edges by first band
    std::vector<uint32_t> active_; // edges reaching the band
    size_t nextEdge_ = 0;          // the first in order_ not yet active
    bool dirty_ = false;
};

template <class P>
void Rasterizer::AddPolygon(const P* points, size_t count)
{
    Close();
    if (count < 2) return;
    edges_.reserve(edges_.size() + count);
    int64_t x = Fix(points[0].x), y = Fix(points[0].y);
    const int64_t x0 = x, y0 = y;
    size_t i = 1;
    if (Inside(x, y)) {
        // Inside the box every edge is stored as it is, and the bounding
        // box grows by points.
        int64_t minX = x, maxX = x, minY = y, maxY = y;
        for (; i < count; ++i) {
            const int64_t nx = Fix(points[i].x), ny = Fix(points[i].y);
            if (!Inside(nx, ny)) break;
            minX = std::min(minX, nx);
            maxX = std::max(maxX, nx);
            minY = std::min(minY, ny);
            maxY = std::max(maxY, ny);
            if (ny != y)
                edges_.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(nx),
                                  static_cast<int32_t>(ny)});
            x = nx;
            y = ny;
        }
        // (A bounding box grown by a point no edge reaches may give the
        // grid an empty row or column, never a wrong cell.)
        minX_ = std::min(minX_, minX);
        maxX_ = std::max(maxX_, maxX);
        minY_ = std::min(minY_, minY);
        maxY_ = std::max(maxY_, maxY);
    }
    for (; i < count; ++i) {
        const int64_t nx = Fix(points[i].x), ny = Fix(points[i].y);
        AddEdge(x, y, nx, ny);
        x = nx;
        y = ny;
    }
    AddEdge(x, y, x0, y0);
}

template <class Filler>
void Rasterizer::Sweep(Filler& filler)
{
    if (!PlanBands()) return;
    // In locals: the stores of covers could alias the members.
    const bool evenOdd = evenOdd_;
    const int visible = visibleCols_, ox = originX_;
    const size_t words = words_;
    for (int top = 0; top < rows_; top += bandRows_) {
        const int rows = rows_ - top < bandRows_ ? rows_ - top : bandRows_;
        RenderBand(top, rows);
        for (int r = 0; r < rows; ++r) {
            const int y = originY_ + top + r;
            Cell* row = cells_.data() + static_cast<size_t>(r) * cols_;
            uint64_t* bits = bits_.data() + static_cast<size_t>(r) * words;
            uint8_t* covers = covers_.data();
            int32_t cover = 0;
            int runStart = -1, last = -2; // the pending run of cells; the last cell seen
            for (size_t w = 0; w < words; ++w) {
                uint64_t m = bits[w];
                if (!m) continue;
                bits[w] = 0;
                do {
                    const int cx = static_cast<int>(w * 64) + std::countr_zero(m);
                    m &= m - 1;
                    Cell& c = row[cx];
                    if (cx != last + 1) {
                        if (runStart >= 0) filler.Cells(y, ox + runStart, last + 1 - runStart, covers + runStart);
                        runStart = -1;
                        if (last >= 0) {
                            const unsigned a = Alpha(static_cast<int64_t>(cover) * 512, evenOdd);
                            if (a) filler.Span(y, ox + last + 1, cx - last - 1, a);
                        }
                    }
                    cover += static_cast<int32_t>(c.cover);
                    const int32_t area = static_cast<int32_t>(c.area);
                    c = Cell{0, 0};
                    last = cx;
                    if (cx >= visible) continue; // right of the clip box
                    covers[cx] = static_cast<uint8_t>(Alpha(static_cast<int64_t>(cover) * 512 - area, evenOdd));
                    if (runStart < 0) runStart = cx;
                } while (m);
            }
            if (runStart >= 0) filler.Cells(y, ox + runStart, (last < visible ? last + 1 : visible) - runStart, covers + runStart);
        }
    }
    dirty_ = false;
}

} // namespace dsp
