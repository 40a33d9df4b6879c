// The timer components on real timer-queue timers and the real timer
// window under Wine: coalescing while the GUI thread is blocked, Stop's
// flush of the queue, restarts, stray and stale tick messages, the video
// routine and the frame period through the optional-function slots, the
// resolution requests, chained timers, the scroller timer and form
// descriptions. Waits are generous and the checks are on counts and order,
// never on durations.
#include "formlib/FormReader.h"
#include "system/OptionalFunctions.h"
#include "system/Timing.h"
#include "support/Pump.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickFont.h"
#include "text/QuickTimers_win.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dwmapi.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Takes every tick message out of the timer window's queue.
std::vector<MSG> TakeTicks()
{
    std::vector<MSG> Out;
    MSG M;
    while (PeekMessageW(&M, static_cast<HWND>(CurrentTimerWindow()), TickMessage, TickMessage, PM_REMOVE))
        Out.push_back(M);
    return Out;
}

// The number of Timer's tick messages queued, leaving the queue as it was.
int QueuedTicksOf(const void* Timer)
{
    std::vector<MSG> Ms = TakeTicks();
    for (const MSG& M : Ms) PostMessageW(M.hwnd, M.message, M.wParam, M.lParam);
    int N = 0;
    for (const MSG& M : Ms) N += M.wParam == reinterpret_cast<WPARAM>(Timer);
    return N;
}

int TicksOf(const std::vector<MSG>& Ms, const void* Timer)
{
    int N = 0;
    for (const MSG& M : Ms) N += M.message == TickMessage && M.wParam == reinterpret_cast<WPARAM>(Timer);
    return N;
}

// Records each event with the missed ticks its timer reported.
struct TRecorder {
    std::vector<TObject*> Senders;
    std::vector<uint32_t> Missed;
    void Tick(TObject* Sender)
    {
        Senders.push_back(Sender);
        auto* T = dynamic_cast<TQuickBaseTimer*>(Sender);
        Missed.push_back(T ? T->MissedTicks() : ~0u);
    }
    TNotifyEvent Event() { return TNotifyEvent::Bind<&TRecorder::Tick>(this); }
    size_t Count() const { return Senders.size(); }
};

// The video routine's and FramePeriod's sources, answered by the test.
struct TFakeDisplay {
    BOOL Composition = FALSE;
    HRESULT TimingResult = S_OK;
    UINT Numerator = 60, Denominator = 1;
    bool RealisticCounter = true;   // qpcRefreshPeriod and qpcVBlank from the counter
    bool ModeReadable = false;
    uint32_t ModeHz = 0;
    LONG TimingCalls = 0;
};
TFakeDisplay Fake;

HRESULT WINAPI FakeIsComposition(BOOL* On)
{
    *On = Fake.Composition;
    return S_OK;
}

HRESULT WINAPI FakeTimingInfo(HWND, void* P)
{
    InterlockedIncrement(&Fake.TimingCalls);
    if (FAILED(Fake.TimingResult)) return Fake.TimingResult;
    auto* I = static_cast<DWM_TIMING_INFO*>(P);
    I->rateRefresh.uiNumerator = Fake.Numerator;
    I->rateRefresh.uiDenominator = Fake.Denominator;
    I->qpcRefreshPeriod = 0;
    I->qpcVBlank = 0;
    if (Fake.RealisticCounter && Fake.Numerator) {
        LARGE_INTEGER Now;
        QueryPerformanceCounter(&Now);
        I->qpcRefreshPeriod = QPC_TIME(PerformanceFrequency * Fake.Denominator / Fake.Numerator);
        I->qpcVBlank = QPC_TIME(Now.QuadPart) + I->qpcRefreshPeriod / 3;
    }
    return S_OK;
}

bool FakeModeReader(uint32_t& Hz)
{
    if (!Fake.ModeReadable) return false;
    Hz = Fake.ModeHz;
    return true;
}

// Puts the fake display in the slots for the life of the object.
struct TFakeDisplayScope {
    TOptionalFunctions Saved;
    TDisplayFrequencyReader SavedReader;
    explicit TFakeDisplayScope(const TFakeDisplay& D)
    {
        Fake = D;
        TOptionalFunctions F = OptionalFunctions;
        F.DwmIsCompositionEnabled = FakeIsComposition;
        F.DwmGetCompositionTimingInfo = FakeTimingInfo;
        Saved = ReplaceOptionalFunctions(F);
        SavedReader = ReplaceDisplayFrequencyReader(FakeModeReader);
    }
    ~TFakeDisplayScope()
    {
        ReplaceOptionalFunctions(Saved);
        ReplaceDisplayFrequencyReader(SavedReader);
    }
};

