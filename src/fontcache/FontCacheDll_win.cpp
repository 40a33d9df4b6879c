// Entry of RovizOdovEzuza_x64.dll: faults go to the debugger output, and
// the timer's window leaves with the module.
#include <windows.h>

#include <string>

#include "fontcache/AnimTimer_win.h"
#include "fontcache/Fault.h"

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
        // At process exit (reserved != null) other threads are gone and
        // windows die with the process; only FreeLibrary needs the clean-up.
        if (reason == DLL_PROCESS_DETACH && reserved == nullptr) fontcache::ShutDownAnimTimer();
    } catch (...) {
    }
    return TRUE;
}
