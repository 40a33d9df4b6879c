// The scrollers' value model: clamping, selection, the move flags, the
// smoothing filter, inertia, the elastic display, the knob and the wheel.
#include "controls/ScrollerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A model whose hooks record what a control would do; the animation timer
// runs when the test ticks it.
class TRecorder : public TScrollerModel {
public:
    double Clock = 1000;
    int Changes = 0, Releases = 0;
    bool SmoothTick = false, InertiaTickOn = false;
    bool TimerRuns = true;

    // Ticks until both animations stop; answers the ticks taken.
    int RunAnimations(int Limit = 10000)
    {
        int N = 0;
        while ((SmoothTick || InertiaTickOn) && N < Limit) {
            Clock += Env.AnimationInterval;
            if (InertiaTickOn)
                InertiaTick(Env.AnimationInterval);
            if (SmoothTick)
                SmoothingTick(1);
            ++N;
        }
        return N;
    }

protected:
    double Now() override { return Clock; }
    void DoChange() override { ++Changes; }
    void DoRelease() override { ++Releases; }
    bool StartSmoothingTick() override
    {
        if (!TimerRuns)
            return false;
        SmoothTick = true;
        SmoothingTick(1);
        return true;
    }
    void StopSmoothingTick() override { SmoothTick = false; }
    bool StartInertiaTick() override
    {
        InertiaTickOn = TimerRuns;
        return TimerRuns;
    }
    void StopInertiaTick() override { InertiaTickOn = false; }
};

TEST(ScrollerModel, CreatedWithTheDefaults)
{
    TRecorder M;
    EXPECT_EQ(M.Min(), 0);
    EXPECT_EQ(M.Max(), 100);
    EXPECT_EQ(M.MoveMin(), 0);
    EXPECT_EQ(M.MoveMax(), 100);
    EXPECT_EQ(M.SelMin(), 0);   // 2^-16 is dropped without nbCanSelect
    EXPECT_EQ(M.LineSize(), 1);
    EXPECT_EQ(M.PageSize(), 10);
    EXPECT_EQ(M.Options(), uint32_t(nbHideArrows | nbSlideKnob));
    EXPECT_FALSE(M.Smoothing());
}

TEST(ScrollerModel, ClampPositionTable)
{
    struct Case {
        TNumBarOptions Options;
        double SelLength, In, Out;
    } Cases[] = {
        {0, 10, 95, 90},          {nbEndless, 10, 95, 0},   {nbEndless, 10, -5, 90},
        {nbInteger, 0, 2.5, 2},   {nbInteger, 0, 3.5, 4},   {0, 0, -1, 0},
        {0, 0, 150, 100},         {0, 0, 42.25, 42.25},
    };
    for (const Case& C : Cases) {
        TRecorder M;
        M.SetOptions(C.Options | (C.SelLength > 0 ? uint32_t(nbCanSelect) : 0u));
        M.SetSelLength(C.SelLength);
        ASSERT_EQ(M.SelLength(), C.SelLength);
        EXPECT_EQ(M.ClampPosition(C.In), C.Out) << "options " << C.Options << " in " << C.In;
    }
    TRecorder M;
    M.SetOptions(nbInteger);
    M.SetPosition(2.5);
    EXPECT_EQ(M.Position(), 2);
    M.SetPosition(3.5);
    EXPECT_EQ(M.Position(), 4);
}

TEST(ScrollerModel, SelectionIsOrderedRaisedToSelMinAndKeptInside)
{
    TRecorder M;
    M.SetOptions(nbCanSelect);
    M.SetSelMin(4);
    EXPECT_EQ(M.SelMin(), 4);
    M.ApplySelection(60, 40);   // reversed ends
    EXPECT_EQ(M.Position(), 40);
    EXPECT_EQ(M.SelLength(), 20);
    M.ApplySelection(50, 51);   // shorter than SelMin: grows around the centre
    EXPECT_DOUBLE_EQ(M.Position(), 48.5);
    EXPECT_EQ(M.SelLength(), 4);
    M.ApplySelection(99, 120);  // end beyond Max: clamped as a point
    EXPECT_EQ(M.Position(), 96);
    EXPECT_EQ(M.SelLength(), 4);
    // Once options without nbCanSelect are set, the selection has no length
    // and SelMin is refused.
    TRecorder N;
    N.SetOptions(nbHideArrows);
    N.SetSelMin(5);
    EXPECT_EQ(N.SelMin(), 0);
    N.SetSelLength(10);
    EXPECT_EQ(N.SelLength(), 0);
    // SelMin is limited to the range.
    M.SetSelMin(500);
    EXPECT_EQ(M.SelMin(), 100);
}

