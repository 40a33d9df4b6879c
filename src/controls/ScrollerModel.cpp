/*
 * Keeps a position and a selection length inside a range and works out what a scroller shows for
 * them: the smoothed value, the knob's length and offset, and the wheel distance. Range and
 * selection setters go through ApplySelection into MoveTo, which clamps, stores and reports the
 * change. The stored position jumps at once; while smoothing runs, a filtered copy trails behind
 * it and ShownValue starts from that copy. MoveTo also records the speed samples from which
 * ReleaseScroller starts a throw, and InertiaTick feeds the throw back into MoveTo.
 */
#include "controls/ScrollerModel.h"

#include "text/QuickTimers.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel values computed in doubles are brought into a range whose
// conversion to int is defined, whatever the range made of them.
int32_t ToPixels(double V)
{
    // NaN is the one value unequal to itself; std::clamp would pass it through to the int
    // conversion.
    if (!(V == V))
        return 0;
    return int32_t(std::clamp(V, -1.0e9, 1.0e9));
}

double Sign(double V) { return V > 0 ? 1.0 : (V < 0 ? -1.0 : 0.0); }

// Half to even, as the toolkit rounds, in doubles (positions may exceed 32 bits).
double RoundEven(double V) { return std::nearbyint(V); }

}  // namespace

TScrollerModel::TScrollerModel()
{
    // The default options lack nbCanSelect, so the third argument is dropped and FSelMin becomes
    // 0. Hooks called from here reach the base class versions, as a derived part does not exist
    // yet.
    SetRange(0, 100, 1.0 / 65536.0);
}

// --- range and selection -----------------------------------------------------

void TScrollerModel::SetMin(double V)
{
    if (V != FMin)
        SetRange(V, FMax, FSelMin);
}

void TScrollerModel::SetMax(double V)
{
    if (V != FMax)
        SetRange(FMin, V, FSelMin);
}

void TScrollerModel::SetRange(double A, double B, double S)
{
    FSelMin = (FOptions & nbCanSelect) ? S : 0;
    FMin = A;
    // The end never lies below the start plus the minimum selection: A = 10 and B = 5 without
    // selection give the empty range 10..10, which reports disabled below.
    FMax = std::max(B, A + FSelMin);
    FMoveMin = A;
    FMoveMax = FMax;
    // Only the outer range grows; the normal range keeps the caller's ends. With a zone of 300,
    // 0..100 becomes -300..400 outside and stays 0..100 inside. An empty range is not widened, so
    // it stays disabled.
    if ((FOptions & nbAutoElastic) && FMax > FMin && Env.FancyAnimations > 0) {
        FMin -= Env.ElasticZone;
        FMax += Env.ElasticZone;
    }
    // Shown values left outside restart their filters from inside.
    if (Smoothing() && (FShownPosition < FMin || FShownPosition > FMax)) {
        FShownPosition = std::clamp(FShownPosition, FMin, FMax);
        FFilterPos[0] = FFilterPos[1] = FShownPosition;
    }
    if (FShownSelLength != kNotSmoothing && FShownSelLength > FMax - FMin) {
        FShownSelLength = FMax - FMin;
        FFilterLen[0] = FFilterLen[1] = FShownSelLength;
    }
    // The old selection is fitted to the new range without DoChange. KnobChanged follows
    // regardless, since the geometry depends on the range even when the position stays.
    ApplySelection(FPosition, FPosition + FSelLength, false);
    KnobChanged();
    EnabledChanged(FMax > FMin);
}

void TScrollerModel::SetMoveMin(double V)
{
    FMoveMin = std::clamp(V, FMin, FMax);
    ApplySelection(FPosition, FPosition + FSelLength, false);
    KnobChanged();
}

void TScrollerModel::SetMoveMax(double V)
{
    FMoveMax = std::clamp(V, FMin, FMax);
    ApplySelection(FPosition, FPosition + FSelLength, false);
    KnobChanged();
}

