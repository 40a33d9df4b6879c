// The coverage of a rasterised path and the painters that consume it: a
// solid colour and the gradient ramps. The rasteriser's sweep is recorded
// once, so that the layers a caller paints over the same path (a face, then
// its highlights) cost no second rasterisation, and a shape's inside, which
// the sweep reports as runs of one cover, is painted run by run rather than
// pixel by pixel.
//
// The painters give AGG's bytes: render_scanlines_aa over
// pixfmt_bgra32_pre, premultiplied "copy or blend" with AGG's rounding of
// each product (rgba8::multiply), a pixel taking the colour of its centre.
// Inside the library only; the tests reach it natively.
#pragma once

#include "dsp/AggRenderer.h"
#include "dsp/AggRendererDetail.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

// A pixel word's four channels as the 16-bit lanes of a 64-bit word, so
// that AGG's products of a pixel take one multiplication: no lane carries
// into the next (255 x 255 + 128 + 254 < 2^16). Not for the AVX2 file,
// which shares nothing inline.
namespace lanes {
constexpr uint64_t kMask = 0x00FF00FF00FF00FFull;
inline uint64_t Spread(uint32_t w)
{
    uint64_t v = w;
    v = (v | v << 16) & 0x0000FFFF0000FFFFull;
    return (v | v << 8) & kMask;
}
inline uint32_t Pack(uint64_t v)
{
    v &= kMask;
    v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(v | v >> 16);
}
// Each lane times a / 255, rounded as AGG's multiply.
inline uint64_t Mul(uint64_t v, uint32_t a)
{
    const uint64_t t = v * a + 0x0080008000800080ull;
    return ((((t >> 8) & kMask) + t) >> 8) & kMask;
}
// d + k - multiply(d, k.a) per channel, k spread and already times its
// cover; a lane never drops below 0 (the product is at most d) and its low
// byte is the channel, as the byte arithmetic wraps it.
inline uint32_t Over(uint32_t d, uint64_t k)
{
    const uint64_t v = Spread(d);
    return Pack(v + k - Mul(v, static_cast<uint32_t>(k >> 48)));
}
} // namespace lanes

// A premultiplied pixel word (blue in the low byte) of a colour word and
// the toolkit's opacity (256 opaque; above counts as 256).
uint32_t PremultipliedWord(uint32_t color, int32_t opacity);

class Coverage {
public:
    // A run of pixels on one row: solid, len pixels of one cover (the
    // cover is `cover`), else len covers from covers()[first].
    struct Piece {
        int32_t x;
        int32_t len;
        uint32_t first;
        uint8_t cover;
        bool solid;
    };
    struct Row {
        int32_t y;
        uint32_t first; // index of its first piece
        uint32_t count;
    };

    // Records what the rasteriser's sweep gives (AGG's sweep_scanline
    // protocol), cut to the clip box (right and bottom exclusive). The
    // rasteriser must already hold the path.
    template <class Rasterizer>
    void Record(Rasterizer& ras, int32_t clipL, int32_t clipT, int32_t clipR, int32_t clipB)
    {
        Clear();
        if (clipL >= clipR || clipT >= clipB || !ras.rewind_scanlines()) return;
        Recorder rec{*this, clipL, clipR, clipT, clipB};
        while (ras.sweep_scanline(rec)) {
        }
    }
    // Records the sweep of the library's own rasteriser (AggRasterizer.h):
    // its rows come from the top, each left to right, inside the clip box.
    template <class Rasterizer>
    void RecordSweep(Rasterizer& ras, int32_t clipL, int32_t clipT, int32_t clipR, int32_t clipB)
    {
        Clear();
        if (clipL >= clipR || clipT >= clipB) return;
        SweepRecorder rec{*this};
        ras.Sweep(rec);
        rec.EndRow();
    }
    void Clear();
    // The part of another coverage inside a box (right and bottom
    // exclusive): its rows within the box, each piece cut to it.
    void CutFrom(const Coverage& from, int32_t clipL, int32_t clipT, int32_t clipR, int32_t clipB);

    const std::vector<Row>& Rows() const { return rows_; }
    const Piece* Pieces() const { return pieces_.data(); }
    const uint8_t* Covers() const { return covers_.data(); }

    // The adapter AGG's sweep writes into: reset_spans, add_cell, add_span,
    // num_spans and finalize, as its scanline classes offer them.
    struct Recorder {
        Coverage& c;
        int32_t clipL, clipR, clipT, clipB;
        size_t rowStart = 0, coverStart = 0;

        void reset(int, int) {}
        void reset_spans()
        {
            // A row the sweep found empty, or one outside the box, leaves nothing.
            c.pieces_.resize(rowStart);
            c.covers_.resize(coverStart);
        }
        void add_cell(int x, unsigned cover)
        {
            if (x < clipL || x >= clipR) return;
            if (c.pieces_.size() > rowStart) {
                Piece& last = c.pieces_.back();
                if (!last.solid && last.x + last.len == x) {
                    c.covers_.push_back(static_cast<uint8_t>(cover));
                    ++last.len;
                    return;
                }
            }
            c.pieces_.push_back({x, 1, static_cast<uint32_t>(c.covers_.size()), 0, false});
            c.covers_.push_back(static_cast<uint8_t>(cover));
        }
        void add_span(int x, unsigned len, unsigned cover)
        {
            int32_t l = x, r = x + static_cast<int32_t>(len);
            if (l < clipL) l = clipL;
            if (r > clipR) r = clipR;
            if (l >= r) return;
            c.pieces_.push_back({l, r - l, 0, static_cast<uint8_t>(cover), true});
        }
        unsigned num_spans() const { return static_cast<unsigned>(c.pieces_.size() - rowStart); }
        void finalize(int y)
        {
            if (y < clipT || y >= clipB) {
                reset_spans();
                return;
            }
            c.rows_.push_back({y, static_cast<uint32_t>(rowStart), static_cast<uint32_t>(c.pieces_.size() - rowStart)});
            rowStart = c.pieces_.size();
            coverStart = c.covers_.size();
        }
    };

