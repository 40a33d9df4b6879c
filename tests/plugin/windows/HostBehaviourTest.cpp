// The library as impolite hosts use it: first calls racing on several
// threads, load and unload cycles with editors and timers alive, and what an
// unload leaves behind. The copies are the product with one more export
// (DummyStartupRecord) through which the module table is watched.
#include "host/HostStandIn.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"

#include "framework/LibraryStartup.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <latch>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace host;

namespace {

constexpr int32_t ModuleCount = 19;   // rows of the library's module table
constexpr int32_t CmdShowEditor = 0;

using RecordFn = const TStartupRecord* (*)();

// A probe copy of the product in a folder of its own.
class ProbeCopy {
public:
    ProbeCopy(const std::wstring& Root, const std::wstring& Folder)
    {
        Path = InstallLibrary(Root + Folder, L"DummyProbe_x64.dll");
    }
    bool Load()
    {
        Library = std::make_unique<PlugLibrary>(Path);
        if (!Library->Loaded()) return false;
        Record = reinterpret_cast<RecordFn>(
            reinterpret_cast<void*>(GetProcAddress(Library->Module(), "DummyStartupRecord")));
        return true;
    }
    void Unload()
    {
        Library.reset();
        Record = nullptr;
    }
    TStartupRecord Now() const { return *Record(); }

    std::wstring Path;
    std::unique_ptr<PlugLibrary> Library;
    RecordFn Record = nullptr;
};

class HostBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = TempFolder(L"DummyHostBehaviour");
        ASSERT_FALSE(Root.empty());
    }
    void TearDown() override { RemoveTree(Root); }

    std::wstring Root;
};

// Restore a state, save it back: whether the bytes came back exactly.
bool RoundTripsExactly(PlugObject* P, size_t Size, unsigned Seed)
{
    const auto Data = RandomBytes(Size, Seed);
    return RoundTrip(P, Data) == Data;
}

// ---- threads racing the first call ----

class RacingFirstCalls : public HostBehaviour, public ::testing::WithParamInterface<int> {};

TEST_P(RacingFirstCalls, StartOnceAndKeepEveryState)
{
    const int Threads = GetParam();
    ProbeCopy Copy(Root, L"Generators\\HESK");
    ASSERT_TRUE(Copy.Load());
    if (Copy.Record) {
        ASSERT_EQ(Copy.Now().TableStarts, 0) << "nothing starts at load";
    }

    HANDLE Go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::latch AllCreated(Threads);
    std::atomic<int> Failures{0}, Created{0};
    std::vector<std::thread> Pool;
    for (int T = 0; T < Threads; ++T) {
        Pool.emplace_back([&, T] {
            HostStandIn Host;
            WaitForSingleObject(Go, INFINITE);
            PlugObject* First = Copy.Library->Create(Host, 1000 + T);
            if (First) ++Created;
            // Every thread's first instance lives until all threads made
            // theirs, so the table cannot end and start again in between.
            AllCreated.count_down();
            AllCreated.wait();
            if (!First) return;
            std::mt19937 Random(unsigned(T) * 7919u + 1u);
            for (int Round = 0; Round < 6; ++Round) {
                PlugObject* P = Copy.Library->Create(Host, Round);
                if (!P) {
                    ++Failures;
                    continue;
                }
                if (!RoundTripsExactly(P, Random() % 40000, Random())) ++Failures;
                if (!RoundTripsExactly(First, Random() % 40000, Random())) ++Failures;
                P->Ops->Release(P);
            }
            First->Ops->Release(First);
        });
    }
    SetEvent(Go);
    for (auto& T : Pool) T.join();
    CloseHandle(Go);

    EXPECT_EQ(Created.load(), Threads);
    EXPECT_EQ(Failures.load(), 0) << "states that did not come back exactly";
    ASSERT_NE(Copy.Record, nullptr) << "not a probe copy";
    const TStartupRecord R = Copy.Now();
    EXPECT_EQ(R.TableStarts, 1) << "the start-up table ran more than once";
    EXPECT_EQ(R.ModuleStarts, ModuleCount);
    EXPECT_EQ(R.MostThreadsInside, 1) << "two threads were inside the module table at once";
    EXPECT_EQ(R.TableShutdowns, 0) << "the table stays started while the library is loaded";
    EXPECT_EQ(R.Releases, 1) << "the last release gives the modules' system objects back once";
    EXPECT_EQ(R.StepsUnderLoaderLock, 0);
    Copy.Unload();
}