void TScrollerModel::SetSelMin(double V, bool Loading)
{
    if (!(FOptions & nbCanSelect) && !Loading)
        return;
    // A minimum wider than the range could not be satisfied by any position, so it is capped at
    // the range's width.
    FSelMin = std::min(V, FMax - FMin);
    ApplySelection(FPosition, FPosition + FSelLength, false);
}

void TScrollerModel::SetOptions(TNumBarOptions V)
{
    FOptions = V;
    // With both bounds at 0, the ApplySelection below collapses an existing selection to a bare
    // position.
    if (!(V & nbCanSelect)) {
        FSelMin = 0;
        FSelMax = 0;
    } else {
        FSelMax = 2147483647.0;
    }
    ApplySelection(FPosition, FPosition + FSelLength, false);
    KnobChanged();
}

// The sign is a switch: a negative time smooths the selection length as well as the position, and
// ResetFilter uses the magnitude.
void TScrollerModel::SetSmoothingTime(int32_t V)
{
    StopSmoothing();
    FSmoothingTime = V;
    ResetFilter();
}

void TScrollerModel::SetInertiaTime(int32_t V)
{
    // This comes before the new time is stored, because with a time of 0 MoveTo no longer ends a
    // running throw.
    StopInertia();
    FInertiaTime = V;
}

// Reads the current FSelLength, so callers set the length first. An endless range wraps to the
// opposite end and drops the overshoot: in 0..100 with length 10, 95 gives 0 and -1 gives 90;
// otherwise they give 90 and 0.
double TScrollerModel::ClampPosition(double P) const
{
    if (FOptions & nbInteger)
        P = RoundEven(P);
    bool Endless = FOptions & nbEndless;
    if (P < FMin)
        P = Endless ? FMax - FSelLength : FMin;
    if (P > FMax - FSelLength)
        P = Endless ? FMin : FMax - FSelLength;
    return P;
}

void TScrollerModel::ApplySelection(double A, double B, bool Notify, uint32_t Flags)
{
    // The ends are clamped as points, then the selection as a whole.
    double Saved = FSelLength;
    // A length of 0 lets each end reach FMax; the real length would hold both back.
    FSelLength = 0;
    A = ClampPosition(A);
    B = ClampPosition(B);
    if (A > B)
        std::swap(A, B);
    double L = B - A;
    if (L < FSelMin) {
        // A selection that is too short grows around its middle: with a minimum of 10 in 0..100,
        // the point 98 becomes 93..103, and the clamp below moves it to 90..100.
        A = (A + B) / 2 - FSelMin / 2;
        L = FSelMin;
    }
    L = std::min(std::max(L, FSelMin), FSelMax);
    FSelLength = L;
    A = ClampPosition(A);
    // MoveTo compares against the old length to detect a change, so it must be back in place.
    FSelLength = Saved;
    MoveTo(A, L, Notify, Flags);
}

