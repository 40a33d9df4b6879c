// The one "settings changed" notification: listeners held once, called in
// order, free to leave during a call; and the setters' change bits.
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Calls;
void Note(char Who, uint32_t C)
{
    Calls += Who;
    Calls += std::to_string(C);
}
void A(uint32_t C) { Note('A', C); }
void B(uint32_t C) { Note('B', C); }
// Leaves during its own call and takes B with it.
void Leaver(uint32_t)
{
    Calls += "L";
    UnsubscribeSettingsChanged(Leaver);
    UnsubscribeSettingsChanged(B);
}

class SettingsChanged : public ::testing::Test {
protected:
    void SetUp() override
    {
        Calls.clear();
        Before = SettingsListenerCount();
    }
    void TearDown() override
    {
        for (TSettingsListener L : {A, B, Leaver}) UnsubscribeSettingsChanged(L);
        EXPECT_EQ(SettingsListenerCount(), Before);
    }
    size_t Before = 0;
};

TEST_F(SettingsChanged, AListenerSubscribedTwiceIsCalledOnceAndLeavesWithOneUnsubscribe)
{
    SubscribeSettingsChanged(A);
    SubscribeSettingsChanged(B);
    SubscribeSettingsChanged(A); // a module started again
    SubscribeSettingsChanged(nullptr);
    EXPECT_EQ(SettingsListenerCount(), Before + 2);
    NotifySettingsChanged(scScale | scSmoothing);
    EXPECT_EQ(Calls, "A17B17");
    UnsubscribeSettingsChanged(A);
    Calls.clear();
    NotifySettingsChanged(scAnimations);
    EXPECT_EQ(Calls, "B8");
}

TEST_F(SettingsChanged, AListenerThatLeavesDuringTheCallSkipsTheOnesItTookAlong)
{
    SubscribeSettingsChanged(A);
    SubscribeSettingsChanged(Leaver);
    SubscribeSettingsChanged(B);
    NotifySettingsChanged(scScale);
    EXPECT_EQ(Calls, "A1L");
    Calls.clear();
    NotifySettingsChanged(scScale);
    EXPECT_EQ(Calls, "A1");
}

TEST_F(SettingsChanged, TheSettersAnnounceWhatChanged)
{
    const bool Made = CreateDispMetrics();
    const int32_t Fancy = FancyAnimations, Smoothing = SmoothingFactor;
    SubscribeSettingsChanged(A);
    SetFancyAnimations(Fancy); // unchanged: silent
    SetFancyAnimations(Fancy + 1);
    SetSmoothingFactor(Smoothing); // set again: the timer and controls refresh
    ApplyPPISettings(96, 0, 0, 0, 0);
    EXPECT_EQ(Calls, "A8A16A2A1") << "animations, smoothing, then the device type before the scale";
    UnsubscribeSettingsChanged(A);
    SetFancyAnimations(Fancy);
    if (Made) DoneDispMetrics();
}

} // namespace