TEST(ScrollerModel, SetRangeAndNormalRange)
{
    TRecorder M;
    M.SetPosition(80);
    M.SetMax(50);
    EXPECT_EQ(M.Max(), 50);
    EXPECT_EQ(M.MoveMax(), 50);
    EXPECT_EQ(M.Position(), 50);
    M.SetMoveMax(500);   // clamped into [Min, Max]
    EXPECT_EQ(M.MoveMax(), 50);
    M.SetMoveMin(-5);
    EXPECT_EQ(M.MoveMin(), 0);
    // The elastic zone of nbAutoElastic is ScaleInt(300) on both sides.
    TRecorder E;
    E.Env.ElasticZone = 375;
    E.SetOptions(nbAutoElastic | nbElastic);
    E.SetRange(0, 100, 0);
    EXPECT_EQ(E.Min(), -375);
    EXPECT_EQ(E.Max(), 475);
    EXPECT_EQ(E.MoveMin(), 0);
    EXPECT_EQ(E.MoveMax(), 100);
    // Without animations there is no zone.
    TRecorder F;
    F.Env.FancyAnimations = 0;
    F.SetOptions(nbAutoElastic);
    F.SetRange(0, 100, 0);
    EXPECT_EQ(F.Min(), 0);
    EXPECT_EQ(F.Max(), 100);
}

TEST(ScrollerModel, MoveToFlags)
{
    // Without flag 1 there is no smoothing; OnChange fires at once.
    TRecorder M;
    M.SetSmoothingTime(300);
    M.MoveTo(50, true, 0);
    EXPECT_FALSE(M.Smoothing());
    EXPECT_EQ(M.Changes, 1);
    // Flag 1 starts smoothing; the tick reports the change, not MoveTo.
    M.Changes = 0;
    M.MoveTo(80, true, mfSmooth);
    EXPECT_TRUE(M.Smoothing());
    EXPECT_TRUE(M.SmoothTick);
    EXPECT_EQ(M.Changes, 1);   // the immediate tick's
    EXPECT_GT(M.ShownPosition(), 50);
    EXPECT_LT(M.ShownPosition(), 80);
    // Not notified and unchanged: nothing.
    TRecorder N;
    N.MoveTo(0, true, 0);
    EXPECT_EQ(N.Changes, 0);
    N.MoveTo(10, false, 0);
    EXPECT_EQ(N.Changes, 0);
    // Flag 8 releases, also when nothing moved.
    N.MoveTo(10, true, mfGestureEnd);
    EXPECT_EQ(N.Releases, 1);
    // Flag 16 keeps the whole selection inside the normal range.
    TRecorder K;
    K.SetOptions(nbCanSelect | nbElastic);
    K.SetRange(-50, 150, 0);
    K.SetMoveMin(0);
    K.SetMoveMax(100);
    K.MoveTo(95, 10, true, mfKeepInside);
    EXPECT_EQ(K.Position(), 90);
    K.MoveTo(-20, 10, true, mfKeepInside);
    EXPECT_EQ(K.Position(), 0);
    K.MoveTo(-20, 10, true, 0);
    EXPECT_EQ(K.Position(), -20);
}

TEST(ScrollerModel, SmoothingConvergesAndStops)
{
    struct Case {
        int32_t SmoothingTime, Interval;
        TNumBarOptions Options;
    } Cases[] = {{350, 16, 0}, {350, 16, nbInteger}, {2000, 7, 0}, {1, 16, 0}, {350, 0, 0}, {-350, 16, nbCanSelect}};
    for (const Case& C : Cases) {
        TRecorder M;
        M.Env.AnimationInterval = C.Interval;
        M.SetOptions(C.Options);
        M.SetSmoothingTime(C.SmoothingTime);
        M.MoveTo(100, M.SelLength(), true, mfSmooth);
        if (C.SmoothingTime < 0)
            M.MoveTo(40, 20, true, mfSmooth);
        std::vector<double> Shown;
        int Ticks = 0;
        double Last = 0;
        bool Monotone = true;
        while (M.SmoothTick && Ticks < 100000) {
            M.SmoothingTick(1);
            double V = M.ShownValue();
            if (C.SmoothingTime > 0 && V < Last)
                Monotone = false;
            Last = V;
            ++Ticks;
        }
        EXPECT_FALSE(M.SmoothTick) << C.SmoothingTime << "/" << C.Interval << ": the tick is still registered";
        EXPECT_FALSE(M.Smoothing());
        EXPECT_LT(Ticks, 2000) << C.SmoothingTime << "/" << C.Interval;
        EXPECT_TRUE(Monotone) << "the cascaded filter overshoots";
        EXPECT_EQ(M.ShownValue(), M.Position());
    }
    // Timed as the setting says: T = 350 x 128 / (16 x 256) ~ 10.9 ticks for
    // each stage to cover 99 %, so half-way is reached in neither 1 nor 30.
    TRecorder M;
    M.SetSmoothingTime(350);
    M.MoveTo(100, true, mfSmooth);
    int Half = 0;
    while (M.ShownValue() < 50 && Half < 100) {
        M.SmoothingTick(1);
        ++Half;
    }
    EXPECT_GT(Half, 1);
    EXPECT_LT(Half, 30);
    // Several steps in one tick go as far as the same number of ticks.
    TRecorder A, B;
    A.SetSmoothingTime(350);
    B.SetSmoothingTime(350);
    A.MoveTo(100, true, mfSmooth);
    B.MoveTo(100, true, mfSmooth);
    A.SmoothingTick(3);
    for (int I = 0; I < 3; ++I)
        B.SmoothingTick(1);
    EXPECT_DOUBLE_EQ(A.ShownPosition(), B.ShownPosition());
}

