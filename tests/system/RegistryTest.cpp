// The registry classes and the shared settings, against real keys that each
// test writes as the host's installation would and takes back afterwards.
#include "formlib/Registry.h"
#include "support/SharedInstall.h"
#include "base/Errors.h"
#include "system/QuickRegistry.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using systest::KeyExists;
using systest::UniqueKey;

// The test framework builds a new fixture for each test, so Section is a fresh key each time. What
// a test writes through Changes is taken back when the fixture is destroyed.
class RegistrySettings : public ::testing::Test {
protected:
    std::wstring Section = UniqueKey(L"General");
    host::RegistryChanges Changes;
};

struct TextCase {
    const wchar_t* Stored;
    int32_t Expected;   // with the default 55
};

TEST_F(RegistrySettings, ReadIntegerConvertsTextsAndFallsBackToTheDefault)
{
    // The bad texts are a word, an empty string, a number with a trailing space and 4294967296,
    // which is 2^32 and does not fit 32 bits. 2147483647 is the largest value that does. No good
    // case equals 55, so a default cannot pass for a converted number.
    const TextCase Cases[] = {
        {L"0", 0}, {L"7", 7}, {L"-3", -3}, {L"2147483647", 2147483647},
        {L"abc", 55}, {L"", 55}, {L"12 ", 55}, {L"4294967296", 55},
    };
    for (size_t I = 0; I < std::size(Cases); ++I)
        ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"v" + std::to_wstring(I), Cases[I].Stored));
    TQuickRegIniFile Ini;
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(Ini.ReadInteger(Section, L"v" + std::to_wstring(I), 55), Cases[I].Expected)
            << "stored '" << host::Narrow(Cases[I].Stored) << "'";
    EXPECT_EQ(Ini.ReadInteger(Section, L"absent", 55), 55);
    // v1 exists in Section itself, so getting 55 here shows that a missing key is not replaced by
    // its parent.
    EXPECT_EQ(Ini.ReadInteger(Section + L"\\absent", L"v1", 55), 55);
    EXPECT_EQ(Ini.CurrentKey(), nullptr) << "the section's key must be closed after each reading";
}

TEST_F(RegistrySettings, ALeadingBackslashMakesTheSectionAbsolute)
{
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"Value", L"9"));
    // The same value is read with and without the leading backslash. The second reading comes
    // after OpenKeyReadOnly, when a relative lookup would search under Software\Software and
    // return 0.
    TQuickRegIniFile Ini;
    EXPECT_EQ(Ini.ReadInteger(L"\\" + Section, L"Value", 0), 9);
    // An open key does not make the next section relative to it.
    ASSERT_TRUE(Ini.OpenKeyReadOnly(L"Software"));
    EXPECT_EQ(Ini.ReadInteger(Section, L"Value", 0), 9);
}

// A value given as raw bytes with its registry type, for data that SetString would not write.
struct TypeCase {
    const char* What;
    DWORD Type;
    std::vector<BYTE> Data;
};

TEST_F(RegistrySettings, AValueOfAnotherTypeRaisesInvalidDataType)
{
    // The binary case holds the UTF-16 text "42" and the string list holds "1", so both would
    // convert if just the bytes were looked at. The type alone has to cause the exception.
    const TypeCase Cases[] = {
        {"32-bit number", REG_DWORD, {1, 0, 0, 0}},
        {"binary", REG_BINARY, {'4', 0, '2', 0}},
        {"64-bit number", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"string list", REG_MULTI_SZ, {'1', 0, 0, 0, 0, 0}},
    };
    for (const TypeCase& C : Cases) {
        // The cases overwrite one another under the same name. Changes remembers each step and
        // goes back through them at the end.
        ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"High Visibility", C.Type, C.Data.data(),
                                     DWORD(C.Data.size())));
        // A new object per case, so the check of CurrentKey below concerns this reading only.
        TQuickRegIniFile Ini;
        try {
            Ini.ReadInteger(Section, L"High Visibility", 0);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << C.What << ": no exception";
        } catch (const ERegistryException& E) {
            EXPECT_STREQ(E.what(), "Invalid data type for 'High Visibility'") << C.What;
        }
        EXPECT_EQ(Ini.CurrentKey(), nullptr) << C.What << ": the key stays open after the error";
    }
}