INSTANTIATE_TEST_SUITE_P(Threads, RacingFirstCalls, ::testing::Values(2, 8, 32));

// ---- the heap across load cycles ----

// Bytes in use in every heap of the process.
size_t HeapInUse()
{
    static std::vector<HANDLE> Heaps(256);
    const DWORD N = std::min<DWORD>(GetProcessHeaps(DWORD(Heaps.size()), Heaps.data()), DWORD(Heaps.size()));
    size_t Total = 0;
    for (DWORD I = 0; I < N; ++I) {
        if (!HeapLock(Heaps[I])) continue;
        PROCESS_HEAP_ENTRY E{};
        while (HeapWalk(Heaps[I], &E))
            if (E.wFlags & PROCESS_HEAP_ENTRY_BUSY) Total += E.cbData;
        HeapUnlock(Heaps[I]);
    }
    return Total;
}

// One cycle as a host that scans and opens a project: load, 50 instances
// whose editors are shown and hidden, released in random order, unload.
void EditorCycle(const std::wstring& Path, HostStandIn& Host, unsigned Seed)
{
    PlugLibrary Lib(Path);
    ASSERT_TRUE(Lib.Loaded());
    std::vector<PlugObject*> Live;
    for (int I = 0; I < 50; ++I) {
        PlugObject* P = Lib.Create(Host, I);
        ASSERT_NE(P, nullptr);
        ASSERT_TRUE(RoundTripsExactly(P, 1000 + I * 10, Seed + I));
        P->Ops->Command(P, CmdShowEditor, 0, reinterpret_cast<intptr_t>(Host.Window()));
        Live.push_back(P);
    }
    PumpFor(30);
    for (PlugObject* P : Live) P->Ops->Command(P, CmdShowEditor, 0, 0);
    std::shuffle(Live.begin(), Live.end(), std::mt19937(Seed));
    for (PlugObject* P : Live) P->Ops->Release(P);
}

TEST_F(HostBehaviour, LoadUnloadCyclesLeaveNoHeapBehind)
{
    const std::wstring Path = InstallLibrary(Root + L"Generators\\Tolvex");
    ASSERT_FALSE(Path.empty());
    HostStandIn Host;
    std::vector<size_t> InUse;
    for (int Cycle = 0; Cycle < 20; ++Cycle) {
        EditorCycle(Path, Host, unsigned(Cycle) * 131u);
        if (HasFatalFailure()) return;
        // The host's own record of requests must not count as ours.
        Host.Requests = {};
        Host.Hints = {};
        PumpFor(10);
        InUse.push_back(HeapInUse());
    }
    // The first cycle may leave what the system keeps once per process.
    const double PerCycle = double(InUse.back() - std::min(InUse.back(), InUse[0])) / double(InUse.size() - 1);
    std::string Figures;
    for (size_t Bytes : InUse) Figures += std::to_string(Bytes / 1024) + " ";
    std::printf("KB in use after each cycle: %s(%.1f KB per cycle from the second on)\n", Figures.c_str(),
                PerCycle / 1024);
    EXPECT_LE(PerCycle, 64.0 * 1024) << "KB in use after each cycle: " << Figures;
}

// ---- what an unload leaves ----

struct TModuleRange {
    uintptr_t Begin = 0, End = 0;
    bool Holds(uintptr_t A) const { return A >= Begin && A < End; }
};