class QuickTimers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TimingStartup();
        OptionalFunctionsStartup();
    }
    static void TearDownTestSuite()
    {
        QuickTimersShutdown();
        OptionalFunctionsShutdown();
    }
    void TearDown() override
    {
        // Nothing of a test may reach the next one.
        TakeTicks();
    }
};

TEST_F(QuickTimers, NoOverflowCoalescesTheTicksOfABlockedGuiThread)
{
    TRecorder R;
    TQuickTimer T(nullptr);
    T.SetNoOverflow(true);
    T.SetInterval(50);
    T.OnTimer = R.Event();
    T.SetEnabled(true);
    ASSERT_TRUE(T.Enabled());
    ASSERT_TRUE(T.Running());
    ASSERT_TRUE(PumpUntil([&] { return R.Count() >= 1; }, 5000));

    // Blocked for ten and a half intervals right after a delivery; on a
    // loaded machine the timer thread may run late, and the GUI thread then
    // stays blocked until it has ticked ten times.
    Sleep(525);
    for (int I = 0; I < 1000 && T.CountedTicks() < 9; ++I) Sleep(5);
    std::vector<MSG> Queued = TakeTicks();
    EXPECT_EQ(TicksOf(Queued, &T), 1);
    const size_t Before = R.Count();
    for (const MSG& M : Queued) DispatchMessageW(&M);
    ASSERT_EQ(R.Count(), Before + 1);
    EXPECT_GE(R.Missed.back(), 9u);
    EXPECT_LE(R.Missed.back(), 10u);
    // Outside the event the timer reports no missed ticks.
    EXPECT_EQ(T.MissedTicks(), 0u);

    // It goes on ticking one message at a time.
    ASSERT_TRUE(PumpUntil([&] { return R.Count() >= Before + 3; }, 5000));
    for (TObject* S : R.Senders) EXPECT_EQ(S, &T);
}

TEST_F(QuickTimers, WithoutNoOverflowEveryTickIsAMessage)
{
    TRecorder R;
    TQuickTimer T(nullptr);
    T.SetInterval(20);
    T.OnTimer = R.Event();
    T.SetEnabled(true);
    ASSERT_TRUE(T.Enabled());
    Sleep(300);
    std::vector<MSG> Queued = TakeTicks();
    EXPECT_GE(TicksOf(Queued, &T), 5);
    for (const MSG& M : Queued) DispatchMessageW(&M);
    EXPECT_EQ(R.Count(), size_t(TicksOf(Queued, &T)));
    for (uint32_t M : R.Missed) EXPECT_EQ(M, 0u);
}

// A tick that arrives while OnTimer runs posts the next message at once,
// and the ticks behind it come as missed ticks with that delivery.
TEST_F(QuickTimers, TicksDuringTheEventAreNotLost)
{
    struct TSlow {
        TRecorder R;
        void Tick(TObject* S)
        {
            R.Tick(S);
            if (R.Count() == 1) Sleep(200);
        }
    } Slow;
    TQuickTimer T(nullptr);
    T.SetNoOverflow(true);
    T.SetInterval(20);
    T.OnTimer = TNotifyEvent::Bind<&TSlow::Tick>(&Slow);
    T.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return Slow.R.Count() >= 1; }, 5000));
    // The event has returned: a tick during it is already queued.
    EXPECT_EQ(QueuedTicksOf(&T), 1);
    ASSERT_TRUE(PumpUntil([&] { return Slow.R.Count() >= 2; }, 5000));
    EXPECT_GE(Slow.R.Missed[1], 3u);
}

