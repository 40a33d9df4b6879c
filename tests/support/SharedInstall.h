// What the host's installation provides to the plug-ins, laid out for the
// stand-in host and the tests: registry values as its installer writes them,
// and the shared folder with the support libraries copied into it. Every
// change is undone on destruction.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// File-system helpers for laying out plug-in installations.
std::wstring ExeFolder();                       // with trailing backslash
std::wstring TempFolder(const std::wstring& Prefix);  // a new empty folder, with trailing backslash
bool MakeFolders(const std::wstring& Path);
bool RemoveTree(const std::wstring& Path);
// Copies the library built next to this program (Source, a file name) to
// Folder\Dummy_x64.dll, creating Folder; answers the copy's path, or empty
// on failure.
std::wstring InstallLibrary(const std::wstring& Folder, const std::wstring& Source = L"Dummy_x64.dll");

std::string Narrow(const std::wstring& Text);

// Registry values written as an installer would, remembered so that they
// can be taken back: a value that existed before gets its old data again, a
// new one is deleted, and the keys created for them are deleted once empty.
class RegistryChanges {
public:
    RegistryChanges() = default;
    ~RegistryChanges();
    RegistryChanges(const RegistryChanges&) = delete;
    RegistryChanges& operator=(const RegistryChanges&) = delete;

    // View may be KEY_WOW64_32KEY or KEY_WOW64_64KEY to choose a registry
    // view. False when the key cannot be created or the value not written.
    bool SetValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD Type, const void* Data,
                  DWORD Size, REGSAM View = 0);
    bool SetString(HKEY Root, const std::wstring& Key, const std::wstring& Name, const std::wstring& Value,
                   REGSAM View = 0);
    bool SetDword(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD Value, REGSAM View = 0);
    // Takes back every change, newest first.
    void Undo();

private:
    struct Change {
        HKEY Root;
        std::wstring Key;
        REGSAM View;
        bool CreatedKey;         // the key itself was created for this change
        std::wstring Name;       // empty with CreatedKey: the entry stands for the key
        bool Existed = false;
        DWORD OldType = 0;
        std::vector<BYTE> OldData;
    };
    std::vector<Change> FChanges;
};

// The path of a file of the given name in this program's folder.
std::wstring BuildFile(const std::wstring& Name);

// The shared-paths installation: a shared folder holding the given support
// libraries and the path values pointing at it under HKEY_CURRENT_USER.
class SharedInstall {
public:
    // Folder empty: a new temporary folder, removed again on destruction.
    // Libraries are full paths; missing ones are skipped (Copied tells
    // which were copied). With an EngineFile the "Sonvale engine" value is
    // written too.
    SharedInstall(const std::vector<std::wstring>& Libraries, const std::wstring& Folder = std::wstring(),
                  const std::wstring& EngineFile = std::wstring(),
                  const std::wstring& Key = L"Software\\Korvane\\Shared\\Paths");
    ~SharedInstall();
    SharedInstall(const SharedInstall&) = delete;
    SharedInstall& operator=(const SharedInstall&) = delete;

    // The folder and its values are in place.
    bool Ok() const { return FOk; }
    const std::wstring& Folder() const { return FFolder; }   // with trailing backslash
    const std::vector<std::wstring>& Copied() const { return FCopied; }

    // Copies font files (full paths; missing ones skipped) into the shared
    // fonts folder, Folder() + "Artwork\Fonts\", as the setup installs
    // them; they go again on destruction. False when a file could not be
    // copied.
    bool AddFonts(const std::vector<std::wstring>& Files);
    std::wstring FontsFolder() const { return FFolder + L"Artwork\\Fonts\\"; }

private:
    RegistryChanges FRegistry;
    std::wstring FFolder;
    bool FOwnsFolder = false;
    std::vector<std::wstring> FCopied;   // the copies' full paths
    std::vector<std::wstring> FMadeFolders;   // created by AddFonts, innermost last
    bool FOk = false;
};

// The Open Sans files of Debian's fonts-open-sans as Wine reaches them.
std::wstring OpenSansFile(const std::wstring& Name);   // e.g. L"OpenSans-Regular.ttf"

// What the host installs in its shared folder: the signal-processing and
// font cache libraries built next to this program, the fonts the presets
// fall back to and the toolkit's glyph fonts (cursors, menu glyphs).
std::vector<std::wstring> SupportLibraries();
std::vector<std::wstring> SharedFonts();

} // namespace host
