// The timers' portable arithmetic and tick bookkeeping: the frame period
// from each of its sources, the step factor, the video tick's due time and
// the counter the timer thread and the GUI thread share.
#include "text/AnimationTimer.h"
#include "text/QuickTimers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TFrameCase {
    const char* Name;
    TFrameTiming Timing;
    int32_t Frames;
    int32_t Expected;
};

TFrameTiming Composition(uint32_t Num, uint32_t Den, bool Mode = false, uint32_t Hz = 0)
{
    return {true, Num, Den, Mode, Hz};
}
TFrameTiming DisplayOnly(uint32_t Hz) { return {false, 0, 0, true, Hz}; }

TEST(FramePeriod, EachSourceAndItsFallback)
{
    const TFrameCase Cases[] = {
        {"60 Hz composition", Composition(60, 1), 0, 16},
        {"144 Hz composition, doubled to 12", Composition(144, 1), 0, 12},
        {"30 Hz composition is too slow, 30 Hz mode below 50", Composition(30, 1, true, 30), 0, -16},
        {"59.94 Hz composition", Composition(60000, 1001), 0, 16},
        {"two frames at 60 Hz", Composition(60, 1), 1, 33},
        {"144 Hz display mode halved to 72", DisplayOnly(144), 0, -13},
        {"60 Hz display mode", DisplayOnly(60), 0, -16},
        {"75 Hz display mode", DisplayOnly(75), 0, -13},
        {"240 Hz display mode halved twice", DisplayOnly(240), 0, -16},
        {"the hardware's default rate", DisplayOnly(1), 0, -16},
        {"nothing answers", TFrameTiming{}, 0, -16},
        {"nothing answers, three frames", TFrameTiming{}, 2, -50},
        // A zero numerator from the system falls back as missing timing.
        {"zero numerator, 144 Hz mode", Composition(0, 1, true, 144), 0, -13},
        {"zero numerator, nothing else", Composition(0, 1), 0, -16},
        {"zero denominator", Composition(60, 0, true, 60), 0, -16},
    };
    for (const TFrameCase& C : Cases) EXPECT_EQ(FramePeriodFrom(C.Frames, C.Timing), C.Expected) << C.Name;
}

TEST(StepFactor, ShrinksToOnePercentInTheTimeConstant)
{
    EXPECT_NEAR(StepFactorAt(600, 16), 0.8844, 5e-5);
    EXPECT_NEAR(StepFactorAt(650, 16), 0.8928, 5e-5);
    // 100 ms at 10 ms per tick: ten steps leave 1 %.
    double Left = 1;
    for (int I = 0; I < 10; ++I) Left *= StepFactorAt(100, 10);
    EXPECT_NEAR(Left, 0.01, 1e-12);
    EXPECT_EQ(StepFactorAt(0.5, 16), 0);
    EXPECT_EQ(StepFactorAt(-600, 16), 0);

    // Without the shared timer the measured frame interval is used.
    ASSERT_EQ(AnimationTimer, nullptr);
    const int32_t Saved = AnimationInterval;
    AnimationInterval = 16;
    EXPECT_DOUBLE_EQ(StepFactor(600), StepFactorAt(600, 16));
    AnimationInterval = 8;
    EXPECT_DOUBLE_EQ(StepFactor(600), StepFactorAt(600, 8));
    AnimationInterval = Saved;
}

TEST(VideoDueTime, NearestBlankOneIntervalAheadOrNothing)
{
    const int64_t F = 10000000;                 // 100 ns counter
    const int64_t P = F / 60;                   // 60 Hz
    struct {
        const char* Name;
        int64_t IntervalTicks, Period, ToBlank, Frequency;
        int32_t IntervalMs, Expected;
    } Cases[] = {
        {"blank in 5 ms, next but one is nearest to 16 ms", 16 * F / 1000, P, F / 200, F, 16, 23},
        {"blank right now", 16 * F / 1000, P, 0, F, 16, 18},
        {"late: the blank was 3 ms ago", 16 * F / 1000, P, -3 * F / 1000, F, 16, 15},
        {"at most 1.5 intervals", 10 * F / 1000, P, 14 * F / 1000, F, 10, 15},
        {"a blank far in the past counts as now", 16 * F / 1000, P, -1000 * P, F, 16, 18},
        // A zero period or frequency would divide by zero on the timer
        // thread: no due time, the plain period stays.
        {"zero refresh period", 16 * F / 1000, 0, F / 200, F, 16, 0},
        {"negative refresh period", 16 * F / 1000, -P, F / 200, F, 16, 0},
        {"zero frequency", 0, P, F / 200, 0, 16, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(VideoDueTime(C.IntervalTicks, C.Period, C.ToBlank, C.Frequency, C.IntervalMs), C.Expected)
            << C.Name;
    // Out of the range of a due time (beyond 32 bits, or before now): 1 ms.
    EXPECT_EQ(VideoDueTime(1000000000000, 1, 0, 1, 16), 1);
    EXPECT_EQ(VideoDueTime(0, 1000, -400, 1000, 16), 1);
}

TEST(TickCounter, CoalescesWhileQueuedAndLosesNothing)
{
    TTickCounter T;
    uint32_t Missed = 99;
    ASSERT_TRUE(T.Coalesce(Missed));
    EXPECT_EQ(Missed, 0u);
    EXPECT_TRUE(T.Pending());
    // Nine more ticks while the GUI thread is blocked: counted, not posted.
    for (int I = 0; I < 9; ++I) EXPECT_FALSE(T.Coalesce(Missed));
    EXPECT_EQ(T.Take(0), 9u);
    EXPECT_FALSE(T.Pending());
    // A tick during the event posts again at once...
    ASSERT_TRUE(T.Coalesce(Missed));
    EXPECT_EQ(Missed, 0u);
    // ...and those behind it come with the next delivery.
    EXPECT_FALSE(T.Coalesce(Missed));
    EXPECT_FALSE(T.Coalesce(Missed));
    EXPECT_EQ(T.Take(0), 2u);
    T.Reset();
    EXPECT_FALSE(T.Pending());
    EXPECT_EQ(T.Missed(), 0u);
}

// A timer thread and a GUI thread side by side: every tick is delivered or
// reported as missed exactly once.
TEST(TickCounter, EveryTickAccountedForAcrossThreads)
{
    TTickCounter T;
    constexpr uint32_t Ticks = 200000;
    std::atomic<uint32_t> Posted{0};          // messages "in the queue"
    std::atomic<uint32_t> PostedMissed{0};
    std::atomic<bool> Done{false};
    std::thread Timer([&] {
        for (uint32_t I = 0; I < Ticks; ++I) {
            uint32_t M = 0;
            if (T.Coalesce(M)) {
                PostedMissed.fetch_add(M);
                Posted.fetch_add(1);
            }
        }
        Done = true;
    });
    uint64_t Delivered = 0, Missed = 0, Taken = 0;
    for (;;) {
        bool Finished = Done.load();
        while (Taken < Posted.load()) {
            ++Taken;
            ++Delivered;
            Missed += T.Take(0);
        }
        if (Finished && Taken == Posted.load()) break;
    }
    Timer.join();
    // A tick counted just as the GUI thread took the count rides on the
    // next message; whatever is still counted goes with the next one.
    Missed += PostedMissed.load() + T.Missed();
    EXPECT_EQ(Delivered + Missed, Ticks);
}

}  // namespace
