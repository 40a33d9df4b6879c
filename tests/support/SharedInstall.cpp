#include "SharedInstall.h"

namespace host {

std::wstring ExeFolder()
{
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring P(Path, N);
    return P.substr(0, P.find_last_of(L"\\/") + 1);
}

std::wstring TempFolder(const std::wstring& Prefix)
{
    wchar_t Base[MAX_PATH];
    GetTempPathW(MAX_PATH, Base);
    static unsigned Counter = 0;
    for (;;) {
        std::wstring P = std::wstring(Base) + Prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                         std::to_wstring(++Counter) + L"\\";
        if (CreateDirectoryW(P.c_str(), nullptr)) return P;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
}

bool MakeFolders(const std::wstring& Path)
{
    for (size_t I = 3; I <= Path.size(); ++I) {
        if (I == Path.size() || Path[I] == L'\\' || Path[I] == L'/') {
            std::wstring Part = Path.substr(0, I);
            if (!CreateDirectoryW(Part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
    }
    return true;
}

bool RemoveTree(const std::wstring& Path)
{
    std::wstring Dir = Path;
    if (!Dir.empty() && (Dir.back() == L'\\' || Dir.back() == L'/')) Dir.pop_back();
    WIN32_FIND_DATAW F;
    HANDLE H = FindFirstFileW((Dir + L"\\*").c_str(), &F);
    if (H != INVALID_HANDLE_VALUE) {
        do {
            std::wstring Name = F.cFileName;
            if (Name == L"." || Name == L"..") continue;
            std::wstring Full = Dir + L"\\" + Name;
            if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(Full);
            else
                DeleteFileW(Full.c_str());
        } while (FindNextFileW(H, &F));
        FindClose(H);
    }
    return RemoveDirectoryW(Dir.c_str()) != 0;
}

std::wstring InstallLibrary(const std::wstring& Folder, const std::wstring& Source)
{
    std::wstring Dir = Folder;
    if (!Dir.empty() && Dir.back() != L'\\') Dir += L'\\';
    if (!MakeFolders(Dir)) return {};
    std::wstring Target = Dir + L"Dummy_x64.dll";
    if (!CopyFileW((ExeFolder() + Source).c_str(), Target.c_str(), FALSE)) return {};
    return Target;
}

std::string Narrow(const std::wstring& Text)
{
    int N = WideCharToMultiByte(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string Out(size_t(N), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), int(Text.size()), Out.data(), N, nullptr, nullptr);
    return Out;
}

namespace {

bool KeyExists(HKEY Root, const std::wstring& Key, REGSAM View)
{
    HKEY K;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ | View, &K) != ERROR_SUCCESS) return false;
    RegCloseKey(K);
    return true;
}

} // namespace

RegistryChanges::~RegistryChanges() { Undo(); }

bool RegistryChanges::SetValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD Type,
                               const void* Data, DWORD Size, REGSAM View)
{
    // Remember each key of the path that is created here, outermost first,
    // so that undoing deletes them innermost first.
    for (size_t I = 0; I <= Key.size(); ++I) {
        if (I < Key.size() && Key[I] != L'\\') continue;
        std::wstring Part = Key.substr(0, I);
        if (Part.empty() || KeyExists(Root, Part, View)) continue;
        HKEY K;
        if (RegCreateKeyExW(Root, Part.c_str(), 0, nullptr, 0, KEY_WRITE | View, nullptr, &K, nullptr) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(K);
        FChanges.push_back(Change{Root, Part, View, true, {}, false, 0, {}});
    }
    HKEY K;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ | KEY_WRITE | View, &K) != ERROR_SUCCESS) return false;
    Change C{Root, Key, View, false, Name, false, 0, {}};
    DWORD OldSize = 0;
    if (RegQueryValueExW(K, Name.c_str(), nullptr, &C.OldType, nullptr, &OldSize) == ERROR_SUCCESS) {
        C.Existed = true;
        C.OldData.resize(OldSize);
        RegQueryValueExW(K, Name.c_str(), nullptr, &C.OldType, C.OldData.data(), &OldSize);
        C.OldData.resize(OldSize);
    }
    bool Ok = RegSetValueExW(K, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size) == ERROR_SUCCESS;
    RegCloseKey(K);
    if (Ok) FChanges.push_back(std::move(C));
    return Ok;
}

bool RegistryChanges::SetString(HKEY Root, const std::wstring& Key, const std::wstring& Name,
                                const std::wstring& Value, REGSAM View)
{
    return SetValue(Root, Key, Name, REG_SZ, Value.c_str(), DWORD((Value.size() + 1) * sizeof(wchar_t)), View);
}

bool RegistryChanges::SetDword(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD Value,
                               REGSAM View)
{
    return SetValue(Root, Key, Name, REG_DWORD, &Value, sizeof Value, View);
}

void RegistryChanges::Undo()
{
    while (!FChanges.empty()) {
        Change C = std::move(FChanges.back());
        FChanges.pop_back();
        if (C.CreatedKey) {
            // Only an empty key goes: something else may have been put in it.
            HKEY K;
            if (RegOpenKeyExW(C.Root, C.Key.c_str(), 0, KEY_READ | C.View, &K) != ERROR_SUCCESS) continue;
            DWORD SubKeys = 0, Values = 0;
            LONG R = RegQueryInfoKeyW(K, nullptr, nullptr, nullptr, &SubKeys, nullptr, nullptr, &Values, nullptr,
                                      nullptr, nullptr, nullptr);
            RegCloseKey(K);
            if (R == ERROR_SUCCESS && SubKeys == 0 && Values == 0) RegDeleteKeyExW(C.Root, C.Key.c_str(), C.View, 0);
            continue;
        }
        HKEY K;
        if (RegOpenKeyExW(C.Root, C.Key.c_str(), 0, KEY_WRITE | C.View, &K) != ERROR_SUCCESS) continue;
        if (C.Existed)
            RegSetValueExW(K, C.Name.c_str(), 0, C.OldType, C.OldData.data(), DWORD(C.OldData.size()));
        else
            RegDeleteValueW(K, C.Name.c_str());
        RegCloseKey(K);
    }
}

std::wstring BuildFile(const std::wstring& Name) { return ExeFolder() + Name; }

SharedInstall::SharedInstall(const std::vector<std::wstring>& Libraries, const std::wstring& Folder,
                             const std::wstring& EngineFile, const std::wstring& Key)
{
    if (Folder.empty()) {
        FFolder = TempFolder(L"shared");
        FOwnsFolder = !FFolder.empty();
    } else {
        FFolder = Folder;
        if (FFolder.back() != L'\\') FFolder += L'\\';
        if (!MakeFolders(FFolder)) FFolder.clear();
    }
    if (FFolder.empty()) return;
    for (const std::wstring& Library : Libraries) {
        if (GetFileAttributesW(Library.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        std::wstring Target = FFolder + Library.substr(Library.find_last_of(L"\\/") + 1);
        if (CopyFileW(Library.c_str(), Target.c_str(), FALSE)) FCopied.push_back(Target);
    }
    // The installer writes the folder as users see it, without the backslash.
    std::wstring Value = FFolder.substr(0, FFolder.size() - 1);
    FOk = FRegistry.SetString(HKEY_CURRENT_USER, Key, L"Shared DLLs", Value);
    if (FOk && !EngineFile.empty()) FOk = FRegistry.SetString(HKEY_CURRENT_USER, Key, L"Sonvale engine", EngineFile);
}

SharedInstall::~SharedInstall()
{
    FRegistry.Undo();
    if (FOwnsFolder) {
        RemoveTree(FFolder);
    } else {
        for (const std::wstring& File : FCopied) DeleteFileW(File.c_str());
        for (size_t I = FMadeFolders.size(); I-- > 0;) RemoveDirectoryW(FMadeFolders[I].c_str());
    }
}

bool SharedInstall::AddFonts(const std::vector<std::wstring>& Files)
{
    if (FFolder.empty()) return false;
    const std::wstring Fonts = FontsFolder();
    for (const std::wstring& Part : {FFolder + L"Artwork\\", Fonts})
        if (GetFileAttributesW(Part.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (!CreateDirectoryW(Part.c_str(), nullptr)) return false;
            FMadeFolders.push_back(Part);
        }
    bool Ok = true;
    for (const std::wstring& File : Files) {
        if (GetFileAttributesW(File.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        std::wstring Target = Fonts + File.substr(File.find_last_of(L"\\/") + 1);
        if (CopyFileW(File.c_str(), Target.c_str(), FALSE))
            FCopied.push_back(Target);
        else
            Ok = false;
    }
    return Ok;
}

std::wstring OpenSansFile(const std::wstring& Name)
{
    return L"Z:\\usr\\share\\fonts\\truetype\\open-sans\\" + Name;
}

std::vector<std::wstring> SupportLibraries()
{
    return {BuildFile(L"dsp_ippv2_x64.dll"), BuildFile(L"RovizOdovEzuza_x64.dll")};
}

std::vector<std::wstring> SharedFonts()
{
    // The toolkit's glyph fonts are built next to the programs.
    return {OpenSansFile(L"OpenSans-Regular.ttf"), OpenSansFile(L"OpenSans-CondLight.ttf"),
            BuildFile(L"KVCursors.kvfont"), BuildFile(L"KVGlyphsEx.kvfont")};
}

} // namespace host
