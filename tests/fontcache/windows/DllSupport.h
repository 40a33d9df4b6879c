// The font cache DLL loaded the way the toolkit loads it: by file name,
// exports found by name, objects seen only through their operation tables.
#pragma once

#include <windows.h>

#include "fontcache/FontCacheTypes.h"
#include "support/Pump.h"

namespace fcdll {

using namespace fontcache;

struct Library {
    HMODULE module = LoadLibraryW(L"RovizOdovEzuza_x64.dll");
    template <class F> F Get(const char* name) const
    {
        return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    }
};

// Loaded once for the whole test program: the timer's window procedure
// lives in it.
inline const Library& Dll()
{
    static Library lib;
    return lib;
}

} // namespace fcdll
