// Installing and removing the placeholder: a copy in the folder of every
// identity, and the support files of the optional folder where the host's
// shared folder lacks them. Nothing that is not ours is overwritten or
// removed.
#include "setup/Setup_win.h"

#include "plugin/Identities.h"
#include "setup/VersionInfo_win.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"

#include <windows.h>

#include <algorithm>

namespace {

bool Contains(const std::vector<std::wstring>& List, const std::wstring& Item)
{
    return std::find(List.begin(), List.end(), Item) != List.end();
}

// Creates Path's missing folders below Base (both with trailing
// backslashes) and records each one made, as Prefix + its path below Base.
bool MakeFolders(const std::wstring& Base, const std::wstring& Below, const std::wstring& Prefix,
                 TInstallRecord& Record)
{
    for (size_t I = 0; I < Below.size(); ++I) {
        if (Below[I] != L'\\') continue;
        const std::wstring Part = Below.substr(0, I);
        if (IsFolder(Base + Part)) continue;
        if (!CreateDirectoryW((Base + Part).c_str(), nullptr)) return false;
        if (!Contains(Record.Folders, Prefix + Part)) Record.Folders.push_back(Prefix + Part);
    }
    return true;
}

// The placeholder's copy in one identity's folder; false when that
// identity is left without our copy.
bool InstallCopy(const std::wstring& Source, const TVersionInfo& Ours, const std::wstring& Plugins,
                 const std::wstring& Place, TInstallRecord& Record)
{
    const std::wstring Folder = Place + L"\\";
    const std::wstring Target = Plugins + Folder + PlaceholderFile;
    if (!MakeFolders(Plugins, Folder, L"", Record)) {
        Say(L"  " + Place + L": cannot create the folder: " + SystemMessage(GetLastError()));
        return false;
    }
    const std::wstring Version = VersionText(Ours);
    if (IsFile(Target)) {
        TVersionInfo There;
        ReadVersionInfo(Target, There);
        if (!IsOurFile(There, PlaceholderFile)) {
            Say(L"  " + Place + L": left alone: its " + PlaceholderFile + L" is not a Dummy x64 placeholder");
            return false;
        }
        if (SameContent(Source, Target)) {
            Say(L"  " + Place + L": already installed (" + Version + L")");
            return true;
        }
        if (!CopyFileW(Source.c_str(), Target.c_str(), FALSE)) {
            Say(L"  " + Place + L": cannot replace version " + VersionText(There) + L": " +
                SystemMessage(GetLastError()));
            return false;
        }
        Say(L"  " + Place + L": version " + VersionText(There) + L" replaced by " + Version);
        return true;
    }
    if (IsFolder(Target)) {
        Say(L"  " + Place + L": left alone: " + PlaceholderFile + L" there is a folder");
        return false;
    }
    if (!CopyFileW(Source.c_str(), Target.c_str(), TRUE)) {
        Say(L"  " + Place + L": cannot copy the library: " + SystemMessage(GetLastError()));
        return false;
    }
    Say(L"  " + Place + L": installed (" + Version + L")");
    return true;
}

// Copies File from the package's optional folder to Target unless the
// host already has it; never over an existing file.
bool AddSharedFile(const std::wstring& From, const std::wstring& Target, const std::wstring& Shared,
                   TInstallRecord& Record)
{
    const std::wstring Below = Target.substr(Shared.size());
    if (!MakeFolders(Shared, Below, Shared, Record) || !CopyFileW(From.c_str(), Target.c_str(), TRUE)) {
        Say(L"  " + Below + L": cannot copy into the shared folder: " + SystemMessage(GetLastError()));
        return false;
    }
    Record.SharedFiles.push_back({Target, ContentStamp(Target)});
    Say(L"  " + Below + L": copied from the package into " + Target);
    return true;
}

// The support libraries and fonts of the optional folder, for a host whose
// shared folder lacks them.
bool InstallSharedFiles(const TSetupContext& C, TInstallRecord& Record)
{
    const std::wstring Optional = C.PackageFolder + OptionalFolder + L"\\";
    ReadHostPaths();
    Say(L"Support files (only where the host's shared folder lacks them):");
    if (SharedFolder.empty()) {
        Say(L"  the host's shared folder is not set (\"Shared DLLs\" and \"Sonvale engine\" under "
            L"HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE\\" + SharedPathsKey + L"): nothing copied; the check tells "
            L"what the editor will show");
        return true;
    }
    if (!IsFolder(SharedFolder)) {
        Say(L"  the host's shared folder " + SharedFolder + L" does not exist: nothing copied");
        return true;
    }
    bool Ok = true;
    for (const std::wstring& Name : SupportLibraries()) {
        const std::wstring File = SupportFileName(Name);
        const std::wstring Found = ResolveLibraryName(Name, true);
        if (Found != File) {
            Say(L"  " + File + L": the host has it (" + Found + L")");
            continue;
        }
        if (!IsFile(Optional + File)) {
            Say(L"  " + File + L": missing in the host's folders and in the package");
            Ok = false;
            continue;
        }
        Ok &= AddSharedFile(Optional + File, SharedFolder + File, SharedFolder, Record);
    }
    const std::wstring Fonts = SharedFolder + SharedFontsSubfolder;
    for (const std::wstring& Font : FilesIn(Optional + SharedFontsSubfolder)) {
        if (IsFile(Fonts + Font)) {
            Say(L"  " + std::wstring(SharedFontsSubfolder) + Font + L": the host has it");
            continue;
        }
        Ok &= AddSharedFile(Optional + SharedFontsSubfolder + Font, Fonts + Font, SharedFolder, Record);
    }
    return Ok;
}

bool NeedPluginsFolder(const TSetupContext& C)
{
    if (C.PluginsFolder.empty()) {
        Say(L"no plug-in folder given: --plugins <folder>");
        return false;
    }
    if (!IsFolder(C.PluginsFolder)) {
        Say(L"the plug-in folder " + C.PluginsFolder + L" does not exist (give the folder that holds, or will hold, "
            L"the host's Generators and Effects folders)");
        return false;
    }
    return true;
}

// Every copy of the placeholder in a folder of the generators or effects,
// whatever its folder is named.
std::vector<std::wstring> CopiesIn(const std::wstring& Plugins)
{
    std::vector<std::wstring> Copies;
    for (const wchar_t* Kind : {L"Effects\\", L"Generators\\"})
        for (const std::wstring& Folder : FoldersIn(Plugins + Kind))
            for (const std::wstring& File : FilesIn(Plugins + Kind + Folder + L"\\")) {
                const std::wstring Path = Plugins + Kind + Folder + L"\\" + File;
                TVersionInfo V;
                if (ReadVersionInfo(Path, V) && IsOurFile(V, PlaceholderFile)) Copies.push_back(Path);
            }
    return Copies;
}

} // namespace

