/*
 * Sends diagnostic text to the debugger and turns the exception in flight into one such line,
 * without letting a second exception escape.
 */
#include "base/Debug.h"

#include "base/Errors.h"
#include "base/TextConv.h"

#include <windows.h>

#include <exception>
#include <new>

void DebugOutput(const std::wstring& Text)
{
    OutputDebugStringW(Text.c_str());
}

void ReportException(const wchar_t* Where) noexcept
{
    try {
        std::wstring Text = L"Dummy x64: ";
        Text += Where;
        Text += L": ";
        try {
            // Rethrowing inside the nested try recovers the exception's type; if building the text
            // fails, the outer catch still has a literal to send.
            throw;
        } catch (const std::bad_alloc&) {
            Text += L"Out of memory";
        } catch (const std::exception& E) {
            Text += Utf8ToWide(E.what());
        } catch (...) {
            Text += L"unknown exception";
        }
        DebugOutput(Text);
    } catch (...) {
        OutputDebugStringW(L"Dummy x64: exception while reporting an exception");
    }
}