TEST_F(QuickTimers, StopFlushesItsTicksAndKeepsOthersAndTheQuitInOrder)
{
    TRecorder RA, RB;
    TQuickTimer A(nullptr), B(nullptr);
    A.SetInterval(100000);
    A.OnTimer = RA.Event();
    A.SetEnabled(true);
    B.SetInterval(10);
    B.OnTimer = RB.Event();
    B.SetEnabled(true);
    ASSERT_TRUE(A.Enabled() && B.Enabled());
    HWND W = static_cast<HWND>(CurrentTimerWindow());
    ASSERT_NE(W, nullptr);

    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(&A), 1);
    Sleep(100);   // real ticks of B queue up
    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(&B), 0);
    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(&A), 2);
    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(&B), 0);
    PostQuitMessage(7);
    B.SetEnabled(false);
    EXPECT_FALSE(B.Running());
    EXPECT_FALSE(B.Pending());

    bool Quit = false;
    WPARAM ExitCode = 0;
    const DWORD Start = GetTickCount();
    while (!Quit && GetTickCount() - Start < 3000) {
        MSG M;
        if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (M.message == WM_QUIT) {
            Quit = true;
            ExitCode = M.wParam;
            // A's ticks came first.
            EXPECT_EQ(RA.Count(), 2u);
            break;
        }
        DispatchMessageW(&M);
    }
    ASSERT_TRUE(Quit);
    EXPECT_EQ(ExitCode, 7u);
    ASSERT_EQ(RA.Count(), 2u);
    EXPECT_EQ(RA.Missed[0], 1u);
    EXPECT_EQ(RA.Missed[1], 2u);
    EXPECT_EQ(RB.Count(), 0u);
    PumpFor(100);
    EXPECT_EQ(RB.Count(), 0u);
}

TEST_F(QuickTimers, ChangingTheIntervalRestartsARunningTimerOnly)
{
    TRecorder R;
    TQuickTimer T(nullptr);
    T.SetInterval(5000);
    T.OnTimer = R.Event();
    T.SetEnabled(true);
    PumpFor(300);
    EXPECT_EQ(R.Count(), 0u);
    T.SetInterval(20);
    EXPECT_EQ(T.Interval(), 20);
    EXPECT_TRUE(T.Enabled());
    EXPECT_TRUE(T.Running());
    EXPECT_TRUE(PumpUntil([&] { return R.Count() >= 5; }, 5000));

    TRecorder RS;
    TQuickTimer S(nullptr);
    S.OnTimer = RS.Event();
    EXPECT_EQ(S.Interval(), 100);
    S.SetInterval(20);
    EXPECT_EQ(S.Interval(), 20);
    EXPECT_FALSE(S.Running());
    EXPECT_FALSE(S.Enabled());
    PumpFor(150);
    EXPECT_EQ(RS.Count(), 0u);
}

// While it is being designed a timer says it runs and makes no system timer.
TEST_F(QuickTimers, ADesignedTimerReportsRunningAndNeverTicks)
{
    TRecorder R;
    TQuickTimer T(nullptr);
    T.SetDesigning(true);
    T.SetInterval(10);
    T.OnTimer = R.Event();
    T.SetEnabled(true);
    EXPECT_TRUE(T.Enabled());
    EXPECT_FALSE(T.Running());
    PumpFor(150);
    EXPECT_EQ(R.Count(), 0u);
}

// 0 or below would make a one-shot timer (or a huge period) while Enabled
// said true.
TEST_F(QuickTimers, AnIntervalBelowOneIsOneMillisecond)
{
    for (int32_t V : {0, -5, INT32_MIN}) {
        TRecorder R;
        TQuickTimer T(nullptr);
        T.SetNoOverflow(true);
        T.SetInterval(V);
        EXPECT_EQ(T.Interval(), 1) << V;
        T.OnTimer = R.Event();
        T.SetEnabled(true);
        EXPECT_TRUE(T.Enabled());
        EXPECT_TRUE(PumpUntil([&] { return R.Count() >= 5; }, 5000)) << V;
        T.SetInterval(30);
        T.SetInterval(V);
        EXPECT_EQ(T.Interval(), 1);
        const size_t Before = R.Count();
        EXPECT_TRUE(PumpUntil([&] { return R.Count() >= Before + 5; }, 5000)) << V;
    }
}

