// The shared animation timer: one object per process, ticking through a
// Win32 timer on a hidden message-only window, so every handler runs on
// the thread that created the window (the GUI thread).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "fontcache/AnimTimer_win.h"
#include "fontcache/Fault.h"
#include "fontcache/FontCache.h"

namespace fontcache {

namespace {

// Calls registered pairs of handler and object at a common interval, behind a reference-counted
// handle. AcquireSharedAnimTimer creates the object on first use; callers then go through the
// function table in the handle, whose entries turn the handle back into its TAnimTimer.
// Registering starts the system timer, WindowProc passes its messages to Tick, and Tick stops it
// once the list is empty. timerLock covers the shared pointer and the reference count, lock_ the
// pair list and the running and ticking state; where both are held, timerLock is taken first.
const wchar_t kClassName[] = L"RovizOdovEzuzaAnimTimer";
constexpr UINT kCallMessage = WM_APP + 0x3A1; // runs a routine on the window's thread
constexpr UINT_PTR kTimerId = 1;

// Finds the module by an address inside it, so code in a DLL gets the DLL's own handle and not the
// host program's. The reference count is left unchanged, so the lookup does not keep the module
// loaded.
HINSTANCE ThisModule()
{
    HMODULE m = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &m);
    return m;
}

// The object behind the handle. Work on the window is sent to its thread through OnOwner. lock_ is
// not held while a message is sent or a handler runs, because either can lead back into a method
// that takes it.
class TAnimTimer {
public:
    TAnimTimer()
    {
        handle_.Ops = &kOps;
        handle_.owner = this;
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&last_);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = ThisModule();
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc); // fails harmlessly when already registered
        // The object travels as the creation parameter and reaches WindowProc in WM_NCCREATE. If
        // creation fails, window_ stays null and Register answers 0.
        window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        // A window belongs to the thread that creates it, and that thread has to dispatch messages
        // for ticks to arrive.
        owner_ = GetCurrentThreadId();
    }

    ~TAnimTimer()
    {
        if (window_) {
            OnOwner([this] {
                KillTimer(window_, kTimerId);
                DestroyWindow(window_);
            });
        }
    }

    AnimTimer* Handle() { return &handle_; }
    // Valid only for pointers that came from Handle(), which are really Object records carrying
    // the way back to the timer.
    static TAnimTimer* From(AnimTimer* h) { return static_cast<Object*>(h)->owner; }
    HWND Window() const { return window_; }

    // Answers 0 for failure, 1 when the pair was added and 2 when it is already listed, so a
    // repeat does not run twice per tick. The pair goes in before the timer starts, so the first
    // tick does not find an empty list and stop the timer again; if the start fails, the pair is
    // taken out.
    int32_t Register(const TickPair& p)
    {
        if (!window_ || !p.Handler) return 0;
        bool start;
        {
            std::lock_guard<std::mutex> lock(lock_);
            for (const TickPair& q : pairs_)
                if (q.Handler == p.Handler && q.Object == p.Object) return 2;
            pairs_.push_back(p);
            start = !running_;
        }
        if (start && !Start()) {
            Unregister(p);
            return 0;
        }
        return 1;
    }

    bool Unregister(const TickPair& p)
    {
        return Remove([&](const TickPair& q) { return q.Handler == p.Handler && q.Object == p.Object; });
    }

    bool UnregisterObject(void* object)
    {
        return Remove([&](const TickPair& q) { return q.Handler && q.Object == object; });
    }

    void SetInterval(int32_t ms)
    {
        // The lower bound keeps the divisor in Tick above zero: a request for 0 becomes 1 ms.
        ms = std::clamp(ms, 1, 60000);
        bool restart;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (ms == interval_) return;
            interval_ = ms;
            restart = running_;
        }
        // SetTimer with the same window and id replaces the running timer, so no stop is needed
        // first. When idle, the new interval waits for the next Start.
        if (restart) Start();
    }

    int32_t Interval() const { return interval_; }
    int32_t Steps() const { return steps_; }
    uint32_t Ticks() const { return ticks_; }
    // Moves the reference time to now, so the next tick does not count earlier time as missed
    // steps.
    void Resync() { QueryPerformanceCounter(&last_); }

    int32_t HandlerCount()
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Entries emptied during a tick stay in the list until it ends, so size() could count too
        // many.
        return int32_t(std::count_if(pairs_.begin(), pairs_.end(), [](const TickPair& q) { return q.Handler != nullptr; }));
    }

    // True when the object must be freed now; otherwise a running tick frees
    // it when it ends.
    bool ReleaseLast()
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Also covers a handler that releases the timer from inside its own tick: deleting now
        // would pull the object from under Tick.
        if (ticking_) {
            doomed_ = true;
            return false;
        }
        return true;
    }

    static const AnimTimerOps kOps;
    int32_t references = 0; // changed under the module lock

