#include "framework/LibraryStartup.h"

#include "controls/CommonQuickControls.h"
#include "controls/Numb.h"
#include "controls/TouchTools.h"
#include "formlib/Application.h"
#include "forms/DesktopHelpers.h"
#include "forms/WPForms.h"
#include "framework/PlugHelper.h"
#include "framework/SoundProcs.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBGraphic_win.h"
#include "graphics/DIBmp.h"
#include "text/QuickCursors_win.h"
#include "text/QuickDispMetrics.h"
#include "text/QuickDispMetrics_win.h"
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

// The forms' classes join the form descriptions with their module (the
// common controls register theirs in their own start-up).
void FormsModuleStartup()
{
    RegisterFormClasses();
    FormsStartup();
}

// The display metrics' start-up builds the cursors too: should the cursor
// module not have started, its cursors go back here.
void DispMetricsShutdown()
{
    ResetCursors();
    DoneDispMetrics();
}

// The scrollers and number bars join the form descriptions with the
// common controls.
void CommonControlsModuleStartup()
{
    CommonControlsStartup();
    RegisterNumBarClasses();
}

struct TModule {
    int Order;              // place in the start-up order of the system's modules
    const char* Name;
    void (*Startup)();
    void (*Shutdown)();     // may be null
};

// The order binds: each module finds the modules it depends on started.
// The form library comes first, as the platform of everything else.
constexpr TModule Modules[] = {
    {0, "form library", FormLibStartup, FormLibShutdown},
    {1, "processor and timing support", ProcessorStartup, nullptr},
    {2, "shared paths", InitPaths, ClearPaths},
    {3, "signal-processing library binding", SignalLibraryStartup, UnbindSignalLibrary},
    {4, "optional system functions", OptionalFunctionsStartup, OptionalFunctionsShutdown},
    {5, "geometry and colour helpers", GeometryStartup, nullptr},
    {6, "installed fonts", ScanSystemFonts, ClearSystemFonts},
    {7, "fonts", InitFonts, DoneFonts},
    {8, "signal smoothing", SmoothingStartup, nullptr},
    {9, "bitmaps", DIBGraphicStartup, DIBGraphicShutdown},
    {11, "buttons", ButtonsTimingStartup, ButtonsTimingShutdown},
    {12, "common controls", CommonControlsModuleStartup, CommonControlsShutdown},
    {13, "forms", FormsModuleStartup, FormsShutdown},
    {14, "touch input", TouchStartup, TouchShutdown},
    {15, "display metrics", InitDispMetrics, DispMetricsShutdown},
    {16, "cursors", CursorsStartup, CursorsShutdown},
    {17, "desktop helpers", DesktopHelpersStartup, DesktopHelpersShutdown},
    {18, "plug-in framework", FrameworkStartup, FrameworkShutdown},
};
constexpr size_t ModuleCount = sizeof(Modules) / sizeof(Modules[0]);

bool Started[ModuleCount] = {};
bool ShutDown = false;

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

bool RunModuleStartups() noexcept
{
    if (ShutDown) return false;
    for (size_t I = 0; I < ModuleCount; ++I) {
        if (Started[I]) continue;
        try {
            Modules[I].Startup();
            Started[I] = true;
        } catch (...) {
            std::wstring Where = L"start-up of " + Utf8ToWide(Modules[I].Name);
            ReportException(Where.c_str());
            // Later modules rely on this one: stop here and try again later.
            return false;
        }
    }
    return true;
}

void RunModuleShutdowns() noexcept
{
    if (ShutDown) return;
    ShutDown = true;
    for (size_t I = ModuleCount; I-- > 0;) {
        if (!Started[I]) continue;
        Started[I] = false;
        if (!Modules[I].Shutdown) continue;
        try {
            Modules[I].Shutdown();
        } catch (...) {
            std::wstring Where = L"shutdown of " + Utf8ToWide(Modules[I].Name);
            ReportException(Where.c_str());
        }
    }
}
