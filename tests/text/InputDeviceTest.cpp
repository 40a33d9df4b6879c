// The input device detection from the system metrics and the device type
// setter's hand-overs.
#include "text/InputDevice.h"
#include "text/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(InputDevice, DetectedKindAndMaximumTouchesFollowTheMetrics)
{
    struct Case {
        int32_t Digitizer, TabletPC, SlateMode, MaxTouches;
        int32_t Kind, Touches, Type;
    } Cases[] = {
        {0, 0, 1, 0, 0, 0, 0},      // a desktop
        {1, 0, 0, 10, 2, 10, 1},    // a touch screen in slate mode
        {1, 0, 0, 0, 2, 2, 1},      // one that reports no touches still has two
        {1, 0, 1, 5, 0, 5, 0},      // a touch screen on a laptop keyboard
        {4, 0, 1, 0, 1, 0, 0},      // an integrated pen
        {8, 0, 0, 0, 1, 0, 0},      // an external pen
        {0, 1, 1, 0, 1, 0, 0},      // a tablet PC
        {5, 0, 0, 0, 2, 2, 1},      // touch and pen in slate mode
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

std::vector<int32_t> MenuLooks;
int Reloads = 0;

TEST(InputDevice, AChangedTypeReloadsTheCursorsUnlessAskedNotToAndTheMenuLookFollowsAlways)
{
    const int32_t Was = GUIInputDeviceType;
    ReloadCursorsHook = [] { ++Reloads; };
    MenuLookHook = [](int32_t T) { MenuLooks.push_back(T); };
    GUIInputDeviceType = 0;
    struct Step {
        int32_t Type, Flags, Reloads;
    } Steps[] = {{0, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2}};
    for (const Step& S : Steps) {
        SetInputDeviceType(S.Type, S.Flags);
        EXPECT_EQ(GUIInputDeviceType, S.Type);
        EXPECT_EQ(Reloads, S.Reloads);
    }
    EXPECT_EQ(MenuLooks, (std::vector<int32_t>{0, 1, 1, 0, 1, 0}));
    // The display metrics hand their settings over through the same path.
    SetGUIInputDeviceType(1, 0);
    EXPECT_EQ(Reloads, 3);
    ReloadCursorsHook = nullptr;
    MenuLookHook = nullptr;
    GUIInputDeviceType = Was;
}

} // namespace