// Any program may write the shared key: a value of the wrong type counts as
// absent for that value alone, and every other value is still read.
TEST_F(RegistrySettings, AWrongTypedSettingFallsBackAloneAndTheRestIsRead)
{
    // The last two are extremes of size: no data at all, and 256 KB, which must be turned down for
    // its type like the short ones.
    const TypeCase Types[] = {
        {"32-bit number", REG_DWORD, {1, 0, 0, 0}},
        {"binary", REG_BINARY, {'4', 0, '2', 0}},
        {"string list", REG_MULTI_SZ, {'1', 0, 0, 0, 0, 0}},
        {"empty, no type", REG_NONE, {}},
        {"huge binary", REG_BINARY, std::vector<BYTE>(256 * 1024, '7')},
    };
    const wchar_t* Names[] = {L"High Visibility", L"Input device type", L"Fancy animations", L"Smoothing factor",
                              L"Menu transparency", L"Main PPI", L"Popups PPI", L"Toolbars PPI",
                              L"Cursors PPI", L"Rounded PPI", L"True PPI", L"PPI flags"};
    for (const TypeCase& T : Types) {
        // Every type is tried in every one of the 12 settings, 60 rounds in all, so a setting read
        // without the protection cannot hide behind the others.
        for (const wchar_t* Bad : Names) {
            SCOPED_TRACE(std::string(T.What) + " in " + host::Narrow(Bad));
            // Destroyed at the end of the round, which removes its values; the next round
            // therefore starts from an empty key and has one bad value, not two.
            host::RegistryChanges Local;
            // Every value readable and different from its start value...
            for (const wchar_t* N : Names)
                ASSERT_TRUE(Local.SetString(HKEY_CURRENT_USER, Section, N,
                                            std::wstring(N) == L"Menu transparency" ? L"0" : L"192"));
            // ...but one.
            ASSERT_TRUE(Local.SetValue(HKEY_CURRENT_USER, Section, Bad, T.Type, T.Data.data(),
                                       DWORD(T.Data.size())));
            // S and Start both hold the start values, so a setting that falls back must equal its
            // field in Start.
            TSharedGUISettings S;
            ASSERT_NO_THROW(ReadSharedGUISettings(S, Section));
            const TSharedGUISettings Start;
            // Gives the expected value of one setting: the fallback if it is the spoiled one,
            // otherwise the stored number. With "Main PPI" spoiled, MainPPI must be 0 while
            // PopupsPPI is still 192.
            auto Want = [&](const wchar_t* N, int32_t Good, int32_t Fallback) {
                return std::wstring(N) == Bad ? Fallback : Good;
            };
            // A boolean setting, so the stored 192 reads as true. Menu transparency is stored as
            // "0" instead, because it starts as true and 192 could not be told from its start
            // value.
            EXPECT_EQ(S.HighVisibility, Want(L"High Visibility", 1, Start.HighVisibility) != 0);
            EXPECT_EQ(S.InputDeviceType, Want(L"Input device type", 192, Start.InputDeviceType));
            EXPECT_EQ(S.FancyAnimations, Want(L"Fancy animations", 192, Start.FancyAnimations));
            EXPECT_EQ(S.SmoothingFactor, Want(L"Smoothing factor", 192, Start.SmoothingFactor));
            EXPECT_EQ(S.MenuTransparency, Want(L"Menu transparency", 0, Start.MenuTransparency) != 0);
            EXPECT_EQ(S.MainPPI, Want(L"Main PPI", 192, 0));
            EXPECT_EQ(S.PopupsPPI, Want(L"Popups PPI", 192, 0));
            EXPECT_EQ(S.ToolbarsPPI, Want(L"Toolbars PPI", 192, 0));
            EXPECT_EQ(S.CursorsPPI, Want(L"Cursors PPI", 192, 0));
            EXPECT_EQ(S.RoundedPPI, Want(L"Rounded PPI", 192, 0));
            EXPECT_EQ(S.TruePPI, Want(L"True PPI", 192, 0));
            EXPECT_EQ(S.PPIFlags, Want(L"PPI flags", 192, 1));
            // The separate reader of this one setting must also return the value passed in. Both
            // values are tried, since a fixed answer would match one of them.
            if (std::wstring(Bad) == L"High Visibility") {
                EXPECT_TRUE(ReadHighVisibility(true, Section));
                EXPECT_FALSE(ReadHighVisibility(false, Section));
            }
        }
    }
}