private:
    struct Object : AnimTimer {
        TAnimTimer* owner;
    };

    // Runs f on the window's thread and returns when it is done. SendMessageW blocks until the
    // message is handled, so the address of the local f stays valid meanwhile; the captureless
    // lambda becomes a plain function pointer that fits in WPARAM. Callers must not hold lock_, as
    // the window's thread may be waiting for it in Tick.
    template <class F> void OnOwner(F f)
    {
        if (GetCurrentThreadId() == owner_) {
            f();
        } else {
            void (*thunk)(void*) = [](void* c) { (*static_cast<F*>(c))(); };
            SendMessageW(window_, kCallMessage, reinterpret_cast<WPARAM>(thunk), reinterpret_cast<LPARAM>(&f));
        }
    }

    bool Start()
    {
        bool ok = false;
        OnOwner([&] { ok = SetTimer(window_, kTimerId, UINT(interval_), nullptr) != 0; });
        std::lock_guard<std::mutex> lock(lock_);
        running_ = ok;
        // The clock restarts with the timer, so an idle stretch does not show up as a burst of
        // steps in the first tick.
        if (ok) QueryPerformanceCounter(&last_);
        return ok;
    }

    template <class P> bool Remove(P match)
    {
        bool removed = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            for (TickPair& q : pairs_)
                if (q.Handler && match(q)) {
                    // During a tick the entry is only emptied, so the tick's
                    // walk over the list stays valid.
                    q = TickPair{nullptr, nullptr};
                    removed = true;
                }
            if (!ticking_) Compact();
        }
        // The system timer keeps running until a tick finds nothing to run:
        // an editor hidden and shown again (a host does that on every
        // project load) then costs no round trips to stop and start it.
        return removed;
    }

    void Compact()
    {
        pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const TickPair& q) { return !q.Handler; }),
                     pairs_.end());
    }

    // A handler that dispatches messages, in a modal loop for example, can bring in another Tick
    // before this one ends. ticking_ counts that depth, and only the outermost round compacts the
    // list or frees the object.
    void Tick()
    {
        size_t n;
        bool idle;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Stopped here, on the owner's thread, so a registration from
            // another thread (its SetTimer is sent to this thread) comes after.
            idle = pairs_.empty() && !ticking_;
            if (idle) running_ = false;
        }
        if (idle) {
            KillTimer(window_, kTimerId);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            const double elapsed = double(now.QuadPart - last_.QuadPart) * 1000.0 / double(frequency_.QuadPart);
            // Whole intervals since the last tick, at least one: at 16 ms, 50 ms elapsed gives
            // 3.125 and so 3 steps, while 5 ms gives 0.31, rounded to 0 and raised to 1.
            steps_ = std::max(1, int32_t(std::lround(elapsed / interval_)));
            last_ = now;
            ++ticks_;
            ++ticking_;
            n = pairs_.size(); // pairs added during the tick run from the next one
        }
        for (size_t i = 0; i < n; ++i) {
            TickPair p;
            {
                // The pair is copied under the lock and called after its release, so a handler may
                // register or unregister here without locking the mutex twice.
                std::lock_guard<std::mutex> lock(lock_);
                if (i >= pairs_.size()) break;
                p = pairs_[i];
            }
            if (!p.Handler) continue;
            // A handler that throws is reported and the round goes on with the next pair.
            try {
                p.Handler(p.Object, Handle());
            } catch (const std::exception& e) {
                ReportFault("AnimTimer tick handler", e.what());
            } catch (...) {
                ReportFault("AnimTimer tick handler", nullptr);
            }
        }
        bool free;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (--ticking_ == 0) Compact();
            free = doomed_ && ticking_ == 0;
        }
        // Outside the block above, since the lock_guard must unlock the mutex before the object
        // holding it goes. No member may be touched after this.
        if (free) delete this;
    }

    // Exceptions stop here because they must not unwind through the system's message dispatch.
    // Messages that arrive before WM_NCCREATE find a null pointer and go to DefWindowProcW.
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        try {
            if (msg == WM_NCCREATE) {
                auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
                SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            }
            auto* self = reinterpret_cast<TAnimTimer*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
            if (self && msg == WM_TIMER && wp == kTimerId) {
                self->Tick();
                return 0;
            }
            if (msg == kCallMessage && wp) {
                reinterpret_cast<void (*)(void*)>(wp)(reinterpret_cast<void*>(lp));
                return 0;
            }
            if (msg == WM_NCDESTROY) SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        } catch (const std::exception& e) {
            ReportFault("AnimTimer window", e.what());
            return 0;
        } catch (...) {
            ReportFault("AnimTimer window", nullptr);
            return 0;
        }
        return DefWindowProcW(wnd, msg, wp, lp);
    }

    Object handle_;
    HWND window_ = nullptr;
    DWORD owner_ = 0;
    std::mutex lock_;
    std::vector<TickPair> pairs_;
    int32_t interval_ = 16;
    int32_t steps_ = 1;
    uint32_t ticks_ = 0;
    int ticking_ = 0;
    // running_ stays true with an empty list until a tick stops the system timer; doomed_ means
    // the last reference went during a tick.
    bool running_ = false, doomed_ = false;
    LARGE_INTEGER frequency_{}, last_{};
};

