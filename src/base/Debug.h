// Reports to the debugger output, and the guard every entry that the host or
// the operating system calls runs its body in: no exception ever leaves it.
#pragma once

#include <string>
#include <utility>

void DebugOutput(const std::wstring& Text);

// Reports the exception being handled, naming where it was caught. Call only
// inside a catch block.
void ReportException(const wchar_t* Where) noexcept;

template <class R, class F>
R Guarded(const wchar_t* Where, R Neutral, F&& Body) noexcept
{
    try {
        return std::forward<F>(Body)();
    } catch (...) {
        ReportException(Where);
        return Neutral;
    }
}

template <class F>
void GuardedVoid(const wchar_t* Where, F&& Body) noexcept
{
    try {
        std::forward<F>(Body)();
    } catch (...) {
        ReportException(Where);
    }
}
