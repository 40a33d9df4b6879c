// The product loaded by a host on a machine whose registry any other program
// may have written: whatever the shared keys hold, every known identity
// gives an instance, keeps its state byte for byte and shows its editor, and
// the host can still load libraries by name afterwards.
#include "support/BoxWatcher.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace host;

namespace {

// Each test writes odd values into the registry, then has Live load a fresh copy of the library,
// run one instance through its state and its editor, and return an Outcome for ExpectAlive to
// judge. The registry must be written before Live is called, because the library starts up inside
// it. The Main PPI test first takes two reference pictures, one plain and one enlarged, and
// compares the width of every damaged run with one of them. A BoxWatcher spans each test, and its
// count is read only after Finish.
const wchar_t PathsKey[] = L"Software\\Korvane\\Shared\\Paths";
const wchar_t GeneralKey[] = L"Software\\Korvane\\Shared\\General";
const wchar_t FontsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

struct WrongType {
    const char* What;
    DWORD Type;
    std::vector<BYTE> Data;
};

std::vector<WrongType> WrongTypes()
{
    // The first three all carry 192, the value the Main PPI test uses as a valid setting, so a
    // reader that ignored the type could take them for one. The bytes 192, 0, 0, 0 are the
    // little-endian number; '1', 0, '9', 0, '2', 0 is the UTF-16 text without a terminator; the
    // list adds a terminator and the closing empty string, 10 bytes in all.
    return {
        {"a number", REG_DWORD, {192, 0, 0, 0}},
        {"binary", REG_BINARY, {'1', 0, '9', 0, '2', 0}},
        {"a string list", REG_MULTI_SZ, {'1', 0, '9', 0, '2', 0, 0, 0, 0, 0}},
        {"empty, of no type", REG_NONE, {}},
        {"huge binary", REG_BINARY, std::vector<BYTE>(512 * 1024, '9')},
    };
}

struct Scenario {
    std::string What;
    std::function<void(RegistryChanges&)> Write;
};

class DamagedInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = TempFolder(L"DummyX64Damaged");
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs without
        // its folder; TearDown is still called.
        ASSERT_FALSE(Root.empty());
    }
    void TearDown() override { RemoveTree(Root); }

    // The defaults describe a failed start, so an early return from Live is reported by
    // ExpectAlive without further marking.
    struct Outcome {
        bool Created = false;
        bool StateKept = false;
        bool EditorShown = false;
        SIZE Picture{0, 0};
    };

    // A fresh copy of the library, so that every start-up reads the
    // registry as it is now: one instance, a state round trip, the editor
    // shown in the host's window and its picture.
    Outcome Live(const std::wstring& Folder)
    {
        Outcome O;
        // Windows answers a second load of the same path with the module already in memory, so
        // every start gets a folder of its own: Copy1, Copy2 and so on. The same counter goes into
        // RandomBytes below.
        std::wstring Path = InstallLibrary(Root + L"Copy" + std::to_wstring(++Copies) + L"\\" + Folder);
        EXPECT_FALSE(Path.empty());
        PlugLibrary Lib(Path);
        EXPECT_TRUE(Lib.Loaded()) << "load error " << Lib.Error();
        // A function that returns a value cannot use the ASSERT macros, hence the EXPECT above and
        // this return. Host is declared after Lib and so goes first; the instance has to be
        // released before either.
        if (!Lib.Loaded()) return O;
        HostStandIn Host;
        PlugObject* P = Lib.Create(Host, 3);
        if (!P) return O;
        O.Created = true;
        const std::vector<uint8_t> State = RandomBytes(4000, unsigned(Copies));
        O.StateKept = RoundTrip(P, State) == State;
        P->Ops->Command(P, 0, 0, reinterpret_cast<intptr_t>(Host.Window()));
        O.EditorShown = P->EditorHandle != 0 && IsWindow(reinterpret_cast<HWND>(P->EditorHandle));
        // Room for a picture at both limits: 2000 * 1500 * 3 = 9,000,000 bytes. Pic only points at
        // this buffer. A picture cut at a limit would hide a difference in size, so the limits
        // must stay above the enlarged editor.
        std::vector<uint8_t> Pixels(2000 * 1500 * 3);
        TEditorPicture Pic{};
        Pic.Pixels = Pixels.data();
        Pic.MaxWidth = 2000;
        Pic.MaxHeight = 1500;
        P->Ops->Command(P, 35, 0, reinterpret_cast<intptr_t>(&Pic));
        O.Picture = {Pic.Width, Pic.Height};
        P->Ops->Command(P, 0, 0, 0);
        P->Ops->Release(P);
        return O;
    }

    void ExpectAlive(const Outcome& O)
    {
        EXPECT_TRUE(O.Created) << "CreatePlugInstance answered null";
        EXPECT_TRUE(O.StateKept) << "the state did not come back byte for byte";
        EXPECT_TRUE(O.EditorShown);
        EXPECT_GT(O.Picture.cx, 0);
        // The host can still load a library by name.
        HMODULE System = LoadLibraryW(L"version.dll");
        // A bare name goes through the process's DLL search order, so this fails when a start-up
        // has left that order unusable.
        EXPECT_NE(System, nullptr) << "a system library no longer loads by name";
        if (System) FreeLibrary(System);
    }

    std::wstring Root;
    int Copies = 0;
};

