/*
 * Arithmetic on packed four-byte colour words, with gradient ramps and the path's last-point test
 * alongside. Shading turns a colour's weighted brightness into one step, rounds it and adds it to
 * the three low channels through ChannelAdd; SetScheme keeps the unrounded step so that
 * SchemeShade can scale it later. The shared state is the clamp table and four constants, which
 * hold zeros until GeometryStartup fills them; the functions here clamp by comparison and do not
 * read them.
 */
#include "graphics/DIBColors.h"

#include <cmath>

uint8_t ClampTable[769];
double InvSqrt2, InvSqrt3, InvTwoSqrtHalf, SqrtHalf;

void GeometryStartup()
{
    for (int32_t V = -256; V <= 512; ++V) ClampTable[V + 256] = static_cast<uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V);
    InvSqrt2 = 1.0 / std::sqrt(2.0);
    InvSqrt3 = 1.0 / std::sqrt(3.0);
    InvTwoSqrtHalf = 1.0 / (2.0 * std::sqrt(0.5));
    SqrtHalf = std::sqrt(0.5);
}

namespace {
inline int32_t Clamp255(int32_t V) { return V < 0 ? 0 : V > 255 ? 255 : V; }
inline uint32_t Byte(uint32_t C, int I) { return (C >> (I * 8)) & 0xFF; }
// The weighted brightness sum, red in the lowest byte.
inline uint32_t LumaSum(uint32_t C) { return Byte(C, 0) * 19595 + Byte(C, 1) * 38470 + Byte(C, 2) * 7471; }
}  // namespace

// nearbyint follows the thread's current rounding mode, so halves go to even (2.5 to 2, 3.5 to 4)
// only while that mode is the default.
int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

uint32_t ChannelAdd(uint32_t C, int32_t D)
{
    // The narrowing makes 0xFFFF act as -1, so callers may pass a step held in an unsigned word.
    const int32_t Delta = static_cast<int16_t>(D);
    uint32_t R = C & 0xFF000000u;
    for (int I = 0; I < 3; ++I) R |= static_cast<uint32_t>(Clamp255(int32_t(Byte(C, I)) + Delta)) << (I * 8);
    return R;
}

uint32_t ScaleColor(uint32_t C, uint32_t F)
{
    F &= 0xFFFF;
    uint32_t R = 0;
    for (int I = 0; I < 4; ++I) {
        // A factor of 256 is unity: byte 200 with F = 384 gives 300, held at 255.
        const uint32_t V = (Byte(C, I) * F) >> 8;
        R |= (V > 255 ? 255 : V) << (I * 8);
    }
    return R;
}

uint32_t ScaleColorRGB(uint32_t C, uint32_t F)
{
    return (ScaleColor(C, F) & 0x00FFFFFFu) | (C & 0xFF000000u);
}

uint32_t ColorLerp(uint32_t A, uint32_t B, int32_t T)
{
    uint32_t R = B & 0xFF000000u;
    for (int I = 0; I < 3; ++I) {
        const int32_t Bv = int32_t(Byte(B, I)), Av = int32_t(Byte(A, I));
        // The shift floors, so a difference of -1 at T = 128 steps by -1 while +1 steps by 0. T
        // outside 0..256 extrapolates, hence the clamp.
        const int64_t Step = (static_cast<int64_t>(Av - Bv) * T) >> 8;  // floor
        const int64_t V = Bv + Step;
        R |= static_cast<uint32_t>(V < 0 ? 0 : V > 255 ? 255 : V) << (I * 8);
    }
    return R;
}

uint32_t Luma(uint32_t C) { return LumaSum(C) >> 16; }

float ShadePair(uint32_t C, uint32_t& Dark, uint32_t& Light, float Amount)
{
    // The weights sum to 65536, so grey 128 has brightness 0.5, and Amount = 64 moves every
    // channel by 32, to 96 and 160.
    const float V = Amount * static_cast<float>(LumaSum(C)) / 16777216.0f;
    const int32_t N = RoundEven(V);
    Dark = ChannelAdd(C, -N);
    Light = ChannelAdd(C, N);
    return V;
}

void EngraveColors(uint32_t C, float DarkStrength, float LightStrength, uint32_t& Dark, uint32_t& Light)
{
    const float X = static_cast<float>(LumaSum(C)) / 16777216.0f;
    Dark = ChannelAdd(C, -RoundEven(X * DarkStrength));
    Light = ChannelAdd(C, RoundEven(X * LightStrength));
}

void SetScheme(TColorScheme& S, uint32_t C, float Amount)
{
    S.Color = C;
    S.Factor = ShadePair(C, S.Dark, S.Light, Amount);
}

