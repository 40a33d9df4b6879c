// The input device detection from the system metrics and the device type
// setter's hand-overs.
#include "display/InputDevice.h"
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(InputDevice, DetectedKindAndMaximumTouchesFollowTheMetrics)
{
    struct Case {
        int32_t Digitizer, TabletPC, SlateMode, MaxTouches;
        int32_t Kind, Touches, Type;
    } Cases[] = {
        {0, 0, 1, 0, 0, 0, 0},   // a desktop
        {1, 0, 0, 10, 2, 10, 1}, // a touch screen in slate mode
        {1, 0, 0, 0, 2, 2, 1},   // one that reports no touches still has two
        {1, 0, 1, 5, 0, 5, 0},   // a touch screen on a laptop keyboard
        {4, 0, 1, 0, 1, 0, 0},   // an integrated pen
        {8, 0, 0, 0, 1, 0, 0},   // an external pen
        {0, 1, 1, 0, 1, 0, 0},   // a tablet PC
        {5, 0, 0, 0, 2, 2, 1},   // touch and pen in slate mode
    };
    const int32_t Was = GUIInputDeviceType;
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Digitizer << " " << C.TabletPC << " " << C.SlateMode);
        TInputDeviceMetrics M;
        M.Digitizer = C.Digitizer;
        M.TabletPC = C.TabletPC;
        M.ConvertibleSlateMode = C.SlateMode;
        M.MaximumTouches = C.MaxTouches;
        ApplyInputDeviceMetrics(M);
        EXPECT_TRUE(InputDevice.Detected);
        EXPECT_EQ(InputDevice.Kind, C.Kind);
        EXPECT_EQ(InputDevice.MaximumTouches, C.Touches);
        // The detected type is the default the settings read next.
        EXPECT_EQ(GUIInputDeviceType, C.Type);
    }
    InputDevice = TInputDevice();
    GUIInputDeviceType = Was;
}

std::vector<uint32_t> Notes;

TEST(InputDevice, AChangedTypeReloadsTheCursorsUnlessAskedNotToAndTheMenuLookFollowsAlways)
{
    const int32_t Was = GUIInputDeviceType;
    const auto Listener = [](uint32_t Changes) { Notes.push_back(Changes); };
    SubscribeSettingsChanged(Listener);
    GUIInputDeviceType = 0;
    // Every call announces the type; only a change without bit 0 asks the
    // cursors to follow.
    constexpr uint32_t Set = scInputDevice, Reload = scInputDevice | scCursors;
    struct Step {
        int32_t Type, Flags;
        uint32_t Note;
    } Steps[] = {{0, 0, Set}, {1, 0, Reload}, {1, 0, Set}, {0, 1, Set}, {1, 1, Set}, {0, 0, Reload}};
    for (const Step& S : Steps) {
        Notes.clear();
        SetInputDeviceType(S.Type, S.Flags);
        EXPECT_EQ(GUIInputDeviceType, S.Type);
        EXPECT_EQ(Notes, std::vector<uint32_t>{S.Note}) << S.Type << " flags " << S.Flags;
    }
    // The display metrics hand their settings over through the same path.
    Notes.clear();
    SetGUIInputDeviceType(1, 0);
    EXPECT_EQ(Notes, std::vector<uint32_t>{Reload});
    UnsubscribeSettingsChanged(Listener);
    GUIInputDeviceType = Was;
}

} // namespace
