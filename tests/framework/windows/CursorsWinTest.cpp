// The font-drawn cursors in the screen's cursor table, after the module
// start-ups of the product with the host's installation (the support
// libraries and the fonts in its shared folder): what is installed, what a
// rebuild and a reset leave behind, a failing cursor creation and the
// default cursor of a touch device.
#include "formlib/Forms.h"
#include "framework/LibraryStartup.h"
#include "support/CursorShape.h"
#include "support/SharedInstall.h"
#include "display/InputDevice.h"
#include "text/QuickCursors_win.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

namespace {

using host::CursorShape;
using host::ShapeOf;

bool Alive(HCURSOR C) { return ShapeOf(C).Ok; }

std::map<int32_t, HCURSOR> Installed()
{
    std::map<int32_t, HCURSOR> M;
    for (int32_t I : BuiltCursorIndices()) M[I] = Screen->Cursors(I);
    return M;
}

class Cursors : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Shared = new host::SharedInstall(host::SupportLibraries());
        ASSERT_TRUE(Shared->AddFonts(host::SharedFonts()));
        ASSERT_TRUE(RunModuleStartups());
    }
    static void TearDownTestSuite()
    {
        RunModuleShutdowns();
        delete Shared;
        Shared = nullptr;
    }
    void TearDown() override
    {
        // Every test leaves the cursors as the start-up built them.
        CreateCursorProc = CreateCursorFromDIB;
        GUIInputDeviceType = 0;
        BuildCursors();
    }
    static inline host::SharedInstall* Shared = nullptr;
};

} // namespace

TEST_F(Cursors, TheStartUpInstallsAColourCursorForEveryIndexWithAGlyph)
{
    EXPECT_EQ(CursorWidth(), GetSystemMetrics(SM_CXCURSOR));
    for (int32_t I = LastStandardCursor; I <= LastToolkitCursor; ++I) {
        const bool HasGlyph = CursorGlyph(I, 0) != 0;
        const auto& B = BuiltCursorIndices();
        EXPECT_EQ(std::find(B.begin(), B.end(), I) != B.end(), HasGlyph) << I;
        if (!HasGlyph) continue;
        const CursorShape S = ShapeOf(Screen->Cursors(I));
        ASSERT_TRUE(S.Ok) << I;
        EXPECT_FALSE(S.Icon) << I;
        EXPECT_EQ(S.BitCount, 32) << I;
        EXPECT_EQ(S.Width, S.Height) << I;
        EXPECT_EQ(S.Width % 16, 0) << I;
        EXPECT_GE(S.Width, 16) << I;
        EXPECT_LE(S.Width, MaxCursorSide) << I;
    }
    // The arrow's hotspot is near its tip, the cross's in its middle.
    const CursorShape Arrow = ShapeOf(Screen->Cursors(crArrow)), Cross = ShapeOf(Screen->Cursors(crCross));
    EXPECT_LE(Arrow.Hot.x, 4);
    EXPECT_LE(Arrow.Hot.y, 5);
    EXPECT_NEAR(Cross.Hot.x, 11, 3);
    EXPECT_NEAR(Cross.Hot.y, 11, 3);
    // An index without a glyph keeps the platform's cursor.
    EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursorW(nullptr, IDC_IBEAM));
}

TEST_F(Cursors, ARebuildDestroysTheCursorsItReplaces)
{
    const auto Before = Installed();
    ASSERT_FALSE(Before.empty());
    ReloadCursors();
    const auto After = Installed();
    ASSERT_EQ(After.size(), Before.size());
    for (const auto& [Index, C] : Before) {
        EXPECT_FALSE(Alive(C)) << "the old cursor of " << Index << " is still there";
        EXPECT_TRUE(Alive(After.at(Index))) << Index;
        EXPECT_NE(After.at(Index), C) << Index;
    }
}

