// The display metrics under a changed system DPI. Wine reads the DPI from
// HKCU\Control Panel\Desktop "LogPixels" when a process starts, so the test
// changes that value, runs a child process of its own through the library
// start-up and reads back what the child's metrics computed. The value is
// put back in TearDown, whatever the outcome; meanwhile every process of
// the prefix would start at the changed DPI, so this program runs alone.
#include "framework/LibraryStartup.h"
#include "support/SharedInstall.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t* const DesktopKey = L"Control Panel\\Desktop";
const wchar_t* const LogPixelsValue = L"LogPixels";
// Names the child's result file; the child test does nothing without it.
const char* const ChildResultVar = "DUMMY_DPI_CHILD_RESULT";

struct TChildResult {
    int LogicalPPI = 0, DesktopHeight = 0, MainPPI = 0, MainScale100 = 0, PopupsPPI = 0, RoundedPPI = 0,
        TruePPI = 0;
    bool Aware = false;
};

// The child: the product's start-up with the GUI settings pointed at a key
// that does not exist, so only the screen decides.
TEST(DispMetricsDpiChild, WriteMetrics)
{
    char Path[MAX_PATH] = {};
    if (!GetEnvironmentVariableA(ChildResultVar, Path, MAX_PATH)) GTEST_SKIP() << "runs as the LogPixels child only";
    GUISettingsKey = L"Software\\DummyX64Tests-" + std::to_wstring(GetCurrentProcessId()) + L"-NoSettings";
    ASSERT_TRUE(RunModuleStartups());
    ASSERT_NE(MainDispMetrics, nullptr);
    FILE* F = std::fopen(Path, "w");
    ASSERT_NE(F, nullptr);
    std::fprintf(F, "%d %d %d %d %d %d %d %d\n", ScreenValues.LogicalPPI, ScreenValues.VirtualDesktopHeight,
                 MainDispMetrics->PPI, int(MainDispMetrics->Scale * 100 + 0.5f), PopupsDispMetrics->PPI,
                 RoundedDispMetrics->PPI, MainDispMetrics->TruePPI, IsProcessDPIAware() ? 1 : 0);
    std::fclose(F);
    RunModuleShutdowns();
}

class LogPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, DesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, &FKey, nullptr),
                  ERROR_SUCCESS);
        DWORD Size = 0;
        FHad = RegQueryValueExW(FKey, LogPixelsValue, nullptr, &FType, nullptr, &Size) == ERROR_SUCCESS;
        if (FHad) {
            FOld.resize(Size);
            FHad = RegQueryValueExW(FKey, LogPixelsValue, nullptr, &FType, FOld.data(), &Size) == ERROR_SUCCESS;
        }
    }
    void TearDown() override
    {
        if (!FKey) return;
        if (FHad)
            RegSetValueExW(FKey, LogPixelsValue, 0, FType, FOld.data(), DWORD(FOld.size()));
        else
            RegDeleteValueW(FKey, LogPixelsValue);
        RegCloseKey(FKey);
        SetEnvironmentVariableA(ChildResultVar, nullptr);
    }

    // Runs the child under LogPixels = Dpi and reads its result.
    bool RunChild(DWORD Dpi, TChildResult& R)
    {
        if (RegSetValueExW(FKey, LogPixelsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Dpi), 4) != ERROR_SUCCESS)
            return false;
        char Temp[MAX_PATH], File[MAX_PATH], Exe[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        std::snprintf(File, MAX_PATH, "%sdispmetrics-dpi-%lu.txt", Temp, GetCurrentProcessId());
        DeleteFileA(File);
        SetEnvironmentVariableA(ChildResultVar, File);
        GetModuleFileNameA(nullptr, Exe, MAX_PATH);
        std::string Command = std::string("\"") + Exe + "\" --gtest_filter=DispMetricsDpiChild.WriteMetrics";

        // The child's own report would mix with this one's.
        SECURITY_ATTRIBUTES SA{sizeof SA, nullptr, TRUE};
        HANDLE Null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &SA, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA SI{};
        SI.cb = sizeof SI;
        SI.dwFlags = STARTF_USESTDHANDLES;
        SI.hStdInput = Null;
        SI.hStdOutput = Null;
        SI.hStdError = Null;
        PROCESS_INFORMATION PI{};
        const bool Started = CreateProcessA(nullptr, Command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &SI, &PI);
        CloseHandle(Null);
        if (!Started) return false;
        const bool Ended = WaitForSingleObject(PI.hProcess, 30000) == WAIT_OBJECT_0;
        if (!Ended) TerminateProcess(PI.hProcess, 1);
        DWORD Code = 1;
        GetExitCodeProcess(PI.hProcess, &Code);
        CloseHandle(PI.hProcess);
        CloseHandle(PI.hThread);
        if (!Ended || Code != 0) return false;
        FILE* F = std::fopen(File, "r");
        if (!F) return false;
        int Aware = 0;
        const int N = std::fscanf(F, "%d %d %d %d %d %d %d %d", &R.LogicalPPI, &R.DesktopHeight, &R.MainPPI,
                                  &R.MainScale100, &R.PopupsPPI, &R.RoundedPPI, &R.TruePPI, &Aware);
        std::fclose(F);
        DeleteFileA(File);
        R.Aware = Aware != 0;
        return N == 8;
    }

    HKEY FKey = nullptr;
    bool FHad = false;
    DWORD FType = 0;
    std::vector<BYTE> FOld;
};

