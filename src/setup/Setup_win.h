// The installer's three commands and what they share: where the package
// is, the plug-in folder's layout and the record of what an installation
// made. Every command says what it does, one line at a time, on standard
// output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSetupContext {
    std::wstring PackageFolder;   // the installer's own folder, with a trailing backslash
    std::wstring PluginsFolder;   // with a trailing backslash; empty when not given
};

// Exit statuses.
constexpr int ExitGood = 0;
constexpr int ExitProblem = 1;     // a plug-in would be missing, or a file could not be written
constexpr int ExitUsage = 2;       // bad command line or an incomplete package
constexpr int ExitLooksWrong = 3;  // check: every copy serves, but the editor will not look as it should

int InstallCommand(const TSetupContext& Context);
int UninstallCommand(const TSetupContext& Context);
int CheckCommand(const TSetupContext& Context);

// One line of output, written as UTF-8.
void Say(const std::wstring& Line);

extern const wchar_t PlaceholderFile[];     // "Dummy_x64.dll"
extern const wchar_t OptionalFolder[];      // "Optional shared files": support files for a host that lacks them
extern const wchar_t RecordFile[];          // "Dummy x64 installation.txt", in the plug-in folder
extern const wchar_t SharedFontsSubfolder[];   // "Artwork\Fonts\", below the shared folder

bool IsFolder(const std::wstring& Path);
bool IsFile(const std::wstring& Path);
bool SameContent(const std::wstring& A, const std::wstring& B);
// The file's size and a 64-bit FNV-1a hash of its bytes, as "size:hash";
// empty when it cannot be read.
std::wstring ContentStamp(const std::wstring& Path);
// The names of the files (not folders) in Folder, sorted; Folder ends in a
// backslash.
std::vector<std::wstring> FilesIn(const std::wstring& Folder);
std::vector<std::wstring> FoldersIn(const std::wstring& Folder);
std::wstring SystemMessage(unsigned long Error);

// What an installation made, kept in RecordFile so that the uninstall
// takes back exactly that: the folders it created (plug-in folders relative
// to the plug-in folder, shared ones as full paths) and the support files it
// added to the host's shared folder with their content stamps.
struct TInstallRecord {
    std::vector<std::wstring> Folders;
    struct File {
        std::wstring Path;
        std::wstring Stamp;
    };
    std::vector<File> SharedFiles;

    bool Empty() const { return Folders.empty() && SharedFiles.empty(); }
    bool Read(const std::wstring& PluginsFolder);
    bool Write(const std::wstring& PluginsFolder) const;
};

// The host's shared folder as the library computes it (registry values of
// the shared-paths key), with the library's lookup of a support library;
// the host program's own folder, which the library also searches, is not
// known outside the host and left out.
void ReadHostPaths();
// The library's 64-bit file name of a support library ("dsp_ippv2.dll"
// gives "dsp_ippv2_x64.dll").
std::wstring SupportFileName(const std::wstring& Name);
// The support libraries the placeholder loads, by the names it loads them.
std::vector<std::wstring> SupportLibraries();
