#include "text/QuickTimers_win.h"

#include "base/Debug.h"
#include "system/OptionalFunctions.h"
#include "system/Timing.h"
#include "text/AnimationTimer.h"

#include <windows.h>
#include <dwmapi.h>
#include <mmsystem.h>

#include <cstdlib>
#include <unordered_set>

// Created by the first StartScrollerTimer and freed by QuickTimersShutdown; null outside that
// span.
TQuickTimer* ScrollerTimer = nullptr;
// Called just before a tick message is posted, so on the timer thread; null switches it off.
std::atomic<void (*)(const void* Timer)> TickPostObserver{nullptr};

namespace {

// The tick message names its timer by address. Only addresses of timers
// that are alive are acted on, so a message that outlived its timer, or one
// posted by anybody else, does nothing.
std::mutex AliveLock;
// Callers hold AliveLock. The set is left allocated on purpose, so a timer destroyed during static
// destruction can still take itself out.
std::unordered_set<const void*>& AliveTimers()
{
    static auto* Set = new std::unordered_set<const void*>;
    return *Set;
}

// Belongs to the thread that first started a timer, and the events of the timers are raised on
// that thread.
HWND TheTimerWindow = nullptr;
HINSTANCE TimerWindowInstance = nullptr;
bool TimerClassRegistered = false;
constexpr wchar_t TimerWindowClass[] = L"TTimerWindow";

bool SystemDevCaps(uint32_t& Min, uint32_t& Max)
{
    TIMECAPS Caps{};
    if (timeGetDevCaps(&Caps, sizeof(Caps)) != TIMERR_NOERROR) return false;
    Min = Caps.wPeriodMin;
    Max = Caps.wPeriodMax;
    return true;
}
bool SystemBeginPeriod(uint32_t Period) { return timeBeginPeriod(Period) == TIMERR_NOERROR; }
void SystemEndPeriod(uint32_t Period) { timeEndPeriod(Period); }
// Resolution requests go through this table, so ReplaceTimerResolutionApi can put other functions
// in their place.
TTimerResolutionApi ResolutionApi = {SystemDevCaps, SystemBeginPeriod, SystemEndPeriod};

bool SystemDisplayFrequency(uint32_t& Frequency)
{
    DEVMODEW Mode{};
    Mode.dmSize = sizeof(Mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &Mode)) return false;
    Frequency = Mode.dmDisplayFrequency;
    return true;
}
TDisplayFrequencyReader DisplayFrequencyReader = SystemDisplayFrequency;

HINSTANCE ThisModule()
{
    HMODULE M = nullptr;
    // The function's own address identifies the module, which also works inside a DLL, where the
    // process handle would name the host. The reference count stays unchanged, so the handle must
    // not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &M);
    return M;
}

LRESULT CALLBACK TimerWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);

// Returns the existing window or builds one, registering the class on first use. Null means
// failure, and Start then reports false.
HWND EnsureTimerWindow()
{
    if (TheTimerWindow && IsWindow(TheTimerWindow)) return TheTimerWindow;
    TheTimerWindow = nullptr;
    if (!TimerClassRegistered) {
        TimerWindowInstance = ThisModule();
        WNDCLASSEXW C{};
        C.cbSize = sizeof(C);
        C.lpfnWndProc = TimerWindowProc;
        C.hInstance = TimerWindowInstance;
        C.lpszClassName = TimerWindowClass;
        if (!RegisterClassExW(&C) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
        TimerClassRegistered = true;
    }
    // A message-only window is invisible and receives no broadcasts; it serves purely as a target
    // for posted ticks.
    TheTimerWindow = CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     TimerWindowInstance, nullptr);
    return TheTimerWindow;
}

