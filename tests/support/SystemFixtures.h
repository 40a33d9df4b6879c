// Helpers of the system services' tests: registry keys of their own for each
// test process, so that tests running side by side never see each other's
// values, and the floating-point control registers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace systest {

// A key path under the root that no other test process uses:
// Software\DummyX64Tests-<process>-<n>\<Leaf>.
inline std::wstring UniqueKey(const std::wstring& Leaf)
{
    static unsigned Counter = 0;
    return L"Software\\DummyX64Tests-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++Counter) + L"\\" + Leaf;
}

inline bool KeyExists(HKEY Root, const std::wstring& Key, REGSAM View = 0)
{
    HKEY K;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ | View, &K) != ERROR_SUCCESS) return false;
    RegCloseKey(K);
    return true;
}

inline uint16_t X87ControlWord()
{
    uint16_t W;
    asm volatile("fnstcw %0" : "=m"(W));
    return W;
}

inline uint16_t X87StatusWord()
{
    uint16_t W;
    asm volatile("fnstsw %0" : "=m"(W));
    return W;
}

inline void SetX87ControlWord(uint16_t W) { asm volatile("fldcw %0" : : "m"(W)); }

// Leaves a pending (masked) division-by-zero flag in the x87 status word.
inline void RaiseX87DivideByZero()
{
    const float Zero = 0.0f;
    asm volatile("fld1\n\tfdivs %0\n\tfstp %%st(0)" : : "m"(Zero) : "st");
}

inline std::wstring ModulePath(HMODULE Module)
{
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(Module, Path, MAX_PATH);
    return std::wstring(Path, N);
}

// Case-insensitive equality of two paths.
inline bool SamePath(const std::wstring& A, const std::wstring& B)
{
    return CompareStringOrdinal(A.c_str(), int(A.size()), B.c_str(), int(B.size()), TRUE) == CSTR_EQUAL;
}

} // namespace systest
