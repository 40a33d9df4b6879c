// The radial ramp positions of the painters at the width of a vector
// traits type, for the files of one instruction set each (AggSpans.cpp
// with SSE2, AggSpansAvx2.cpp with AVX2): their traits are local to them,
// so every instantiation is compiled with its own flags only.
//
// Traits V give: D, a register of N doubles; Set(v); Ramp(x) (x, x + 1,
// ...); Add, Mul, Sqrt, Min, Max; and Store(d, lut, out), which writes the
// entries of N truncated ramp positions.
#pragma once

#include "dsp/AggSpans.h"

namespace dsp {

// RadialIndex N pixels at a time: the same IEEE operations in the same
// order (no fused multiply-add), so the same entries; the rest through the
// scalar table.
template <class V>
void RadialWordsOf(const RadialRow& r, const uint32_t* lut, int32_t n, uint32_t* out)
{
    using D = typename V::D;
    const D sx = V::Set(r.sx), shy = V::Set(r.shy), shxY = V::Set(r.shxY), syY = V::Set(r.syY);
    const D tx = V::Set(r.tx), ty = V::Set(r.ty), zero = V::Set(0), one = V::Set(1);
    const D scale = V::Set(AGG_RAMP_SIZE - 1), half = V::Set(0.5), step = V::Set(V::N);
    D gx = V::Add(V::Ramp(r.x), half);
    int32_t i = 0;
    for (; i + V::N <= n; i += V::N) {
        const D px = V::Add(V::Add(V::Mul(sx, gx), shxY), tx);
        const D py = V::Add(V::Add(V::Mul(shy, gx), syY), ty);
        // Max(t, 0) answers 0 for NaN as !(t > 0) does; then at most 1.
        const D t = V::Min(V::Max(V::Sqrt(V::Add(V::Mul(px, px), V::Mul(py, py))), zero), one);
        V::Store(V::Add(V::Mul(t, scale), half), lut, out + i);
        gx = V::Add(gx, step);
    }
    RadialRow rest = r;
    rest.x += i;
    ScalarSpanKernels().radialWords(rest, lut, n - i, out + i);
}

} // namespace dsp