// Takes Timer's tick messages out of the timer window's queue. Only the
// window's own thread can see its queue; elsewhere the alive check and the
// stopped timer's cleared state are what keep stale ticks harmless.
void FlushTicks(const void* Timer)
{
    HWND W = TheTimerWindow;
    if (!W || GetWindowThreadProcessId(W, nullptr) != GetCurrentThreadId()) return;
    std::vector<MSG> Keep;
    MSG M;
    // Everything first, then post again: what is posted anew must not be
    // found again by this loop.
    while (PeekMessageW(&M, W, TickMessage, TickMessage, PM_REMOVE)) {
        // The message is tested as well as the address because PeekMessage returns WM_QUIT
        // whatever the filter range says.
        if (M.message == TickMessage && M.wParam == reinterpret_cast<WPARAM>(Timer)) continue;
        Keep.push_back(M);
    }
    // A quit request is found only once no tick is left before it (the
    // queue hands it out last), so posting it again last keeps its place.
    for (const MSG& K : Keep) {
        if (K.message == WM_QUIT)
            PostQuitMessage(int(K.wParam));
        else
            PostMessageW(W, K.message, K.wParam, K.lParam);
    }
}

}  // namespace

// The window procedure's and the callbacks' way into the timers.
struct TTimerWindowAccess {
    // Take runs before the event, so a tick that arrives during a slow handler posts a new
    // message. Example: one tick posts with 0 missed, three more come before the message is
    // handled, and the handler sees FMissedTicks = 3.
    static void Deliver(TQuickBaseTimer* T, uint32_t Posted)
    {
        T->FMissedTicks = T->FTicks.Take(Posted);
        try {
            if (T->OnTimer) T->OnTimer(T);
        } catch (...) {
            // An exception must not travel through the window procedure into the system's message
            // dispatch.
            ReportException(L"timer event");
        }
        // The event may have freed its timer.
        if (IsLiveTimer(T)) T->FMissedTicks = 0;
    }
};

struct TTimerCallbacks {
    static void Post(TQuickCustomTimer* T, uint32_t Missed)
    {
        if (auto* O = TickPostObserver.load(std::memory_order_relaxed)) O(T);
        PostMessageW(static_cast<HWND>(T->FTimerWindow), TickMessage, reinterpret_cast<WPARAM>(T), LPARAM(Missed));
    }

    // Posts a message for every tick, even when earlier ones are still queued, so a slow handler
    // can build up a backlog. It does not walk the chained timers.
    static void CALLBACK Plain(PVOID P, BOOLEAN)
    {
        Post(static_cast<TQuickCustomTimer*>(P), 0);
    }

    // The system calls the routines: nothing may leave them.
    static void CALLBACK Coalescing(PVOID P, BOOLEAN Fired)
    {
        GuardedVoid(L"timer tick", [&] { CoalescingStep(P); });
    }

    // Posts the tick first and then moves the next one, so the timing query does not delay the
    // current tick.
    static void CALLBACK Video(PVOID P, BOOLEAN Fired)
    {
        GuardedVoid(L"video timer tick", [&] {
            CoalescingStep(P);
            VideoStep(static_cast<TQuickCustomTimer*>(P));
        });
    }

    // Chained timers tick right after their owner and post to the owner's window. The lock keeps
    // UnchainTimer, and with it the destructor of a chained timer, waiting until the walk is over.
    static void CoalescingStep(PVOID P)
    {
        auto* T = static_cast<TQuickCustomTimer*>(P);
        T->CoalescingTick(T->FTimerWindow);
        std::lock_guard<std::mutex> G(T->FLock);
        for (size_t I = T->FChained.size(); I-- > 0;) T->FChained[I]->CoalescingTick(T->FTimerWindow);
    }