    // The filler our rasteriser's Sweep calls: Cells and Span of one row
    // after another.
    struct SweepRecorder {
        Coverage& c;
        int32_t y = 0;
        size_t rowStart = 0;
        bool inRow = false;

        void StartRow(int32_t ny)
        {
            if (inRow && ny == y) return;
            EndRow();
            y = ny;
            inRow = true;
        }
        void EndRow()
        {
            if (!inRow) return;
            if (c.pieces_.size() > rowStart)
                c.rows_.push_back({y, static_cast<uint32_t>(rowStart), static_cast<uint32_t>(c.pieces_.size() - rowStart)});
            rowStart = c.pieces_.size();
            inRow = false;
        }
        // A cell of cover 0 is left out, as AGG's sweep leaves it: it ends
        // a run, and a linear ramp steps from the start of its run.
        void Cells(int32_t ny, int32_t x, int32_t len, const uint8_t* covers)
        {
            StartRow(ny);
            for (int32_t i = 0; i < len;) {
                while (i < len && !covers[i]) ++i;
                int32_t j = i;
                while (j < len && covers[j]) ++j;
                if (j > i) {
                    c.pieces_.push_back({x + i, j - i, static_cast<uint32_t>(c.covers_.size()), 0, false});
                    c.covers_.insert(c.covers_.end(), covers + i, covers + j);
                }
                i = j;
            }
        }
        void Span(int32_t ny, int32_t x, int32_t len, unsigned cover)
        {
            if (len <= 0) return;
            StartRow(ny);
            c.pieces_.push_back({x, len, 0, static_cast<uint8_t>(cover), true});
        }
    };

private:
    std::vector<Row> rows_;
    std::vector<Piece> pieces_;
    std::vector<uint8_t> covers_;
};

// The buffer painted into: row 0 and the distance between rows.
struct PaintTarget {
    uint8_t* bits;
    ptrdiff_t stride;
};

// The coverage in one premultiplied pixel word.
void PaintSolid(const Coverage& coverage, const PaintTarget& target, uint32_t word);

// A ramp of AGG_RAMP_SIZE entries painted at the toolkit's opacity, and
// the map from a buffer pixel's centre to gradient space: there the linear
// ramp runs along x from 0 to 1, the radial one outward from the origin to
// radius 1.
struct GradientPaint {
    const AggRampEntry* ramp;
    int32_t opacity;
    Affine inverse;
    bool radial;
};

// A ramp entry (each channel the 8-bit value x 128, clamped) as a
// premultiplied pixel word at the toolkit's opacity.
uint32_t RampWord(const AggRampEntry& entry, int32_t opacity);
// RampWord of n entries, the painters' way: the same words, several at a time.
void RampWords(const AggRampEntry* entries, int32_t n, int32_t opacity, uint32_t* out);

// scratch holds the colours of a run; kept by the caller, so that a warm
// painter allocates nothing.
void PaintGradient(const Coverage& coverage, const PaintTarget& target, const GradientPaint& gradient,
                   std::vector<uint32_t>& scratch);

// The ramp index of pixel x + i of row y as the painters compute it, the
// reference of their row loops. x is where the pixel's run of touching
// pixels begins (inside the clip box): a linear ramp steps from there
// along the row, as AGG's span generators do over one span.
int GradientIndex(const GradientPaint& gradient, int32_t x, uint32_t i, int32_t y);

// The row kernels of the painters. The scalar table is the reference the
// others match byte for byte; the baseline is SSE2 (part of x86-64), AVX2
// a variant chosen once by CPU feature.
struct RadialRow {
    // x' = sx gx + shxY + tx and y' = shy gx + syY + ty for the pixel
    // centre gx = x + i + 0.5 (shxY = shx gy, syY = sy gy of the row).
    double sx, shy, shxY, syY, tx, ty;
    int32_t x;
};

// The ramp index of the pixel centre gx of the row: its distance from the
// centre in gradient space, within 0 .. 1, scaled to the ramp and rounded.
int RadialIndex(const RadialRow& row, double gx);

struct SpanKernels {
    const char* name;
    // p[i] := Over(p[i], k): d + k - multiply(d, k.a) per channel, k a
    // premultiplied word already times its cover.
    void (*blendRun)(uint32_t* p, int32_t n, uint32_t k);
    // p[i] := Over(p[i], w[i]).
    void (*blendWords)(uint32_t* p, const uint32_t* w, int32_t n);
    // p[i] := Over(p[i], w[i] times c[i]): the edges of a shape. With
    // oneWord w[0] serves every pixel, with oneCover c[0].
    void (*blendCovered)(uint32_t* p, const uint32_t* w, bool oneWord, const uint8_t* c, bool oneCover, int32_t n);
    // out[i] := lut[the radial ramp index of pixel x + i of the row].
    void (*radialWords)(const RadialRow& row, const uint32_t* lut, int32_t n, uint32_t* out);
};

const SpanKernels& ScalarSpanKernels();
const SpanKernels& Sse2SpanKernels();
// Null when the processor (or the operating system) lacks AVX2.
const SpanKernels* Avx2SpanKernels();
// The AVX2 table itself; only after Avx2SpanKernels() answered non-null.
const SpanKernels& Avx2SpanTable();
const SpanKernels& ActiveSpanKernels();

} // namespace dsp