TModuleRange RangeOf(HMODULE M)
{
    auto* Base = reinterpret_cast<const uint8_t*>(M);
    auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base);
    auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(Base + Dos->e_lfanew);
    return {uintptr_t(Base), uintptr_t(Base) + Nt->OptionalHeader.SizeOfImage};
}

// Every window of the process, top-level, child and message-only.
std::vector<HWND> WindowsOfProcess()
{
    std::vector<HWND> All;
    const DWORD Me = GetCurrentProcessId();
    auto Mine = [Me](HWND W) {
        DWORD Pid = 0;
        GetWindowThreadProcessId(W, &Pid);
        return Pid == Me;
    };
    auto AddChildren = [&All](HWND Parent) {
        EnumChildWindows(Parent, [](HWND W, LPARAM L) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&All));
    };
    std::vector<HWND> Tops;
    EnumWindows([](HWND W, LPARAM L) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&Tops));
    for (HWND W = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); W;
         W = FindWindowExW(HWND_MESSAGE, W, nullptr, nullptr))
        Tops.push_back(W);
    for (HWND W : Tops) {
        if (!Mine(W)) continue;
        All.push_back(W);
        AddChildren(W);
    }
    return All;
}

// The windows whose procedure or class lies in the module.
std::set<HWND> WindowsOfModule(HMODULE M)
{
    const TModuleRange R = RangeOf(M);
    std::set<HWND> Ours;
    for (HWND W : WindowsOfProcess()) {
        const auto Proc = uintptr_t(GetWindowLongPtrW(W, GWLP_WNDPROC));
        const auto ClassProc = uintptr_t(GetClassLongPtrW(W, GCLP_WNDPROC));
        const auto Instance = uintptr_t(GetWindowLongPtrW(W, GWLP_HINSTANCE));
        if (R.Holds(Proc) || R.Holds(ClassProc) || Instance == uintptr_t(M)) Ours.insert(W);
    }
    return Ours;
}

// The window classes of Names still registered with a procedure in Range,
// whichever instance handle they were registered under.
std::vector<std::wstring> ClassesLeft(HMODULE Module, const TModuleRange& Range, const std::set<std::wstring>& Names)
{
    std::vector<std::wstring> Left;
    for (const std::wstring& Name : Names)
        for (HINSTANCE Under : {HINSTANCE(Module), GetModuleHandleW(nullptr), HINSTANCE(nullptr)}) {
            WNDCLASSEXW C{};
            C.cbSize = sizeof C;
            if (GetClassInfoExW(Under, Name.c_str(), &C) && Range.Holds(uintptr_t(C.lpfnWndProc))) {
                Left.push_back(Name);
                break;
            }
        }
    return Left;
}

std::set<std::wstring> ClassNames(const std::set<HWND>& Windows)
{
    std::set<std::wstring> Names;
    for (HWND W : Windows) {
        wchar_t Name[256] = {};
        if (GetClassNameW(W, Name, 256)) Names.insert(Name);
    }
    return Names;
}

