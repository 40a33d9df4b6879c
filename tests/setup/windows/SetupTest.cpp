// Dummy_x64_Setup.exe run as a user runs it, from a package folder of its
// own, on a temporary plug-in folder and a temporary shared folder named by
// a paths key of the test's own: what it installs serves every identity in
// a host, the check names each damage, the uninstall leaves the folders as
// they were and nothing that is not ours is ever overwritten or removed.
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"
#include "plugin/Identities.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

struct TRun {
    DWORD Status = 999;
    std::string Output;   // standard output and error together
};

bool Copy(const std::wstring& From, const std::wstring& To) { return CopyFileW(From.c_str(), To.c_str(), FALSE); }

// Every file and folder below Folder, relative to it, sorted.
std::vector<std::wstring> Tree(const std::wstring& Folder, const std::wstring& Below = L"")
{
    std::vector<std::wstring> Names;
    WIN32_FIND_DATAW F;
    HANDLE H = FindFirstFileW((Folder + Below + L"*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return Names;
    do {
        const std::wstring Name = F.cFileName;
        if (Name == L"." || Name == L"..") continue;
        Names.push_back(Below + Name);
        if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::vector<std::wstring> Inner = Tree(Folder, Below + Name + L"\\");
            Names.insert(Names.end(), Inner.begin(), Inner.end());
        }
    } while (FindNextFileW(H, &F));
    FindClose(H);
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string Read(const std::wstring& Path)
{
    std::string Bytes;
    HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (H == INVALID_HANDLE_VALUE) return Bytes;
    char Buffer[65536];
    DWORD Done = 0;
    while (ReadFile(H, Buffer, sizeof Buffer, &Done, nullptr) && Done > 0) Bytes.append(Buffer, Done);
    CloseHandle(H);
    return Bytes;
}

// Makes the copy at Path tell version 0.9 in its fixed version: a copy of
// another release, as far as the installer and the check can tell.
bool MakeOtherVersion(const std::wstring& Path)
{
    std::string Bytes = Read(Path);
    const size_t At = Bytes.find("\xBD\x04\xEF\xFE");
    if (At == std::string::npos || At + 16 > Bytes.size()) return false;
    const char Version09[4] = {9, 0, 0, 0};   // dwFileVersionMS: 0.9
    Bytes.replace(At + 8, 4, Version09, 4);
    HANDLE H = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD Done = 0;
    const bool Ok = WriteFile(H, Bytes.data(), DWORD(Bytes.size()), &Done, nullptr) && Done == Bytes.size();
    CloseHandle(H);
    return Ok;
}

class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        Package = TempFolder(L"setup-package");
        Plugins = TempFolder(L"setup-plugins");
        Shared = TempFolder(L"setup-shared");
        ASSERT_FALSE(Package.empty() || Plugins.empty() || Shared.empty());
        // The package as scripts/package.sh lays it out.
        const std::wstring Optional = Package + L"Optional shared files\\";
        ASSERT_TRUE(MakeFolders(Optional + L"Artwork\\Fonts\\"));
        ASSERT_TRUE(Copy(BuildFile(L"Dummy_x64_Setup.exe"), Package + L"Dummy_x64_Setup.exe"));
        ASSERT_TRUE(Copy(BuildFile(L"Dummy_x64.dll"), Package + L"Dummy_x64.dll"));
        for (const std::wstring& Library : SupportLibraries())
            ASSERT_TRUE(Copy(Library, Optional + Library.substr(Library.find_last_of(L'\\') + 1)));
        for (const std::wstring& Font : SharedFonts())
            ASSERT_TRUE(Copy(Font, Optional + L"Artwork\\Fonts\\" + Font.substr(Font.find_last_of(L'\\') + 1)));
        Key = L"Software\\Korvane\\Shared\\SetupTest" + std::to_wstring(GetCurrentProcessId());
        SetSharedValue();
    }
    void TearDown() override
    {
        Registry.Undo();
        for (const std::wstring& F : {Package, Plugins, Shared}) RemoveTree(F);
    }

    void SetSharedValue() { ASSERT_TRUE(Registry.SetString(HKEY_CURRENT_USER, Key, L"Shared DLLs", Shared)); }

    TRun Run(const std::wstring& Arguments, bool WithKey = true)
    {
        TRun R;
        std::wstring Line = L"\"" + Package + L"Dummy_x64_Setup.exe\" " + Arguments;
        if (WithKey) Line += L" --paths-key \"" + Key + L"\"";
        SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
        HANDLE ReadEnd, WriteEnd;
        if (!CreatePipe(&ReadEnd, &WriteEnd, &Inherit, 0)) return R;
        SetHandleInformation(ReadEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW Start{};
        Start.cb = sizeof Start;
        Start.dwFlags = STARTF_USESTDHANDLES;
        Start.hStdOutput = Start.hStdError = WriteEnd;
        Start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION P{};
        const bool Started = CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                            nullptr, &Start, &P);
        CloseHandle(WriteEnd);
        if (Started) {
            char Buffer[4096];
            DWORD Done = 0;
            while (ReadFile(ReadEnd, Buffer, sizeof Buffer, &Done, nullptr) && Done > 0) R.Output.append(Buffer, Done);
            WaitForSingleObject(P.hProcess, 60000);
            GetExitCodeProcess(P.hProcess, &R.Status);
            CloseHandle(P.hProcess);
            CloseHandle(P.hThread);
        }
        CloseHandle(ReadEnd);
        return R;
    }

    std::wstring PluginsArgument() const { return L"--plugins \"" + Plugins.substr(0, Plugins.size() - 1) + L"\""; }
    std::wstring CopyOf(const wchar_t* Place) const { return Plugins + Place + L"\\Dummy_x64.dll"; }

    std::wstring Package, Plugins, Shared, Key;
    RegistryChanges Registry;
};

