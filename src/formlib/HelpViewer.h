// The help viewer behind the application's help requests: HTML Help
// ("HtmlHelpW" of the system's "hhctrl.ocx"), bound when first asked for
// and released by the form library's shutdown.
//
// A help file name may come from a form description, that is from outside:
// it is only ever handed to HTML Help, never to the shell or a command
// line, and only when it is a plain file name ending in ".chm".
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

using THtmlHelpFunction = HWND(WINAPI*)(HWND Caller, const wchar_t* File, UINT Command, DWORD_PTR Data);

// The viewer's slot. Unbound until first use, which loads the library from
// the system folder only; a library or function that is missing leaves the
// slot empty (Bound with a null function), and every request then answers
// false.
struct THelpViewerFunctions {
    THtmlHelpFunction HtmlHelpW = nullptr;
    bool Bound = false;
};

// For tests: replaces the slot (a recorder, or {nullptr, true} for a missing
// viewer) and answers the previous contents; restoring an unbound slot lets
// the next request bind the real one.
THelpViewerFunctions ReplaceHelpViewerFunctions(const THelpViewerFunctions& Value);

// True for a name HTML Help may be given: ends in ".chm" (case-blind) and
// names a file only, without HTML Help's topic ("::") or window (">") parts
// or a URL scheme.
bool IsHelpFileName(const std::wstring& Name);

// Shows the help of a request in File: Command and Data as a form's OnHelp
// receives them (HELP_CONTEXT with a context number, HELP_KEY or
// HELP_PARTIALKEY with a keyword, HELP_CONTENTS or HELP_FINDER for the
// contents, HELP_QUIT to close the viewer's windows). Answers whether the
// viewer took it; false, with the reason in the debugger output, for a file
// name IsHelpFileName refuses, a command it does not know or a missing
// viewer.
bool ShowHelpFile(HWND Caller, const std::wstring& File, uint16_t Command, intptr_t Data);

// Closes the viewer's windows (HH_CLOSE_ALL through the slot), frees the
// library and leaves the slot unbound (the form library's shutdown).
void HelpViewerShutdown();