int ThreadsOfProcess()
{
    HANDLE Snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (Snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 E{};
    E.dwSize = sizeof E;
    int N = 0;
    for (BOOL More = Thread32First(Snap, &E); More; More = Thread32Next(Snap, &E))
        if (E.th32OwnerProcessID == GetCurrentProcessId()) ++N;
    CloseHandle(Snap);
    return N;
}

TEST_F(HostBehaviour, AnUnloadLeavesNothingOfOursAndRunsNothingUnderTheLoaderLock)
{
    ProbeCopy Copy(Root, L"Effects\\Jorvinworks");
    HostStandIn Host;
    int ThreadsBefore = -1;
    for (int Cycle = 0; Cycle < 4; ++Cycle) {
        SCOPED_TRACE("cycle " + std::to_string(Cycle));
        ASSERT_TRUE(Copy.Load());
        ASSERT_NE(Copy.Record, nullptr) << "not a probe copy";
        EXPECT_EQ(Copy.Now().LoaderLockAtAttach, 1) << "the lock check does not see the loader lock";
        const HMODULE Module = Copy.Library->Module();
        std::vector<PlugObject*> Live;
        for (int I = 0; I < 3; ++I) {
            PlugObject* P = Copy.Library->Create(Host, I);
            ASSERT_NE(P, nullptr);
            P->Ops->Command(P, CmdShowEditor, 0, reinterpret_cast<intptr_t>(Host.Window()));
            Live.push_back(P);
        }
        // Editors shown, ticks and timers running; one editor stays shown.
        PumpFor(120);
        Live[0]->Ops->Command(Live[0], CmdShowEditor, 0, 0);
        Live[1]->Ops->Command(Live[1], CmdShowEditor, 0, 0);
        const std::set<HWND> Ours = WindowsOfModule(Module);
        EXPECT_FALSE(Ours.empty()) << "the check finds no window of the library";
        const TModuleRange Range = RangeOf(Module);
        const std::set<std::wstring> Classes = ClassNames(Ours);
        for (PlugObject* P : Live) P->Ops->Release(P);

        const TStartupRecord R = Copy.Now();
        EXPECT_EQ(R.TableStarts, 1);
        EXPECT_EQ(R.Releases, 1) << "the last release gives nothing back";
        EXPECT_EQ(R.StepsUnderLoaderLock, 0);
        EXPECT_TRUE(WindowsOfModule(Module).empty()) << "windows of ours outlive the last instance";
        Copy.Unload();

        // A class whose procedure lay in the module must be gone with it.
        for (const std::wstring& Name : ClassesLeft(Module, Range, Classes)) ADD_FAILURE() << "class " << Narrow(Name) << " is left";
        for (HWND W : Ours) {
            EXPECT_FALSE(IsWindow(W)) << "a window of the unloaded library is still there";
            DWORD_PTR Result = 0;
            // Reaches no unloaded code: the window is gone.
            SendMessageTimeoutW(W, WM_TIMER, 1, 0, SMTO_ABORTIFHUNG, 200, &Result);
        }
        // No timer, hook or thread of ours is left to call into the unloaded
        // module while messages and input keep arriving.
        INPUT In{};
        In.type = INPUT_MOUSE;
        In.mi.dwFlags = MOUSEEVENTF_MOVE;
        In.mi.dx = 3;
        SendInput(1, &In, sizeof In);
        PumpFor(100);
        // The system's own threads (timer queue, Wine's services) are made
        // in the first cycle; from then on no cycle may add one.
        if (Cycle == 0) {
            ThreadsBefore = ThreadsOfProcess();
        } else {
            EXPECT_LE(ThreadsOfProcess(), ThreadsBefore) << "a thread of ours outlives the unload";
        }
    }
}

// A host that releases its last instance and asks again finds the table
// still started: the new instance works as the first did, and every last
// release gives back the windows and classes the editor made.
TEST_F(HostBehaviour, TheTableStaysForTheNextInstanceAfterTheLastRelease)
{
    ProbeCopy Copy(Root, L"Generators\\SV Klamb");
    ASSERT_TRUE(Copy.Load());
    ASSERT_NE(Copy.Record, nullptr) << "not a probe copy";
    const HMODULE Module = Copy.Library->Module();
    HostStandIn Host;
    // A table that started and ended at every last release would load the
    // support libraries each time, and every load keeps one of the
    // process's 1,088 thread-local-storage slots.
    auto FreeTlsSlot = [] {
        const DWORD Slot = TlsAlloc();
        TlsFree(Slot);
        return Slot;
    };
    DWORD SlotAfterFirst = 0;
    std::set<std::wstring> Classes;
    for (int Round = 1; Round <= 4; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        if (Round == 2) SlotAfterFirst = FreeTlsSlot();
        PlugObject* P = Copy.Library->Create(Host, Round);
        ASSERT_NE(P, nullptr);
        EXPECT_STREQ(P->Info->LongName, "SV Klamb");
        EXPECT_TRUE(RoundTripsExactly(P, 4321, unsigned(Round)));
        // Odd rounds show the editor; even ones are lives a host makes
        // while it reads a project, which show nothing and make no window.
        if (Round % 2) {
            P->Ops->Command(P, CmdShowEditor, 0, reinterpret_cast<intptr_t>(Host.Window()));
            EXPECT_NE(P->EditorHandle, 0);
            PumpFor(20);
            Classes = ClassNames(WindowsOfModule(Module));
            EXPECT_FALSE(Classes.empty());
            P->Ops->Command(P, CmdShowEditor, 0, 0);
        } else {
            EXPECT_TRUE(WindowsOfModule(Module).empty()) << "a life without its editor made a window";
        }
        P->Ops->Release(P);
        EXPECT_TRUE(WindowsOfModule(Module).empty()) << "windows of ours outlive the last instance";
        // The classes go with the last instance too, while the library stays.
        for (const std::wstring& Name : ClassesLeft(Module, RangeOf(Module), Classes))
            ADD_FAILURE() << "class " << Narrow(Name) << " outlives the last instance";
        EXPECT_EQ(Copy.Now().TableStarts, 1);
        EXPECT_EQ(Copy.Now().TableShutdowns, 0);
        EXPECT_EQ(Copy.Now().Releases, Round);
        EXPECT_EQ(Copy.Now().StepsUnderLoaderLock, 0);
    }
    EXPECT_EQ(FreeTlsSlot(), SlotAfterFirst) << "a start-up and shutdown keep thread-local-storage slots";
    // A folder that serves no plug-in starts nothing at all.
    ProbeCopy Unknown(Root, L"Generators\\Not A Plugin");
    ASSERT_TRUE(Unknown.Load());
    ASSERT_NE(Unknown.Record, nullptr) << "not a probe copy";
    EXPECT_EQ(Unknown.Library->Create(Host, 1), nullptr);
    EXPECT_EQ(Unknown.Now().TableStarts, 0);
}

// The table keeps the GUI settings it read while it waits for the next
// instance; a setting changed meanwhile reaches the next editor shown.
TEST_F(HostBehaviour, ASettingChangedBetweenLivesReachesTheNextEditor)
{
    ProbeCopy Copy(Root, L"Generators\\HESK");
    ASSERT_TRUE(Copy.Load());
    HostStandIn Host;
    auto EditorWidth = [&](ProbeCopy& C) {
        PlugObject* P = C.Library->Create(Host, 1);
        if (!P) return -1;
        P->Ops->Command(P, CmdShowEditor, 0, reinterpret_cast<intptr_t>(Host.Window()));
        RECT R{};
        GetClientRect(reinterpret_cast<HWND>(P->EditorHandle), &R);
        P->Ops->Command(P, CmdShowEditor, 0, 0);
        P->Ops->Release(P);
        return int(R.right);
    };
    const int Plain = EditorWidth(Copy);
    ASSERT_GT(Plain, 0);
    {
        RegistryChanges Settings;
        ASSERT_TRUE(Settings.SetString(HKEY_CURRENT_USER, L"Software\\Korvane\\Shared\\General", L"Main PPI", L"192"));
        // What a library loaded now reads.
        ProbeCopy Fresh(Root, L"Fresh\\HESK");
        ASSERT_TRUE(Fresh.Load());
        const int Scaled = EditorWidth(Fresh);
        ASSERT_GT(Scaled, Plain) << "the test's premise: Main PPI 192 enlarges the editor";
        EXPECT_EQ(EditorWidth(Copy), Scaled) << "the editor kept the scale read before the change";
    }
    EXPECT_EQ(EditorWidth(Copy), Plain) << "the editor kept the scale of a setting since removed";
    EXPECT_EQ(Copy.Now().TableStarts, 1);
}

} // namespace
