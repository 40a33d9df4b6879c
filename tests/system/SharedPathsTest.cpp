// The shared folders from real registry values, and where support libraries
// are found and loaded from.
#include "support/SharedInstall.h"
#include "system/CpuSupport.h"
#include "base/Errors.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

namespace {

using systest::ModulePath;
using systest::SamePath;

// Every test reads a paths key of its own.
class SharedPaths : public ::testing::Test {
protected:
    // Moves the lookup to a key made for this test, so an installation on the machine cannot
    // answer. InitPaths keeps a shared folder it already has, so folders left by an earlier test
    // would hide the new values unless they are cleared here.
    void SetUp() override
    {
        SharedPathsKey = systest::UniqueKey(L"Paths");
        ClearPaths();
    }
    // The key name, the folder variables and the added search folder belong to the whole process,
    // so they are put back for whichever test runs next. The search folder is reset before the
    // folders it may name are deleted.
    void TearDown() override
    {
        ClearPaths();
        SharedPathsKey = SharedPathsKeyName;
        SetDllDirectoryW(nullptr);
        for (const std::wstring& F : Folders) host::RemoveTree(F);
    }
    // Records the folder before returning it, so TearDown removes it even when a failed ASSERT
    // ends the test early. Callers append names directly, which relies on the path ending in a
    // backslash.
    std::wstring NewFolder()
    {
        Folders.push_back(host::TempFolder(L"paths"));
        return Folders.back();
    }
    // Copies the probe library to Folder under Name.
    static std::wstring Place(const std::wstring& Folder, const std::wstring& Name)
    {
        std::wstring Target = Folder + Name;
        // FALSE lets the copy replace an existing file. The function returns a value, so it can
        // use EXPECT but not ASSERT: a failed copy is reported and the target path is still
        // returned.
        EXPECT_TRUE(CopyFileW(host::BuildFile(L"ipp_probe_x64.dll").c_str(), Target.c_str(), FALSE));
        return Target;
    }