TEST_F(QuickTimers, StrayAndStaleTickMessagesDoNothing)
{
    TRecorder R;
    TQuickTimer Keep(nullptr);
    Keep.SetInterval(100000);
    Keep.SetEnabled(true);
    HWND W = static_cast<HWND>(CurrentTimerWindow());
    ASSERT_NE(W, nullptr);

    auto* Gone = new TQuickTimer(nullptr);
    Gone->OnTimer = R.Event();
    Gone->SetInterval(100000);
    Gone->SetEnabled(true);
    void* Address = Gone;
    EXPECT_TRUE(IsLiveTimer(Address));
    delete Gone;
    EXPECT_FALSE(IsLiveTimer(Address));
    EXPECT_TRUE(IsLiveTimer(&Keep));

    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(Address), 0);
    PostMessageW(W, TickMessage, WPARAM(0x12345678), 3);
    PostMessageW(W, TickMessage, 0, 0);
    PostMessageW(W, TickMessage, reinterpret_cast<WPARAM>(&R), 1);   // not a timer
    EXPECT_EQ(SendMessageW(W, TickMessage, reinterpret_cast<WPARAM>(Address), 5), 0);
    PumpFor(100);
    EXPECT_EQ(R.Count(), 0u);
}

// OnTimer frees its own timer: nothing of the timer is written afterwards.
TEST_F(QuickTimers, ATimerFreedInItsEventIsNotTouchedAgain)
{
    alignas(TQuickTimer) static unsigned char Store[sizeof(TQuickTimer)];
    struct TFreer {
        TQuickTimer* T = nullptr;
        int Runs = 0;
        void Tick(TObject*)
        {
            ++Runs;
            T->~TQuickTimer();
            std::memset(Store, 0xAB, sizeof(Store));
        }
    } Freer;
    auto* T = new (Store) TQuickTimer(nullptr);
    Freer.T = T;
    T->SetNoOverflow(true);
    T->SetInterval(10);
    T->OnTimer = TNotifyEvent::Bind<&TFreer::Tick>(&Freer);
    T->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return Freer.Runs >= 1; }, 5000));
    PumpFor(100);
    EXPECT_EQ(Freer.Runs, 1);
    EXPECT_FALSE(IsLiveTimer(Store));
    size_t Changed = 0;
    for (unsigned char B : Store) Changed += B != 0xAB;
    EXPECT_EQ(Changed, 0u);
}

TEST_F(QuickTimers, FramePeriodThroughTheTimingSlot)
{
    struct {
        const char* Name;
        TFakeDisplay D;
        int32_t Expected;
    } Cases[] = {
        {"60 Hz composition", {TRUE, S_OK, 60, 1}, 16},
        {"144 Hz composition", {TRUE, S_OK, 144, 1}, 12},
        {"30 Hz composition, 30 Hz mode", {TRUE, S_OK, 30, 1, true, true, 30}, -16},
        {"composition off, 144 Hz mode", {FALSE, S_OK, 60, 1, true, true, 144}, -13},
        {"composition off, 60 Hz mode", {FALSE, S_OK, 60, 1, true, true, 60}, -16},
        {"timing fails, 144 Hz mode", {TRUE, E_FAIL, 60, 1, true, true, 144}, -13},
        {"zero numerator, 144 Hz mode", {TRUE, S_OK, 0, 1, true, true, 144}, -13},
        {"zero numerator, no mode", {TRUE, S_OK, 0, 1}, -16},
        {"nothing answers", {FALSE, E_FAIL}, -16},
    };
    for (const auto& C : Cases) {
        TFakeDisplayScope Scope(C.D);
        EXPECT_EQ(FramePeriod(0), C.Expected) << C.Name;
    }
    {
        TOptionalFunctions Saved = ReplaceOptionalFunctions(TOptionalFunctions{});
        TDisplayFrequencyReader SavedReader = ReplaceDisplayFrequencyReader(nullptr);
        EXPECT_EQ(FramePeriod(0), -16) << "no slots at all";
        ReplaceDisplayFrequencyReader(SavedReader);
        ReplaceOptionalFunctions(Saved);
    }
    // The prefix's own display: composition is off under Wine, so the value
    // comes from the display mode or the default.
    if (!IsCompositionEnabled()) {
        int32_t P = FramePeriod(0);
        EXPECT_LT(P, 0);
        EXPECT_GE(P, -20);
        EXPECT_LE(P, -8);
    }
}

