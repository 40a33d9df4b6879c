// The placeholder through the host interface against the physical limit:
// state restore plus save against two memcpy calls of the same size, the
// effect slot against memcpy, and create/restore/save/release cycles with
// the process's memory before and after.
#include "host/TestHost.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace host;

namespace {

double Now()
{
    static LARGE_INTEGER F = [] { LARGE_INTEGER X; QueryPerformanceFrequency(&X); return X; }();
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) / double(F.QuadPart);
}

// Median seconds per call of Body over Rounds batches of Batch calls.
template <class F>
double Measure(int Rounds, int Batch, F&& Body)
{
    Body();   // warm up: page in buffers, fill caches
    std::vector<double> T;
    for (int R = 0; R < Rounds; ++R) {
        double A = Now();
        for (int I = 0; I < Batch; ++I) Body();
        T.push_back((Now() - A) / Batch);
    }
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

// A stream over caller-owned buffers that copies once per call, so that the
// measurement sees the placeholder's cost and not a growing container's.
class FixedStream : public TestStream {
public:
    const uint8_t* Source = nullptr;
    uint8_t* Sink = nullptr;
    size_t Size = 0;
    size_t Pos = 0;

    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Count, ULONG* Done) override
    {
        size_t N = std::min<size_t>(Count, Size - Pos);
        std::memcpy(Buffer, Source + Pos, N);
        Pos += N;
        if (Done) *Done = ULONG(N);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* Buffer, ULONG Count, ULONG* Done) override
    {
        size_t N = std::min<size_t>(Count, Size - Pos);
        std::memcpy(Sink + Pos, Buffer, N);
        Pos += N;
        if (Done) *Done = ULONG(N);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* S, DWORD) override
    {
        std::memset(S, 0, sizeof *S);
        S->cbSize.QuadPart = Size;
        return S_OK;
    }
};

// Committed bytes of the process (Wine reports no private usage).
size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS M{};
    M.cb = sizeof M;
    GetProcessMemoryInfo(GetCurrentProcess(), &M, sizeof M);
    return M.PagefileUsage;
}

} // namespace

int main()
{
    std::wstring Root = TempFolder(L"DummyX64Bench");
    std::wstring Dll = InstallLibrary(Root + L"Generators\\HESK");
    PlugLibrary Lib(Dll);
    TestHost Host;
    PlugObject* Plug = Lib.Create(Host, 1);
    if (!Plug) {
        std::fprintf(stderr, "cannot create the placeholder\n");
        return 1;
    }
    const PlugOps* Ops = Plug->Ops;

    std::printf("%-34s %12s %12s %8s %s\n", "case", "placeholder", "reference", "ratio", "target");
    for (size_t Size : {size_t(1) << 20, size_t(64) << 20}) {
        std::vector<uint8_t> In(Size, 0x5A), Out(Size), Mid(Size);
        FixedStream S;
        S.Source = In.data();
        S.Sink = Out.data();
        S.Size = Size;
        int Rounds = Size > (8u << 20) ? 9 : 31;
        int Batch = Size > (8u << 20) ? 2 : 20;
        double Mine = Measure(Rounds, Batch, [&] {
            S.Pos = 0;
            Ops->SaveRestoreState(Plug, &S, 0);
            S.Pos = 0;
            Ops->SaveRestoreState(Plug, &S, 1);
        });
        double Ref = Measure(Rounds, Batch, [&] {
            std::memcpy(Mid.data(), In.data(), Size);
            std::memcpy(Out.data(), Mid.data(), Size);
        });
        if (std::memcmp(In.data(), Out.data(), Size) != 0) {
            std::fprintf(stderr, "state changed on the way\n");
            return 1;
        }
        std::printf("restore+save %-4zu MB %-16s %9.3f ms %9.3f ms %8.2f <= 1.5\n", Size >> 20, "", Mine * 1e3,
                    Ref * 1e3, Mine / Ref);
    }

    for (int32_t N : {512, 8192}) {
        std::vector<double> A(size_t(N), 0.5), B(size_t(N), 0.0);
        double Mine = Measure(31, 20000, [&] { Ops->RenderEffect(Plug, A.data(), B.data(), N); });
        double Ref = Measure(31, 20000, [&] { std::memcpy(B.data(), A.data(), size_t(N) * 8); });
        std::printf("effect slot %-5d elements %-8s %9.1f ns %9.1f ns %8.2f <= 1.2\n", N, "", Mine * 1e9, Ref * 1e9,
                    Mine / Ref);
    }
    Ops->Release(Plug);

    // Create, restore 4 KB, save, release: no growth of the process's memory.
    std::vector<uint8_t> State(4096, 0xA5);
    auto Cycle = [&] {
        PlugObject* P = Lib.Create(Host, 2);
        IStream* In = MemStream(State);
        P->Ops->SaveRestoreState(P, In, 0);
        In->Release();
        IStream* Out = MemStream({});
        P->Ops->SaveRestoreState(P, Out, 1);
        Out->Release();
        P->Ops->Release(P);
        Host.Requests.clear();
    };
    for (int I = 0; I < 1000; ++I) Cycle();   // reach the allocators' steady state
    size_t Before = CommittedBytes();
    double A = Now();
    const int Cycles = 10000;
    for (int I = 0; I < Cycles; ++I) Cycle();
    double PerCycle = (Now() - A) / Cycles;
    size_t After = CommittedBytes();
    std::printf("create/restore 4 KB/save/release %9.2f us per cycle; committed bytes %zu -> %zu (%+lld)\n",
                PerCycle * 1e6, Before, After, static_cast<long long>(After) - static_cast<long long>(Before));
    RemoveTree(Root);
    return 0;
}