    host::RegistryChanges Changes;
    std::vector<std::wstring> Folders;
};

TEST_F(SharedPaths, TheKeyReadIsTheInstallationsKey)
{
    EXPECT_STREQ(SharedPathsKeyName, L"Software\\Korvane\\Shared\\Paths");
    EXPECT_STREQ(SharedGeneralKey, L"Software\\Korvane\\Shared\\General");
    EXPECT_STREQ(EngineLibraryName, L"SVEngine_x64.dll");
}

// Values as an installation may leave them; null: not written.
struct PathCase {
    const char* What;
    const wchar_t* UserShared;
    // Written to the 32-bit view of HKEY_LOCAL_MACHINE, a place apart from the native view that
    // MachineNativeShared goes to.
    const wchar_t* Machine32Shared;
    const wchar_t* MachineNativeShared;
    // The engine values name a file, while the shared values name a folder. The engine folder is
    // what remains once the file name is cut off.
    const wchar_t* UserEngine;
    const wchar_t* MachineEngine;
    const wchar_t* WantShared;
    const wchar_t* WantEngine;
};

const PathCase PathCases[] = {
    {"nothing installed", nullptr, nullptr, nullptr, nullptr, nullptr, L"", L""},
    {"trailing backslash added once", L"D:\\Shared", nullptr, nullptr, nullptr, nullptr, L"D:\\Shared\\", L""},
    {"trailing backslash kept", L"D:\\Shared\\", nullptr, nullptr, nullptr, nullptr, L"D:\\Shared\\", L""},
    {"engine folder from its file", nullptr, nullptr, nullptr, L"C:\\Host\\engine.dll", nullptr, L"C:\\Host\\",
     L"C:\\Host\\"},
    {"machine value in the 32-bit view", nullptr, L"E:\\Sh32", nullptr, nullptr, nullptr, L"E:\\Sh32\\", L""},
    {"machine value in the native view is not the shared one", nullptr, nullptr, L"E:\\Native", nullptr, nullptr,
     L"", L""},
    {"user value wins", L"D:\\User", L"E:\\Sh32", nullptr, nullptr, nullptr, L"D:\\User\\", L""},
    {"empty user value does not hide the machine value", L"", L"E:\\Sh32", nullptr, L"", L"F:\\Eng\\x.dll",
     L"E:\\Sh32\\", L"F:\\Eng\\"},
    {"engine value in the native machine view", nullptr, nullptr, nullptr, nullptr, L"F:\\Eng\\x.dll", L"F:\\Eng\\",
     L"F:\\Eng\\"},
    {"shared and engine apart", L"D:\\Shared", nullptr, nullptr, L"C:\\Host\\engine.dll", nullptr, L"D:\\Shared\\",
     L"C:\\Host\\"},
};

TEST_F(SharedPaths, FoldersComeFromTheFirstNonEmptyValue)
{
    for (const PathCase& C : PathCases) {
        SCOPED_TRACE(C.What);
        SharedPathsKey = systest::UniqueKey(L"Paths");
        host::RegistryChanges Local;
        // ASSERT_TRUE returns from the lambda alone, so after a failed write the round still
        // reaches its expectations, under the trace name of the case.
        auto Set = [&](HKEY Root, REGSAM View, const wchar_t* Name, const wchar_t* Value) {
            if (!Value) return;
            ASSERT_TRUE(Local.SetString(Root, SharedPathsKey, Name, Value, View));
        };
        Set(HKEY_CURRENT_USER, 0, L"Shared DLLs", C.UserShared);
        Set(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Shared DLLs", C.Machine32Shared);
        Set(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"Shared DLLs", C.MachineNativeShared);
        Set(HKEY_CURRENT_USER, 0, L"Sonvale engine", C.UserEngine);
        Set(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"Sonvale engine", C.MachineEngine);
        // Has to come before InitPaths: a shared folder kept from the previous case, such as
        // D:\Shared\, would stop the new values from being read.
        ClearPaths();
        InitPaths();
        EXPECT_EQ(host::Narrow(SharedFolder), host::Narrow(C.WantShared));
        EXPECT_EQ(host::Narrow(EngineFolder), host::Narrow(C.WantEngine));
        EXPECT_EQ(host::Narrow(ExeFolder), host::Narrow(host::ExeFolder()));
        // The file name in the registry plays no part in the result: C:\Host\engine.dll gives
        // C:\Host\SVEngine_x64.dll. Without an engine folder the path is empty, not the bare
        // library name.
        std::string WantPath = *C.WantEngine ? host::Narrow(C.WantEngine) + "SVEngine_x64.dll" : "";
        EXPECT_EQ(host::Narrow(GetEngineLibraryPath()), WantPath);
    }
}

// The first call finds nothing and leaves the folder empty, so the second call looks again and
// takes D:\First\. From then on the folder is set, and the third call ignores D:\Second.
TEST_F(SharedPaths, InitPathsReadsAgainOnlyWhileTheSharedFolderIsEmpty)
{
    InitPaths();
    EXPECT_EQ(SharedFolder, L"");
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", L"D:\\First"));
    InitPaths();
    EXPECT_EQ(SharedFolder, L"D:\\First\\");
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", L"D:\\Second"));
    InitPaths();
    EXPECT_EQ(SharedFolder, L"D:\\First\\") << "the folders are read once per process";
}

// Values of the wrong type as any program may write them.
struct WrongType {
    const char* What;
    DWORD Type;
    std::vector<BYTE> Data;
};

std::vector<WrongType> WrongTypes()
{
    std::vector<BYTE> Huge(256 * 1024, 'D');
    return {
        {"32-bit number", REG_DWORD, {1, 0, 0, 0}},
        {"binary", REG_BINARY, {'D', 0, ':', 0, '\\', 0}},
        {"string list", REG_MULTI_SZ, {'D', 0, ':', 0, 0, 0, 0, 0}},
        {"empty, no type", REG_NONE, {}},
        {"huge binary", REG_BINARY, Huge},
    };
}

TEST_F(SharedPaths, APathValueOfAnotherTypeCountsAsMissing)
{
    for (const WrongType& T : WrongTypes()) {
        SCOPED_TRACE(T.What);
        // Both names are tried because their machine values lie in different registry views, so
        // each has its own fallback to prove.
        for (const wchar_t* Name : {L"Sonvale engine", L"Shared DLLs"}) {
            ClearPaths();
            ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, SharedPathsKey, Name, T.Type, T.Data.data(),
                                         DWORD(T.Data.size())));
            EXPECT_NO_THROW(InitPaths());
            // Both folders are checked for either name, because an engine value that was wrongly
            // accepted would also fill the shared folder.
            EXPECT_TRUE(SharedFolder.empty()) << host::Narrow(SharedFolder);
            EXPECT_TRUE(EngineFolder.empty()) << host::Narrow(EngineFolder);
            // The machine's value behind it is still found.
            const bool Shared = std::wstring(Name) == L"Shared DLLs";
            // The shared value goes to the 32-bit view and the engine value to the default one.
            // Both lead to D:\Machine\: the first gains a backslash, the second loses engine.dll.
            ASSERT_TRUE(Changes.SetString(HKEY_LOCAL_MACHINE, SharedPathsKey, Name,
                                          Shared ? L"D:\\Machine" : L"D:\\Machine\\engine.dll",
                                          Shared ? KEY_WOW64_32KEY : 0));
            ClearPaths();
            EXPECT_NO_THROW(InitPaths());
            EXPECT_EQ(Shared ? SharedFolder : EngineFolder, L"D:\\Machine\\");
            // Takes back both the user's and the machine's value. A machine value left behind
            // would fill the folders that the next round expects to be empty.
            Changes.Undo();
        }
    }
}

