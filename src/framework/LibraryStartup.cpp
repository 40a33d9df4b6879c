#include "framework/LibraryStartup.h"

#include "controls/CommonQuickControls.h"
#include "controls/MyTransBtn.h"
#include "controls/Numb.h"
#include "controls/TouchTools.h"
#include "formlib/Application.h"
#include "forms/DesktopHelpers.h"
#include "forms/GlassForm.h"
#include "forms/WPForms.h"
#include "framework/PlugHelper.h"
#include "framework/SoundProcs.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBGraphic_win.h"
#include "graphics/DIBmp.h"
#include "menus/NewMenu.h"
#include "menus/QuickMenuProp.h"
#include "menus/QuickPopup.h"
#include "text/QuickCursors_win.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/DispMetricsStartup_win.h"
#include "text/QuickFont.h"
#include "text/QuickFont_Util.h"
#include "text/QuickTimers_win.h"
#include "text/AnimationTimer.h"
#include "system/CpuSupport.h"
#include "system/DSP_IPP.h"
#include "base/Debug.h"
#include "system/OptionalFunctions.h"
#include "system/SharedPaths.h"
#include "base/TextConv.h"
#include "system/Timing.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

namespace {

void ProcessorStartup()
{
    CpuSupportStartup();
    TimingStartup();
}

// A missing library or function leaves its feature off; the binding has
// reported each missing name to the debugger output.
void SignalLibraryStartup() { BindSignalLibrary(); }

// The buttons' part of the timing: the animations run at the display's
// frame period; the timer components join the form descriptions.
void ButtonsTimingStartup()
{
    RegisterQuickTimerClasses();
    SetAnimationIntervalFromDisplay();
}

// The timer components' window and the scroller timer go before the shared
// animation timer, which lives in the font cache library.
void ButtonsTimingShutdown()
{
    QuickTimersShutdown();
    ReleaseAnimationTimer();
}

// The forms' classes, the vector and glass forms with them, join the form
// descriptions with their module.
void FormsModuleStartup()
{
    RegisterVectorFormClasses();
    FormsStartup();
}

// The display metrics' start-up builds the cursors too: should the cursor
// module not have started, its cursors go back here.
void DispMetricsShutdown()
{
    ResetCursors();
    DoneDispMetrics();
}

// The common controls, the buttons, the scrollers and the number bars join
// the form descriptions with the common controls' module.
void CommonControlsModuleStartup()
{
    CommonControlsStartup();
    RegisterCommonControlClasses();
    RegisterQuickBtnClasses();
    RegisterNumBarClasses();
}

// The menus' classes join the form descriptions with their module.
void PopupMenusModuleStartup()
{
    PopupMenusStartup();
    RegisterQuickPopupClasses();
    RegisterNewMenuClasses();
}

// What the modules give back when the last instance goes while the library
// stays loaded. Their memory (tables, parsed settings, presets, metrics)
// stays started for the next instance; what the system would keep pointing
// into this library once it is unloaded (windows, window classes, hooks,
// timers and their threads), or would keep as a system object nothing frees
// (cursors, bitmaps), ends here, outside the loader lock. Each is made again
// on first need, so a life that never shows an editor made none and ends none.
void FormLibRelease() { FormLibReleaseSystemObjects(); }

// What a FreeLibrary frees of the memory the table kept for instances,
// under the loader lock: only plain memory, with no system call and no call
// into another library (the run time frees the library's static objects,
// the paths and the installed-fonts table among them, after this). The font
// presets, the menus' look and the cursor font go without releasing their
// fonts of the font cache library, which stays pinned and serves them again
// to the next load. The screen's cursor table (its destruction is user32
// work) and the bitmaps' palettes (gdi32 objects) stay unfreed.
void FormLibUnload()
{
    TApplication* A = Application;
    Application = nullptr;
    delete A;
}

struct TModule {
    int Order;              // place in the start-up order of the system's modules
    const char* Name;
    void (*Startup)();
    void (*Shutdown)();     // may be null
    void (*Release)();      // may be null: the module holds nothing of that kind
    void (*Unload)();       // may be null: nothing to free, or nothing that may be freed there
};

// The order binds: each module finds the modules it depends on started.
// The form library comes first, as the platform of everything else.
constexpr TModule Modules[] = {
    {0, "form library", FormLibStartup, FormLibShutdown, FormLibRelease, FormLibUnload},
    {1, "processor and timing support", ProcessorStartup, nullptr, nullptr, nullptr},
    {2, "shared paths", InitPaths, ClearPaths, nullptr, nullptr},
    {3, "signal-processing library binding", SignalLibraryStartup, UnbindSignalLibrary, nullptr, nullptr},
    {4, "optional system functions", OptionalFunctionsStartup, OptionalFunctionsShutdown, nullptr, nullptr},
    {5, "geometry and colour helpers", GeometryStartup, nullptr, nullptr, nullptr},
    {6, "installed fonts", ScanSystemFonts, ClearSystemFonts, nullptr, nullptr},
    {7, "fonts", InitFonts, DoneFonts, ReleaseAnimationTimer, FreePresetsAtUnload},
    {8, "signal smoothing", SmoothingStartup, nullptr, nullptr, nullptr},
    {9, "bitmaps", DIBGraphicStartup, DIBGraphicShutdown, FreeScratchDIBs, nullptr},
    // The display metrics start here, before the menus' shared look reads
    // the popup scale; their shutdown stays at order 15.
    {10, "popup menus", PopupMenusModuleStartup, PopupMenusShutdown, nullptr, FreeMenuPropAtUnload},
    {11, "buttons", ButtonsTimingStartup, ButtonsTimingShutdown, ButtonsTimingShutdown, nullptr},
    {12, "common controls", CommonControlsModuleStartup, CommonControlsShutdown, EndRelativeDrag, nullptr},
    {13, "forms", FormsModuleStartup, FormsShutdown, FormsShutdown, nullptr},
    {14, "touch input", TouchStartup, TouchShutdown, nullptr, TouchShutdown},
    // Started at order 10 already.
    {15, "display metrics", InitDispMetrics, DispMetricsShutdown, nullptr, DoneDispMetrics},
    {16, "cursors", CursorsStartup, CursorsShutdown, ReleaseCursorHandles, FreeCursorFontAtUnload},
    {17, "desktop helpers", DesktopHelpersStartup, DesktopHelpersShutdown, nullptr, nullptr},
    {18, "plug-in framework", FrameworkStartup, FrameworkShutdown, FrameworkRelease, FrameworkShutdown},
};
constexpr size_t ModuleCount = sizeof(Modules) / sizeof(Modules[0]);

bool Started[ModuleCount] = {};
// Set by the entry's start-up: the table then lives only as long as instances do.
bool StartedForInstances = false;
std::atomic<int> CalloutDepth{0};
std::atomic<int> ThreadsInside{0};
TStartupRecord Record{};

// A lock that exists before any entry can run and is never torn down while
// one could: it is made by the module's static construction.
struct TRecursiveLock {
    CRITICAL_SECTION Section;
    TRecursiveLock() { InitializeCriticalSection(&Section); }
    ~TRecursiveLock() { DeleteCriticalSection(&Section); }
};
TRecursiveLock LibraryLock;

// Counts the threads inside the table, so a test can see that racing first
// calls are serialised.
struct TInsideTable {
    TInsideTable()
    {
        int Now = ++ThreadsInside;
        if (Now > Record.MostThreadsInside) Record.MostThreadsInside = Now;
    }
    ~TInsideTable() { --ThreadsInside; }
};

void NoteStep()
{
    if (LoaderLockHeld()) ++Record.StepsUnderLoaderLock;
}

constexpr bool InOrder()
{
    for (size_t I = 1; I < ModuleCount; ++I)
        if (Modules[I].Order <= Modules[I - 1].Order) return false;
    return true;
}
static_assert(InOrder(), "module table out of order");

} // namespace

