// Timer components that tick on a system timer-queue thread and deliver
// their event on the GUI thread through one hidden message-only window
// ("TTimerWindow", message 36860 with the timer and its missed ticks), the
// scroller timer shared by all scrollers, and the frame period of the
// display. The tick routines only post messages; OnTimer always runs on the
// thread that made the window (the first Start's).
#pragma once

#include "formlib/Classes.h"
#include "text/QuickTimers.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The tick message: the timer as its first parameter, the missed ticks as
// its second.
constexpr unsigned TickMessage = 36860;

class TQuickCustomTimer;

class TQuickBaseTimer : public TComponent {
public:
    explicit TQuickBaseTimer(TComponent* AOwner);
    ~TQuickBaseTimer() override;

    int32_t Interval() const { return FInterval; }
    // Ticks that the GUI thread could not take, folded into the event that
    // runs now; 0 outside OnTimer.
    uint32_t MissedTicks() const { return FMissedTicks; }
    // A tick message of this timer is queued and not yet handled.
    bool Pending() const { return FTicks.Pending(); }
    // Ticks counted on the timer thread since the queued tick message was
    // posted; they come with its delivery.
    uint32_t CountedTicks() const { return FTicks.Missed(); }
    bool Running() const { return FRunning; }
    void* TimerWindow() const { return FTimerWindow; }

    uint8_t UserFlag() const { return FUserFlag; }
    virtual void SetUserFlag(uint8_t Value) { FUserFlag = Value; }

    // Timer thread: the coalescing step, posting to Window when no tick of
    // this timer is queued.
    void CoalescingTick(void* Window);

protected:
    TNotifyEvent OnTimer;
    int32_t FInterval = 100;
    bool FRunning = false;
    TTickCounter FTicks;
    void* FTimerWindow = nullptr;
    uint32_t FMissedTicks = 0;
    uint8_t FUserFlag = 0;

private:
    friend class TQuickCustomTimer;
    friend struct TTimerWindowAccess;
    // The timer this one is chained to, or null.
    TQuickCustomTimer* FChainOwner = nullptr;
};

enum TQuickTimerMode { QT_Normal, QT_Video };

class TQuickCustomTimer : public TQuickBaseTimer {
public:
    explicit TQuickCustomTimer(TComponent* AOwner);
    ~TQuickCustomTimer() override;

    // Below 1 ms counts as 1 ms: a period of 0 would make a one-shot timer
    // while Enabled still said true.
    void SetInterval(int32_t Value);
    int32_t Resolution() const { return FResolution; }
    // Requests a system timer resolution of Value ms (clamped to what the
    // system offers); below 0 releases it.
    void SetResolution(int32_t Value);
    // The resolution in effect for this timer, or -1.
    int32_t RequestedResolution() const { return FRequested; }
    bool NoOverflow() const { return FNoOverflow; }
    void SetNoOverflow(bool Value) { FNoOverflow = Value; }
    TQuickTimerMode Mode() const { return FMode; }
    void SetMode(TQuickTimerMode Value) { FMode = Value; }

    // Starts the system timer (stopping it first); false when it could not
    // be created.
    virtual bool Start();
    // Deletes the system timer and waits for a running callback, then takes
    // this timer's queued tick messages out of the window's queue. Other
    // timers' messages and a quit request found on the way are posted
    // again, in their order.
    virtual void Stop();

    // Chained timers tick together with this one (coalescing), last to
    // first. A chained timer leaves the chain when it is destroyed.
    void ChainTimer(TQuickBaseTimer* Timer);
    void UnchainTimer(TQuickBaseTimer* Timer);
    int ChainedCount();

protected:
    bool Enabled() const { return FEnabled; }
    void SetEnabledField(bool Value) { FEnabled = Value; }

private:
    friend struct TTimerCallbacks;
    std::atomic<void*> FTimer{nullptr};
    TQuickTimerMode FMode = QT_Normal;
    int32_t FResolution = -1;
    int32_t FRequested = -1;
    int64_t FIntervalTicks = 0;
    int32_t FPeriod = 0;   // the period the system timer runs at now (timer thread)
    bool FEnabled = false;
    bool FNoOverflow = false;
    std::mutex FLock;
    std::vector<TQuickBaseTimer*> FChained;
};

class TQuickTimer : public TQuickCustomTimer {
public:
    using TQuickCustomTimer::TQuickCustomTimer;
    using TQuickBaseTimer::OnTimer;
    using TQuickCustomTimer::Enabled;
    void SetEnabled(bool Value);
};

// The scroller timer: one TQuickTimer with NoOverflow, made on first use.
extern TQuickTimer* ScrollerTimer;
void StartScrollerTimer(int32_t Interval, const TNotifyEvent& Handler);
// Stops the scroller timer when Handler (code and object) is its OnTimer.
bool StopScrollerTimer(const TNotifyEvent& Handler);
// Stops the scroller timer when its OnTimer is a handler of Object.
bool StopScrollerTimer(const void* Object);

// Milliseconds for Frames + 1 frames of the display (see FramePeriodFrom):
// desktop composition's timing through the optional-function slots, then
// the current display mode.
int32_t FramePeriod(int32_t Frames);
// The start-up of the buttons' timing: AnimationInterval := |FramePeriod(0)|,
// handed to the shared animation timer when it is held.
void SetAnimationIntervalFromDisplay();

// The published properties of TQuickTimer for form descriptions.
void RegisterQuickTimerClasses();
// Frees the scroller timer, destroys the timer window and its class.
void QuickTimersShutdown();

// For tests. The multimedia resolution functions the timers call; a test
// puts recorders or failing fakes here. Answers the previous functions.
struct TTimerResolutionApi {
    // Writes the minimum and maximum period; false when the system does not
    // answer.
    bool (*GetDevCaps)(uint32_t& Min, uint32_t& Max);
    // True when the system accepted the request.
    bool (*BeginPeriod)(uint32_t Period);
    void (*EndPeriod)(uint32_t Period);
};
TTimerResolutionApi ReplaceTimerResolutionApi(const TTimerResolutionApi& Api);
// For tests: replaces the reading of the display mode's refresh rate (the
// display frequency, or false when it cannot be read).
using TDisplayFrequencyReader = bool (*)(uint32_t& Frequency);
TDisplayFrequencyReader ReplaceDisplayFrequencyReader(TDisplayFrequencyReader Reader);
// For benchmarks: called on the timer thread just before a tick message of
// Timer is posted (null: nothing is called).
extern std::atomic<void (*)(const void* Timer)> TickPostObserver;
// The timer window, or null before the first Start.
void* CurrentTimerWindow();
// Whether Timer is a live timer: the window accepts tick messages of these
// only.
bool IsLiveTimer(const void* Timer);
