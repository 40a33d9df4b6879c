// Resize in the square-pixel model, separable: each source row is resampled
// horizontally into a float row of the work buffer when the first
// destination row needs it, and each destination row is the weighted sum of
// those float rows. Nearest neighbour copies bytes directly.
//
// Lanczos window: L(t) = sinc(t) sinc(t / 3) for |t| < 3 (C. E. Duchon,
// "Lanczos filtering in one and two dimensions", J. Appl. Meteor. 18, 1979).
#include "dsp/DspFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int LanczosTaps = 6;
constexpr double Pi = 3.14159265358979323846;

// How one destination column (or row) is made from the source: the weighted
// sum of source pixels first .. first + count - 1. Nearest neighbour and
// Lanczos keep each weight in w; supersampling may need any number of taps,
// so it keeps the first and last weights in w[0] and w[1] and the weight of
// every pixel between them (all wholly covered) in w[2].
struct Taps {
    float cover;  // fraction of the pixel the mapped ROI covers; 0 = not written
    int first;
    int count;
    float w[LanczosTaps];
};

constexpr size_t Align(size_t n)
{
    return (n + 63) & ~size_t(63);
}

int BaseMode(int interpolation)
{
    return interpolation & ~IPPI_SUBPIXEL_EDGE;
}

bool KnownMode(int interpolation)
{
    int m = BaseMode(interpolation);
    return m == IPPI_INTER_NN || m == IPPI_INTER_SUPER || m == IPPI_INTER_LANCZOS;
}

// Work buffer: the two tap tables, then (unless nearest neighbour) one float
// row of dstWidth * ch values per source ROI row and one more for the
// destination row being summed.
bool BufferSize(int srcH, int dstW, int dstH, int ch, int mode, size_t& bytes)
{
    bytes = Align(size_t(dstW) * sizeof(Taps)) + Align(size_t(dstH) * sizeof(Taps)) + 64;
    if (BaseMode(mode) != IPPI_INTER_NN)
        bytes += (size_t(srcH) + 1) * size_t(dstW) * size_t(ch) * sizeof(float);
    return bytes <= size_t(INT32_MAX);
}

double Lanczos(double t)
{
    t = std::fabs(t);
    if (t < 1e-12)
        return 1.0;
    if (t >= 3.0)
        return 0.0;
    double a = Pi * t;
    return 3.0 * std::sin(a) * std::sin(a / 3.0) / (a * a);
}

// Keeps doubles that came from extreme factors or shifts convertible to int.
int Floor(double v)
{
    return int(std::floor(std::clamp(v, -1e9, 1e9)));
}

// One axis: destination indices [d0, d1), source ROI [s0, s1), mapping
// dst = factor * src + shift.
void BuildTaps(Taps* taps, int d0, int d1, int s0, int s1, double factor, double shift, int mode)
{
    const int base = BaseMode(mode);
    const bool subpixel = (mode & IPPI_SUBPIXEL_EDGE) != 0;
    const double mapped0 = factor * s0 + shift, mapped1 = factor * s1 + shift;
    for (int j = d0; j < d1; ++j) {
        Taps& t = taps[j - d0];
        t = Taps{};
        const double centre = j + 0.5;
        if (subpixel) {
            double c = std::min(double(j) + 1.0, mapped1) - std::max(double(j), mapped0);
            t.cover = c <= 0 ? 0.0f : c >= 1 ? 1.0f : float(c);
        } else {
            t.cover = (centre >= mapped0 && centre < mapped1) ? 1.0f : 0.0f;
        }
        if (t.cover == 0.0f)
            continue;
        const double u = (centre - shift) / factor;  // source coordinate of the centre
        if (base == IPPI_INTER_NN) {
            t.first = std::clamp(Floor(u), s0, s1 - 1);
            t.count = 1;
            t.w[0] = 1.0f;
        } else if (base == IPPI_INTER_SUPER) {
            double lo = std::max((j - shift) / factor, double(s0));
            double hi = std::min((j + 1 - shift) / factor, double(s1));
            if (!(hi > lo)) {  // a sliver at the edge: take the edge pixel
                lo = std::clamp(Floor(u), s0, s1 - 1);
                hi = lo + 1.0;
            }
            const int a = std::clamp(Floor(lo), s0, s1 - 1);
            const int b = std::clamp(Floor(std::ceil(hi)) - 1, a, s1 - 1);
            const double norm = 1.0 / (hi - lo);
            t.first = a;
            t.count = b - a + 1;
            if (t.count == 1) {
                t.w[0] = 1.0f;
            } else {
                t.w[0] = float((a + 1.0 - lo) * norm);
                t.w[1] = float((hi - b) * norm);
                t.w[2] = float(norm);
            }
        } else {
            const double c = u - 0.5;  // in pixel-centre coordinates
            const int i0 = Floor(c) - 2;
            double w[LanczosTaps], sum = 0;
            for (int k = 0; k < LanczosTaps; ++k)
                sum += w[k] = Lanczos(c - (i0 + k));
            // Taps beyond the ROI fold onto its edge pixels.
            t.first = std::clamp(i0, s0, s1 - 1);
            t.count = std::clamp(i0 + LanczosTaps - 1, s0, s1 - 1) - t.first + 1;
            for (int k = 0; k < LanczosTaps; ++k) {
                int idx = std::clamp(i0 + k, s0, s1 - 1) - t.first;
                t.w[idx] += float(w[k] / sum);
            }
        }
    }
}

