// Painting recorded coverage (AggSpans.h). Every pixel gets AGG's
// premultiplied "copy or blend": with c' the colour times the cover (each
// channel rgba8::multiply), d := d + c' - multiply(d, c'.a). That one
// formula also gives AGG's two shortcuts (an opaque colour at full cover is
// stored, a transparent one leaves the pixel), because multiply(d, 255) is
// d and a premultiplied word of alpha 0 is 0; the shortcuts here are for
// speed only. SSE2 is part of x86-64, so the row kernels need no dispatch.
#include "dsp/AggSpans.h"
#include "dsp/AggSpansSimd.h"
#include "dsp/DspKernels.h"

#include "base/SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

int RadialIndex(const RadialRow& r, double gx)
{
    const double px = r.sx * gx + r.shxY + r.tx, py = r.shy * gx + r.syY + r.ty;
    double t = std::sqrt(px * px + py * py);
    if (!(t > 0)) t = 0; // NaN too
    if (t > 1) t = 1;
    return static_cast<int>(t * (AGG_RAMP_SIZE - 1) + 0.5);
}

namespace {

// rgba8::multiply: a b / 255 rounded.
uint32_t Mul8(uint32_t a, uint32_t b) { return MulDiv255(a, b); }

// The word times a cover, channel by channel.
uint32_t MulWord(uint32_t w, uint32_t cover)
{
    return Mul8(w & 255, cover) | Mul8((w >> 8) & 255, cover) << 8 | Mul8((w >> 16) & 255, cover) << 16 |
           Mul8(w >> 24, cover) << 24;
}

// d := d + k - multiply(d, k.a) with k already times its cover.
uint32_t Over(uint32_t d, uint32_t k)
{
    const uint32_t a = k >> 24;
    uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t p = (d >> s) & 255;
        r |= ((p + ((k >> s) & 255) - Mul8(p, a)) & 255) << s;
    }
    return r;
}

// AGG's copy_or_blend_pix, its shortcuts first.
void BlendPixel(uint32_t* p, uint32_t word, uint32_t cover)
{
    if (!(word >> 24)) return;
    if (cover == 255 && (word >> 24) == 255) {
        *p = word;
        return;
    }
    const uint64_t k = lanes::Spread(word);
    *p = lanes::Over(*p, cover == 255 ? k : lanes::Mul(k, cover));
}

// The pixels of an edge: a few each row, one by one; a long run of
// partial covers (an edge along a row) with the kernel.
void BlendEdge(const SpanKernels& k, uint32_t* p, const uint32_t* w, bool oneWord, const uint8_t* c, bool oneCover,
               int32_t n)
{
    if (n >= 8) {
        k.blendCovered(p, w, oneWord, c, oneCover, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) BlendPixel(p + i, w[oneWord ? 0 : i], c[oneCover ? 0 : i]);
}

void FillRun(const RowKernels& k, uint32_t* p, int32_t n, uint32_t w)
{
    // Long runs (a shape's inside) take the widest store this machine has.
    if (n >= 16) {
        k.set32(p, w, static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i) p[i] = w;
}

void ScalarBlendRun(uint32_t* p, int32_t n, uint32_t k)
{
    for (int32_t i = 0; i < n; ++i) p[i] = Over(p[i], k);
}

void ScalarBlendWords(uint32_t* p, const uint32_t* w, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) p[i] = Over(p[i], w[i]);
}

void ScalarBlendCovered(uint32_t* p, const uint32_t* w, bool oneWord, const uint8_t* c, bool oneCover, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) p[i] = Over(p[i], MulWord(w[oneWord ? 0 : i], c[oneCover ? 0 : i]));
}

void ScalarRadialWords(const RadialRow& r, const uint32_t* lut, int32_t n, uint32_t* out)
{
    for (int32_t i = 0; i < n; ++i) out[i] = lut[RadialIndex(r, double(r.x + i) + 0.5)];
}

#if defined(__SSE2__)
// multiply(a, b) on 16-bit lanes: with t = a b + 128 (at most 65153),
// (t + (t >> 8)) >> 8 is the high half of t x 257, for every t below 2^16.
inline __m128i Mul16(__m128i a, __m128i b)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Over() on the pixels of two registers of 16-bit channels, k and its
// alpha spread over the channels of each pixel. No lane leaves 16 bits:
// d + k <= 510 before the product is taken off; the result lies in 0..255
// for any d when k's channels do not exceed its alpha (a premultiplied
// colour), so the saturating pack never clips.
inline __m128i Over16(__m128i d, __m128i k, __m128i a) { return _mm_sub_epi16(_mm_add_epi16(d, k), Mul16(d, a)); }