TEST(ScrollerModel, SmoothingOffJumps)
{
    struct Case {
        int32_t SmoothingTime, Factor;
        bool TimerRuns;
    } Cases[] = {{0, 128, true}, {350, 0, true}, {350, -5, true}, {350, 128, false}};
    for (const Case& C : Cases) {
        TRecorder M;
        M.Env.SmoothingFactor = C.Factor;
        M.TimerRuns = C.TimerRuns;
        M.SetSmoothingTime(C.SmoothingTime);
        M.MoveTo(70, true, mfSmooth);
        EXPECT_FALSE(M.Smoothing());
        EXPECT_EQ(M.ShownValue(), 70);
        EXPECT_EQ(M.Changes, 1);
    }
    // Changing the time while smoothing jumps to the target and unregisters.
    TRecorder M;
    M.SetSmoothingTime(350);
    M.MoveTo(70, true, mfSmooth);
    ASSERT_TRUE(M.SmoothTick);
    M.SetSmoothingTime(100);
    EXPECT_FALSE(M.SmoothTick);
    EXPECT_EQ(M.ShownValue(), 70);
}

// A drag of samples every 30 ms from 0 to 40, released at once.
void Throw(TRecorder& M, double Step = 4, int Count = 10)
{
    M.ResetSpeedSamples();
    for (int I = 1; I <= Count; ++I) {
        M.Clock += 30;
        M.MoveTo(M.Position() + Step, true, mfSpeedSample);
    }
    M.Clock += 5;
    M.ReleaseScroller();
}

TEST(ScrollerModel, InertiaRunsOnAndStops)
{
    TRecorder M;
    M.SetMax(1000);
    M.SetInertiaTime(1500);
    Throw(M);
    EXPECT_EQ(M.Releases, 1);
    ASSERT_TRUE(M.InertiaTickOn);
    // (p1 - p0) / (t1 - t0) x 16: 4 per 30 ms.
    EXPECT_NEAR(M.InertiaVelocity(), 4.0 / 30 * 16, 1e-9);
    double Released = M.Position();
    int Ticks = M.RunAnimations();
    EXPECT_FALSE(M.InertiaTickOn) << "inertia never stopped";
    EXPECT_LT(Ticks, 10000);
    EXPECT_GT(M.Position(), Released + 10);
    EXPECT_LT(std::fabs(M.InertiaVelocity()), M.RestThreshold());
    // A later release reads the samples as the throw's speed.
    TRecorder L;
    L.SetMax(1000);
    L.SetInertiaTime(1500);
    L.ResetSpeedSamples();
    L.Clock += 30;
    L.MoveTo(10, true, mfSpeedSample);
    L.Clock += 30;
    L.MoveTo(20, true, mfSpeedSample);
    L.Clock += 100;   // now - t1 > 23, D = 80: D' = ((1 + 8)^2 - 1) x 10 = 800
    L.ReleaseScroller();
    EXPECT_NEAR(L.InertiaVelocity(), (20.0 - 10) / (800 + 50) * 16, 1e-9);
}