// Weight of tap q (0 .. count - 1).
inline float Weight(const Taps& t, bool super, int q)
{
    if (!super || t.count == 1)
        return t.w[q];
    return q == 0 ? t.w[0] : q == t.count - 1 ? t.w[1] : t.w[2];
}

// One source row resampled horizontally into out[j * CH + k], j in [j0, j1).
template <int CH>
void HorizontalRow(const Ipp8u* s, float* out, const Taps* taps, int j0, int j1, bool super)
{
    for (int j = j0; j < j1; ++j) {
        const Taps& t = taps[j];
        const Ipp8u* p = s + size_t(t.first) * CH;
        float acc[CH] = {};
        if (super && t.count > 2) {
            for (int q = 1; q < t.count - 1; ++q)
                for (int k = 0; k < CH; ++k)
                    acc[k] += float(p[q * CH + k]);
            const float w0 = t.w[0], w1 = t.w[1], wi = t.w[2];
            const Ipp8u* last = p + (t.count - 1) * CH;
            for (int k = 0; k < CH; ++k)
                acc[k] = acc[k] * wi + w0 * float(p[k]) + w1 * float(last[k]);
        } else {
            // Up to two supersampling taps are the first and last: w holds them.
            for (int q = 0; q < t.count; ++q) {
                const float w = t.w[q];
                for (int k = 0; k < CH; ++k)
                    acc[k] += w * float(p[q * CH + k]);
            }
        }
        for (int k = 0; k < CH; ++k)
            out[size_t(j) * CH + k] = acc[k];
    }
}

// floor(v + 0.5) saturated to 0..255; after clamping, truncation is the
// floor, and no library call is needed on the baseline instruction set.
inline Ipp8u ToByte(float v)
{
    v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
    return Ipp8u(int(v + 0.5f));
}