const char* ModuleName(size_t Index)
{
    return Index < ModuleCount ? Modules[Index].Name : nullptr;
}

TLibraryLock::TLibraryLock() noexcept { EnterCriticalSection(&LibraryLock.Section); }
TLibraryLock::~TLibraryLock() { LeaveCriticalSection(&LibraryLock.Section); }

THostCallout::THostCallout() noexcept { ++CalloutDepth; }
THostCallout::~THostCallout() { --CalloutDepth; }

bool LoaderLockHeld() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    using TIsLocked = BOOLEAN(NTAPI*)(RTL_CRITICAL_SECTION*);
    static const auto IsLocked = reinterpret_cast<TIsLocked>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsCriticalSectionLockedByThread")));
    if (!IsLocked) return false;
    // The loader lock is a field of the process environment block (at 0x110
    // on x64), which the thread block names at offset 0x60.
    // (Read with an instruction of our own: GCC 12 misreads the system
    // header's segment access as an out-of-bounds one.)
    uint8_t* Peb = nullptr;
    asm("movq %%gs:0x60, %0" : "=r"(Peb));
    auto* Lock = *reinterpret_cast<RTL_CRITICAL_SECTION**>(Peb + 0x110);
    return Lock && IsLocked(Lock);
#else
    return false;
#endif
}

const TStartupRecord& StartupRecord() noexcept { return Record; }

void NoteLibraryAttach() noexcept { Record.LoaderLockAtAttach = LoaderLockHeld() ? 1 : 0; }