inline __m128i SpreadAlpha(__m128i k16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(k16, 0xFF), 0xFF); }

void Sse2BlendRun(uint32_t* p, int32_t n, uint32_t k)
{
    int32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i k16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(k)), zero);
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(k >> 24));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = Over16(_mm_unpacklo_epi8(d, zero), k16, a16);
        const __m128i hi = Over16(_mm_unpackhi_epi8(d, zero), k16, a16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
    ScalarBlendRun(p + i, n - i, k);
}

// Four covers, each spread over the four bytes of its pixel.
inline __m128i SpreadCovers(const uint8_t* c, bool one)
{
    uint32_t four;
    if (one) four = c[0] * 0x01010101u;
    else std::memcpy(&four, c, 4);
    __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128()),
                                   _mm_setzero_si128());
    v = _mm_or_si128(v, _mm_slli_epi32(v, 8));
    return _mm_or_si128(v, _mm_slli_epi32(v, 16));
}

void Sse2BlendCovered(uint32_t* p, const uint32_t* w, bool oneWord, const uint8_t* c, bool oneCover, int32_t n)
{
    int32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i k = oneWord ? _mm_set1_epi32(static_cast<int>(w[0]))
                                  : _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        const __m128i cv = SpreadCovers(oneCover ? c : c + i, oneCover);
        const __m128i klo = Mul16(_mm_unpacklo_epi8(k, zero), _mm_unpacklo_epi8(cv, zero));
        const __m128i khi = Mul16(_mm_unpackhi_epi8(k, zero), _mm_unpackhi_epi8(cv, zero));
        const __m128i lo = Over16(_mm_unpacklo_epi8(d, zero), klo, SpreadAlpha(klo));
        const __m128i hi = Over16(_mm_unpackhi_epi8(d, zero), khi, SpreadAlpha(khi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
    ScalarBlendCovered(p + i, oneWord ? w : w + i, oneWord, oneCover ? c : c + i, oneCover, n - i);
}

void Sse2BlendWords(uint32_t* p, const uint32_t* w, int32_t n)
{
    int32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        const __m128i klo = _mm_unpacklo_epi8(k, zero), khi = _mm_unpackhi_epi8(k, zero);
        const __m128i lo = Over16(_mm_unpacklo_epi8(d, zero), klo, SpreadAlpha(klo));
        const __m128i hi = Over16(_mm_unpackhi_epi8(d, zero), khi, SpreadAlpha(khi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
    ScalarBlendWords(p + i, w + i, n - i);
}

struct V128d {
    using D = __m128d;
    static constexpr int32_t N = 2;
    static D Set(double v) { return _mm_set1_pd(v); }
    static D Ramp(int32_t x) { return _mm_set_pd(double(x + 1), double(x)); }
    static D Add(D a, D b) { return _mm_add_pd(a, b); }
    static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D Sqrt(D a) { return _mm_sqrt_pd(a); }
    static D Min(D a, D b) { return _mm_min_pd(a, b); }
    static D Max(D a, D b) { return _mm_max_pd(a, b); }
    static void Store(D f, const uint32_t* lut, uint32_t* out)
    {
        const __m128i e = _mm_cvttpd_epi32(f);
        out[0] = lut[_mm_cvtsi128_si32(e)];
        out[1] = lut[_mm_cvtsi128_si32(_mm_shuffle_epi32(e, 1))];
    }
};

void Sse2RadialWords(const RadialRow& r, const uint32_t* lut, int32_t n, uint32_t* out)
{
    RadialWordsOf<V128d>(r, lut, n, out);
}
#endif

uint32_t* RowAt(const PaintTarget& t, int32_t y, int32_t x)
{
    return reinterpret_cast<uint32_t*>(t.bits + static_cast<ptrdiff_t>(y) * t.stride) + x;
}

// One colour over the pieces of a row.
// The kernel tables, looked up once per painting.
struct Kernels {
    const RowKernels& rows = ActiveKernels();
    const SpanKernels& spans = ActiveSpanKernels();
};

void PaintRowSolid(const Kernels& ks, uint32_t* row, const Coverage::Piece* piece, uint32_t count, const uint8_t* covers,
                   uint32_t word)
{
    for (; count; --count, ++piece) {
        uint32_t* p = row + piece->x;
        if (piece->solid) {
            const uint32_t k = piece->cover == 255 ? word : MulWord(word, piece->cover);
            if ((k >> 24) == 255) FillRun(ks.rows, p, piece->len, k);
            else if (k >> 24) ks.spans.blendRun(p, piece->len, k);
        } else {
            BlendEdge(ks.spans, p, &word, true, covers + piece->first, false, piece->len);
        }
    }
}

// The ramp index of a linear position already scaled to the ramp and
// rounded by its + 0.5.
int LinearEntry(double f)
{
    if (!(f > 0.5)) return 0; // NaN too
    return f >= static_cast<int>(AGG_RAMP_SIZE) - 0.5 ? AGG_RAMP_SIZE - 1 : static_cast<int>(f);
}

// The ramp position of a row of a linear gradient, before the step of x.
double LinearBase(const Affine& g, int32_t y)
{
    const double gy = y + 0.5;
    return (g.shx * gy + g.tx) * (AGG_RAMP_SIZE - 1) + 0.5;
}

RadialRow RowOf(const Affine& m, int32_t x, int32_t y)
{
    const double gy = y + 0.5;
    return RadialRow{m.sx, m.shy, m.shx * gy, m.sy * gy, m.tx, m.ty, x};
}

} // namespace

uint32_t PremultipliedWord(uint32_t color, int32_t opacity)
{
    const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 256));
    const uint32_t a = ((color >> 24) * o) >> 8;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((color >> 16) & 255) << 16 | mul((color >> 8) & 255) << 8 | mul(color & 255);
}

void Coverage::Clear()
{
    rows_.clear();
    pieces_.clear();
    covers_.clear();
}

void Coverage::CutFrom(const Coverage& from, int32_t clipL, int32_t clipT, int32_t clipR, int32_t clipB)
{
    Clear();
    for (const Row& r : from.rows_) {
        if (r.y < clipT || r.y >= clipB) continue;
        const size_t first = pieces_.size();
        for (uint32_t k = 0; k < r.count; ++k) {
            const Piece& p = from.pieces_[r.first + k];
            const int32_t l = std::max(p.x, clipL), e = std::min(p.x + p.len, clipR);
            if (l >= e) continue;
            if (p.solid) {
                pieces_.push_back({l, e - l, 0, p.cover, true});
            } else {
                pieces_.push_back({l, e - l, static_cast<uint32_t>(covers_.size()), 0, false});
                const uint8_t* c = from.covers_.data() + p.first + (l - p.x);
                covers_.insert(covers_.end(), c, c + (e - l));
            }
        }
        if (pieces_.size() > first)
            rows_.push_back({r.y, static_cast<uint32_t>(first), static_cast<uint32_t>(pieces_.size() - first)});
    }
}

void PaintSolid(const Coverage& coverage, const PaintTarget& target, uint32_t word)
{
    if (!(word >> 24)) return;
    const Kernels ks;
    for (const Coverage::Row& r : coverage.Rows())
        PaintRowSolid(ks, RowAt(target, r.y, 0), coverage.Pieces() + r.first, r.count, coverage.Covers(), word);
}

uint32_t RampWord(const AggRampEntry& e, int32_t opacity)
{
    auto chan = [](int v) { return static_cast<uint32_t>(std::clamp((v + 64) >> 7, 0, 255)); };
    return PremultipliedWord(chan(e.a) << 24 | chan(e.r) << 16 | chan(e.g) << 8 | chan(e.b), opacity);
}

void RampWords(const AggRampEntry* e, int32_t n, int32_t opacity, uint32_t* out)
{
    int32_t i = 0;
#if defined(__SSE2__)
    // Two entries a step, each channel a 16-bit lane. The saturating add
    // and pack give the clamp of (v + 64) >> 7 to 0 .. 255 (a sum beyond
    // 32767 shifts to 255 either way); the colour lanes then take
    // (c a + 127) / 255 as (x + 1 + (x >> 8)) >> 8, exact for every x up to
    // 255 x 255 + 127, and the alpha lanes a itself.
    const __m128i o = _mm_set1_epi16(static_cast<short>(std::clamp(opacity, 0, 256)));
    const __m128i zero = _mm_setzero_si128(), alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto words = [&](__m128i v) {
        v = _mm_srai_epi16(_mm_adds_epi16(v, _mm_set1_epi16(64)), 7);
        const __m128i c = _mm_unpacklo_epi8(_mm_packus_epi16(v, zero), zero);
        const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF), o), 8);
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(c, a), _mm_set1_epi16(127));
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
        return _mm_packus_epi16(_mm_or_si128(_mm_andnot_si128(alphaLanes, q), _mm_and_si128(alphaLanes, a)), zero);
    };
    for (; i + 2 <= n; i += 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i))));
    if (i < n) out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(words(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + i))))), ++i;