void TScrollerModel::MoveTo(double P, double L, bool Notify, uint32_t Flags)
{
    // The start is tested last and therefore wins when the selection is longer than the normal
    // range: length 120 in 0..100 gives -20, then 0.
    if (Flags & mfKeepInside) {
        if (P + L > FMoveMax)
            P = FMoveMax - L;
        if (P < FMoveMin)
            P = FMoveMin;
    }
    double OldP = FPosition, OldL = FSelLength;
    // The length is stored before the position because ClampPosition subtracts it from the end.
    FSelLength = std::min(std::max(L, FSelMin), FSelMax);
    FPosition = ClampPosition(P);
    bool PosChanged = FPosition != OldP, LenChanged = FSelLength != OldL;
    if (PosChanged || LenChanged) {
        // Any change that does not carry mfInertia ends a running throw; the throw's own steps
        // carry it and so do not stop themselves.
        if (FInertiaTime != 0 && !(Flags & mfInertia)) {
            StopInertia();
            if (Flags & mfSpeedSample) {
                double T = Now();
                // Samples lie at least 24 ms apart and the last two are kept: after 0, 30 and 60
                // ms the list holds 30 and 60.
                if (FSampleCount == 0 || T - FSamples[FSampleCount - 1].Time >= 24) {
                    if (FSampleCount == 2)
                        FSamples[0] = FSamples[1];
                    else
                        ++FSampleCount;
                    FSamples[FSampleCount - 1] = {T, FPosition};
                }
            }
        }
        bool NotifyNow = true;
        if ((FSmoothingTime >= 0 && LenChanged) || !(Flags & mfSmooth)) {
            // A filter already running is left alone, since SmoothingTick reads FPosition on each
            // step and so turns towards the new target by itself.
            StopSmoothing();
        } else if (FSmoothingTime != 0 && (PosChanged || FSmoothingTime < 0) && Env.SmoothingFactor > 0 &&
                   !Smoothing()) {
            ResetFilter();
            FShownPosition = OldP;
            FFilterPos[0] = FFilterPos[1] = OldP;
            if (FSmoothingTime < 0) {
                FShownSelLength = OldL;
                FFilterLen[0] = FFilterLen[1] = OldL;
            }
            // The tick runs once at once and reports the change itself.
            if (StartSmoothingTick())
                NotifyNow = false;
            else
                StopSmoothing();
        }
        KnobChanged();
        if (FOptions & nbUpdateOnChange)
            RepaintNow();
        if (Notify && NotifyNow)
            DoChange();
    }
    // Outside the change test, so a gesture that ends without moving still releases.
    if (Flags & mfGestureEnd)
        ReleaseScroller();
}

// --- gestures: inertia, spring-back, snap -------------------------------------

void TScrollerModel::ReleaseScroller()
{
    DoRelease();
    bool Thrown = false;
    if (FInertiaTime != 0 && Env.FancyAnimations >= 1) {
        // A throw needs two samples: with fewer there is no speed to read.
        if (FSampleCount >= 2) {
            double T = Now();
            const TSample& S0 = FSamples[0];
            const TSample& S1 = FSamples[1];
            double Interval = std::max(Env.AnimationInterval, 1);
            double D = T - S0.Time - 50;
            // Time since the older sample beyond 50 ms counts progressively more, so a pause
            // before letting go weakens the throw. After 60 ms D is 10 and DP is 30: 40 units are
            // divided by 80, not 60, giving 8 per tick at a 16 ms interval.
            double DP = D > 0 ? ((1 + D / 10) * (1 + D / 10) - 1) * 10 : D;
            // A recent second sample gives the speed directly; the spacing kept by MoveTo rules
            // out a zero divisor. The velocity is a distance per animation interval, not per
            // millisecond.
            if (T - S1.Time > 23)
                FInertiaVelocity = DP + 50 > 0 ? (FPosition - S0.Pos) / (DP + 50) * Interval : 0;
            else
                FInertiaVelocity = (S1.Pos - S0.Pos) / (S1.Time - S0.Time) * Interval;
        } else {
            FInertiaVelocity = 0;
        }
        FSampleCount = 0;
        if (std::fabs(FInertiaVelocity) > RestThreshold()) {
            FInertiaRunning = StartInertiaTick();
            Thrown = FInertiaRunning;
        }
    }
    // Also reached when the inertia timer does not start, so the position is still brought to
    // rest.
    if (!Thrown) {
        SpringBack();
        Snap();
    }
}

void TScrollerModel::SpringBack()
{
    if (!(FOptions & nbElastic))
        return;
    if (FPosition < FMoveMin)
        MoveTo(FMoveMin, true, mfSmooth | mfInertia);
    else if (FPosition > FMoveMax)
        MoveTo(FMoveMax, true, mfSmooth | mfInertia);
}

void TScrollerModel::Snap()
{
    // Half pages round to the even page: with a page size of 10, 25 goes to 20 and 26 to 30.
    if ((FOptions & (nbPages | nbSnapToPage)) && FPageSize != 0)
        MoveTo(RoundEven(FPosition / FPageSize) * FPageSize, true, mfSmooth | mfInertia);
}