TEST(ScrollerModel, InertiaNeedsTwoSpeedSamples)
{
    for (int Count : {0, 1}) {
        TRecorder M;
        M.SetMax(1000);
        M.SetInertiaTime(1500);
        Throw(M, 4, Count);
        EXPECT_FALSE(M.InertiaTickOn) << Count << " sample(s) started a throw";
        EXPECT_EQ(M.InertiaVelocity(), 0);
        EXPECT_EQ(M.Releases, 1);
    }
    // Samples closer than 24 ms are one sample.
    TRecorder M;
    M.SetMax(1000);
    M.SetInertiaTime(1500);
    M.MoveTo(5, true, mfSpeedSample);
    M.Clock += 10;
    M.MoveTo(10, true, mfSpeedSample);
    EXPECT_EQ(M.SampleCount(), 1);
    M.Clock += 10;
    M.ReleaseScroller();
    EXPECT_FALSE(M.InertiaTickOn);
    // Without fancy animations nothing is thrown.
    TRecorder F;
    F.Env.FancyAnimations = 0;
    F.SetMax(1000);
    F.SetInertiaTime(1500);
    Throw(F);
    EXPECT_FALSE(F.InertiaTickOn);
}

TEST(ScrollerModel, ElasticZoneIsCompressedAndSpringsBack)
{
    TRecorder M;
    M.SetOptions(nbElastic);
    M.SetRange(-60, 160, 0);
    M.SetMoveMin(0);
    M.SetMoveMax(100);
    M.MoveTo(-60, true, 0);
    EXPECT_NEAR(M.ShownValue(), -9.94, 0.01);
    EXPECT_EQ(M.ElasticShown(0), 0);
    EXPECT_NEAR(M.ElasticShown(160), 100 + std::atan(4.0) * 0.125 * 60, 1e-12);
    M.ReleaseScroller();
    EXPECT_EQ(M.Position(), 0);
    M.MoveTo(130, true, 0);
    M.ReleaseScroller();
    EXPECT_EQ(M.Position(), 100);
    // With smoothing the way back is animated and ends at the edge.
    M.SetSmoothingTime(350);
    M.MoveTo(-40, true, 0);
    M.ReleaseScroller();
    EXPECT_EQ(M.Position(), 0);
    EXPECT_TRUE(M.Smoothing());
    M.RunAnimations();
    EXPECT_EQ(M.ShownValue(), 0);
    // A throw that runs into the zone comes back after it stops.
    TRecorder T;
    T.SetOptions(nbElastic);
    T.SetRange(-60, 160, 0);
    T.SetMoveMin(0);
    T.SetMoveMax(100);
    T.SetInertiaTime(1500);
    T.MoveTo(60, true, 0);
    Throw(T, 4);
    ASSERT_TRUE(T.InertiaTickOn);
    T.RunAnimations();
    EXPECT_FALSE(T.InertiaTickOn);
    EXPECT_EQ(T.Position(), 100);
}

TEST(ScrollerModel, SnapToPage)
{
    struct Case {
        TNumBarOptions Options;
        double In, Out;
    } Cases[] = {{nbSnapToPage, 26, 30}, {nbSnapToPage, 24, 20}, {nbPages, 25, 20}, {0, 26, 26}};
    for (const Case& C : Cases) {
        TRecorder M;
        M.SetOptions(C.Options);
        M.MoveTo(C.In, true, 0);
        M.ReleaseScroller();
        EXPECT_EQ(M.Position(), C.Out) << C.Options;
    }
}

TKnobInput Track(int32_t Length)
{
    TKnobInput In;
    In.TrackLength = Length;
    In.ClientHeight = 17;
    return In;
}

TEST(ScrollerModel, KnobGeometry)
{
    TRecorder M;
    TKnobInput In = Track(202);
    // 202 / (100 + 1) = 2, raised to min(134, 22).
    EXPECT_EQ(M.KnobLength(In), 22);
    EXPECT_EQ(M.KnobOffset(202, 22, 0), 0);
    EXPECT_EQ(M.KnobOffset(202, 22, 100), 180);
    EXPECT_EQ(M.KnobOffset(202, 22, 50), 90);
    EXPECT_DOUBLE_EQ(M.ValueAtOffset(202, 22, 90), 50);
    // A short track: two thirds of it, at least 11.
    EXPECT_EQ(M.KnobLength(Track(24)), 16);
    EXPECT_EQ(M.KnobLength(Track(9)), 11);
    EXPECT_EQ(M.FinishKnobLength(11, Track(9)), 9);
    // nbPages: the client height; nb1To1KnobWidth: track less the range.
    M.SetOptions(nbPages);
    EXPECT_EQ(M.KnobLength(In), 22);
    In.ClientHeight = 40;
    EXPECT_EQ(M.KnobLength(In), 40);
    M.SetOptions(nb1To1KnobWidth);
    EXPECT_EQ(M.KnobLength(In), 102);
    // nbReversed drops the minimum; nbShowNumber raises to the number.
    M.SetOptions(nbReversed);
    EXPECT_EQ(M.KnobLength(In), 2);
    M.SetOptions(nbShowNumber);
    In.NumberWidth = 30;
    EXPECT_EQ(M.KnobLength(In), 46);
    // A selection's extent: K = T x L / (R + L), at least 3 line widths.
    M.SetOptions(nbCanSelect);
    M.SetSelLength(25);
    EXPECT_EQ(M.KnobLength(Track(250)), 50);
    M.SetSelLength(0);
    In.LineWidth = 9;
    EXPECT_EQ(M.KnobLength(In), 27);
    // Snapped to multiples of ScaleInt(3) for the default style only.
    M.SetOptions(nbSnapKnobWidth);
    TKnobInput S = Track(202);
    S.SnapStyle = true;
    EXPECT_EQ(M.FinishKnobLength(23, S), 21);
    S.SnapStyle = false;
    EXPECT_EQ(M.FinishKnobLength(23, S), 23);
}