TEST_F(RegistrySettings, ReadStringTakesBothStringTypesAndCopesWithOddData)
{
    // The registry stores string data as it was given, with no promise of a terminator. The first
    // array has none and must still end after "abc"; the second has one in the middle, where the
    // text has to stop.
    const wchar_t NoTerminator[] = {L'a', L'b', L'c'};
    const wchar_t EarlyTerminator[] = {L'x', 0, L'y', 0};
    ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"plain", REG_SZ, NoTerminator, sizeof NoTerminator));
    ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"early", REG_SZ, EarlyTerminator,
                                 sizeof EarlyTerminator));
    // 14 bytes are seven UTF-16 units: the six characters of %TEMP% and the terminator.
    ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"expand", REG_EXPAND_SZ, L"%TEMP%", 14));
    ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"empty", REG_SZ, nullptr, 0));
    // Three bytes are one and a half UTF-16 units: '7' with its zero byte, then a stray zero. The
    // half unit must be dropped.
    ASSERT_TRUE(Changes.SetValue(HKEY_CURRENT_USER, Section, L"odd", REG_SZ, "7\0\0", 3));
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Section));
    EXPECT_EQ(Reg.ReadString(L"plain"), L"abc");
    EXPECT_EQ(Reg.ReadString(L"early"), L"x");
    EXPECT_EQ(Reg.ReadString(L"expand"), L"%TEMP%") << "the text is read as stored, not expanded";
    EXPECT_EQ(Reg.ReadString(L"empty"), L"");
    EXPECT_EQ(Reg.ReadString(L"odd"), L"7");
    // An absent value reads like an empty one, so ValueExists is the way to tell them apart, as
    // the next two checks show.
    EXPECT_EQ(Reg.ReadString(L"absent"), L"");
    EXPECT_TRUE(Reg.ValueExists(L"empty"));
    EXPECT_FALSE(Reg.ValueExists(L"absent"));
}

TEST_F(RegistrySettings, ReadIntegerOfTheRegistryClassWantsANumberValue)
{
    // The stored DWORD is read as a signed number: 0xFFFFFFFE becomes -2.
    ASSERT_TRUE(Changes.SetDword(HKEY_CURRENT_USER, Section, L"n", 0xFFFFFFFE));
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"s", L"5"));
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Section));
    EXPECT_EQ(Reg.ReadInteger(L"n"), -2);
    try {
        // Unlike TQuickRegIniFile, which converts text, TRegistry refuses a string even when it
        // holds a number.
        Reg.ReadInteger(L"s");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& E) {
        EXPECT_STREQ(E.what(), "Invalid data type for 's'");
    }
    try {
        // An absent value raises an error as well, with a message of its own, because this
        // ReadInteger takes no default.
        Reg.ReadInteger(L"absent");
        ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& E) {
        EXPECT_STREQ(E.what(), "Failed to get data for 'absent'");
    }
}

TEST_F(RegistrySettings, KeysOpenRelativeToTheOpenKeyUnlessAbsolute)
{
    // Writing below Section creates Section too, so both levels can be opened.
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section + L"\\Inner", L"v", L"inner"));
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Section));
    ASSERT_TRUE(Reg.OpenKeyReadOnly(L"Inner"));
    EXPECT_EQ(Reg.CurrentPath(), Section + L"\\Inner");
    EXPECT_EQ(Reg.ReadString(L"v"), L"inner");
    EXPECT_FALSE(Reg.OpenKeyReadOnly(L"Nowhere"));
    EXPECT_EQ(Reg.CurrentPath(), Section + L"\\Inner") << "a failed open keeps the open key";
    // Inner is open at this point, so without the backslash the path would be looked up below it
    // and not found. CurrentPath then gives the path without the leading backslash.
    EXPECT_TRUE(Reg.OpenKeyReadOnly(L"\\" + Section));
    EXPECT_EQ(Reg.CurrentPath(), Section);
}

