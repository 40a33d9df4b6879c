// The portable half of the timers: the frame period and the animation step
// factor computed from values the caller gathers, the tick bookkeeping that
// the timer thread and the GUI thread share, and the video tick's due time.
// QuickTimers_win.h holds the timer components over the system's timer
// queues.
#pragma once

#include <atomic>
#include <cstdint>

// What FramePeriod reads from the system. Fields of a source that did not
// answer are ignored.
struct TFrameTiming {
    // Desktop composition is on and its timing query succeeded.
    bool Composition = false;
    uint32_t RefreshNumerator = 0;
    uint32_t RefreshDenominator = 0;
    // The current display mode could be read.
    bool DisplayMode = false;
    uint32_t DisplayFrequency = 0;   // Hz; 0 and 1 mean "the hardware's default"
};

// Milliseconds for Frames + 1 frames: positive when measured from desktop
// composition, negative when taken from the display mode or the default of
// 60 Hz. A zero refresh numerator counts as missing composition timing.
int32_t FramePeriodFrom(int32_t Frames, const TFrameTiming& Timing);

// exp(ln(0.01) * IntervalMs / TimeConstant): the factor by which a distance
// shrinks per tick when 99 % of it is to vanish in TimeConstant
// milliseconds; 0 for a TimeConstant below 1.
double StepFactorAt(double TimeConstant, double IntervalMs);
// The same at the shared animation timer's interval (AnimationInterval
// while the timer is not held).
double StepFactor(double TimeConstant);

// The video tick's next due time in milliseconds: the vertical blank
// nearest to one interval ahead, plus 2 ms, at most 1.5 intervals. All
// counter values are in performance-counter ticks; ToBlank is the time from
// now to the next blank. Returns 0 when the values cannot give a period (a
// refresh period or frequency of 0 or below): the caller keeps the plain
// period then.
int32_t VideoDueTime(int64_t IntervalTicks, int64_t RefreshPeriod, int64_t ToBlank, int64_t Frequency,
                     int32_t IntervalMs);

// The ticks of one timer as the timer thread and the GUI thread share them.
// The timer thread calls Coalesce (or Plain) on each tick, the GUI thread
// Take when a tick message arrives. Every tick is either delivered as a
// message or counted in the missed ticks of a later delivery: none is lost,
// also not while the GUI thread is inside the event.
class TTickCounter {
public:
    // Timer thread, coalescing: true when a message must be posted now, with
    // Missed the ticks not reported yet; false when a message is already
    // queued and this tick was counted instead.
    bool Coalesce(uint32_t& Missed)
    {
        if (FPending.exchange(true, std::memory_order_acq_rel)) {
            FMissed.fetch_add(1, std::memory_order_acq_rel);
            return false;
        }
        Missed = FMissed.exchange(0, std::memory_order_acq_rel);
        return true;
    }
    // GUI thread, on a tick message carrying Posted missed ticks: the
    // missed ticks to report with this delivery. The next tick posts again.
    uint32_t Take(uint32_t Posted)
    {
        uint32_t Missed = Posted + FMissed.exchange(0, std::memory_order_acq_rel);
        FPending.store(false, std::memory_order_release);
        return Missed;
    }
    bool Pending() const { return FPending.load(std::memory_order_acquire); }
    uint32_t Missed() const { return FMissed.load(std::memory_order_acquire); }
    void Reset()
    {
        FPending.store(false, std::memory_order_release);
        FMissed.store(0, std::memory_order_release);
    }
    void ClearPending() { FPending.store(false, std::memory_order_release); }

private:
    std::atomic<bool> FPending{false};
    std::atomic<uint32_t> FMissed{0};
};