int InstallCommand(const TSetupContext& C)
{
    if (!NeedPluginsFolder(C)) return ExitUsage;
    const std::wstring Source = C.PackageFolder + PlaceholderFile;
    TVersionInfo Ours;
    if (!ReadVersionInfo(Source, Ours) || !IsOurFile(Ours, PlaceholderFile)) {
        Say(L"the package is incomplete: " + Source + L" is missing or not the Dummy x64 placeholder");
        return ExitUsage;
    }
    TInstallRecord Record;
    Record.Read(C.PluginsFolder);
    Say(L"Installing Dummy x64 " + VersionText(Ours) + L" into " + C.PluginsFolder);
    bool Ok = true;
    for (const wchar_t* Place : IdentityFolders) Ok &= InstallCopy(Source, Ours, C.PluginsFolder, Place, Record);
    Ok &= InstallSharedFiles(C, Record);
    if (!Record.Write(C.PluginsFolder)) {
        Say(L"cannot write " + C.PluginsFolder + RecordFile + L": " + SystemMessage(GetLastError()) +
            L"; the uninstall will remove the copies but not the folders made");
        Ok = false;
    }
    Say(Ok ? L"Done. Run the check command to see what the host will show."
           : L"Not everything could be installed; see above.");
    return Ok ? ExitGood : ExitProblem;
}

int UninstallCommand(const TSetupContext& C)
{
    if (!NeedPluginsFolder(C)) return ExitUsage;
    Say(L"Removing Dummy x64 from " + C.PluginsFolder);
    TInstallRecord Record;
    const bool HasRecord = Record.Read(C.PluginsFolder);
    bool Ok = true;
    for (const std::wstring& Copy : CopiesIn(C.PluginsFolder)) {
        const std::wstring Shown = Copy.substr(C.PluginsFolder.size());
        if (DeleteFileW(Copy.c_str())) {
            Say(L"  removed " + Shown);
        } else {
            Say(L"  cannot remove " + Shown + L": " + SystemMessage(GetLastError()));
            Ok = false;
        }
    }
    for (const TInstallRecord::File& F : Record.SharedFiles) {
        if (!IsFile(F.Path)) continue;
        if (ContentStamp(F.Path) != F.Stamp) {
            Say(L"  left " + F.Path + L": it changed since the installation");
        } else if (DeleteFileW(F.Path.c_str())) {
            Say(L"  removed " + F.Path);
        } else {
            Say(L"  cannot remove " + F.Path + L": " + SystemMessage(GetLastError()));
            Ok = false;
        }
    }
    // Innermost first; a folder that holds anything stays.
    std::vector<std::wstring> Folders = Record.Folders;
    std::sort(Folders.begin(), Folders.end(), [](const std::wstring& A, const std::wstring& B) {
        return A.size() > B.size();
    });
    for (const std::wstring& F : Folders) {
        const bool Full = F.size() > 1 && (F[1] == L':' || F.rfind(L"\\\\", 0) == 0);
        const std::wstring Path = Full ? F : C.PluginsFolder + F;
        if (!IsFolder(Path)) continue;
        if (RemoveDirectoryW(Path.c_str()))
            Say(L"  removed the folder " + F);
        else
            Say(L"  kept the folder " + F + L": it is not empty");
    }
    if (HasRecord && !DeleteFileW((C.PluginsFolder + RecordFile).c_str())) Ok = false;
    if (!HasRecord) Say(L"  no record of an installation here: the folders are left as they are");
    Say(Ok ? L"Done." : L"Not everything could be removed; see above.");
    return Ok ? ExitGood : ExitProblem;
}
