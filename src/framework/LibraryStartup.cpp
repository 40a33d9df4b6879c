#include "framework/LibraryStartup.h"

#include "formlib/Application.h"
#include "framework/PlugHelper.h"
#include "framework/SoundProcs.h"
#include "system/CpuSupport.h"
#include "system/Debug.h"
#include "system/TextConv.h"
#include "system/Timing.h"

#include <cstddef>

namespace {

void ProcessorStartup()
{
    CpuSupportStartup();
    TimingStartup();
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
    {8, "signal smoothing", SmoothingStartup, nullptr},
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

const char* const ModuleNames[] = {
    Modules[0].Name, Modules[1].Name, Modules[2].Name, Modules[3].Name, nullptr,
};
static_assert(sizeof(ModuleNames) / sizeof(ModuleNames[0]) == ModuleCount + 1);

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