IppStatus Resize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep,
                 IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift, int interpolation,
                 Ipp8u* pBuffer, int ch)
{
    if (!pSrc || !pDst || !pBuffer)
        return ippStsNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || srcROI.width <= 0 || srcROI.height <= 0 ||
        dstROI.width <= 0 || dstROI.height <= 0)
        return ippStsSizeErr;
    if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
        return ippStsResizeFactorErr;
    if (!std::isfinite(xShift) || !std::isfinite(yShift))
        return ippStsBadArgErr;
    if (!KnownMode(interpolation))
        return ippStsInterpolationErr;

    const int64_t sx0 = std::max<int64_t>(srcROI.x, 0), sy0 = std::max<int64_t>(srcROI.y, 0);
    const int64_t sx1 = std::min<int64_t>(int64_t(srcROI.x) + srcROI.width, srcSize.width);
    const int64_t sy1 = std::min<int64_t>(int64_t(srcROI.y) + srcROI.height, srcSize.height);
    if (sx0 >= sx1 || sy0 >= sy1)
        return ippStsWrongIntersectROI;
    const int64_t dx0 = std::max<int64_t>(dstROI.x, 0), dy0 = std::max<int64_t>(dstROI.y, 0);
    const int64_t dx1 = int64_t(dstROI.x) + dstROI.width, dy1 = int64_t(dstROI.y) + dstROI.height;
    if (dx0 >= dx1 || dy0 >= dy1)
        return ippStsNoErr;
    // Coordinates beyond int are unreachable through pointers of int steps.
    if (dx1 > INT32_MAX || dy1 > INT32_MAX)
        return ippStsSizeErr;

    const int dw = int(dx1 - dx0), dh = int(dy1 - dy0), sh = int(sy1 - sy0);
    const int base = BaseMode(interpolation);
    Ipp8u* buffer = reinterpret_cast<Ipp8u*>((reinterpret_cast<uintptr_t>(pBuffer) + 63) & ~uintptr_t(63));
    Taps* xTaps = reinterpret_cast<Taps*>(buffer);
    Taps* yTaps = reinterpret_cast<Taps*>(buffer + Align(size_t(dw) * sizeof(Taps)));
    float* rows =
        reinterpret_cast<float*>(buffer + Align(size_t(dw) * sizeof(Taps)) + Align(size_t(dh) * sizeof(Taps)));
    BuildTaps(xTaps, int(dx0), int(dx1), int(sx0), int(sx1), xFactor, xShift, interpolation);
    BuildTaps(yTaps, int(dy0), int(dy1), int(sy0), int(sy1), yFactor, yShift, interpolation);

    // The written columns and rows form one run each.
    int jx0 = 0, jx1 = dw, jy0 = 0, jy1 = dh;
    while (jx0 < jx1 && xTaps[jx0].cover == 0) ++jx0;
    while (jx1 > jx0 && xTaps[jx1 - 1].cover == 0) --jx1;
    while (jy0 < jy1 && yTaps[jy0].cover == 0) ++jy0;
    while (jy1 > jy0 && yTaps[jy1 - 1].cover == 0) --jy1;
    if (jx0 >= jx1 || jy0 >= jy1)
        return ippStsNoErr;

    const size_t c = size_t(ch);
    auto srcRow = [&](int64_t y) { return pSrc + ptrdiff_t(y) * srcStep; };
    auto dstPixel = [&](int i, int j) { return pDst + ptrdiff_t(dy0 + i) * dstStep + ptrdiff_t(dx0 + j) * ch; };
    auto store = [&](Ipp8u* d, float v, float cover) {
        if (cover >= 1.0f)
            *d = ToByte(v);
        else
            *d = ToByte(*d + (v - *d) * cover);
    };

    if (base == IPPI_INTER_NN) {
        for (int i = jy0; i < jy1; ++i) {
            const Ipp8u* s = srcRow(yTaps[i].first);
            for (int j = jx0; j < jx1; ++j) {
                const Ipp8u* sp = s + size_t(xTaps[j].first) * c;
                Ipp8u* d = dstPixel(i, j);
                const float cover = yTaps[i].cover * xTaps[j].cover;
                for (size_t k = 0; k < c; ++k) {
                    if (cover >= 1.0f)
                        d[k] = sp[k];
                    else
                        store(d + k, sp[k], cover);
                }
            }
        }
        return ippStsNoErr;
    }

    // Horizontal pass, row by row as the destination rows come to need them,
    // so that each float row is summed while it is still in the cache: one
    // float row per source ROI row, columns [jx0, jx1).
    const bool super = base == IPPI_INTER_SUPER;
    const size_t rowLen = size_t(dw) * c;
    float* line = rows + size_t(sh) * rowLen;
    int ready = yTaps[jy0].first;  // source rows below this one are resampled
    auto resampleUpTo = [&](int end) {
        for (; ready < end; ++ready) {
            const Ipp8u* s = srcRow(ready);
            float* out = rows + size_t(ready - sy0) * rowLen;
            if (ch == 1)
                HorizontalRow<1>(s, out, xTaps, jx0, jx1, super);
            else if (ch == 3)
                HorizontalRow<3>(s, out, xTaps, jx0, jx1, super);
            else
                HorizontalRow<4>(s, out, xTaps, jx0, jx1, super);
        }
    };

    // Vertical pass: each destination row is a weighted sum of whole float rows.
    const size_t from = size_t(jx0) * c, to = size_t(jx1) * c;
    for (int i = jy0; i < jy1; ++i) {
        const Taps& t = yTaps[i];
        resampleUpTo(t.first + t.count);
        std::fill(line + from, line + to, 0.0f);
        for (int q = 0; q < t.count; ++q) {
            const float w = Weight(t, super, q);
            const float* in = rows + size_t(t.first + q - sy0) * rowLen;
            for (size_t v = from; v < to; ++v)
                line[v] += w * in[v];
        }
        Ipp8u* d = dstPixel(i, 0);
        if (!(interpolation & IPPI_SUBPIXEL_EDGE)) {  // every written pixel is wholly covered
            for (size_t v = from; v < to; ++v)
                d[v] = ToByte(line[v]);
            continue;
        }
        for (int j = jx0; j < jx1; ++j) {
            const float cover = t.cover * xTaps[j].cover;
            for (size_t k = 0; k < c; ++k)
                store(d + size_t(j) * c + k, line[size_t(j) * c + k], cover);
        }
    }
    return ippStsNoErr;
}

} // namespace

extern "C" {

IppStatus ippiResizeGetBufSize(IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation,
                               int* pBufferSize) noexcept
{
    if (!pBufferSize)
        return ippStsNullPtrErr;
    if (srcROI.width <= 0 || srcROI.height <= 0 || dstROI.width <= 0 || dstROI.height <= 0)
        return ippStsSizeErr;
    if (nChannel != 1 && nChannel != 3 && nChannel != 4)
        return ippStsNumChannelsErr;
    if (!KnownMode(interpolation))
        return ippStsInterpolationErr;
    size_t bytes = 0;
    if (!BufferSize(srcROI.height, dstROI.width, dstROI.height, nChannel, interpolation, bytes))
        return ippStsNoMemErr;
    *pBufferSize = int(bytes);
    return ippStsNoErr;
}

IppStatus ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) noexcept
{
    return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                  interpolation, pBuffer, 1);
}

IppStatus ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) noexcept
{
    return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                  interpolation, pBuffer, 3);
}

IppStatus ippiResizeSqrPixel_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) noexcept
{
    return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                  interpolation, pBuffer, 4);
}

} // extern "C"
