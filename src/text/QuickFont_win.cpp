#include "text/QuickFont_win.h"

#include "formlib/Graphics.h"
#include "system/SharedPaths.h"
#include "text/AnimationTimer.h"
#include "text/GdiText_win.h"
#include "text/QuickFont.h"
#include "text/QuickFont_Util.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <vector>

std::wstring FontCacheLibraryName = L"RovizOdovEzuza.dll";

namespace {

HMODULE FontCacheModule = nullptr;
bool FontsStarted = false;
bool MissingLibraryShown = false;

// A missing removable drive must not raise a system box while fonts are
// looked for. The thread's mode, not the process's: setting that one is a
// round trip to the system for each look-up, and it would change the mode
// of every other thread of the host meanwhile.
bool Win32FontFileExists(const std::string& Path)
{
    DWORD Old = 0;
    const bool Set = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &Old) != 0;
    DWORD A = GetFileAttributesA(Path.c_str());
    if (Set) SetThreadErrorMode(Old, nullptr);
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether this is the first copy of the library in this process to report
// the missing font cache: a host loads one copy per plug-in folder, and the
// user is told once. The marker is a named event of this process.
bool FirstReportInProcess()
{
    const std::wstring Name = L"Local\\RovizOdovEzuzaNotFound." + std::to_wstring(GetCurrentProcessId());
    HANDLE Marker = CreateEventW(nullptr, TRUE, FALSE, Name.c_str());
    if (!Marker) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(Marker);
        return false;
    }
    // Kept open for the life of the process on purpose: the marker must outlive this copy's unload.
    return true;
}

template <class F>
F Bind(const char* Name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(FontCacheModule, Name)));
}

} // namespace

std::string ToSystemCodePage(const std::wstring& Text)
{
    if (Text.empty()) return {};
    int N = WideCharToMultiByte(CP_ACP, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string S(size_t(N > 0 ? N : 0), '\0');
    if (N > 0) WideCharToMultiByte(CP_ACP, 0, Text.data(), int(Text.size()), S.data(), N, nullptr, nullptr);
    return S;
}

std::wstring FromSystemCodePage(const std::string& Text)
{
    if (Text.empty()) return {};
    int N = MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring S(size_t(N > 0 ? N : 0), L'\0');
    if (N > 0) MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), S.data(), N);
    return S;
}

std::wstring SystemFontsFolder()
{
    wchar_t Buffer[MAX_PATH + 1] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, Buffer) == S_OK && Buffer[0])
        return IncludeTrailingBackslash(Buffer);
    DWORD N = GetTempPathW(MAX_PATH + 1, Buffer);
    if (N > 0 && N <= MAX_PATH) return IncludeTrailingBackslash(Buffer);
    return L"c:\\Temp\\";
}

bool LoadFontCacheLibrary()
{
    if (FontCacheModule) return true;
    FontCacheModule = LoadSharedLibrary(FontCacheLibraryName, true);
    if (!FontCacheModule) {
        if (!MissingLibraryShown) {
            MissingLibraryShown = true;
            if (FirstReportInProcess())
                MessageBoxW(nullptr, L"RovizOdovEzuza DLL not found!", L"Failed to load RovizOdovEzuza", MB_OK);
        }
        return false;
    }
    FontCache.AcquireFont = Bind<decltype(FontCache.AcquireFont)>("FontCache_AcquireFont");
    FontCache.AcquireSharedAnimTimer = Bind<decltype(FontCache.AcquireSharedAnimTimer)>("AcquireSharedAnimTimer");
    FontCache.CleanUp = Bind<decltype(FontCache.CleanUp)>("FontCache_CleanUp");
    FontCache.GetStats = reinterpret_cast<void*>(GetProcAddress(FontCacheModule, "FontCache_GetStats"));
    FontCache.AcquireSharedThreadBank =
        reinterpret_cast<void*>(GetProcAddress(FontCacheModule, "AcquireSharedThreadBank"));
    return true;
}

void UnloadFontCacheLibrary()
{
    // The fonts released above are parked in the cache; free them, and the
    // files they read, before the library goes.
    if (FontCache.CleanUp) FontCache.CleanUp();
    FontCache = TFontCacheBinding{};
    if (FontCacheModule) FreeLibrary(FontCacheModule);
    FontCacheModule = nullptr;
}

void ScanSystemFonts()
{
    SystemFonts.clear();
    HKEY Key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                      &Key) != ERROR_SUCCESS)
        return;
    DWORD MaxName = 0, MaxData = 0;
    RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &MaxName, &MaxData, nullptr,
                     nullptr);
    std::vector<wchar_t> Name(MaxName + 2);
    std::vector<BYTE> Data(MaxData + 4);
    for (DWORD I = 0;; ++I) {
        DWORD NameLen = DWORD(Name.size()), DataLen = DWORD(Data.size()) - 2, Type = 0;
        LONG R = RegEnumValueW(Key, I, Name.data(), &NameLen, nullptr, &Type, Data.data(), &DataLen);
        if (R == ERROR_NO_MORE_ITEMS) break;
        if (R != ERROR_SUCCESS || (Type != REG_SZ && Type != REG_EXPAND_SZ)) continue;
        // Stored strings need not end in a terminator, nor have an even size.
        std::wstring Value(DataLen / sizeof(wchar_t), L'\0');
        std::memcpy(Value.data(), Data.data(), Value.size() * sizeof(wchar_t));
        Value.resize(std::wcslen(Value.c_str()));
        AddInstalledFont(SystemFonts, ToSystemCodePage(std::wstring(Name.data(), NameLen)), ToSystemCodePage(Value));
    }
    RegCloseKey(Key);
}

void InitFonts()
{
    if (FontsStarted) return;
    FontsStarted = true;
    FontFileExists = Win32FontFileExists;
    // Whatever the font cache cannot serve, the platform's text still shows.
    InstallGdiText();
    LoadFontCacheLibrary();
    CreatePresets(ToSystemCodePage(SystemFontsFolder()), ToSystemCodePage(GetSharedLibrariesFolder()));
}

void DoneFonts()
{
    if (FontsStarted) {
        // The timer lives in the library: it must not outlive it.
        ReleaseAnimationTimer();
        for (TQuickFont* P : FontPresets) delete P;
        FontPresets.clear();
        UnloadFontCacheLibrary();
        RemoveGdiText();
        FontsStarted = false;
    }
    FontFolders.clear();
    FontPresets.clear();
    ForgetFoundFontFiles();
}

void TQuickFont::AssignVCLFont(TFont* F)
{
    AssignVCLFontValues(ToSystemCodePage(F->Name()), float(F->Size()), F->Height(), (F->Style() & fsBold) != 0,
                        (F->Style() & fsItalic) != 0, F->Color());
}

void TQuickFont::ParentFontChanged(TFont* F)
{
    if (!F) return;
    if (FName.empty())
        AssignVCLFont(F);
    else if (FColor == -1)
        SetColor(F->Color());
}