#define EXPECT_SAYS(Run, Text) EXPECT_NE((Run).Output.find(Text), std::string::npos) << (Run).Output

TEST_F(Setup, InstalledCopiesServeEveryIdentityAndTheUninstallLeavesTheFoldersAsTheyWere)
{
    // A user's own files beside what the installer makes.
    ASSERT_TRUE(MakeFolders(Plugins + L"Generators\\Other Plug\\"));
    ASSERT_TRUE(Copy(BuildFile(L"setup_tests.exe"), Plugins + L"Generators\\Other Plug\\Other.dll"));
    ASSERT_TRUE(Copy(BuildFile(L"setup_tests.exe"), Plugins + L"notes.txt"));
    const std::vector<std::wstring> PluginsBefore = Tree(Plugins), SharedBefore = Tree(Shared);

    const TRun Install = Run(L"install " + PluginsArgument());
    ASSERT_EQ(Install.Status, 0u) << Install.Output;
    EXPECT_SAYS(Install, "Generators\\HESK: installed (1.");
    EXPECT_SAYS(Install, "RovizOdovEzuza_x64.dll: copied from the package");
    ASSERT_TRUE(MakeOtherVersion(CopyOf(L"Generators\\Marnel")));
    const TRun Again = Run(L"install " + PluginsArgument());
    EXPECT_EQ(Again.Status, 0u) << Again.Output;
    EXPECT_SAYS(Again, "Effects\\SV Klamb: already installed");
    EXPECT_SAYS(Again, "Generators\\Marnel: version 0.9.0 replaced by 1.");
    EXPECT_SAYS(Again, "RovizOdovEzuza_x64.dll: the host has it");

    const TRun Check = Run(L"check " + PluginsArgument());
    EXPECT_EQ(Check.Status, 0u) << Check.Output;
    EXPECT_SAYS(Check, "Effects\\Jorvinworks: serves Morvay as an effect (flags 0x204020)");
    EXPECT_SAYS(Check, "drawn by the font cache");
    EXPECT_SAYS(Check, "Result: all good.");

    // The host finds every identity in its folder.
    for (const wchar_t* Place : IdentityFolders) {
        const std::string Shown = Narrow(Place);
        PlugLibrary Lib(CopyOf(Place));
        ASSERT_TRUE(Lib.Loaded()) << Shown << ": load error " << Lib.Error();
        HostStandIn Host;
        PlugObject* P = Lib.Create(Host, 1);
        ASSERT_NE(P, nullptr) << Shown;
        const TPlugInfo* Expected = MatchIdentity(Plugins + Place + L"\\");
        ASSERT_NE(Expected, nullptr) << Shown;
        EXPECT_STREQ(P->Info->LongName, Expected->LongName) << Shown;
        EXPECT_EQ(P->Info->Flags, Expected->Flags) << Shown;
        P->Ops->Release(P);
    }

    const TRun Uninstall = Run(L"uninstall " + PluginsArgument());
    EXPECT_EQ(Uninstall.Status, 0u) << Uninstall.Output;
    EXPECT_EQ(Tree(Plugins), PluginsBefore) << Uninstall.Output;
    EXPECT_EQ(Tree(Shared), SharedBefore) << Uninstall.Output;
}