TEST_F(RegistrySettings, ListsTheValueNamesOfAKey)
{
    // The last name has 311 characters, more than MAX_PATH, so a name buffer of that size would
    // cut it short or lose it.
    std::vector<std::wstring> Written = {L"Arial (TrueType)", L"Tahoma Bold (TrueType)",
                                         std::wstring(300, L'n') + L" (OpenType)"};
    for (const std::wstring& N : Written) ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, N, L"x.ttf"));
    TRegistry Reg;
    // With no key open the list is empty, not an error.
    EXPECT_TRUE(Reg.GetValueNames().empty());
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Section));
    std::vector<std::wstring> Names = Reg.GetValueNames();
    // The registry promises no order for value names, so both lists are sorted before they are
    // compared.
    std::sort(Names.begin(), Names.end());
    std::sort(Written.begin(), Written.end());
    EXPECT_EQ(Names, Written);
}

TEST_F(RegistrySettings, TheInstalledFontsTableIsListed)
{
    TRegistry Reg;
    // Needed because the font table is kept per machine, while the other tests rely on the default
    // root, HKEY_CURRENT_USER.
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Reg.OpenKeyReadOnly(L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"));
    std::vector<std::wstring> Names = Reg.GetValueNames();
    EXPECT_GT(Names.size(), 10u);
    // Reads each value back by its listed name, so a name that was cut or altered would show up as
    // an empty text.
    for (const std::wstring& N : Names) EXPECT_FALSE(Reg.ReadString(N).empty()) << host::Narrow(N);
}

TEST_F(RegistrySettings, TheThirtyTwoBitViewIsAViewOfItsOwn)
{
    // Uses HKEY_LOCAL_MACHINE because its Software branch is split into a 32-bit and a 64-bit
    // view; under HKEY_CURRENT_USER both views share it and the test could not tell them apart.
    // Writing there needs the rights to do so.
    ASSERT_TRUE(Changes.SetString(HKEY_LOCAL_MACHINE, Section, L"v", L"32", KEY_WOW64_32KEY));
    TRegistry Reg32(KEY_READ | KEY_WOW64_32KEY);
    Reg32.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Reg32.OpenKeyReadOnly(Section));
    EXPECT_EQ(Reg32.ReadString(L"v"), L"32");
    // Opened without a view flag, it uses the view of the process itself. The check below thus
    // depends on the tests being built as a 64-bit program.
    TRegistry Native;
    Native.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(Native.OpenKeyReadOnly(Section)) << "the value written in the 32-bit view shows in the native one";
}

TEST_F(RegistrySettings, WithoutTheSharedKeyTheSettingsKeepTheirStartValues)
{
    // Nothing is written in this test, so Section does not exist. The expected numbers are spelled
    // out here, which pins the start values that other tests take from a default object.
    TSharedGUISettings S;
    ReadSharedGUISettings(S, Section);
    TSharedGUISettings Start;
    EXPECT_FALSE(S.HighVisibility);
    EXPECT_EQ(S.InputDeviceType, 0);
    EXPECT_EQ(S.FancyAnimations, 2);
    EXPECT_EQ(S.SmoothingFactor, 128);
    EXPECT_TRUE(S.MenuTransparency);
    EXPECT_EQ(S.MainPPI + S.PopupsPPI + S.ToolbarsPPI + S.CursorsPPI + S.RoundedPPI + S.TruePPI, 0);
    EXPECT_EQ(S.PPIFlags, 1);
    // A reader that opened the key with the right to create it would leave an empty key behind.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Section)) << "reading created the key";
}

