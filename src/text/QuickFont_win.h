// The Windows side of the font module: where the font cache library is
// looked for and how the start-up tells that it is missing.
#pragma once

#include <string>

// The name the font cache library is loaded under (with the 64-bit name
// rule): "RovizOdovEzuza.dll" unless a test names a library that does
// not exist.
extern std::wstring FontCacheLibraryName;

// Loads the font cache library and binds its five exports into FontCache;
// shows "RovizOdovEzuza DLL not found!" once per process when it cannot be
// loaded. True when loaded.
bool LoadFontCacheLibrary();
void UnloadFontCacheLibrary();

// The system fonts folder (CSIDL_FONTS), the temporary folder when that
// cannot be had, else "c:\Temp\"; with a trailing backslash.
std::wstring SystemFontsFolder();

// Wide text to the system's 8-bit code page and back.
std::string ToSystemCodePage(const std::wstring& Text);
std::wstring FromSystemCodePage(const std::string& Text);