TEST_F(Setup, TheCheckNamesEachDamage)
{
    struct Damage {
        const char* What;
        std::function<void()> Apply;
        DWORD Status;
        std::vector<std::string> Says;
    };
    const std::wstring Fonts = Shared + L"Artwork\\Fonts\\";
    const Damage Damages[] = {
        {"a renamed folder",
         [&] { MoveFileW((Plugins + L"Generators\\HESK").c_str(), (Plugins + L"Generators\\HESK2").c_str()); }, 1,
         {"Generators\\HESK: missing: no copy of the library, so the host has no HESK",
          "\"Generators\\HESK2\": serves no plug-in: no plug-in of the table has this folder name"}},
        {"a trailing space",
         [&] {
             MoveFileW((L"\\\\?\\" + Plugins + L"Effects\\SV Klamb").c_str(),
                       (L"\\\\?\\" + Plugins + L"Effects\\SV Klamb ").c_str());
         },
         1,
         {"Effects\\SV Klamb: missing",
          "\"Effects\\SV Klamb \": serves no plug-in: the folder's name has a blank at its start or end (meant: SV "
          "Klamb)"}},
        {"a copy of another version", [&] { MakeOtherVersion(CopyOf(L"Effects\\Ulmo Tavish")); }, 1,
         {"Effects\\Ulmo Tavish: serves Ulmo Tavish, but it is a copy of version 0.9.0 (this package: 1."}},
        {"a copy that is not ours", [&] { Copy(BuildFile(L"setup_tests.exe"), CopyOf(L"Generators\\Tolvex")); }, 1,
         {"Generators\\Tolvex: its Dummy_x64.dll is not a Dummy x64 placeholder"}},
        {"a wrong-typed value", [&] { Registry.SetDword(HKEY_CURRENT_USER, Key, L"Shared DLLs", 7); }, 3,
         {"HKEY_CURRENT_USER: REG_DWORD: the wrong type (the library reads a string); counts as missing",
          "shared folder: none", "\"RovizOdovEzuza DLL not found!\"", "drawn by the system's text output"}},
        {"the fonts missing",
         [&] {
             DeleteFileW((Fonts + L"OpenSans-Regular.ttf").c_str());
             DeleteFileW((Fonts + L"KVGlyphsEx.kvfont").c_str());
         },
         3,
         {"P_Normal (the editor's text): OpenSans-Regular.ttf missing: in neither the system nor the shared fonts folder",
          "KVGlyphsEx.kvfont (the menus' glyphs): KVGlyphsEx.kvfont missing",
          "drawn by the system's text output instead of the font cache"}},
    };
    for (const Damage& D : Damages) {
        SCOPED_TRACE(D.What);
        SetSharedValue();
        RemoveTree(Plugins);
        ASSERT_TRUE(MakeFolders(Plugins));
        const TRun Install = Run(L"install " + PluginsArgument());
        ASSERT_EQ(Install.Status, 0u) << Install.Output;
        ASSERT_EQ(Run(L"check " + PluginsArgument()).Status, 0u);
        D.Apply();
        const TRun Check = Run(L"check " + PluginsArgument());
        EXPECT_EQ(Check.Status, D.Status) << Check.Output;
        for (const std::string& Text : D.Says) EXPECT_SAYS(Check, Text);
    }
}