TEST_F(RegistrySettings, SettingsReadTheirValuesAndKeepTheCurrentOnesOnBadText)
{
    // "abc" and "x" are the two texts that are no numbers; their settings must keep what S held
    // before the call. The different numbers for most PPI values help to catch two settings that
    // were swapped.
    const std::pair<const wchar_t*, const wchar_t*> Stored[] = {
        {L"High Visibility", L"7"}, {L"Input device type", L"1"}, {L"Fancy animations", L"abc"},
        {L"Smoothing factor", L"200"}, {L"Menu transparency", L"0"}, {L"Main PPI", L"144"},
        {L"Popups PPI", L"120"}, {L"Toolbars PPI", L"96"}, {L"Cursors PPI", L"192"},
        {L"Rounded PPI", L"144"}, {L"True PPI", L"141"}, {L"PPI flags", L"x"},
    };
    for (auto [Name, Text] : Stored) ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, Name, Text));
    TSharedGUISettings S;
    // Differs from the start value 2, so the check can tell a kept current value from a reset to
    // the start value.
    S.FancyAnimations = 1;   // the current value stays when the text is not a number
    ReadSharedGUISettings(S, Section);
    EXPECT_TRUE(S.HighVisibility);
    EXPECT_EQ(S.InputDeviceType, 1);
    EXPECT_EQ(S.FancyAnimations, 1);
    EXPECT_EQ(S.SmoothingFactor, 200);
    EXPECT_FALSE(S.MenuTransparency);
    EXPECT_EQ(S.MainPPI, 144);
    EXPECT_EQ(S.PopupsPPI, 120);
    EXPECT_EQ(S.ToolbarsPPI, 96);
    EXPECT_EQ(S.CursorsPPI, 192);
    EXPECT_EQ(S.RoundedPPI, 144);
    EXPECT_EQ(S.TruePPI, 141);
    EXPECT_EQ(S.PPIFlags, 1);
}

TEST_F(RegistrySettings, HighVisibilityReadsAsABooleanOverTheCurrentValue)
{
    // Any number other than zero counts as true, negative ones included.
    const std::pair<const wchar_t*, bool> Cases[] = {{L"0", false}, {L"7", true}, {L"-1", true}};
    for (auto [Text, Want] : Cases) {
        ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"High Visibility", Text));
        // Passes the opposite of the wanted result as the current value, so the answer must come
        // from the registry.
        EXPECT_EQ(ReadHighVisibility(!Want, Section), Want) << host::Narrow(Text);
    }
    // For text that is no number the current value comes back, tried with both values.
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"High Visibility", L"abc"));
    EXPECT_TRUE(ReadHighVisibility(true, Section));
    EXPECT_FALSE(ReadHighVisibility(false, Section));
}

TEST_F(RegistrySettings, TheHelperTakesBackWhatItWrote)
{
    // The path without its last part, "\General". Both keys are new here, so the undo has to
    // delete Section first and then this parent.
    const std::wstring Parent = Section.substr(0, Section.rfind(L'\\'));
    {
        host::RegistryChanges Local;
        ASSERT_TRUE(Local.SetString(HKEY_CURRENT_USER, Section, L"a", L"1"));
        // The second write finds "1" as old data. Undoing newest first restores "1" and then
        // deletes the value; in the opposite order "1" would be written back last and keep the key
        // alive.
        ASSERT_TRUE(Local.SetString(HKEY_CURRENT_USER, Section, L"a", L"2"));
        ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, Section));
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Parent));
    // Now the value exists before the inner object changes it, so the end of the block must bring
    // back "old" instead of deleting it. Changes still holds its own entry and removes the value
    // after the test.
    ASSERT_TRUE(Changes.SetString(HKEY_CURRENT_USER, Section, L"keep", L"old"));
    {
        host::RegistryChanges Local;
        ASSERT_TRUE(Local.SetString(HKEY_CURRENT_USER, Section, L"keep", L"new"));
    }
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(Section));
    EXPECT_EQ(Reg.ReadString(L"keep"), L"old");
}

} // namespace
