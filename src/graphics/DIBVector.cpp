// TDIB's vector drawing through the renderer of the signal-processing
// library, and the gradient ramps.
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

AggCreateInstanceProc DIBVectorFactory = nullptr;

double VectorRendererScale(int32_t TruePPI)
{
    // At 192 PPI this is 128, giving a scale of 1.5; at 144 it is exactly 96 and the answer is 0,
    // which Renderer takes as no call to setScale.
    const double P = TruePPI * 2.0 / 3.0;
    return P > 96 ? 192 / P : 0;
}

namespace {

int16_t Saturate16(double V)
{
    if (!(V > -32768)) return -32768; // NaN too
    if (V > 32767) return 32767;
    return static_cast<int16_t>(V);
}

// Bends T while keeping 0 and 1 in place. With option bit 1 clear, K = 1 turns 0.5 into 0.5 +
// (0.125 - 0.5) = 0.125, and K = -1 mirrors that to 0.875.
double ShapeT(double T, float K, uint32_t Options)
{
    if (Options & 2) {
        // K = 0 would divide by zero here, so T stays linear.
        if (K != 0) T = std::expm1(4.0 * K * T) / std::expm1(4.0 * K);
    } else if (K > 0) {
        T = T + K * (T * T * T - T);
    } else if (K < 0) {
        const double U = 1 - T;
        T = 1 - (U + -K * (U * U * U - U));
    }
    if (Options & 1) T = T * T * (3 - 2 * T);
    return T;
}

} // namespace

// An unshaped ramp of 2 to 256 entries in integers: entry i is round(s + i
// (e - s) / d), d = N - 1, and that quotient is never a half (s and e are
// multiples of 128, so 2 i (e - s) holds 2^8, d at most 2^7), nor nearer
// to one than 1 / (2 d); the doubles' evaluation, some 1e-11 off, rounds to
// the same integer. With num = s d + i (e - s) >= 0 that is floor((2 num +
// d) / (2 d)), a quotient at least 1 / (2 d) from any integer: a product
// with the reciprocal in doubles, some 1e-11 off, truncates to it.
void LinearRamp(AggRampEntry* Table, int32_t N, uint32_t S, uint32_t E)
{
    const int32_t D = N - 1;
    int32_t Num[4], Step[4];
    for (int C = 0; C < 4; ++C) {
        const int32_t SC = int32_t((S >> (8 * C)) & 255) * 128, EC = int32_t((E >> (8 * C)) & 255) * 128;
        Num[C] = 2 * SC * D + D;
        Step[C] = 2 * (EC - SC);
    }
    int32_t I = 0;
#if defined(__SSE2__)
    // The four channels of an entry side by side; numerators stay exact in
    // 32 bits (below 2^24), their doubles exact too.
    const __m128d Inv = _mm_set1_pd(1.0 / (2 * D));
    __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Num));
    const __m128i Dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Step));
    auto Quotients = [&](__m128i X) {
        const __m128i Lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(X), Inv));
        const __m128i Hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(X, 0xEE)), Inv));
        return _mm_unpacklo_epi64(Lo, Hi);
    };
    for (; I + 2 <= N; I += 2) {
        const __m128i A = Quotients(V);
        V = _mm_add_epi32(V, Dv);
        const __m128i B = Quotients(V);
        V = _mm_add_epi32(V, Dv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&Table[I]), _mm_packs_epi32(A, B));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Num), V);
#endif
    const double Inv1 = 1.0 / (2 * D);
    for (; I < N; ++I) {
        int16_t* Out = &Table[I].b;
        for (int C = 0; C < 4; ++C) {
            Out[C] = int16_t(int32_t(Num[C] * Inv1));
            Num[C] += Step[C];
        }
    }
}

