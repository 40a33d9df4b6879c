// The display metrics' start-up on the real system under Wine: the screen's
// values and the GUI settings read from the registry.
#include "framework/LibraryStartup.h"
#include "support/SharedInstall.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/DispMetricsStartup_win.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Checks how the display metrics take their values from the screen and from a registry key whose
// name holds the process id, so test processes running side by side do not meet. A test writes
// settings with Set, calls Restart to drop the metrics and build them again, then reads the global
// results. TearDown undoes the registry writes before its own Restart, while the test key is still
// selected, so that rebuild finds none of the test's values; only then does the former key name
// return.
class DispMetricsStartup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RunModuleStartups()); }
    void SetUp() override
    {
        Key = L"Software\\DummyX64Tests-" + std::to_wstring(GetCurrentProcessId()) + L"-DispMetrics";
        GUISettingsKey = Key;
    }
    void TearDown() override
    {
        Registry.Undo();
        Restart();
        GUISettingsKey = SharedGeneralKeyCopy;
    }
    void Restart()
    {
        DoneDispMetrics();
        InitDispMetrics();
    }
    void Set(const wchar_t* Name, const wchar_t* Text) { ASSERT_TRUE(Registry.SetString(HKEY_CURRENT_USER, Key, Name, Text)); }

    std::wstring Key;
    // Copied while the fixture is constructed, which comes before SetUp overwrites the global.
    std::wstring SharedGeneralKeyCopy = GUISettingsKey;
    host::RegistryChanges Registry;
};

TEST_F(DispMetricsStartup, WithoutSettingsTheSystemDpiRules)
{
    Restart();
    ASSERT_NE(MainDispMetrics, nullptr);
    EXPECT_EQ(MainDispMetrics->PPI, 96);
    EXPECT_EQ(DefaultDispMetrics->PPI, 96);
    EXPECT_EQ(ScreenValues.VirtualDesktopHeight, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_EQ(PPIFlags, 1);
    EXPECT_TRUE(ScaleClipNotice.empty());
}

TEST_F(DispMetricsStartup, SettingsTextsScaleTheInterface)
{
    Set(L"Main PPI", L"120");
    Set(L"Rounded PPI", L"150");
    Set(L"Fancy animations", L"0");
    Restart();
    EXPECT_EQ(MainDispMetrics->PPI, 120);
    // 120 / 96 = 1.25, which a float holds exactly, so plain equality works.
    EXPECT_EQ(MainDispMetrics->Scale, 1.25f);
    EXPECT_EQ(PopupsDispMetrics->PPI, 120) << "popups follow main";
    // 150 is not taken as it stands: the result is 192, twice 96.
    EXPECT_EQ(RoundedDispMetrics->PPI, 192);
    EXPECT_EQ(FancyAnimations, 0);
    EXPECT_EQ(MenuTransparencyMode, 0);
}

TEST_F(DispMetricsStartup, AScaleTooLargeForTheDesktopIsClipped)
{
    // The desktop's height bounds the scale: it must stay 512 logical
    // pixels high.
    const int Limit = GetSystemMetrics(SM_CYVIRTUALSCREEN) * 96 / 512;
    // On a desktop 768 pixels high, Limit is 768 * 96 / 512 = 144 and this asks for 204.
    Set(L"Main PPI", std::to_wstring(Limit + 60).c_str());
    Restart();
    EXPECT_LE(MainDispMetrics->PPI, Limit);
    EXPECT_EQ(ScaleClipNotice, L"The GUI scaling factor has been clipped for safety on this desktop.");
}

TEST_F(DispMetricsStartup, UnreadableValuesFallBackToDefaults)
{
    Set(L"Main PPI", L"lots");
    Set(L"Smoothing factor", L"64");
    Restart();
    EXPECT_EQ(MainDispMetrics->PPI, 96);
    EXPECT_EQ(SmoothingFactor, 64);
    // A value of another type ends the reading without failing the start-up.
    DWORD Number = 144;
    ASSERT_TRUE(Registry.SetValue(HKEY_CURRENT_USER, Key, L"Main PPI", REG_DWORD, &Number, sizeof Number));
    Restart();
    EXPECT_EQ(MainDispMetrics->PPI, 96);
    // The factor is process-wide and was moved to 64 above, so it is set by hand for whatever runs
    // next.
    SetSmoothingFactor(128);
}

} // namespace