    // Re-aims the timer at a vertical blank after each tick. Example: interval 16 ms, 10,000,000
    // counts per second, refresh period 166,667 and next blank in 50,000 counts. One period is
    // added, giving 216,667 counts or 21.67 ms; with 2 ms on top the due time is 23 ms, just under
    // the limit of 24.
    static void VideoStep(TQuickCustomTimer* T)
    {
        int32_t Due = 0;
        DWM_TIMING_INFO Info{};
        Info.cbSize = sizeof(Info);
        LARGE_INTEGER Now;
        if (SUCCEEDED(GetCompositionTimingInfo(nullptr, &Info)) && QueryPerformanceCounter(&Now))
            Due = VideoDueTime(T->FIntervalTicks, int64_t(Info.qpcRefreshPeriod),
                               int64_t(Info.qpcVBlank) - int64_t(Now.QuadPart), PerformanceFrequency, T->FInterval);
        // Without usable timing the timer runs at its plain period.
        bool Aligned = Due > 0;
        if (!Aligned) Due = T->FInterval > 0 ? T->FInterval : 1;
        // The timer already runs at its plain period, so changing it would merely restart the
        // wait.
        if (!Aligned && Due == T->FPeriod) return;
        std::lock_guard<std::mutex> G(T->FLock);
        // Null once Stop has taken the handle. The lock keeps Stop from deleting the timer between
        // this read and the change.
        HANDLE H = T->FTimer.load();
        if (H && ChangeTimerQueueTimer(nullptr, H, ULONG(Due), ULONG(Due))) T->FPeriod = Due;
    }
};

namespace {

LRESULT CALLBACK TimerWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L)
{
    if (Msg == TickMessage) {
        auto* T = reinterpret_cast<TQuickBaseTimer*>(W);
        GuardedVoid(L"timer message", [&] {
            // W is just a number until the lookup succeeds and is not dereferenced before. L
            // carries the missed ticks counted up to the posting.
            if (IsLiveTimer(T)) TTimerWindowAccess::Deliver(T, uint32_t(L));
        });
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, W, L);
}

}  // namespace

// Compares addresses without touching the object, so a pointer to a freed timer may be passed.
bool IsLiveTimer(const void* Timer)
{
    std::lock_guard<std::mutex> G(AliveLock);
    return Timer && AliveTimers().count(Timer) != 0;
}

void* CurrentTimerWindow() { return TheTimerWindow; }

TQuickBaseTimer::TQuickBaseTimer(TComponent* AOwner) : TComponent(AOwner)
{
    std::lock_guard<std::mutex> G(AliveLock);
    AliveTimers().insert(this);
}

TQuickBaseTimer::~TQuickBaseTimer()
{
    // Unchaining waits for the owner's lock, so an owner's tick in progress is done with this
    // object before it goes away.
    if (FChainOwner) FChainOwner->UnchainTimer(this);
    std::lock_guard<std::mutex> G(AliveLock);
    AliveTimers().erase(this);
}

void TQuickBaseTimer::CoalescingTick(void* Window)
{
    uint32_t Missed = 0;
    // A message is already queued; the counter has noted this tick for a later delivery.
    if (!FTicks.Coalesce(Missed)) return;
    if (auto* O = TickPostObserver.load(std::memory_order_relaxed)) O(this);
    PostMessageW(static_cast<HWND>(Window), TickMessage, reinterpret_cast<WPARAM>(this), LPARAM(Missed));
}

TQuickCustomTimer::TQuickCustomTimer(TComponent* AOwner) : TQuickBaseTimer(AOwner) {}

TQuickCustomTimer::~TQuickCustomTimer()
{
    Destroying();
    // Once Stop returns, no callback can use the members that are torn down below.
    Stop();
    SetResolution(-1);
    std::lock_guard<std::mutex> G(FLock);
    // Chained timers are not owned. They live on without an owner, and their destructors must not
    // reach back to this one.
    for (TQuickBaseTimer* C : FChained) C->FChainOwner = nullptr;
    FChained.clear();
}

// Values below 1 become 1. An enabled timer is restarted with a full new interval, and FEnabled
// turns false if that restart fails.
void TQuickCustomTimer::SetInterval(int32_t Value)
{
    if (Value < 1) Value = 1;
    if (Value == FInterval) return;
    Stop();
    FInterval = Value;
    if (FEnabled) FEnabled = Start();
}

