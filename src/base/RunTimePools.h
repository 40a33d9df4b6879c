// The C++ run time keeps a pool for exceptions thrown when memory is short
// (about 73 KB per module that links it statically), allocated at load and
// never freed. A library that is loaded and unloaded again and again frees it
// on its way out, or every cycle leaves it behind. Header only, so the
// support libraries use it without linking base.
#pragma once

#if defined(__GLIBCXX__)
// The run time's own release routine (the one leak checkers call at exit).
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

// Call only when the module is being unloaded: no exception may be thrown
// by this module afterwards. Frees memory only, so it is safe in DllMain.
inline void FreeRunTimePools() noexcept
{
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}