// The shared animation timer gets the frame period at start-up, when it is
// acquired later, and again when the smoothing setting changes.
TEST_F(QuickTimers, TheAnimationTimerIsHandedTheFramePeriod)
{
    static std::vector<int32_t> Handed;
    static int Released = 0;
    static const fontcache::AnimTimerOps Ops = [] {
        fontcache::AnimTimerOps O{};
        O.GetInterval = [](fontcache::AnimTimer*) { return int32_t(Handed.empty() ? 0 : Handed.back()); };
        O.SetInterval = [](fontcache::AnimTimer*, int32_t Ms) { Handed.push_back(Ms); };
        O.ReleaseTimer = [](fontcache::AnimTimer*) { ++Released; };
        return O;
    }();
    static fontcache::AnimTimer Timer{&Ops};
    ASSERT_EQ(AnimationTimer, nullptr);
    const int32_t SavedInterval = AnimationInterval;
    auto SavedAcquire = FontCache.AcquireSharedAnimTimer;

    {
        TFakeDisplayScope Scope({TRUE, S_OK, 144, 1});
        SetAnimationIntervalFromDisplay();
        EXPECT_EQ(AnimationInterval, 12);
    }
    EXPECT_TRUE(Handed.empty());
    FontCache.AcquireSharedAnimTimer = [] { return &Timer; };
    ASSERT_EQ(AcquireAnimationTimer(), &Timer);
    EXPECT_EQ(Handed, std::vector<int32_t>{12});
    EXPECT_DOUBLE_EQ(StepFactor(600), StepFactorAt(600, 12));
    {
        TFakeDisplayScope Scope({FALSE, S_OK, 60, 1, true, true, 144});
        SetAnimationIntervalFromDisplay();
    }
    EXPECT_EQ(AnimationInterval, 13);
    EXPECT_EQ(Handed, (std::vector<int32_t>{12, 13}));
    SetSmoothingFactor(SmoothingFactor + 1);
    EXPECT_EQ(Handed, (std::vector<int32_t>{12, 13, 13}));
    SetSmoothingFactor(SmoothingFactor - 1);

    ReleaseAnimationTimer();
    EXPECT_EQ(Released, 1);
    EXPECT_EQ(AnimationTimer, nullptr);
    FontCache.AcquireSharedAnimTimer = SavedAcquire;
    AnimationInterval = SavedInterval;
}

TEST_F(QuickTimers, VideoModeTicksAndSurvivesAZeroRefreshPeriod)
{
    ASSERT_GT(PerformanceFrequency, 0);
    for (bool Realistic : {true, false}) {
        TFakeDisplay D{TRUE, S_OK, 60, 1};
        D.RealisticCounter = Realistic;   // false: a refresh period of 0
        TFakeDisplayScope Scope(D);
        ASSERT_GT(FramePeriod(0), 0);
        TRecorder R;
        TQuickTimer T(nullptr);
        T.SetMode(QT_Video);
        T.SetInterval(16);
        T.OnTimer = R.Event();
        const LONG CallsBefore = Fake.TimingCalls;
        T.SetEnabled(true);
        ASSERT_TRUE(T.Enabled());
        EXPECT_TRUE(PumpUntil([&] { return R.Count() >= 8; }, 5000)) << Realistic;
        // The routine asked the timing on its ticks.
        EXPECT_GT(Fake.TimingCalls - CallsBefore, 4) << Realistic;
        T.SetEnabled(false);
    }
    // Without measured composition the video mode runs the plain routine.
    TFakeDisplayScope Scope({TRUE, S_OK, 0, 1});
    TRecorder R;
    TQuickTimer T(nullptr);
    T.SetMode(QT_Video);
    T.SetInterval(16);
    T.OnTimer = R.Event();
    T.SetEnabled(true);
    const LONG CallsBefore = Fake.TimingCalls;
    EXPECT_TRUE(PumpUntil([&] { return R.Count() >= 5; }, 5000));
    T.SetEnabled(false);
    EXPECT_EQ(Fake.TimingCalls, CallsBefore);
}

struct TResolutionLog {
    bool Caps = true;
    uint32_t Min = 1, Max = 1000000;
    bool Accept = true;
    std::vector<uint32_t> Begun, Ended;
};
TResolutionLog ResLog;