TEST_F(DamagedInstall, WrongTypedPathValuesLeaveEveryIdentityWorking)
{
    BoxWatcher Boxes(10 * 60 * 1000);
    std::vector<Scenario> Cases;
    // Five types times two names give ten cases. The lambdas run after this loop, when the vector
    // behind T is gone, so they capture T by value; Name points at a literal and may be copied as
    // a pointer.
    for (const WrongType& T : WrongTypes())
        for (const wchar_t* Name : {L"Shared DLLs", L"Sonvale engine"})
            Cases.push_back({Narrow(Name) + " stored as " + T.What, [T, Name](RegistryChanges& R) {
                                 ASSERT_TRUE(R.SetValue(HKEY_CURRENT_USER, PathsKey, Name, T.Type, T.Data.data(),
                                                        DWORD(T.Data.size())));
                             }});
    // With the drive this makes 40,003 characters, more than the 32,767 a Windows path can have.
    Cases.push_back({"Shared DLLs of 40,000 characters", [](RegistryChanges& R) {
                         ASSERT_TRUE(R.SetString(HKEY_CURRENT_USER, PathsKey, L"Shared DLLs",
                                                 L"C:\\" + std::wstring(40000, L'S')));
                     }});
    Cases.push_back({"Shared DLLs naming no folder", [](RegistryChanges& R) {
                         ASSERT_TRUE(R.SetString(HKEY_CURRENT_USER, PathsKey, L"Shared DLLs",
                                                 L"C:\\No such folder\\Shared"));
                     }});
    for (const Scenario& C : Cases) {
        SCOPED_TRACE(C.What);
        RegistryChanges Registry;
        C.Write(Registry);
        ExpectAlive(Live(L"Generators\\HESK"));
        ExpectAlive(Live(L"Effects\\Jorvinworks"));
    }
    Boxes.Finish();
    EXPECT_EQ(Boxes.Boxes, 0) << "the support libraries lie next to the host: no box is due";
}