void TScrollerModel::InertiaTick(int32_t IntervalMs)
{
    if (!FInertiaRunning)
        return;
    double K = std::abs(double(FInertiaTime));
    // Outside the normal range the time constant is held to 250 at most, whatever the inertia
    // time.
    if (InElasticZone())
        K = std::min(K, 250.0);
    FInertiaVelocity *= StepFactorAt(K, std::max(IntervalMs, 1));
    MoveTo(FPosition + FInertiaVelocity, true, mfSmooth | mfInertia);
    if (std::fabs(FInertiaVelocity) < RestThreshold()) {
        StopInertia();
        // A throw that ends in the elastic zone comes back like a drag does.
        SpringBack();
        Snap();
    }
}

void TScrollerModel::StopInertia()
{
    if (FInertiaRunning) {
        FInertiaRunning = false;
        StopInertiaTick();
    }
}

// --- smoothing ------------------------------------------------------------------

void TScrollerModel::ResetFilter()
{
    // An interval of 0 would make the time constant infinite and the
    // filter never arrive.
    double Interval = std::max(Env.AnimationInterval, 1);
    // The time is turned into a number of filter steps, and the factor leaves 1% of a stage's
    // distance after that many. A time of 320 with factor 128 and interval 16 gives 10 steps and a
    // factor of about 0.63.
    double T = std::fabs(double(FSmoothingTime)) * Env.SmoothingFactor / (Interval * 256.0);
    double TP = std::max(T * kSmoothingScale, 1.0);
    FFilterFactor = std::exp(std::log(0.01) / TP);
}

void TScrollerModel::StopSmoothing()
{
    // Read before the markers are overwritten, so the timer hook is called only if something was
    // being smoothed.
    bool Was = Smoothing() || FShownSelLength != kNotSmoothing;
    FShownPosition = kNotSmoothing;
    FShownSelLength = kNotSmoothing;
    if (Was)
        StopSmoothingTick();
}

void TScrollerModel::SmoothingTick(int32_t Steps)
{
    if (!Smoothing())
        return;
    double Before = ShownValue();
    double BeforeLen = FShownSelLength;
    Steps = std::clamp(Steps, 1, 1000);
    double F = FFilterFactor;
    for (int32_t I = 0; I < Steps; ++I) {
        // The first stage approaches the target and the second follows the first, which makes the
        // start gentle. From 0 to 100 with F = 0.5 the second stage shows 25, then 50.
        FFilterPos[0] = FPosition + (FFilterPos[0] - FPosition) * F;
        FFilterPos[1] = FFilterPos[0] + (FFilterPos[1] - FFilterPos[0]) * F;
        if (FShownSelLength != kNotSmoothing) {
            FFilterLen[0] = FSelLength + (FFilterLen[0] - FSelLength) * F;
            FFilterLen[1] = FFilterLen[0] + (FFilterLen[1] - FFilterLen[0]) * F;
        }
    }
    FShownPosition = FFilterPos[1];
    if (FShownSelLength != kNotSmoothing)
        FShownSelLength = FFilterLen[1];
    bool Arrived = std::fabs(FShownPosition - FPosition) < RestThreshold() &&
                   (FShownSelLength == kNotSmoothing || std::fabs(FShownSelLength - FSelLength) < RestThreshold());
    // Stopping makes ShownValue fall back to the exact FPosition, so the comparison below also
    // reports this last small step.
    if (Arrived)
        StopSmoothing();
    if (ShownValue() != Before || FShownSelLength != BeforeLen) {
        KnobChanged();
        DoChange();
    }
}

double TScrollerModel::ShownValue() const
{
    double V = Smoothing() ? FShownPosition : FPosition;
    V = std::clamp(V, FMin, FMax);
    return (FOptions & nbElastic) ? ElasticShown(V) : V;
}

double TScrollerModel::ElasticShown(double V) const
{
    // The arctangent flattens the overshoot: with a zone of 300, a value 300 past the edge is
    // shown only about 50 past it. The zone test also keeps the divisor positive.
    if (V < FMoveMin && FMoveMin > FMin) {
        double Zone = FMoveMin - FMin;
        return FMoveMin - std::atan((FMoveMin - V) / Zone * 4) * 0.125 * Zone;
    }
    if (V > FMoveMax && FMax > FMoveMax) {
        double Zone = FMax - FMoveMax;
        return FMoveMax + std::atan((V - FMoveMax) / Zone * 4) * 0.125 * Zone;
    }
    return V;
}