void FillGradientRamp(AggRampEntry* Table, int32_t N, uint32_t S, uint32_t E, float Shaping, uint32_t Options)
{
    if (!Table || N < 1) return;
    // The ramps of the frames and most others: no call into the C library
    // per channel.
    if (Shaping == 0 && Options == 0 && N >= 2 && N <= AGG_RAMP_SIZE) {
        LinearRamp(Table, N, S, E);
        return;
    }
    const double SC[4] = {double(S & 255) * 128, double((S >> 8) & 255) * 128, double((S >> 16) & 255) * 128,
                          double(S >> 24) * 128};
    const double EC[4] = {double(E & 255) * 128, double((E >> 8) & 255) * 128, double((E >> 16) & 255) * 128,
                          double(E >> 24) * 128};
    for (int32_t I = 0; I < N; ++I) {
        // i / (N - 1) reaches the end colour; a single entry is the end colour.
        const double T = ShapeT(N == 1 ? 1.0 : double(I) / (N - 1), Shaping, Options);
        int16_t* Out = &Table[I].b;
        for (int C = 0; C < 4; ++C) Out[C] = Saturate16(std::nearbyint(SC[C] + T * (EC[C] - SC[C])));
    }
}

void FillSplitGradientRamp(AggRampEntry* Table, int32_t D, uint32_t S, uint32_t M, uint32_t E, float Shaping,
                           uint32_t Options)
{
    // The clamp leaves each part at least one entry. M ends the first part and, when the second
    // has two entries or more, starts that one too.
    D = std::clamp(D, 1, AGG_RAMP_SIZE - 1);
    FillGradientRamp(Table, D, S, M, Shaping, Options);
    FillGradientRamp(Table + D, AGG_RAMP_SIZE - D, M, E, Shaping, Options);
}

// ---------------------------------------------------------------------------
// TDIB

AggRenderer* TDIB::Renderer()
{
    if (FRenderer || !DIBVectorFactory) return FRenderer;
    FRenderer = DIBVectorFactory(this);
    if (!FRenderer) return nullptr;
    if (MainDispMetrics) {
        const double Scale = VectorRendererScale(MainDispMetrics->TruePPI);
        if (Scale > 0) FRenderer->ops->setScale(FRenderer, Scale);
    }
    // The remembered buffer is cleared so that SyncRendererBuffer hands a usable one over to the
    // new renderer. Clip and transform follow, since changes made before the renderer existed were
    // never passed on.
    FRendererBits = nullptr;
    FRendererWidth = FRendererHeight = FRendererStride = 0;
    SyncRendererBuffer();
    SyncRendererClip();
    SyncRendererTransform();
    return FRenderer;
}

void TDIB::ReleaseRenderer()
{
    if (!FRenderer) return;
    FRenderer->ops->release(FRenderer);
    FRenderer = nullptr;
}

void TDIB::SyncRendererBuffer()
{
    if (!FRenderer) return;
    // The store's first pixel: the origin is the transform's alone.
    uint8_t* Base = FExternal ? FExternalBits : FImage->Bits;
    const bool Usable = Base && FBitCount == 32;
    if (!Usable) Base = nullptr;
    // Attaching only on a change of address, size or stride lets RecomputeBits call this freely.
    // Bitmaps of other depths than 32 attach a null buffer of size 0, so nothing lands in their
    // pixels.
    if (Base == FRendererBits && FWidth == FRendererWidth && FHeight == FRendererHeight &&
        FWidthBytes == FRendererStride)
        return;
    FRendererBits = Base;
    FRendererWidth = FWidth;
    FRendererHeight = FHeight;
    FRendererStride = FWidthBytes;
    FRenderer->ops->attach(FRenderer, Base, Usable ? FWidth : 0, Usable ? FHeight : 0, FWidthBytes);
    SyncRendererClip();
}

void TDIB::SyncRendererClip()
{
    if (!FRenderer) return;
    // A scratch bitmap lying free in the pool has the mark in place of a real left edge, so it
    // gets an empty box.
    if (FClipRect.Left == FreeMark) {
        FRenderer->ops->clipBox(FRenderer, 0, 0, 0, 0);
        return;
    }
    // The clip is relative to the origin, the renderer's box to the store: with origin (10, 5), a
    // clip from (-10, -5) becomes (0, 0).
    const TRect R = OffsetRect(FClipRect, FOriginX, FOriginY);
    FRenderer->ops->clipBox(FRenderer, R.Left, R.Top, R.Right, R.Bottom);
}