// A negative value means no request. FResolution keeps the value asked for, while FRequested keeps
// the clamped one, because the system wants the period ended with the same number it was begun
// with. Example: 0 on a device with a minimum of 1 requests 1 and later ends 1.
void TQuickCustomTimer::SetResolution(int32_t Value)
{
    if (Value == FResolution) return;
    FResolution = Value;
    if (FRequested >= 0) {
        ResolutionApi.EndPeriod(uint32_t(FRequested));
        FRequested = -1;
    }
    if (Value < 0) return;
    uint32_t Min = 0, Max = 0;
    uint32_t V = uint32_t(Value);
    if (ResolutionApi.GetDevCaps(Min, Max)) {
        if (V < Min) V = Min;
        if (V > Max) V = Max;
    }
    // A refused request must not be released later: that would end some
    // other program's period.
    if (ResolutionApi.BeginPeriod(V)) FRequested = int32_t(V);
}

bool TQuickCustomTimer::Start()
{
    // In the designer the timer counts as started but has no system timer, so Enabled can be shown
    // without events firing.
    if (ComponentState() & csDesigning) return true;
    Stop();
    HWND W = EnsureTimerWindow();
    if (!W) return false;
    FTimerWindow = W;
    FTicks.Reset();
    const int32_t I = FInterval > 0 ? FInterval : 1;
    WAITORTIMERCALLBACK Routine = FNoOverflow ? TTimerCallbacks::Coalescing : TTimerCallbacks::Plain;
    // A positive FramePeriod means desktop composition supplied the timing. Otherwise video mode
    // falls back to the routine chosen above. This is decided once per start.
    if (FMode == QT_Video && PerformanceFrequency > 0 && FramePeriod(0) > 0) {
        // The interval in performance-counter ticks: 16 ms at 10,000,000 per second gives 160,000.
        FIntervalTicks = int64_t(I) * PerformanceFrequency / 1000;
        Routine = TTimerCallbacks::Video;
    }
    FPeriod = I;
    HANDLE H = nullptr;
    {
        // The video routine changes the timer through FTimer; it waits here
        // until the handle is stored.
        std::lock_guard<std::mutex> G(FLock);
        // The routines run directly on the timer thread and hold up other timers of the default
        // queue, so they must stay short.
        if (!CreateTimerQueueTimer(&H, nullptr, Routine, this, DWORD(I), DWORD(I), WT_EXECUTEINTIMERTHREAD))
            return false;
        FTimer.store(H);
    }
    FRunning = true;
    return true;
}

void TQuickCustomTimer::Stop()
{
    HANDLE H;
    {
        // The lock is released before the deletion below. That call waits for running callbacks,
        // which may themselves be waiting for FLock, so holding it would deadlock.
        std::lock_guard<std::mutex> G(FLock);
        H = FTimer.exchange(nullptr);
    }
    if (H) {
        // INVALID_HANDLE_VALUE: returns once no callback of it runs.
        DeleteTimerQueueTimer(nullptr, H, INVALID_HANDLE_VALUE);
        FlushTicks(this);
    }
    // The flushed message would have cleared the pending flag. Left set, it would make the counter
    // swallow all ticks after the next start.
    FTicks.Reset();
    FRunning = false;
}

// A timer has at most one owner; null, the timer itself and one already chained are ignored.
// Chained timers tick while this one runs the coalescing or video routine.
void TQuickCustomTimer::ChainTimer(TQuickBaseTimer* Timer)
{
    if (!Timer || Timer == this || Timer->FChainOwner) return;
    std::lock_guard<std::mutex> G(FLock);
    FChained.push_back(Timer);
    Timer->FChainOwner = this;
}

void TQuickCustomTimer::UnchainTimer(TQuickBaseTimer* Timer)
{
    std::lock_guard<std::mutex> G(FLock);
    for (size_t I = 0; I < FChained.size(); ++I)
        if (FChained[I] == Timer) {
            FChained.erase(FChained.begin() + std::ptrdiff_t(I));
            Timer->FChainOwner = nullptr;
            return;
        }
}

int TQuickCustomTimer::ChainedCount()
{
    std::lock_guard<std::mutex> G(FLock);
    return int(FChained.size());
}