TEST_F(QuickTimers, ResolutionIsRequestedClampedAndReleasedOnlyWhenGranted)
{
    TTimerResolutionApi Saved = ReplaceTimerResolutionApi({
        [](uint32_t& Min, uint32_t& Max) {
            Min = ResLog.Min;
            Max = ResLog.Max;
            return ResLog.Caps;
        },
        [](uint32_t P) {
            ResLog.Begun.push_back(P);
            return ResLog.Accept;
        },
        [](uint32_t P) { ResLog.Ended.push_back(P); },
    });
    {
        ResLog = {};
        auto T = std::make_unique<TQuickTimer>(nullptr);
        EXPECT_EQ(T->Resolution(), -1);
        T->SetResolution(0);
        EXPECT_EQ(ResLog.Begun, std::vector<uint32_t>{1});
        EXPECT_EQ(T->RequestedResolution(), 1);
        T->SetResolution(0);   // unchanged: nothing
        EXPECT_EQ(ResLog.Begun.size(), 1u);
        T->SetResolution(5);
        EXPECT_EQ(ResLog.Ended, std::vector<uint32_t>{1});
        EXPECT_EQ(ResLog.Begun, (std::vector<uint32_t>{1, 5}));
        T.reset();   // releases what it requested
        EXPECT_EQ(ResLog.Ended, (std::vector<uint32_t>{1, 5}));
    }
    {
        ResLog = {};
        ResLog.Max = 16;
        TQuickTimer T(nullptr);
        T.SetResolution(40);
        EXPECT_EQ(ResLog.Begun, std::vector<uint32_t>{16});
        T.SetResolution(-1);
        EXPECT_EQ(ResLog.Ended, std::vector<uint32_t>{16});
        EXPECT_EQ(T.RequestedResolution(), -1);
    }
    {
        // The system does not answer its capabilities: the value as given.
        ResLog = {};
        ResLog.Caps = false;
        TQuickTimer T(nullptr);
        T.SetResolution(3);
        EXPECT_EQ(ResLog.Begun, std::vector<uint32_t>{3});
    }
    {
        // A refused request is not released later.
        ResLog = {};
        ResLog.Accept = false;
        auto T = std::make_unique<TQuickTimer>(nullptr);
        T->SetResolution(2);
        EXPECT_EQ(ResLog.Begun, std::vector<uint32_t>{2});
        EXPECT_EQ(T->RequestedResolution(), -1);
        EXPECT_EQ(T->Resolution(), 2);
        T->SetResolution(4);
        T.reset();
        EXPECT_TRUE(ResLog.Ended.empty());
    }
    ReplaceTimerResolutionApi(Saved);

    // The system's own functions: whatever was granted is given back.
    TQuickTimer T(nullptr);
    T.SetResolution(1);
    EXPECT_GE(T.RequestedResolution(), -1);
    T.SetResolution(-1);
    EXPECT_EQ(T.RequestedResolution(), -1);
}

TEST_F(QuickTimers, ChainedTimersTickWithTheirTimerUntilEitherGoes)
{
    TRecorder RO, RC1, RC2;
    auto Owner = std::make_unique<TQuickTimer>(nullptr);
    Owner->SetNoOverflow(true);
    Owner->SetInterval(15);
    Owner->OnTimer = RO.Event();
    auto C1 = std::make_unique<TQuickTimer>(nullptr);
    auto C2 = std::make_unique<TQuickTimer>(nullptr);
    C1->OnTimer = RC1.Event();
    C2->OnTimer = RC2.Event();
    Owner->ChainTimer(C1.get());
    Owner->ChainTimer(C2.get());
    Owner->ChainTimer(C2.get());   // once only
    EXPECT_EQ(Owner->ChainedCount(), 2);
    Owner->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return RC1.Count() >= 3 && RC2.Count() >= 3; }, 5000));
    EXPECT_FALSE(C1->Running());
    for (TObject* S : RC1.Senders) EXPECT_EQ(S, C1.get());

    C2.reset();   // leaves the chain
    EXPECT_EQ(Owner->ChainedCount(), 1);
    const size_t Before = RC1.Count();
    ASSERT_TRUE(PumpUntil([&] { return RC1.Count() >= Before + 3; }, 5000));

    Owner.reset();   // the chained timer outlives its owner
    C1.reset();
    PumpFor(50);
}