// --- knob geometry ----------------------------------------------------------------

int32_t TScrollerModel::KnobLength(const TKnobInput& In) const
{
    double R = FMoveMax - FMoveMin;
    double Track = In.TrackLength;
    double Len;
    if (FOptions & nbCanSelect) {
        // The knob spans the selection: K = (Track - K) / R * SelLength.
        double L = FSelLength;
        // For example, a track of 200, R = 100 and a selection of 25 give 200 * 25 / 125 = 40.
        Len = R + L > 0 ? Track * L / (R + L) : Track;
        Len = std::max(Len, 3.0 * In.LineWidth);
    } else if (FOptions & nbPages) {
        Len = In.ClientHeight;
    } else if (FOptions & nb1To1KnobWidth) {
        // The travel left over equals the range, so one pixel is one unit. A range longer than the
        // track makes this negative, and the later limits raise it.
        Len = Track - R;
    } else {
        Len = R + 1 > 0 ? Track / (R + 1) : Track;
    }
    int32_t K = ToPixels(Len);
    if (!(FOptions & nbReversed)) {
        // The minimum is Scale22, or two thirds of a short track: 24 pixels allow 16. The result
        // may still exceed the track until FinishKnobLength cuts it.
        K = std::max(K, std::min(In.TrackLength * 2 / 3, In.Scale22));
        K = std::max(K, In.Scale11);
    }
    if (FOptions & nbShowNumber)
        K = std::max(K, In.NumberWidth + In.Scale16);
    return K;
}

int32_t TScrollerModel::FinishKnobLength(int32_t Length, const TKnobInput& In) const
{
    Length = std::min(Length, In.TrackLength);
    // Rounds down to a multiple of Scale3 but keeps at least one: with 3, 50 becomes 48 and 2
    // becomes 3.
    if ((FOptions & nbSnapKnobWidth) && In.SnapStyle && In.Scale3 > 0)
        Length = std::max(Length / In.Scale3 * In.Scale3, In.Scale3);
    return std::max(Length, 0);
}

int32_t TScrollerModel::KnobOffset(int32_t TrackLength, int32_t KnobLength, double V) const
{
    double R = FMoveMax - FMoveMin;
    // An empty (or inverted) normal range has nowhere to move: the knob
    // rests at the start instead of dividing by zero.
    if (!(R > 0))
        return 0;
    // The offset is not limited to the track: with 160 pixels of travel over 0..100, 25 gives 40
    // and -10 gives -16.
    return ToPixels(RoundEven(double(TrackLength - KnobLength) / R * (V - FMoveMin)));
}

double TScrollerModel::ValueAtOffset(int32_t TrackLength, int32_t KnobLength, int32_t Offset) const
{
    int32_t Span = TrackLength - KnobLength;
    // A knob that fills the track has no travel to divide by, so its only value is the start.
    if (Span <= 0)
        return FMoveMin;
    return FMoveMin + double(Offset) * (FMoveMax - FMoveMin) / Span;
}

// --- wheel --------------------------------------------------------------------------

double TScrollerModel::WheelDistance(int32_t Delta, uint32_t WheelLines, bool Reversed) const
{
    double Line = std::fabs(FLineSize);
    double D;
    // Here only the sign of Delta counts, one line size per call: with FMax = 100 and a line of
    // 10, a Delta of 240 still moves 10. Smaller lines scale with Delta, so 120 at 3 lines of 1
    // moves 3.
    if ((FOptions & nbPages) || FLineSize < 0 || Line >= FMax / 16)
        D = Sign(Delta) * Line;
    else if (WheelLines == 0xFFFFFFFFu)
        // "One page per notch": the lines would be 2^32 - 1 of them.
        D = Delta / 120.0 * std::fabs(FPageSize);
    else
        D = Delta * double(WheelLines) / 120.0 * Line;
    return Reversed ? -D : D;
}