TEST_F(Cursors, ResetGivesEveryBuiltIndexItsPlatformCursorBackIncludingTheDefault)
{
    const auto Before = Installed();
    ASSERT_TRUE(Before.count(0));
    ResetCursors();
    EXPECT_TRUE(BuiltCursorIndices().empty());
    for (const auto& [Index, C] : Before) EXPECT_FALSE(Alive(C)) << Index;
    EXPECT_EQ(Screen->Cursors(crDefault), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(Screen->Cursors(crSizeAll), LoadCursorW(nullptr, IDC_SIZEALL));
    // A second reset finds nothing to do.
    ResetCursors();
    EXPECT_EQ(Screen->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(Cursors, AFailingCursorCreationKeepsThePlatformsCursor)
{
    ResetCursors();
    CreateCursorProc = [](const uint32_t*, int32_t, int32_t, POINT) -> HCURSOR { return nullptr; };
    BuildCursors();
    EXPECT_TRUE(BuiltCursorIndices().empty());
    EXPECT_EQ(Screen->Cursors(crDefault), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->Cursors(crNo), LoadCursorW(nullptr, IDC_NO));
    // A failing rebuild over built cursors keeps the ones it has.
    CreateCursorProc = CreateCursorFromDIB;
    BuildCursors();
    const HCURSOR Arrow = Screen->Cursors(crArrow);
    CreateCursorProc = [](const uint32_t*, int32_t, int32_t, POINT) -> HCURSOR { return nullptr; };
    ReloadCursors();
    EXPECT_EQ(Screen->Cursors(crArrow), Arrow);
    EXPECT_TRUE(Alive(Arrow));
}

namespace {
int Made = 0;
HCURSOR CountingCreate(const uint32_t* Pixels, int32_t W, int32_t H, POINT Hot)
{
    ++Made;
    return CreateCursorFromDIB(Pixels, W, H, Hot);
}
} // namespace

TEST_F(Cursors, PreparedCursorsAreMadeWhenFirstAskedFor)
{
    ResetCursors();
    Made = 0;
    CreateCursorProc = CountingCreate;
    PrepareCursors();
    EXPECT_EQ(Made, 0);
    const size_t Prepared = BuiltCursorIndices().size();
    EXPECT_GE(Prepared, 20u);
    const HCURSOR Arrow = Screen->Cursors(crArrow);
    EXPECT_EQ(Made, 1);
    EXPECT_NE(Arrow, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_TRUE(Alive(Arrow));
    EXPECT_EQ(Screen->Cursors(crArrow), Arrow);
    EXPECT_EQ(Made, 1);
    // One that fails when it is made gives the platform's cursor.
    CreateCursorProc = [](const uint32_t*, int32_t, int32_t, POINT) -> HCURSOR { return nullptr; };
    EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(BuiltCursorIndices().size(), Prepared - 1);
    // A reset takes back what was made and what was only prepared.
    ResetCursors();
    EXPECT_FALSE(Alive(Arrow));
    EXPECT_EQ(Screen->Cursors(crArrow), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen->Cursors(crSizeAll), LoadCursorW(nullptr, IDC_SIZEALL));
}

TEST_F(Cursors, ATouchDeviceMakesTheTouchPointTheDefault)
{
    const CursorShape Mouse = ShapeOf(Screen->Cursors(crDefault));
    GUIInputDeviceType = 1;
    ReloadCursors();
    const CursorShape Touch = ShapeOf(Screen->Cursors(crDefault));
    const CursorShape TouchPoint = ShapeOf(BuildCursor(117, CursorReturnOnly, -1));
    // The arrow's hotspot is at its tip, the touch point's in its middle.
    EXPECT_LE(Mouse.Hot.x, 4);
    EXPECT_EQ(Touch.Hot.x, TouchPoint.Hot.x);
    EXPECT_EQ(Touch.Hot.y, TouchPoint.Hot.y);
    EXPECT_GT(Touch.Hot.x, 6);
    // The arrow index itself stays the arrow.
    EXPECT_LE(ShapeOf(Screen->Cursors(crArrow)).Hot.x, 4);
}

TEST_F(Cursors, ACursorOnlyReturnedIsNotInstalled)
{
    const HCURSOR Before = Screen->Cursors(crArrow);
    const HCURSOR C = BuildCursor(90, CursorReturnOnly, 0x00FF00);
    ASSERT_TRUE(Alive(C));
    EXPECT_EQ(Screen->Cursors(crArrow), Before);
    EXPECT_TRUE(DestroyCursor(C));
    // No glyph, no cursor.
    EXPECT_EQ(BuildCursor(0, crArrow, -1), nullptr);
    EXPECT_EQ(BuildCursor(66, crArrow, -1), nullptr);
    EXPECT_EQ(Screen->Cursors(crArrow), Before);
}

TEST_F(Cursors, TheDeviceTypeSetterReloadsTheCursorsForTouch)
{
    // The display metrics' start-up detected the device before it read the
    // settings (Wine has no digitizer).
    EXPECT_TRUE(InputDevice.Detected);
    EXPECT_EQ(InputDevice.Kind, 0);
    const CursorShape Mouse = ShapeOf(Screen->Cursors(crDefault));
    // Told not to reload: the cursors stay.
    SetInputDeviceType(1, 1);
    EXPECT_EQ(ShapeOf(Screen->Cursors(crDefault)).Hot.x, Mouse.Hot.x);
    SetInputDeviceType(0, 1);
    SetInputDeviceType(1, 0);
    const CursorShape TouchPoint = ShapeOf(BuildCursor(117, CursorReturnOnly, -1));
    const CursorShape Touch = ShapeOf(Screen->Cursors(crDefault));
    EXPECT_EQ(Touch.Hot.x, TouchPoint.Hot.x);
    EXPECT_EQ(Touch.Hot.y, TouchPoint.Hot.y);
    EXPECT_NE(Touch.Hot.x, Mouse.Hot.x);
    SetInputDeviceType(0, 0);
    EXPECT_EQ(ShapeOf(Screen->Cursors(crDefault)).Hot.x, Mouse.Hot.x);
}