TEST_F(SharedPaths, AFolderTheLoaderCannotTakeIsNeverMadeTheSearchFolder)
{
    // The parent folder exists but this subfolder is not created, so the path is well formed and
    // still unusable.
    const std::wstring Missing = NewFolder() + L"not here\\";
    // 40,004 characters in all, beyond the roughly 32,767 that Windows accepts even for extended
    // paths.
    const std::wstring Huge = L"C:\\" + std::wstring(40000, L'x') + L"\\";
    for (const std::wstring* Folder : {&Missing, &Huge}) {
        SCOPED_TRACE(Folder == &Huge ? "40,000 characters" : "a folder that does not exist");
        ClearPaths();
        ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", *Folder));
        SetDllDirectoryW(nullptr);
        // A library none of the folders holds: the shared folder is the one
        // that would be set.
        EXPECT_EQ(LoadSharedLibrary(L"no_such_support", true), nullptr);
        // The question mark tells an untouched buffer from an empty search folder, so the
        // comparison below passes only if GetDllDirectoryW really wrote an empty string.
        wchar_t Search[MAX_PATH] = {L'?'};
        GetDllDirectoryW(MAX_PATH, Search);
        EXPECT_STREQ(Search, L"") << "the unusable folder is the search folder now";
        // The host can still load a system library by name.
        HMODULE System = LoadLibraryW(L"version.dll");
        EXPECT_NE(System, nullptr);
        if (System) FreeLibrary(System);
        Changes.Undo();
    }
}

