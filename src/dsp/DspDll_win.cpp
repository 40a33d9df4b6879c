// Entry of dsp_ippv2_x64.dll: an unload frees the run time's pools, which
// is memory only, as the loader lock allows.
#include <windows.h>

#include "base/RunTimePools.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // At process exit (reserved != null) nothing runs.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) FreeRunTimePools();
    return TRUE;
}