bool RunModuleStartups() noexcept
{
    TLibraryLock Lock;
    TInsideTable Inside;
    bool NoneStarted = true;
    for (bool S : Started) NoneStarted = NoneStarted && !S;
    if (NoneStarted) ++Record.TableStarts;
    for (size_t I = 0; I < ModuleCount; ++I) {
        if (Started[I]) continue;
        try {
            NoteStep();
            Modules[I].Startup();
            Started[I] = true;
            ++Record.ModuleStarts;
        } catch (...) {
            std::wstring Where = L"start-up of " + Utf8ToWide(Modules[I].Name);
            ReportException(Where.c_str());
            // Later modules rely on this one: stop here and try again later.
            return false;
        }
    }
    return true;
}

bool RunModuleStartupsForInstances() noexcept
{
    TLibraryLock Lock;
    // Every instance after the first finds the table up: a module starts
    // only when all before it did, so the last one tells.
    if (StartedForInstances && Started[ModuleCount - 1]) return true;
    bool AnyStarted = false;
    for (bool S : Started) AnyStarted = AnyStarted || S;
    // A table that a program started itself stays that program's to end.
    if (!AnyStarted) StartedForInstances = true;
    return RunModuleStartups();
}

namespace {

// The support libraries stay loaded once the product has used them: they
// are the host's own shared libraries, the table keeps them bound until the
// unload, which may not free them under the loader lock, and every load of a
// library built with the MinGW run time takes one of the process's 1,088
// thread-local-storage slots that its unload never gives back, so a host
// that loads and unloads us a thousand times would run out of them. Pinned,
// they stay where they are and the next load's start-up finds them.
void KeepSupportLibraries()
{
    auto Pin = [](const void* Inside) {
        HMODULE M = nullptr;
        if (Inside)
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               static_cast<LPCWSTR>(Inside), &M);
    };
    Pin(SignalLibraryHandle());
    Pin(reinterpret_cast<const void*>(FontCache.AcquireFont));
    // The system's own optional libraries likewise: the table keeps their
    // functions bound while the library stays loaded, and the detach may
    // not free them.
    Pin(reinterpret_cast<const void*>(OptionalFunctions.DwmIsCompositionEnabled));
    Pin(reinterpret_cast<const void*>(OptionalFunctions.GetDpiForMonitor));
}

bool LibrariesKept = false;
// Cleared by every release: the next editor reads the settings again.
bool SettingsFresh = true;

} // namespace

void ReleaseWhenIdle() noexcept
{
    TLibraryLock Lock;
    if (!StartedForInstances || CalloutDepth > 0) return;
    if (Registry && Registry->LiveList->Count() > 0) return;
    if (!LibrariesKept) {
        KeepSupportLibraries();
        LibrariesKept = true;
    }
    TInsideTable Inside;
    ++Record.Releases;
    SettingsFresh = false;
    // Asked once: this runs after every last instance.
    const bool UnderLoaderLock = LoaderLockHeld();
    for (size_t I = ModuleCount; I-- > 0;) {
        if (!Started[I] || !Modules[I].Release) continue;
        try {
            if (UnderLoaderLock) ++Record.StepsUnderLoaderLock;
            Modules[I].Release();
        } catch (...) {
            std::wstring Where = L"release of " + Utf8ToWide(Modules[I].Name);
            ReportException(Where.c_str());
        }
    }
}

void RunModuleShutdowns() noexcept
{
    TLibraryLock Lock;
    TInsideTable Inside;
    bool AnyStarted = false;
    for (bool S : Started) AnyStarted = AnyStarted || S;
    if (!AnyStarted) return;
    ++Record.TableShutdowns;
    StartedForInstances = false;
    for (size_t I = ModuleCount; I-- > 0;) {
        if (!Started[I]) continue;
        Started[I] = false;
        if (!Modules[I].Shutdown) continue;
        try {
            NoteStep();
            Modules[I].Shutdown();
        } catch (...) {
            std::wstring Where = L"shutdown of " + Utf8ToWide(Modules[I].Name);
            ReportException(Where.c_str());
        }
    }
}

void RefreshSettingsForEditor() noexcept
{
    TLibraryLock Lock;
    if (SettingsFresh || !StartedForInstances) return;
    SettingsFresh = true;
    try {
        LoadGUISettings();
        ReadHighVisibilitySetting();
        FollowCursorSettings();
    } catch (...) {
        ReportException(L"reading the GUI settings again");
    }
}

void FreeModulesAtUnload() noexcept
{
    if (!StartedForInstances) return;
    StartedForInstances = false;
    for (size_t I = ModuleCount; I-- > 0;) {
        if (!Started[I]) continue;
        Started[I] = false;
        if (Modules[I].Unload) Modules[I].Unload();
    }
}
