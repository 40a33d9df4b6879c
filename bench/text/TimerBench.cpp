// Timer delivery under Wine against the physical limit and the bare
// platform path, side by side: ticks per second of a TQuickTimer at 1, 5
// and 16 ms against 1000 / interval, and the latency from the timer thread's
// post to OnTimer (median, 99th percentile) against a bare timer-queue
// timer posting the same message to a message-only window of its own. Both
// sides post one message per tick and time it the same way.
#include "system/Timing.h"
#include "text/QuickTimers_win.h"

#include "BenchTable.h"
#include "support/Pump.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

double Seconds()
{
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) / double(PerformanceFrequency);
}

// Post times from the timer thread, taken in order by the GUI thread.
struct TStamps {
    static constexpr size_t N = 1 << 16;
    double At[N];
    std::atomic<size_t> Posted{0};
    size_t Taken = 0;
    std::vector<double> Latency;
    size_t Delivered = 0;

    void Post()
    {
        size_t I = Posted.load(std::memory_order_relaxed);
        At[I % N] = Seconds();
        Posted.store(I + 1, std::memory_order_release);
    }
    void Deliver()
    {
        double Now = Seconds();
        ++Delivered;
        if (Taken < Posted.load(std::memory_order_acquire)) Latency.push_back(Now - At[Taken++ % N]);
    }
};
TStamps* Current = nullptr;

void Pump(double For) { PumpFor(DWORD(For * 1000)); }

struct TResult {
    double TicksPerSecond, Median, P99;
};

TResult Summary(TStamps& S, double For)
{
    std::sort(S.Latency.begin(), S.Latency.end());
    auto At = [&](double Q) { return S.Latency.empty() ? 0.0 : S.Latency[size_t(Q * double(S.Latency.size() - 1))]; };
    return {double(S.Delivered) / For, At(0.5) * 1e3, At(0.99) * 1e3};
}

struct TSink {
    void Tick(TObject*) { Current->Deliver(); }
};

TResult RunQuickTimer(int Interval, double For)
{
    TStamps* S = new TStamps;
    Current = S;
    TickPostObserver = [](const void*) { Current->Post(); };
    TSink Sink;
    TQuickTimer T(nullptr);
    T.SetInterval(Interval);
    T.OnTimer = TNotifyEvent::Bind<&TSink::Tick>(&Sink);
    T.SetEnabled(true);
    Pump(For);
    T.SetEnabled(false);
    TickPostObserver = nullptr;
    TResult R = Summary(*S, For);
    delete S;
    return R;
}

// The bare path: a timer-queue timer posting to a window of its own.
LRESULT CALLBACK BareProc(HWND W, UINT Msg, WPARAM A, LPARAM B)
{
    if (Msg == TickMessage) {
        Current->Deliver();
        return 0;
    }
    return DefWindowProcW(W, Msg, A, B);
}

void CALLBACK BareTick(PVOID Window, BOOLEAN)
{
    Current->Post();
    PostMessageW(static_cast<HWND>(Window), TickMessage, 0, 0);
}

TResult RunBare(int Interval, double For)
{
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSW C{};
        C.lpfnWndProc = BareProc;
        C.hInstance = GetModuleHandleW(nullptr);
        C.lpszClassName = L"BareTimerBench";
        RegisterClassW(&C);
        Registered = true;
    }
    HWND W = CreateWindowExW(0, L"BareTimerBench", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    TStamps* S = new TStamps;
    Current = S;
    HANDLE H = nullptr;
    CreateTimerQueueTimer(&H, nullptr, BareTick, W, DWORD(Interval), DWORD(Interval), WT_EXECUTEINTIMERTHREAD);
    Pump(For);
    DeleteTimerQueueTimer(nullptr, H, INVALID_HANDLE_VALUE);
    Pump(0.05);
    DestroyWindow(W);
    TResult R = Summary(*S, For);
    delete S;
    return R;
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

}  // namespace

int main()
{
    TimingStartup();
    const double For = bench::Quick() ? 0.2 : 1.5;
    const int Rounds = bench::Quick() ? 1 : 5;
    std::printf("timer delivery, %d rounds of %.1f s each side, medians:\n", Rounds, For);
    std::printf("%9s %22s %28s %28s\n", "interval", "ticks/s (of the limit)", "latency median ours / bare",
                "latency p99 ours / bare");
    for (int Interval : {1, 5, 16}) {
        std::vector<double> Rate, Med, P99, BareMed, BareP99;
        for (int R = 0; R < Rounds; ++R) {
            // Alternating sides, so that both see the same machine.
            TResult Q = RunQuickTimer(Interval, For);
            TResult B = RunBare(Interval, For);
            Rate.push_back(Q.TicksPerSecond);
            Med.push_back(Q.Median);
            P99.push_back(Q.P99);
            BareMed.push_back(B.Median);
            BareP99.push_back(B.P99);
        }
        const double Limit = 1000.0 / Interval;
        std::printf("%6d ms %12.1f (%5.1f %%) %13.3f / %.3f ms %15.3f / %.3f ms\n", Interval, Median(Rate),
                    100.0 * Median(Rate) / Limit, Median(Med), Median(BareMed), Median(P99), Median(BareP99));
    }
    QuickTimersShutdown();
    return 0;
}
