// The buttons' row of the module table: the animations' frame interval from
// the display, the timer components in the form descriptions, and the
// timer window, scroller timer and shared animation timer gone at unload.
#include "formlib/FormReader.h"
#include "framework/LibraryStartup.h"
#include "text/AnimationTimer.h"
#include "text/QuickTimers_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(TimingStartup, FramePeriodReachesTheAnimationTimerAndUnloadTakesTheTimersAway)
{
    std::vector<std::string> Names;
    for (size_t I = 0; ModuleName(I); ++I) Names.push_back(ModuleName(I));
    auto At = [&](const char* Name) { return std::find(Names.begin(), Names.end(), Name) - Names.begin(); };
    ASSERT_LT(At("buttons"), long(Names.size()));
    EXPECT_LT(At("bitmaps"), At("buttons"));
    EXPECT_LT(At("buttons"), At("common controls"));

    AnimationInterval = 999;
    ASSERT_TRUE(RunModuleStartups());
    EXPECT_EQ(AnimationInterval, std::abs(FramePeriod(0)));
    EXPECT_TRUE(IsComponentClassRegistered("TQuickTimer"));
    fontcache::AnimTimer* T = AcquireAnimationTimer();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->Ops->GetInterval(T), AnimationInterval);

    struct TScroll {
        void Tick(TObject*) {}
    } S;
    StartScrollerTimer(20, TNotifyEvent::Bind<&TScroll::Tick>(&S));
    HWND W = static_cast<HWND>(CurrentTimerWindow());
    ASSERT_NE(W, nullptr);

    RunModuleShutdowns();
    EXPECT_EQ(ScrollerTimer, nullptr);
    EXPECT_EQ(CurrentTimerWindow(), nullptr);
    EXPECT_FALSE(IsWindow(W));
    EXPECT_EQ(AnimationTimer, nullptr);
    WNDCLASSW C;
    HMODULE Self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FramePeriod), &Self);
    EXPECT_FALSE(GetClassInfoW(Self, L"TTimerWindow", &C));
}

}  // namespace