#endif
    for (; i < n; ++i) out[i] = RampWord(e[i], opacity);
}

int GradientIndex(const GradientPaint& g, int32_t x, uint32_t i, int32_t y)
{
    if (g.radial) return RadialIndex(RowOf(g.inverse, x, y), double(static_cast<uint32_t>(x) + i) + 0.5);
    const double step = g.inverse.sx * (AGG_RAMP_SIZE - 1), base = LinearBase(g.inverse, y);
    if (step == 0) return LinearEntry(base);
    return LinearEntry((x + 0.5) * step + base + i * step);
}

void PaintGradient(const Coverage& coverage, const PaintTarget& target, const GradientPaint& g,
                   std::vector<uint32_t>& words)
{
    const Kernels ks;
    const double step = g.inverse.sx * (AGG_RAMP_SIZE - 1);
    if (!g.radial && step == 0) {
        // A row the gradient runs across has one colour: the entries of a
        // batch of rows are converted together, then each row painted.
        constexpr size_t kBatch = 64;
        AggRampEntry entries[kBatch];
        uint32_t rowWords[kBatch];
        const std::vector<Coverage::Row>& rows = coverage.Rows();
        for (size_t b = 0; b < rows.size(); b += kBatch) {
            const size_t n = std::min(kBatch, rows.size() - b);
            for (size_t i = 0; i < n; ++i) entries[i] = g.ramp[LinearEntry(LinearBase(g.inverse, rows[b + i].y))];
            RampWords(entries, static_cast<int32_t>(n), g.opacity, rowWords);
            for (size_t i = 0; i < n; ++i) {
                const Coverage::Row& r = rows[b + i];
                if (rowWords[i] >> 24)
                    PaintRowSolid(ks, RowAt(target, r.y, 0), coverage.Pieces() + r.first, r.count, coverage.Covers(), rowWords[i]);
            }
        }
        return;
    }
    uint32_t lut[AGG_RAMP_SIZE];
    RampWords(g.ramp, AGG_RAMP_SIZE, g.opacity, lut);
    const SpanKernels& kernels = ks.spans;
    for (const Coverage::Row& r : coverage.Rows()) {
        uint32_t* row = RowAt(target, r.y, 0);
        const Coverage::Piece* pieces = coverage.Pieces() + r.first;
        // Runs of touching pieces, each one span of the generator.
        for (uint32_t s = 0; s < r.count;) {
            uint32_t e = s + 1;
            while (e < r.count && pieces[e].x == pieces[e - 1].x + pieces[e - 1].len) ++e;
            const int32_t x0 = pieces[s].x, n = pieces[e - 1].x + pieces[e - 1].len - x0;
            if (words.size() < static_cast<size_t>(n)) words.resize(static_cast<size_t>(n));
            if (g.radial) {
                kernels.radialWords(RowOf(g.inverse, x0, r.y), lut, n, words.data());
            } else {
                const double first = (x0 + 0.5) * step + LinearBase(g.inverse, r.y);
                for (int32_t i = 0; i < n; ++i) words[size_t(i)] = lut[LinearEntry(first + static_cast<uint32_t>(i) * step)];
            }
            for (; s < e; ++s) {
                const Coverage::Piece& p = pieces[s];
                const uint32_t* w = words.data() + (p.x - x0);
                uint32_t* d = row + p.x;
                if (p.solid && p.cover == 255) {
                    kernels.blendWords(d, w, p.len);
                } else {
                    BlendEdge(kernels, d, w, false, p.solid ? &p.cover : coverage.Covers() + p.first, p.solid, p.len);
                }
            }
        }
    }
}

const SpanKernels& ScalarSpanKernels()
{
    static const SpanKernels table = {"scalar", ScalarBlendRun, ScalarBlendWords, ScalarBlendCovered, ScalarRadialWords};
    return table;
}

const SpanKernels& Sse2SpanKernels()
{
#if defined(__SSE2__)
    static const SpanKernels table = {"sse2", Sse2BlendRun, Sse2BlendWords, Sse2BlendCovered, Sse2RadialWords};
    return table;
#else
    return ScalarSpanKernels();
#endif
}

const SpanKernels* Avx2SpanKernels() { return SimdVariant(cfAVX2, Avx2SpanTable); }

const SpanKernels& ActiveSpanKernels() { return ActiveSimdTable<Sse2SpanKernels, Avx2SpanKernels>(); }

} // namespace dsp