TEST_F(QuickTimers, TheScrollerTimerAndItsTwoStops)
{
    struct TScroller {
        int Ticks = 0, Others = 0;
        void Tick(TObject*) { ++Ticks; }
        void Other(TObject*) { ++Others; }
    } S1, S2;
    const TNotifyEvent H1 = TNotifyEvent::Bind<&TScroller::Tick>(&S1);
    StartScrollerTimer(15, H1);
    ASSERT_NE(ScrollerTimer, nullptr);
    EXPECT_TRUE(ScrollerTimer->NoOverflow());
    EXPECT_EQ(ScrollerTimer->Interval(), 15);
    ASSERT_TRUE(PumpUntil([&] { return S1.Ticks >= 3; }, 5000));

    EXPECT_FALSE(StopScrollerTimer(TNotifyEvent::Bind<&TScroller::Other>(&S1)));   // same object, other code
    EXPECT_FALSE(StopScrollerTimer(TNotifyEvent::Bind<&TScroller::Tick>(&S2)));    // same code, other object
    EXPECT_FALSE(StopScrollerTimer(static_cast<const void*>(&S2)));
    EXPECT_TRUE(ScrollerTimer->Enabled());
    EXPECT_TRUE(StopScrollerTimer(H1));
    EXPECT_FALSE(ScrollerTimer->Enabled());

    TQuickTimer* Same = ScrollerTimer;
    StartScrollerTimer(25, TNotifyEvent::Bind<&TScroller::Other>(&S2));
    EXPECT_EQ(ScrollerTimer, Same);
    EXPECT_EQ(ScrollerTimer->Interval(), 25);
    ASSERT_TRUE(PumpUntil([&] { return S2.Others >= 2; }, 5000));
    EXPECT_TRUE(StopScrollerTimer(static_cast<const void*>(&S2)));
    EXPECT_FALSE(ScrollerTimer->Enabled());

    // The module's shutdown frees it and the window; a later Start makes a
    // new window.
    HWND W = static_cast<HWND>(CurrentTimerWindow());
    QuickTimersShutdown();
    EXPECT_EQ(ScrollerTimer, nullptr);
    EXPECT_FALSE(IsWindow(W));
    EXPECT_EQ(CurrentTimerWindow(), nullptr);
    EXPECT_FALSE(StopScrollerTimer(H1));
    StartScrollerTimer(15, H1);
    EXPECT_NE(CurrentTimerWindow(), nullptr);
    const int Before = S1.Ticks;
    EXPECT_TRUE(PumpUntil([&] { return S1.Ticks >= Before + 2; }, 5000));
    EXPECT_TRUE(StopScrollerTimer(H1));
    wchar_t Class[32] = {};
    GetClassNameW(static_cast<HWND>(CurrentTimerWindow()), Class, 32);
    EXPECT_STREQ(Class, L"TTimerWindow");
    // A message-only window (other test processes have theirs among them).
    HWND Found = nullptr;
    do Found = FindWindowExW(HWND_MESSAGE, Found, L"TTimerWindow", nullptr);
    while (Found && Found != CurrentTimerWindow());
    EXPECT_EQ(Found, CurrentTimerWindow());
}

class TTimerHost : public TComponent {
public:
    using TComponent::TComponent;
    TRecorder R;
    void TimerTick(TObject* S) { R.Tick(S); }
};

TEST_F(QuickTimers, ReadFromAFormDescription)
{
    RegisterQuickTimerClasses();
    if (!IsComponentClassRegistered("TTimerHost")) RegisterComponentClass("TTimerHost", "TComponent", nullptr);
    const std::string Text =
        "Host: TTimerHost {\n"
        "  Clock: TQuickTimer {\n"
        "    Interval = 15\n"
        "    NoOverflow = true\n"
        "    Mode = QT_Video\n"
        "    Resolution = -1\n"
        "    OnTimer = TimerTick\n"
        "    Enabled = true\n"
        "  }\n"
        "}\n";
    TFormDescription D{Text, {MethodEntry<TNotifyEvent, &TTimerHost::TimerTick, TTimerHost>("TimerTick")}};
    TTimerHost Host(nullptr);
    ReadForm(&Host, D);
    auto* T = dynamic_cast<TQuickTimer*>(Host.FindComponent(L"Clock"));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->Interval(), 15);
    EXPECT_TRUE(T->NoOverflow());
    EXPECT_EQ(T->Mode(), QT_Video);
    EXPECT_TRUE(T->Enabled());
    EXPECT_TRUE(PumpUntil([&] { return Host.R.Count() >= 3; }, 5000));

    TTimerHost Bad(nullptr);
    const std::string BadText = "Host: TTimerHost {\n  Clock: TQuickTimer {\n    Mode = QT_Fast\n  }\n}\n";
    EXPECT_THROW(ReadForm(&Bad, TFormDescription{BadText, {}}), EReadError);
}

}  // namespace