// Opening a key with a create call would leave an empty one behind. The machine key is checked in
// both views because they are stored apart, while HKEY_CURRENT_USER\Software is shared between
// them.
TEST_F(SharedPaths, NoReadingLeavesAKeyBehind)
{
    InitPaths();
    GetSharedLibrariesFolder();
    GetEngineLibraryPath();
    EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, SharedPathsKey));
    EXPECT_FALSE(systest::KeyExists(HKEY_LOCAL_MACHINE, SharedPathsKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(systest::KeyExists(HKEY_LOCAL_MACHINE, SharedPathsKey, KEY_WOW64_64KEY));
}

struct NameCase {
    const wchar_t* Name;
    bool Use64;
    const wchar_t* File;   // the file the lookup wants
};

// With Use64 the folder part and the extension are dropped and _x64.dll is added, unless the name
// already ends in _x64.dll in any letter case. The ending counts only with its extension, so
// tools_x64 becomes tools_x64_x64.dll. Without Use64 the folder part stays and a missing .dll is
// added; the dot in sub.d is not taken for an extension.
const NameCase NameCases[] = {
    {L"dsp_ippv2", true, L"dsp_ippv2_x64.dll"},
    {L"dsp_ippv2.dll", true, L"dsp_ippv2_x64.dll"},
    {L"RovizOdovEzuza.dll", true, L"RovizOdovEzuza_x64.dll"},
    {L"tools_x64.dll", true, L"tools_x64.dll"},
    {L"TOOLS_X64.DLL", true, L"TOOLS_X64.DLL"},
    {L"tools_x64", true, L"tools_x64_x64.dll"},
    {L"sub\\name.dll", true, L"name_x64.dll"},
    {L"name.lib", true, L"name_x64.dll"},
    {L"name.dll", false, L"name.dll"},
    {L"name", false, L"name.dll"},
    {L"sub\\name.dll", false, L"sub\\name.dll"},
    {L"sub.d\\name", false, L"sub.d\\name.dll"},
};

TEST_F(SharedPaths, NamesFollowTheRuleForSixtyFourBitBuilds)
{
    // Nothing exists: the bare candidate comes back.
    SharedFolder = NewFolder();
    EngineFolder = NewFolder();
    ExeFolder = NewFolder();
    for (const NameCase& C : NameCases)
        EXPECT_EQ(host::Narrow(ResolveLibraryName(C.Name, C.Use64)), host::Narrow(C.File)) << host::Narrow(C.Name);
    // And each is looked for under that name.
    for (const NameCase& C : NameCases) {
        std::wstring File = C.File;
        if (File.find(L'\\') != std::wstring::npos) {
            // Names that keep their folder part need that folder first, since CreateFileW does not
            // make it: for sub.d\name.dll this creates sub.d.
            ASSERT_TRUE(host::MakeFolders(EngineFolder + File.substr(0, File.rfind(L'\\'))));
        }
        // An empty file is enough, because the name is resolved here and nothing is loaded.
        HANDLE H = CreateFileW((EngineFolder + File).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        CloseHandle(H);
        EXPECT_EQ(host::Narrow(ResolveLibraryName(C.Name, C.Use64)), host::Narrow(EngineFolder + File))
            << host::Narrow(C.Name);
        // Leaves the folder without the file for the next case, so a hit there comes from the file
        // made in that round.
        DeleteFileW((EngineFolder + File).c_str());
    }
}

TEST_F(SharedPaths, TheFirstFolderHoldingTheFileWins)
{
    const std::wstring Shared = NewFolder(), Engine = NewFolder(), Exe = NewFolder();
    const std::wstring* Order[] = {&Shared, &Engine, &Exe};
    // Every subset of the three folders: the earliest one holding it wins.
    for (int Mask = 1; Mask < 8; ++Mask) {
        SharedFolder = Shared;
        EngineFolder = Engine;
        ExeFolder = Exe;
        const std::wstring* Want = nullptr;
        for (int I = 0; I < 3; ++I) {
            std::wstring File = *Order[I] + L"lib_x64.dll";
            if (Mask & (1 << I)) {
                HANDLE H = CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                CloseHandle(H);
                if (!Want) Want = Order[I];
            } else {
                // Clears what an earlier mask left: mask 1 puts the file into Shared, and it must
                // be gone before mask 2 expects Engine to win.
                DeleteFileW(File.c_str());
            }
        }
        EXPECT_EQ(host::Narrow(ResolveLibraryName(L"lib", true)), host::Narrow(*Want + L"lib_x64.dll"))
            << "mask " << Mask;
    }
    // A folder of that name is not the file.
    for (const std::wstring* F : Order) DeleteFileW((*F + L"lib_x64.dll").c_str());
    // The files of the last mask had to be deleted first, since a folder cannot be created where a
    // file has the same name.
    ASSERT_TRUE(CreateDirectoryW((Shared + L"lib_x64.dll").c_str(), nullptr));
    EXPECT_EQ(ResolveLibraryName(L"lib", true), L"lib_x64.dll");
}

TEST_F(SharedPaths, LoadsFromTheSharedFolderBeforeTheProgramsFolder)
{
    SharedFolder = NewFolder();
    EngineFolder = NewFolder();
    ExeFolder = NewFolder();
    // The process id gives the copy a module name of its own. Windows matches loaded modules by
    // base name, so a common name could return a library that is already in memory.
    const std::wstring Name = L"probe" + std::to_wstring(GetCurrentProcessId()) + L"_x64.dll";
    std::wstring InShared = Place(SharedFolder, Name);
    Place(ExeFolder, Name);
    HMODULE M = LoadSharedLibrary(L"probe" + std::to_wstring(GetCurrentProcessId()), true);
    ASSERT_NE(M, nullptr);
    // The two copies are identical, so the path of the loaded module is what shows which folder
    // was used.
    EXPECT_TRUE(SamePath(ModulePath(M), InShared)) << host::Narrow(ModulePath(M));
    wchar_t Dir[MAX_PATH] = {};
    GetDllDirectoryW(MAX_PATH, Dir);
    EXPECT_TRUE(SamePath(Dir, SharedFolder)) << "the library's folder stays the added search folder";
    FreeLibrary(M);

    // Works only after the FreeLibrary above, because Windows does not delete a library that is
    // still mapped. With this copy gone and the engine folder empty, the program's folder is next.
    DeleteFileW(InShared.c_str());
    M = LoadSharedLibrary(L"probe" + std::to_wstring(GetCurrentProcessId()) + L".dll", true);
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(SamePath(ModulePath(M), ExeFolder + Name)) << host::Narrow(ModulePath(M));
    FreeLibrary(M);
}

TEST_F(SharedPaths, ABareNameIsNeverLoadedFromTheCurrentFolder)
{
    const std::wstring Current = NewFolder();
    const std::wstring Base = L"planted" + std::to_wstring(GetCurrentProcessId());
    Place(Current, Base + L"_x64.dll");
    ASSERT_TRUE(CreateDirectoryW((Current + L"sub").c_str(), nullptr));
    Place(Current + L"sub\\", Base + L"_x64.dll");
    wchar_t Saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, Saved);
    ASSERT_TRUE(SetCurrentDirectoryW(Current.c_str()));
    // With every folder known and empty, and with nothing installed (only
    // the program's folder known).
    for (bool Known : {true, false}) {
        SCOPED_TRACE(Known ? "folders known" : "nothing installed");
        ClearPaths();
        if (Known) {
            SharedFolder = NewFolder();
            EngineFolder = NewFolder();
            ExeFolder = NewFolder();
        }
        // The system's full search would take it from there.
        SetDllDirectoryW(nullptr);
        // With no added search folder the default order applies, which includes the current
        // folder. A search folder set by an earlier load would take the current folder out of that
        // order.
        HMODULE Planted = LoadLibraryW((Base + L"_x64.dll").c_str());
        ASSERT_NE(Planted, nullptr) << "the test's premise: the full search looks in the current folder";
        // The planted library must be out of memory before the real check: a load by bare name
        // would otherwise return the loaded module without any search.
        FreeLibrary(Planted);

        HMODULE M = LoadSharedLibrary(Base, true);
        EXPECT_EQ(M, nullptr) << "loaded from " << host::Narrow(M ? ModulePath(M) : L"");
        if (M) FreeLibrary(M);
        // Nor is a name with a relative folder part taken from under it.
        M = LoadSharedLibrary(L"sub\\" + Base + L"_x64.dll", false);
        // Use64 is false, so the folder part is kept and the name is a relative path to a file
        // that does exist below the current folder.
        EXPECT_EQ(M, nullptr) << "loaded from " << host::Narrow(M ? ModulePath(M) : L"");
        if (M) FreeLibrary(M);
        // The system folder is still searched.
        HMODULE System = LoadSharedLibrary(L"version", false);
        EXPECT_NE(System, nullptr);
        if (System) FreeLibrary(System);
    }
    // Comes before TearDown removes the folders, because Windows does not remove a folder that is
    // a process's current one.
    SetCurrentDirectoryW(Saved);
}

TEST_F(SharedPaths, LoadingKeepsTheFloatingPointControlState)
{
    SharedFolder = NewFolder();
    Place(SharedFolder, L"fpprobe_x64.dll");
    // Comes to 0x3FC0, which differs from the default 0x1F80, so a load that merely reset the
    // register to its default would be noticed too.
    const uint32_t MXCSR = 0x1F80 | 0x40 | 0x2000;   // denormals-are-zero, round down
    _mm_setcsr(MXCSR);
    systest::SetX87ControlWord(0x037F);
    // The probe sets its own modes when it starts.
    HMODULE M = LoadSharedLibrary(L"fpprobe", true);
    // Both registers are read before any check runs, and the process's own value is loaded next,
    // so the test framework does not compute with round-down.
    uint32_t After = ReadMXCSR();
    uint16_t Word = systest::X87ControlWord();
    LoadProcessMXCSR();
    ASSERT_NE(M, nullptr);
    // The low six bits are sticky exception flags that ordinary arithmetic may set, so only the
    // control bits are compared.
    EXPECT_EQ(After & ~0x3Fu, MXCSR);
    EXPECT_EQ(Word, 0x037F);
    FreeLibrary(M);
}

TEST_F(SharedPaths, TheHostsInstallationIsFoundAndTakenBack)
{
    std::wstring Probe = host::BuildFile(L"ipp_probe_x64.dll");
    std::wstring Folder;
    {
        // The second file does not exist and is passed over, which is why Copied holds one entry
        // below.
        host::SharedInstall Install({Probe, host::BuildFile(L"no_such_library.dll")}, std::wstring(),
                                    L"C:\\Host\\SVEngine.dll", SharedPathsKey);
        ASSERT_TRUE(Install.Ok());
        Folder = Install.Folder();
        ASSERT_EQ(Install.Copied().size(), 1u);
        InitPaths();
        EXPECT_TRUE(SamePath(SharedFolder, Folder));
        EXPECT_EQ(EngineFolder, L"C:\\Host\\");
        HMODULE M = LoadSharedLibrary(L"ipp_probe.dll", true);
        ASSERT_NE(M, nullptr);
        EXPECT_TRUE(SamePath(ModulePath(M), Folder + L"ipp_probe_x64.dll"));
        // The library has to be unloaded before Install goes out of scope, or its file could not
        // be deleted and the folder would remain.
        FreeLibrary(M);
    }
    EXPECT_EQ(GetFileAttributesW(Folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, SharedPathsKey));
    // The search starts at 9, just past the nine characters of "Software\", and stops at the next
    // backslash. Software\DummyX64Tests-1234-5\Paths gives Software\DummyX64Tests-1234-5, the
    // parent that was created along with the key.
    std::wstring Top = SharedPathsKey.substr(0, SharedPathsKey.find(L'\\', 9));
    EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, Top)) << host::Narrow(Top);
}

} // namespace