struct TDpiCase {
    DWORD Dpi;
    int MainPPI, Scale100, RoundedPPI;
};

TEST_F(LogPixels, TheChildsStartUpScalesToTheChangedScreenPPI)
{
    // 144 is just the height limit of a 768-pixel desktop (768 x 96 / 512).
    const TDpiCase Cases[] = {{120, 120, 125, 96}, {144, 144, 150, 192}, {96, 96, 100, 96}};
    for (const TDpiCase& K : Cases) {
        SCOPED_TRACE(K.Dpi);
        TChildResult R;
        ASSERT_TRUE(RunChild(K.Dpi, R)) << "the child did not run through";
        ASSERT_TRUE(R.Aware) << "Wine scales unaware processes; this test needs an aware one";
        EXPECT_EQ(R.LogicalPPI, int(K.Dpi));
        EXPECT_EQ(R.DesktopHeight, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EXPECT_EQ(R.MainPPI, K.MainPPI);
        EXPECT_EQ(R.MainScale100, K.Scale100);
        EXPECT_EQ(R.PopupsPPI, K.MainPPI) << "popups follow main";
        EXPECT_EQ(R.RoundedPPI, K.RoundedPPI);
        EXPECT_GE(R.TruePPI, 96);
    }
}

// The input device type is a setting the metrics keep: read with the other
// GUI settings and left as it is when the PPI settings are applied again.
TEST(DispMetricsInputDevice, TheSettingIsReadAndKeptAcrossApplyPPISettings)
{
    host::RegistryChanges Registry;
    const std::wstring Key = L"Software\\DummyX64Tests-" + std::to_wstring(GetCurrentProcessId()) + L"-InputDevice";
    ASSERT_TRUE(Registry.SetString(HKEY_CURRENT_USER, Key, L"Input device type", L"1"));
    const std::wstring SavedKey = GUISettingsKey;
    GUISettingsKey = Key;
    const bool Made = CreateDispMetrics();
    GUIInputDeviceType = 0;
    LoadGUISettings();
    EXPECT_EQ(GUIInputDeviceType, 1);
    ApplyPPISettings(0, 0, 0, 0, 0);
    EXPECT_EQ(GUIInputDeviceType, 1);
    // Without the value the current type is the default.
    Registry.Undo();
    LoadGUISettings();
    EXPECT_EQ(GUIInputDeviceType, 1);
    GUISettingsKey = SavedKey;
    GUIInputDeviceType = 0;
    if (Made) DoneDispMetrics();
}

}  // namespace