void TQuickTimer::SetEnabled(bool Value)
{
    if (Value == Enabled()) return;
    if (Value) {
        FTicks.ClearPending();
        // A failed start leaves Enabled false.
        SetEnabledField(Start());
    } else {
        Stop();
        SetEnabledField(false);
    }
}

// There is one timer for all scrollers, so a later caller takes it over from the earlier one.
// Overflow is switched off before the first start because Start picks its routine then.
void StartScrollerTimer(int32_t Interval, const TNotifyEvent& Handler)
{
    if (!ScrollerTimer) {
        ScrollerTimer = new TQuickTimer(nullptr);
        ScrollerTimer->SetNoOverflow(true);
    }
    ScrollerTimer->SetInterval(Interval);
    ScrollerTimer->OnTimer = Handler;
    ScrollerTimer->SetEnabled(true);
}

// Stops the timer if Handler is still the current one, so a scroller that lost it to another
// cannot stop its successor.
bool StopScrollerTimer(const TNotifyEvent& Handler)
{
    if (!ScrollerTimer || !(ScrollerTimer->OnTimer == Handler)) return false;
    ScrollerTimer->SetEnabled(false);
    return true;
}

// The same test by the object behind the handler, whichever of its methods is bound.
bool StopScrollerTimer(const void* Object)
{
    if (!ScrollerTimer || ScrollerTimer->OnTimer.Data != Object) return false;
    ScrollerTimer->SetEnabled(false);
    return true;
}

// Gathers both sources and leaves the choice to FramePeriodFrom. Example for Frames = 0:
// composition at 60/1 gives 16, and a display mode of 144 Hz alone is halved to 72 and gives -13.
int32_t FramePeriod(int32_t Frames)
{
    TFrameTiming T;
    if (IsCompositionEnabled()) {
        DWM_TIMING_INFO Info{};
        Info.cbSize = sizeof(Info);
        if (SUCCEEDED(GetCompositionTimingInfo(nullptr, &Info))) {
            T.Composition = true;
            T.RefreshNumerator = Info.rateRefresh.uiNumerator;
            T.RefreshDenominator = Info.rateRefresh.uiDenominator;
        }
    }
    uint32_t F = 0;
    if (DisplayFrequencyReader && DisplayFrequencyReader(F)) {
        T.DisplayMode = true;
        T.DisplayFrequency = F;
    }
    return FramePeriodFrom(Frames, T);
}

void SetAnimationIntervalFromDisplay()
{
    // The sign tells just the source of the period; the interval needs its size.
    AnimationInterval = std::abs(FramePeriod(0));
    if (AnimationTimer) AnimationTimer->Ops->SetInterval(AnimationTimer, AnimationInterval);
}

// The order matters: deleting the timer flushes its ticks from the window's queue, and a class can
// be unregistered only after its window is gone. Windows destroys a window only on the thread that
// created it, so call this there. A class left behind by an unloaded DLL would point to a
// procedure that no longer exists.
void QuickTimersShutdown()
{
    delete ScrollerTimer;
    ScrollerTimer = nullptr;
    if (TheTimerWindow) DestroyWindow(TheTimerWindow);
    TheTimerWindow = nullptr;
    if (TimerClassRegistered) UnregisterClassW(TimerWindowClass, TimerWindowInstance);
    TimerClassRegistered = false;
}

// Returns the former table so the caller can put it back. Swap it while no timer holds a request,
// since a period is ended through whichever table is current.
TTimerResolutionApi ReplaceTimerResolutionApi(const TTimerResolutionApi& Api)
{
    TTimerResolutionApi Old = ResolutionApi;
    ResolutionApi = Api;
    return Old;
}

// Null is allowed: FramePeriod then treats the display mode as unreadable.
TDisplayFrequencyReader ReplaceDisplayFrequencyReader(TDisplayFrequencyReader Reader)
{
    TDisplayFrequencyReader Old = DisplayFrequencyReader;
    DisplayFrequencyReader = Reader;
    return Old;
}