TEST_F(Setup, NothingThatIsNotOursIsOverwrittenOrRemoved)
{
    // A file of the same name from elsewhere in one identity's folder, and a
    // host whose shared folder has a glyph font of its own.
    ASSERT_TRUE(MakeFolders(Plugins + L"Generators\\HESK\\"));
    ASSERT_TRUE(Copy(BuildFile(L"setup_tests.exe"), CopyOf(L"Generators\\HESK")));
    ASSERT_TRUE(MakeFolders(Shared + L"Artwork\\Fonts\\"));
    ASSERT_TRUE(Copy(BuildFile(L"setup_tests.exe"), Shared + L"Artwork\\Fonts\\KVGlyphsEx.kvfont"));
    const std::string Theirs = Read(CopyOf(L"Generators\\HESK"));
    auto ExpectTheirs = [&](const std::wstring& Path) {
        EXPECT_TRUE(Read(Path) == Theirs) << "changed: " << Narrow(Path);
    };

    const TRun Install = Run(L"install " + PluginsArgument());
    EXPECT_EQ(Install.Status, 1u) << Install.Output;
    EXPECT_SAYS(Install, "Generators\\HESK: left alone: its Dummy_x64.dll is not a Dummy x64 placeholder");
    EXPECT_SAYS(Install, "Artwork\\Fonts\\KVGlyphsEx.kvfont: the host has it");
    ExpectTheirs(CopyOf(L"Generators\\HESK"));
    ExpectTheirs(Shared + L"Artwork\\Fonts\\KVGlyphsEx.kvfont");

    const TRun Uninstall = Run(L"uninstall " + PluginsArgument());
    EXPECT_EQ(Uninstall.Status, 0u) << Uninstall.Output;
    ExpectTheirs(CopyOf(L"Generators\\HESK"));
    ExpectTheirs(Shared + L"Artwork\\Fonts\\KVGlyphsEx.kvfont");
    EXPECT_EQ(Tree(Plugins), (std::vector<std::wstring>{L"Generators", L"Generators\\HESK",
                                                       L"Generators\\HESK\\Dummy_x64.dll"}));
}

TEST_F(Setup, AWrongCommandLineOrAnIncompletePackageIsRefused)
{
    struct Case {
        const wchar_t* Arguments;
        DWORD Status;
        const char* Says;
    };
    const Case Cases[] = {
        {L"", 2, "usage:"},
        {L"--help", 0, "usage:"},
        {L"frobnicate", 2, "unknown command: frobnicate"},
        {L"check --bogus", 2, "unknown or incomplete option: --bogus"},
        {L"install --plugins", 2, "unknown or incomplete option: --plugins"},
        {L"install", 2, "no plug-in folder given"},
        {L"uninstall --plugins Z:\\no\\such\\folder", 2, "does not exist"},
    };
    for (const Case& C : Cases) {
        const TRun R = Run(C.Arguments, false);
        EXPECT_EQ(R.Status, C.Status) << Narrow(C.Arguments) << "\n" << R.Output;
        EXPECT_SAYS(R, C.Says);
    }
    ASSERT_TRUE(DeleteFileW((Package + L"Dummy_x64.dll").c_str()));
    const TRun Incomplete = Run(L"install " + PluginsArgument());
    EXPECT_EQ(Incomplete.Status, 2u);
    EXPECT_SAYS(Incomplete, "the package is incomplete");
    EXPECT_TRUE(Tree(Plugins).empty());
}

} // namespace
