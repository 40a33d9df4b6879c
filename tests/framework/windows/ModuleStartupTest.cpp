// The system services' rows of the library's module table: what their
// start-ups leave in place and their shutdowns take away again.
#include "display/SettingsChanged.h"
#include "forms/DesktopHelpers.h"
#include "framework/LibraryStartup.h"
#include "host/HostStandIn.h"
#include "support/SharedInstall.h"
#include "system/DSP_IPP.h"
#include "base/NumberFormat.h"
#include "system/OptionalFunctions.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Missing;

TEST(ModuleTable, SystemServicesStartInOrderAndStopAtUnload)
{
    std::vector<std::string> Names;
    for (size_t I = 0; ModuleName(I); ++I) Names.push_back(ModuleName(I));
    auto At = [&](const char* Name) { return std::find(Names.begin(), Names.end(), Name) - Names.begin(); };
    ASSERT_LT(At("shared paths"), long(Names.size()));
    EXPECT_LT(At("processor and timing support"), At("shared paths"));
    EXPECT_LT(At("shared paths"), At("signal-processing library binding"));
    EXPECT_LT(At("signal-processing library binding"), At("optional system functions"));
    EXPECT_LT(At("optional system functions"), At("desktop helpers"));
    EXPECT_LT(At("desktop helpers"), At("plug-in framework"));

    // No installation: the signal-processing library comes from the
    // program's folder, where the build puts it.
    SharedPathsKey = systest::UniqueKey(L"Paths");
    IppMessageHook = [](const std::wstring& Text) { Missing.push_back(Text); };
    ASSERT_TRUE(RunModuleStartups());
    EXPECT_EQ(ExeFolder, host::ExeFolder());
    const bool Built = GetFileAttributesW((host::ExeFolder() + L"dsp_ippv2_x64.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (Built) {
        EXPECT_NE(SignalLibraryHandle(), nullptr);
        EXPECT_NE(Ipp.ippsCopy_64f, nullptr);
        for (const std::wstring& M : Missing) ADD_FAILURE() << host::Narrow(M);
    }
    EXPECT_TRUE(DwmAvailable());
    EXPECT_NE(UpdateLayeredWindowFunc, nullptr);
    EXPECT_EQ(FormatSettings.ThousandSeparator, L'\0');
    EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');

    RunModuleShutdowns();
    EXPECT_EQ(SignalLibraryHandle(), nullptr);
    EXPECT_EQ(Ipp.ippsCopy_64f, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"dsp_ippv2_x64.dll"), nullptr);
    EXPECT_FALSE(DwmAvailable());
    EXPECT_EQ(UpdateLayeredWindowFunc, nullptr);
    EXPECT_EQ(ExeFolder, L"");
    EXPECT_EQ(SharedFolder, L"");
    IppMessageHook = nullptr;
    SharedPathsKey = SharedPathsKeyName;
}

// A program that ends the table and starts it again in the same load (the
// tests and tools do): every module that listens to the settings must have
// left at the shutdown and listen once after the restart.
TEST(ModuleTable, SettingsListenersLeaveAtShutdownAndDoNotPileUpAcrossRestarts)
{
    SharedPathsKey = systest::UniqueKey(L"Paths");
    const size_t Before = SettingsListenerCount();
    ASSERT_TRUE(RunModuleStartups());
    const size_t First = SettingsListenerCount();
    // The cursors, the scratch pool, the smoothing coefficient and the menu
    // look at least (the animation timer too when the font cache is there).
    EXPECT_GE(First, Before + 4);
    for (int Round = 1; Round <= 2; ++Round) {
        SCOPED_TRACE(Round);
        RunModuleShutdowns();
        EXPECT_EQ(SettingsListenerCount(), Before);
        ASSERT_TRUE(RunModuleStartups());
        EXPECT_EQ(SettingsListenerCount(), First);
    }
    RunModuleShutdowns();
    EXPECT_EQ(SettingsListenerCount(), Before);
    SharedPathsKey = SharedPathsKeyName;
}

} // namespace