TEST(ScrollerModel, KnobGeometryWithAnEmptyMovementRange)
{
    // MoveMin = MoveMax: the mapping would divide by zero.
    TRecorder M;
    M.SetMoveMin(40);
    M.SetMoveMax(40);
    M.SetPosition(40);
    EXPECT_EQ(M.KnobOffset(200, 22, 40), 0);
    EXPECT_EQ(M.KnobOffset(200, 22, 90), 0);
    EXPECT_EQ(M.ValueAtOffset(200, 22, 50), 40);
    // An empty full range too, and the knob lengths stay within the track.
    TRecorder E;
    E.SetRange(5, 5, 0);
    for (TNumBarOptions O : {0u, uint32_t(nb1To1KnobWidth), uint32_t(nbCanSelect), uint32_t(nbReversed)}) {
        E.SetOptions(O);
        int32_t K = E.FinishKnobLength(E.KnobLength(Track(200)), Track(200));
        EXPECT_GE(K, 0);
        EXPECT_LE(K, 200);
        EXPECT_EQ(E.KnobOffset(200, K, 5), 0);
    }
    // Normal range inverted: MoveMin above MoveMax.
    TRecorder I;
    I.SetMoveMin(60);
    I.SetMoveMax(20);
    EXPECT_EQ(I.KnobOffset(200, 22, 30), 0);
    int32_t K = I.KnobLength(Track(200));
    EXPECT_GE(K, 0);
    // A huge range against a tiny one: the offset stays an int.
    TRecorder H;
    H.SetRange(0, 1e300, 0);
    EXPECT_EQ(H.KnobOffset(200, 22, 0), 0);
    H.SetMoveMax(1e-300);
    H.SetPosition(1e300);
    EXPECT_LE(H.KnobOffset(200, 22, 1e300), 1000000000);
}

TEST(ScrollerModel, WheelStepTable)
{
    struct Case {
        double LineSize, Max, PageSize;
        TNumBarOptions Options;
        int32_t Delta;
        uint32_t Lines;
        bool Reversed;
        double Distance;
    } Cases[] = {
        {10, 100, 10, 0, 120, 3, false, 10},      // 10 >= 100 / 16: one LineSize per notch
        {10, 100, 10, 0, 360, 3, false, 10},      // ... also for three notches at once
        {1, 100, 10, 0, 120, 3, false, 3},        // three lines
        {1, 100, 10, 0, -240, 3, false, -6},
        {1, 100, 10, 0, 120, 3, true, -3},        // the reversing shift flag
        {1, 100, 10, nbPages, 240, 3, false, 1},  // nbPages: one per turn event
        {-2, 100, 10, 0, 120, 3, false, 2},       // negative LineSize: the sign
        {1, 100, 10, 0, 60, 3, false, 1.5},       // a half notch
        {1, 100, 25, 0, 120, 0xFFFFFFFFu, false, 25},   // one page per notch
        {1, 100, 25, 0, -240, 0xFFFFFFFFu, false, -50},
        {1, 100, 25, 0, 120, 0, false, 0},
    };
    for (const Case& C : Cases) {
        TRecorder M;
        M.SetOptions(C.Options);
        M.SetLineSize(C.LineSize);
        M.SetPageSize(C.PageSize);
        M.SetMax(C.Max);
        EXPECT_DOUBLE_EQ(M.WheelDistance(C.Delta, C.Lines, C.Reversed), C.Distance)
            << "line " << C.LineSize << " delta " << C.Delta << " lines " << C.Lines;
    }
}

}  // namespace