std::mutex timerLock;
TAnimTimer* timer = nullptr;

// Turns an exception from f into a report plus the neutral value, so the caller outside gets an
// ordinary result.
template <class R, class F> R Guard(const char* where, R neutral, F f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        ReportFault(where, e.what());
    } catch (...) {
        ReportFault(where, nullptr);
    }
    return neutral;
}

int32_t TimerAddRef(AnimTimer* self)
{
    std::lock_guard<std::mutex> lock(timerLock);
    return self ? ++TAnimTimer::From(self)->references : 0;
}

// Without a handle, this and the next two answer with a new timer's starting values: 1 step, 16
// ms, 0 ticks.
int32_t TimerSteps(AnimTimer* self) { return self ? TAnimTimer::From(self)->Steps() : 1; }
int32_t TimerInterval(AnimTimer* self) { return self ? TAnimTimer::From(self)->Interval() : 16; }
uint32_t TimerTicks(AnimTimer* self) { return self ? TAnimTimer::From(self)->Ticks() : 0; }

void TimerSetInterval(AnimTimer* self, int32_t ms)
{
    Guard<int>("AnimTimer.SetInterval", 0, [&] {
        if (self) TAnimTimer::From(self)->SetInterval(ms);
        return 0;
    });
}

// The shared pointer is cleared under the same lock as the last reference, so a later acquire
// builds a new object instead of reviving this one. Deletion waits until timerLock is released:
// the destructor may block on the window's thread, which may itself want that lock.
void TimerRelease(AnimTimer* self)
{
    Guard<int>("AnimTimer.ReleaseTimer", 0, [&] {
        if (!self) return 0;
        TAnimTimer* t = TAnimTimer::From(self);
        bool free = false;
        {
            std::lock_guard<std::mutex> lock(timerLock);
            if (t->references > 0 && --t->references == 0) {
                if (timer == t) timer = nullptr;
                free = t->ReleaseLast();
            }
        }
        if (free) {
            delete t;
            // The last use ends here, outside the loader lock, so the class
            // leaves with its window rather than at unload.
            UnregisterClassW(kClassName, ThisModule());
        }
        return 0;
    });
}

int32_t TimerHandlers(AnimTimer* self)
{
    return Guard<int32_t>("AnimTimer.GetHandlerCount", 0, [&] { return self ? TAnimTimer::From(self)->HandlerCount() : 0; });
}

void TimerResync(AnimTimer* self)
{
    if (self) TAnimTimer::From(self)->Resync();
}

int32_t TimerRegister(AnimTimer* self, const TickPair* p)
{
    return Guard<int32_t>("AnimTimer.RegisterTick", 0, [&] { return self && p ? TAnimTimer::From(self)->Register(*p) : 0; });
}

bool TimerUnregister(AnimTimer* self, const TickPair* p)
{
    return Guard<bool>("AnimTimer.UnregisterTick", false,
                       [&] { return self && p && TAnimTimer::From(self)->Unregister(*p); });
}

bool TimerUnregisterObject(AnimTimer* self, void* object)
{
    return Guard<bool>("AnimTimer.UnregisterObject", false,
                       [&] { return self && TAnimTimer::From(self)->UnregisterObject(object); });
}

} // namespace

// Filled by position, so the order must follow the members of AnimTimerOps.
const AnimTimerOps TAnimTimer::kOps = {TimerAddRef,      TimerSteps,       TimerInterval, TimerTicks,
                                       TimerSetInterval, TimerRelease,     TimerHandlers, TimerResync,
                                       TimerRegister,    TimerUnregister,  TimerUnregisterObject};

// Turns false with the last release, even if a running tick has still to delete the object.
bool AnimTimerAlive()
{
    std::lock_guard<std::mutex> lock(timerLock);
    return timer != nullptr;
}

} // namespace fontcache

// Each successful call adds one reference that a release must give back. The lock spans both check
// and creation, so two threads arriving together share one object; if construction throws, the
// pointer stays null and the caller gets nullptr.
extern "C" fontcache::AnimTimer* AcquireSharedAnimTimer()
{
    using namespace fontcache;
    return Guard<AnimTimer*>("AcquireSharedAnimTimer", nullptr, [] {
        std::lock_guard<std::mutex> lock(timerLock);
        if (!timer) timer = new TAnimTimer;
        ++timer->references;
        return timer->Handle();
    });
}