uint32_t SchemeShade(const TColorScheme& S, float X) { return ChannelAdd(S.Color, RoundEven(S.Factor * X)); }

namespace {
double HueToChannel(double P, double Q, double T)
{
    // One turn of correction is enough for H in 0..1, as the callers add or subtract only a third.
    if (T < 0) T += 1;
    if (T > 1) T -= 1;
    if (T < 1.0 / 6) return P + (Q - P) * 6 * T;
    if (T < 0.5) return Q;
    if (T < 2.0 / 3) return P + (Q - P) * (2.0 / 3 - T) * 6;
    return P;
}
uint32_t ToByte(double V) { return static_cast<uint32_t>(Clamp255(RoundEven(V * 255))); }
}  // namespace

uint32_t HSLToColor(double H, double L, double S)
{
    double R = L, G = L, B = L;
    if (S > 0) {
        const double Q = L < 0.5 ? L * (1 + S) : L + S - L * S;
        const double P = 2 * L - Q;
        R = HueToChannel(P, Q, H + 1.0 / 3);
        G = HueToChannel(P, Q, H);
        B = HueToChannel(P, Q, H - 1.0 / 3);
    }
    return ToByte(R) | (ToByte(G) << 8) | (ToByte(B) << 16);
}

void ColorToHSL(uint32_t C, double& H, double& L, double& S)
{
    const double R = Byte(C, 0) / 255.0, G = Byte(C, 1) / 255.0, B = Byte(C, 2) / 255.0;
    const double Max = std::fmax(R, std::fmax(G, B)), Min = std::fmin(R, std::fmin(G, B));
    L = (Max + Min) / 2;
    // Greys leave here because D would be zero and the divisions below need it.
    if (Max == Min) {
        H = S = 0;
        return;
    }
    const double D = Max - Min;
    S = L > 0.5 ? D / (2 - Max - Min) : D / (Max + Min);
    // Hue is counted in sixths; adding 6 keeps it from going negative, so magenta gives -1 + 6 =
    // 5, then 5/6.
    if (Max == R) H = (G - B) / D + (G < B ? 6 : 0);
    else if (Max == G) H = (B - R) / D + 2;
    else H = (R - G) / D + 4;
    H /= 6;
}

int64_t MulDiv64(int64_t A, int64_t B, int64_t C)
{
    // The quotient must still fit 64 bits, since the cast narrows it.
    return static_cast<int64_t>(static_cast<__int128>(A) * B / C);
}

void FillGradientRamp(int16_t (*Table)[4], int32_t N, uint32_t S, uint32_t E, double Shape, uint32_t Options)
{
    // A whole ramp steps by 1/256; the parts of a split ramp span 0..1.
    const double Step = N == 256 ? 1.0 / 256 : N > 1 ? 1.0 / (N - 1) : 0;
    const double K = std::fabs(Shape);
    for (int32_t I = 0; I < N; ++I) {
        double T = I * Step;
        if (Options & 2) {
            // Exponential shaping: an ease-in for Shape > 0, an ease-out for Shape < 0.
            if (K > 0) {
                const double U = Shape > 0 ? T : 1 - T;
                // Dividing by expm1(K) pins the ends at 0 and 1; K = 0 would be 0/0, so it stays
                // linear.
                const double V = std::expm1(K * U) / std::expm1(K);
                T = Shape > 0 ? V : 1 - V;
            }
        } else if (Shape > 0) {
            // The ends stay fixed and K = 1 takes 0.5 to 0.125; K above 1 dips below 0 near the
            // start.
            T = T + K * (T * T * T - T);
        } else if (Shape < 0) {
            const double U = 1 - T;
            T = 1 - (U + K * (U * U * U - U));
        }
        for (int Ch = 0; Ch < 4; ++Ch) {
            const double A = Byte(S, Ch) * 128.0, B = Byte(E, Ch) * 128.0;
            const double V = std::nearbyint(A + T * (B - A));
            // Plain channels reach at most 255 x 128 = 32640; the clamp catches overshoot from
            // strong shaping.
            Table[I][Ch] = static_cast<int16_t>(V < -32768 ? -32768 : V > 32767 ? 32767 : V);
        }
    }
}

bool TPathLastPoint::Advance(double AX, double AY)
{
    constexpr double Epsilon = 1.0 / 65536;
    // A rejected point is not recorded, so tiny moves add up against the last accepted one until
    // they pass the threshold.
    if (std::fabs(AX - X) <= Epsilon && std::fabs(AY - Y) <= Epsilon) return false;
    X = AX;
    Y = AY;
    return true;
}