void TDIB::SyncRendererTransform()
{
    if (!FRenderer) return;
    // Resetting first keeps repeated calls from adding the origin up.
    FRenderer->ops->resetTransform(FRenderer);
    FRenderer->ops->translate(FRenderer, FOriginX, FOriginY);
}

void TDIB::NewPath()
{
    FPathHasLast = false;
    if (AggRenderer* R = Renderer()) R->ops->newPath(R);
}

void TDIB::MoveTo(double X, double Y)
{
    AggRenderer* R = Renderer();
    if (!R) return;
    R->ops->moveTo(R, X, Y);
    FPathLastX = X;
    FPathLastY = Y;
    FPathHasLast = true;
}

namespace {
constexpr double SamePoint = 1.0 / 65536;
}

void TDIB::LineTo(double X, double Y)
{
    AggRenderer* R = Renderer();
    if (!R) return;
    // A skipped point does not become the last one, so a run of tiny steps is still drawn once it
    // adds up to more than 1/65536.
    if (FPathHasLast && std::fabs(X - FPathLastX) <= SamePoint && std::fabs(Y - FPathLastY) <= SamePoint) return;
    R->ops->lineTo(R, X, Y);
    FPathLastX = X;
    FPathLastY = Y;
    FPathHasLast = true;
}

void TDIB::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3)
{
    AggRenderer* R = Renderer();
    if (!R) return;
    if (FPathHasLast && std::fabs(X3 - FPathLastX) <= SamePoint && std::fabs(Y3 - FPathLastY) <= SamePoint) return;
    R->ops->curveTo(R, X1, Y1, X2, Y2, X3, Y3);
    FPathLastX = X3;
    FPathLastY = Y3;
    FPathHasLast = true;
}

void TDIB::ClosePath()
{
    if (AggRenderer* R = Renderer()) R->ops->closePath(R);
}

void TDIB::RoundedOutline(double L, double T, double Rt, double B, const AggCorner* Corners)
{
    AggRenderer* R = Renderer();
    if (!R || !Corners) return;
    R->ops->roundedOutline(R, L, T, Rt, B, Corners);
    // The outline ends where it began, at the top-left corner's lower end.
    FPathLastX = L;
    FPathLastY = T + Corners[0].ry;
    FPathHasLast = true;
}

void TDIB::FillPath(uint32_t C, int32_t Opacity, int32_t FillRule)
{
    if (AggRenderer* R = Renderer()) R->ops->fill(R, C, Opacity, FillRule);
}

void TDIB::StrokePath(uint32_t C, int32_t Opacity, double Width, int32_t Join)
{
    if (AggRenderer* R = Renderer()) R->ops->stroke(R, C, Opacity, Width, Join);
}

void TDIB::LinearGradientPath(double X1, double Y1, double X2, double Y2, uint32_t S, uint32_t E, int32_t Opacity,
                              float Shaping, uint32_t Options, int32_t FillRule)
{
    AggRenderer* R = Renderer();
    if (!R) return;
    // The gradient call returns the ramp table, which has to be filled before fillGradient paints
    // with it; FillGradientRamp ignores a null table.
    FillGradientRamp(R->ops->linearGradient(R, X1, Y1, X2, Y2), AGG_RAMP_SIZE, S, E, Shaping, Options);
    R->ops->fillGradient(R, Opacity, FillRule);
}

void TDIB::RadialGradientPath(double CX, double CY, double Radius, uint32_t S, uint32_t E, int32_t Opacity,
                              float Shaping, uint32_t Options, int32_t FillRule)
{
    AggRenderer* R = Renderer();
    if (!R) return;
    FillGradientRamp(R->ops->radialGradient(R, CX, CY, Radius), AGG_RAMP_SIZE, S, E, Shaping, Options);
    R->ops->fillGradient(R, Opacity, FillRule);
}

bool TDIB::HitTestPath(double X, double Y, int32_t FillRule)
{
    AggRenderer* R = Renderer();
    return R && R->ops->hitTest(R, X, Y, FillRule) != 0;
}
