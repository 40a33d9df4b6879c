// Colour words and the small helpers the toolkit's drawing code derives its
// shades from. A colour word is 0xAARRGGBB in pixel byte order; the
// functions below that weigh channels for brightness take the lowest byte
// as red (the platform's 0x00BBGGRR order), as their callers pass them.
//
// Every function works on its arguments alone and checks nothing.
#pragma once

#include <cstdint>

// Order 5 of the library start-up: the clamp table and the constants below.
// Idempotent; the bitmap start-up calls it too.
void GeometryStartup();

// ClampTable[V + 256] = clamp(V, 0, 255) for V in -256 .. 512.
extern uint8_t ClampTable[769];
inline uint8_t ClampByte(int32_t V) { return ClampTable[V + 256]; }

extern double InvSqrt2;        // 1 / sqrt(2)
extern double InvSqrt3;        // 1 / sqrt(3)
extern double InvTwoSqrtHalf;  // 1 / (2 sqrt(0.5))
extern double SqrtHalf;        // sqrt(0.5)

// Each low byte := clamp(byte + D, 0, 255), D taken as a signed 16-bit
// value; the top byte is unchanged.
uint32_t ChannelAdd(uint32_t C, int32_t D);
// Each of the four bytes := min(255, (byte x F) shr 8), F as unsigned 16 bits.
uint32_t ScaleColor(uint32_t C, uint32_t F);
// The same on the low three bytes; the top byte is unchanged.
uint32_t ScaleColorRGB(uint32_t C, uint32_t F);
// Each low byte := clamp(b + floor((a - b) x T / 256), 0, 255); the top byte
// from B. T = 0 gives B, T = 256 gives A.
uint32_t ColorLerp(uint32_t A, uint32_t B, int32_t T);
// (R x 19595 + G x 38470 + B x 7471) shr 16, red in the lowest byte.
uint32_t Luma(uint32_t C);
// v := Amount x weighted sum / 2^24 in single precision; Dark and Light are
// C moved by -Round(v) and +Round(v). Returns v.
float ShadePair(uint32_t C, uint32_t& Dark, uint32_t& Light, float Amount);
// Bevel shades: C moved down by DarkStrength and up by LightStrength times
// the colour's brightness (0..1).
void EngraveColors(uint32_t C, float DarkStrength, float LightStrength, uint32_t& Dark, uint32_t& Light);

struct TColorScheme {
    uint32_t Color = 0, Dark = 0, Light = 0;
    float Factor = 0;
};
void SetScheme(TColorScheme& S, uint32_t C, float Amount);
// Positive X lightens, negative darkens.
uint32_t SchemeShade(const TColorScheme& S, float X);

// HSL on values 0..1, lightness before saturation; red in the lowest byte.
uint32_t HSLToColor(double H, double L, double S);
void ColorToHSL(uint32_t C, double& H, double& L, double& S);

// A x B / C with a 128-bit intermediate, truncated toward zero. C != 0.
int64_t MulDiv64(int64_t A, int64_t B, int64_t C);

// Round as the toolkit's float code rounds: to nearest, halves to even.
int32_t RoundEven(double V);

// Gradient ramps for the vector renderer: N entries of four signed 16-bit
// channels (blue, green, red, alpha), each the 8-bit value x 128, running
// from S to E. Shape > 0 bends the ramp with t + k(t^3 - t); Shape < 0 bends
// it the other way (the same curve on 1 - t, mirrored back). Option bit 1
// shapes exponentially instead.
void FillGradientRamp(int16_t (*Table)[4], int32_t N, uint32_t S, uint32_t E, double Shape, uint32_t Options);

// The last-point rule of path building: a segment to (X, Y) is added only
// when it differs from the last point by more than 2^-16 in X or in Y.
struct TPathLastPoint {
    double X = 0, Y = 0;
    void MoveTo(double AX, double AY) { X = AX; Y = AY; }
    // True (and the point recorded) when a segment to (AX, AY) is to be added.
    bool Advance(double AX, double AY);
};
