// The library's exported entry point and its loader entry.
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "plugin/Identities.h"
#include "plugin/TestPlug.h"
#include "base/Debug.h"

#include <windows.h>

namespace {

bool SelectIdentity()
{
    const TPlugInfo* P = MatchIdentity(LibraryFolder);
    if (!P) return false;
    SelectedInfo = P;
    return true;
}

} // namespace

extern "C" TVexoPlug* CreatePlugInstance(TVexoHost* Host, intptr_t Tag)
{
    return Guarded(L"CreatePlugInstance", static_cast<TVexoPlug*>(nullptr), [&]() -> TVexoPlug* {
        if (!RunModuleStartups()) return nullptr;
        if (!SelectIdentity()) return nullptr;
        return new TTestPlug(Tag, Host);
    });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved)
{
    // Unloaded by FreeLibrary: release the shared objects. When the process
    // is exiting (Reserved non-null) other threads are gone and the heap may
    // be in any state, so nothing runs.
    if (Reason == DLL_PROCESS_DETACH && Reserved == nullptr) RunModuleShutdowns();
    return TRUE;
}
