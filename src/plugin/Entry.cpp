// The library's exported entry point and its loader entry.
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "plugin/Identities.h"
#include "plugin/TestPlug.h"
#include "base/Debug.h"
#include "base/RunTimePools.h"

#include <windows.h>

namespace {

// The library's file does not move while it is loaded, so the identity its
// folder names is read once; hosts ask for instances hundreds of times while
// they read a project.
const TPlugInfo* ServedIdentity()
{
    static const TPlugInfo* const Served = MatchIdentity(LibraryModuleFolder());
    return Served;
}

bool SelectIdentity()
{
    const TPlugInfo* P = ServedIdentity();
    if (!P) return false;
    SelectedInfo = P;
    return true;
}

} // namespace

extern "C" TVexoPlug* CreatePlugInstance(TVexoHost* Host, intptr_t Tag)
{
    return Guarded(L"CreatePlugInstance", static_cast<TVexoPlug*>(nullptr), [&]() -> TVexoPlug* {
        // A folder that serves no plug-in starts nothing: hosts ask every
        // library they find while they scan.
        if (!ServedIdentity()) return nullptr;
        TLibraryLock Lock;
        TVexoPlug* Plug = nullptr;
        try {
            if (RunModuleStartupsForInstances() && SelectIdentity()) Plug = new TTestPlug(Tag, Host);
        } catch (...) {
            // What the failed instance made must not stay behind for an unload.
            ReleaseWhenIdle();
            throw;
        }
        if (!Plug) ReleaseWhenIdle();
        return Plug;
    });
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved)
{
    if (Reason == DLL_PROCESS_ATTACH) NoteLibraryAttach();
    // The releases ran when the last instance was released, outside the
    // loader lock; what the table kept is memory, which a FreeLibrary frees
    // here. Nothing may load or free a library, wait for a thread or work
    // with windows. At process exit (Reserved non-null) nothing runs.
    if (Reason == DLL_PROCESS_DETACH && Reserved == nullptr) {
        if (Registry && Registry->LiveList->Count() > 0)
            OutputDebugStringW(L"Dummy x64: unloaded while instances are alive; their windows and timers stay\n");
        else
            FreeModulesAtUnload();
        FreeRunTimePools();
    }
    return TRUE;
}
