#include "text/QuickTimers.h"

#include "text/AnimationTimer.h"

#include <cmath>
#include <limits>

namespace {

// round(x - 0.49999999999999994) with ties to even: the frame counts are
// rounded down unless they lie within a hair of the next integer.
int64_t RoundDown(double X)
{
    return int64_t(std::nearbyint(X - 0.49999999999999994));
}

int32_t Clamp32(int64_t V)
{
    if (V > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (V < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(V);
}

}  // namespace

int32_t FramePeriodFrom(int32_t Frames, const TFrameTiming& Timing)
{
    const int64_t B = int64_t(Frames) + 1;
    int64_t C = 0;
    // A zero numerator would divide by zero; the system then gives no usable
    // timing, so the display mode decides as if composition were off.
    if (Timing.Composition && Timing.RefreshNumerator != 0) {
        double Period = double(B) * 1000.0 * double(Timing.RefreshDenominator) / double(Timing.RefreshNumerator);
        if (Period < 1e15) C = RoundDown(Period);
        if (C > 0) {
            // A rate above 125 Hz is taken at a multiple of its period; one
            // below 50 Hz is not trusted.
            while (C < 8 * B) C *= 2;
            if (C > 20 * B) C = 0;
        } else {
            C = 0;
        }
    }
    if (C == 0 && Timing.DisplayMode) {
        uint32_t F = Timing.DisplayFrequency;
        if (F >= 50) {
            while (F >= 120) F /= 2;
            C = -RoundDown(1000.0 / double(F) * double(B));
        }
    }
    if (C == 0) C = -RoundDown(double(B) * 16.666666666666668);
    return Clamp32(C);
}

double StepFactorAt(double TimeConstant, double IntervalMs)
{
    if (TimeConstant < 1) return 0;
    return std::exp(std::log(0.01) * IntervalMs / TimeConstant);
}

double StepFactor(double TimeConstant)
{
    double Interval = AnimationTimer ? AnimationTimer->Ops->GetInterval(AnimationTimer) : AnimationInterval;
    return StepFactorAt(TimeConstant, Interval);
}

int32_t VideoDueTime(int64_t IntervalTicks, int64_t RefreshPeriod, int64_t ToBlank, int64_t Frequency,
                     int32_t IntervalMs)
{
    // A refresh period of 0 from the system would divide by zero on the
    // timer thread.
    if (RefreshPeriod <= 0 || Frequency <= 0) return 0;
    const int64_t P = RefreshPeriod;
    int64_t B = ToBlank;
    B += P * ((IntervalTicks + P / 2 - B) / P);
    double Due = double(B) * 1000.0 / double(Frequency) + 2.0;
    int32_t D = Due >= 1.0 && Due <= double(std::numeric_limits<int32_t>::max()) ? int32_t(Due) : 1;
    int32_t Limit = int32_t(int64_t(IntervalMs) * 3 / 2);
    if (Limit < 1) Limit = 1;
    return D < Limit ? D : Limit;
}
