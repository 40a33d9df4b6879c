// The folders of the host's installation and the one way support libraries
// are found and loaded: from the shared folder, the host engine's folder or
// the host program's folder, in this order.
#pragma once

#include <windows.h>

#include <string>

// Each empty or ending in a backslash; filled by InitPaths, cleared by
// ClearPaths.
extern std::wstring SharedFolder;
extern std::wstring EngineFolder;
extern std::wstring ExeFolder;

extern const wchar_t EngineLibraryName[];   // "SVEngine_x64.dll"

// A trailing backslash added to a non-empty text that lacks one.
std::wstring IncludeTrailingBackslash(const std::wstring& Path);
// The folder part of a path, up to and including its last backslash (or
// slash); empty when there is none.
std::wstring ExtractFilePath(const std::wstring& Path);
// True when Path names an existing file (not a folder); links are followed
// to their target.
bool FileExistsFollowingLinks(const std::wstring& Path);

// From the "Sonvale engine" path value: its folder followed by
// "SVEngine_x64.dll"; empty when the value is not set.
std::wstring GetEngineLibraryPath();
std::wstring GetEngineFolder();
// The "Shared DLLs" path value with a trailing backslash; empty when absent.
std::wstring GetSharedLibrariesFolder();

// Fills the three folders; does nothing while SharedFolder is non-empty.
// Path values of a non-string type count as absent.
void InitPaths();
// Forgets the folders (at unload), so the next InitPaths reads them again.
void ClearPaths();

// The full path of the first of the three folders that holds the library
// file, after the naming rule (".dll" added when Name has no extension; with
// Use64, "_x64.dll" in place of the extension unless Name ends with it, and
// any folder part dropped); the bare candidate name when none holds it.
std::wstring ResolveLibraryName(const std::wstring& Name, bool Use64);

// Loads the library found by ResolveLibraryName, with its folder (or the
// shared folder) as the process's added library search folder, no open-file
// error box and the floating-point control state kept. A library that none
// of the folders holds is looked for only in the program's folder, the
// system folder and the folders the process added, never in the current
// folder. Null when it cannot be loaded.
HMODULE LoadSharedLibrary(const std::wstring& Name, bool Use64);
