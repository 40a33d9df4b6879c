// Entry of RovizOdovEzuza_x64.dll: faults go to the debugger output; an
// unload frees the cache's memory and nothing else, as the loader lock
// allows (the timer's window went with its last use).
#include <windows.h>

#include <string>

#include "fontcache/AnimTimer_win.h"
#include "fontcache/Fault.h"
#include "fontcache/FontCache.h"
#include "base/RunTimePools.h"

namespace {

void ToDebugger(const char* where, const char* what)
{
    std::string text = std::string("RovizOdovEzuza: ") + where + ": " + what + "\n";
    std::wstring wide(text.begin(), text.end());
    OutputDebugStringW(wide.c_str());
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    try {
        if (reason == DLL_PROCESS_ATTACH) fontcache::SetFaultReporter(ToDebugger);
        // At process exit (reserved != null) nothing runs: other threads
        // are gone and the heap may be in any state.
        if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
            if (fontcache::AnimTimerAlive())
                OutputDebugStringW(L"RovizOdovEzuza: unloaded with the animation timer still in use\n");
            fontcache::DestroyCache();
            FreeRunTimePools();
        }
    } catch (...) {
    }
    return TRUE;
}