TEST_F(DamagedInstall, AWrongTypedGUISettingDoesNotHideAValidMainPPI)
{
    BoxWatcher Boxes(10 * 60 * 1000);
    const Outcome Plain = Live(L"Generators\\Tolvex");
    ExpectAlive(Plain);
    SIZE Scaled;
    {
        RegistryChanges Registry;
        ASSERT_TRUE(Registry.SetString(HKEY_CURRENT_USER, GeneralKey, L"Main PPI", L"192"));
        const Outcome O = Live(L"Generators\\Tolvex");
        ExpectAlive(O);
        Scaled = O.Picture;
        // Fatal, because if 192 changed nothing, Scaled would equal Plain and the loop below could
        // not tell an ignored Main PPI from one that was obeyed.
        ASSERT_GT(Scaled.cx, Plain.Picture.cx) << "the test's premise: Main PPI 192 enlarges the editor";
    }
    const wchar_t* Names[] = {L"High Visibility", L"Input device type", L"Fancy animations", L"Smoothing factor",
                              L"Menu transparency", L"Popups PPI", L"Toolbars PPI", L"Cursors PPI",
                              L"Rounded PPI", L"True PPI", L"PPI flags"};
    for (const WrongType& T : WrongTypes()) {
        for (const wchar_t* Name : Names) {
            SCOPED_TRACE(Narrow(Name) + " stored as " + T.What);
            RegistryChanges Registry;
            ASSERT_TRUE(Registry.SetString(HKEY_CURRENT_USER, GeneralKey, L"Main PPI", L"192"));
            ASSERT_TRUE(Registry.SetValue(HKEY_CURRENT_USER, GeneralKey, Name, T.Type, T.Data.data(),
                                          DWORD(T.Data.size())));
            const Outcome O = Live(L"Generators\\Tolvex");
            ExpectAlive(O);
            EXPECT_EQ(O.Picture.cx, Scaled.cx) << "Main PPI 192 was ignored";
            EXPECT_EQ(O.Picture.cy, Scaled.cy);
        }
        SCOPED_TRACE(std::string("Main PPI stored as ") + T.What);
        RegistryChanges Registry;
        // Now Main PPI itself is damaged, with no valid value beside it. Even the forms that spell
        // 192 must give the plain width, not the enlarged one.
        ASSERT_TRUE(Registry.SetValue(HKEY_CURRENT_USER, GeneralKey, L"Main PPI", T.Type, T.Data.data(),
                                      DWORD(T.Data.size())));
        const Outcome O = Live(L"Generators\\Tolvex");
        ExpectAlive(O);
        EXPECT_EQ(O.Picture.cx, Plain.Picture.cx) << "a wrong-typed Main PPI counts as not set";
    }
    Boxes.Finish();
    EXPECT_EQ(Boxes.Boxes, 0);
}

TEST_F(DamagedInstall, OddValuesInTheInstalledFontsTableAreSkipped)
{
    BoxWatcher Boxes(10 * 60 * 1000);
    // The process id keeps these names apart from real fonts and from another run of the test. The
    // key is machine-wide, so writing it needs the rights for that; without them the first ASSERT
    // ends the test.
    const std::wstring Prefix = L"Dummy test font " + std::to_wstring(GetCurrentProcessId());
    RegistryChanges Registry;
    int N = 0;
    for (const WrongType& T : WrongTypes())
        ASSERT_TRUE(Registry.SetValue(HKEY_LOCAL_MACHINE, FontsKey, Prefix + L" " + std::to_wstring(++N) +
                                                                     L" (TrueType)",
                                      T.Type, T.Data.data(), DWORD(T.Data.size())));
    // A string that names no file, one of odd length and a huge one.
    ASSERT_TRUE(Registry.SetString(HKEY_LOCAL_MACHINE, FontsKey, Prefix + L" missing (TrueType)", L"nowhere.ttf"));
    // Three bytes are one and a half UTF-16 units, with no terminator.
    ASSERT_TRUE(Registry.SetValue(HKEY_LOCAL_MACHINE, FontsKey, Prefix + L" odd (TrueType)", REG_SZ, "a\0b", 3));
    ASSERT_TRUE(Registry.SetString(HKEY_LOCAL_MACHINE, FontsKey, Prefix + L" huge (TrueType)",
                                   std::wstring(300000, L'f') + L".ttf"));
    ExpectAlive(Live(L"Generators\\Vexo Quarn"));
    Boxes.Finish();
    EXPECT_EQ(Boxes.Boxes, 0);
}

} // namespace
