/*
 * Pins how a requested PPI becomes the scale, line widths and drag threshold, and how settings
 * spread over the shared metrics objects. The fixture cases work on process-wide state, so the
 * fixture creates those objects before a case and tears them down after it. Cases that go through
 * ApplyPPISettings first set the screen values or monitor PPI, because these are inputs to that
 * call. They then read the results from the global objects and from ScaleClipNotice.
 */
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaledRound, FloorsButForgivesValuesJustBelowAWholeNumber)
{
    // The two cases near 2.0 bracket the tolerance: 2^-26 short of 2 still counts as 2, while
    // 2^-24 short falls to 1. The -0.5 case tells flooring (-1) from truncation (0).
    struct Case {
        double V;
        int32_t R;
    };
    const Case Cases[] = {
        {0.0, 0},
        {0.99, 0},
        {1.0, 1},
        {1.5, 1},
        {1.9999, 1},
        {2.0 - 1.0 / (1 << 26), 2},
        {2.0 - 1.0 / (1 << 24), 1},
        {12.5, 12},
        {2.75, 2},
        {-0.5, -1},
    };
    for (const Case& C : Cases) EXPECT_EQ(ScaledRound(C.V), C.R) << C.V;
}

class DispMetrics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the case runs, since cases overwrite ScreenValues and PPIFlags directly
        // and TearDown writes these copies back.
        Saved = ScreenValues;
        SavedFlags = PPIFlags;
        CreateDispMetrics();
        MonitorTruePPI = 0;
        ScaleClipNotice.clear();
    }
    void TearDown() override
    {
        DoneDispMetrics();
        ScreenValues = Saved;
        PPIFlags = SavedFlags;
        MonitorTruePPI = 0;
    }
    TScreenValues Saved;
    int32_t SavedFlags = 0;
};

TEST_F(DispMetrics, NewObjectIsAt96)
{
    TDispMetrics M;
    EXPECT_EQ(M.PPI, 96);
    EXPECT_EQ(M.Scale, 1.0f);
    EXPECT_EQ(M.InvScale, 1.0f);
    EXPECT_EQ(M.TruePPI, 96);
    EXPECT_EQ(M.LineWidth, 1);
    EXPECT_EQ(M.ThinLineWidth, 1);
    EXPECT_EQ(M.HalfLineScale, 1.0f);
    EXPECT_EQ(M.WholeScale, 1);
}

TEST_F(DispMetrics, SetPPIsQuantisesAndDerivesLineWidths)
{
    struct Case {
        int32_t In, Flags, PPI;
        float Scale, LineScale;
        int32_t LineWidth, Thin;
        float Half;
        int32_t Whole;
    };
    // Ties show the step size: 108 goes to 96 and 132 to 144, yet 168 stays, while above 192 the
    // steps widen, so 216 drops to 192 and 264 rises to 288. Results stay within 96 to 384. With
    // flag 0, 240 keeps Scale 2.5 but halves LineScale to 1.25, so LineWidth falls from 2 to 1
    // while WholeScale stays 2.
    const Case Cases[] = {
        {100, 1, 96, 1.0f, 1.0f, 1, 1, 1.0f, 1},
        {120, 1, 120, 1.25f, 1.25f, 1, 1, 1.0f, 1},
        {240, 1, 240, 2.5f, 2.5f, 2, 1, 1.25f, 2},
        {240, 0, 240, 2.5f, 1.25f, 1, 1, 1.0f, 2},
        {216, 1, 192, 2.0f, 2.0f, 2, 1, 1.0f, 2},
        {264, 1, 288, 3.0f, 3.0f, 3, 1, 1.5f, 3},
        {108, 1, 96, 1.0f, 1.0f, 1, 1, 1.0f, 1},
        {132, 1, 144, 1.5f, 1.5f, 1, 1, 1.0f, 1},
        {500, 1, 384, 4.0f, 4.0f, 4, 2, 2.0f, 4},
        {50, 1, 96, 1.0f, 1.0f, 1, 1, 1.0f, 1},
        {168, 1, 168, 1.75f, 1.75f, 1, 1, 1.0f, 1},
    };
    for (const Case& C : Cases) {
        PPIFlags = C.Flags;
        TDispMetrics M;
        M.SetPPIs(C.In, C.In);
        EXPECT_EQ(M.PPI, C.PPI) << C.In;
        EXPECT_EQ(M.Scale, C.Scale) << C.In;
        EXPECT_EQ(M.InvScale, 1.0f / C.Scale) << C.In;
        EXPECT_EQ(M.LineScale, C.LineScale) << C.In << " flags " << C.Flags;
        EXPECT_EQ(M.LineWidth, C.LineWidth) << C.In << " flags " << C.Flags;
        EXPECT_EQ(M.ThinLineWidth, C.Thin) << C.In;
        EXPECT_EQ(M.HalfLineScale, C.Half) << C.In << " flags " << C.Flags;
        EXPECT_EQ(M.WholeScale, C.Whole) << C.In;
        // The true PPI keeps the raw request, without rounding or limits.
        EXPECT_EQ(M.TruePPI, C.In);
    }
}

TEST_F(DispMetrics, ScaleIntAndDragThreshold)
{
    TDispMetrics M;
    M.SetPPIs(120, 120);
    // At scale 1.25, 10 gives 12.5 and 3 gives 3.75; ScaleInt floors both, and ScaleF keeps the
    // fraction.
    EXPECT_EQ(M.ScaleInt(10), 12);
    EXPECT_EQ(M.ScaleInt(3), 3);
    EXPECT_EQ(M.ScaleF(10), 12.5f);
    M.SetPPIs(144, 144);
    EXPECT_EQ(M.ScaleInt(10), 15);
    struct Case {
        int32_t True, Drag;
    };
    // PPI stays 96 here, so only the true PPI can move the threshold: 120 gives 2.5, floored to 2.
    for (Case C : {Case{96, 2}, Case{144, 3}, Case{120, 2}}) {
        M.SetPPIs(96, C.True);
        EXPECT_EQ(DragThreshold, C.Drag) << C.True;
    }
}

TEST_F(DispMetrics, ALowDesktopClipsTheScaleAndSaysSo)
{
    ScreenValues.VirtualDesktopHeight = 1080;
    PPIFlags = 1;
    // 240 is a value SetPPIs would keep, so 192 can only come from the clip. Popups and toolbars
    // are passed as 0 and take the clipped main value.
    ApplyPPISettings(240, 0, 0, 0, 0);
    EXPECT_EQ(MainDispMetrics->PPI, 192);
    EXPECT_EQ(MainDispMetrics->Scale, 2.0f);
    EXPECT_EQ(PopupsDispMetrics->PPI, 192);
    EXPECT_EQ(ToolbarsDispMetrics->PPI, 192);
    EXPECT_EQ(ScaleClipNotice, L"The GUI scaling factor has been clipped for safety on this desktop.");
    EXPECT_EQ(DefaultDispMetrics->PPI, 96);
}

TEST_F(DispMetrics, DesktopBelow512PixelsClipsBelow96AndSetPPIsRaisesItBack)
{
    ScreenValues.VirtualDesktopHeight = 400;
    ApplyPPISettings(120, 0, 0, 0, 0);
    EXPECT_EQ(MainDispMetrics->PPI, 96);
    // The PPI alone would not show that a clip took place; the notice does.
    EXPECT_FALSE(ScaleClipNotice.empty());
}

TEST_F(DispMetrics, UnsetValuesFollowTheScreenAndTheMainValue)
{
    ScreenValues.VirtualDesktopHeight = 2160;
    ScreenValues.LogicalPPI = 120;
    struct Case {
        int32_t Main, Rounded, WantMain, WantRounded;
    };
    // The rounded object snaps to whole multiples of 96: 144 is 1.5 and goes up to 192, 143 falls
    // just short and gives 96, and 250 gives 288. When unset it starts from the main value.
    const Case Cases[] = {{144, 0, 144, 192}, {143, 0, 144, 96}, {0, 0, 120, 96}, {0, 250, 120, 288}};
    for (const Case& C : Cases) {
        ApplyPPISettings(C.Main, 0, 0, C.Rounded, 0);
        EXPECT_EQ(MainDispMetrics->PPI, C.WantMain) << C.Main;
        EXPECT_EQ(RoundedDispMetrics->PPI, C.WantRounded) << C.Main << "/" << C.Rounded;
        EXPECT_EQ(MainDispMetrics->TruePPI, C.Main < 96 ? 120 : C.Main) << "true PPI follows main";
    }
    EXPECT_TRUE(ScaleClipNotice.empty());
}

TEST_F(DispMetrics, TruePPIComesFromTheMonitorWhenKnown)
{
    ScreenValues.VirtualDesktopHeight = 1080;
    MonitorTruePPI = 141;
    ApplyPPISettings(0, 0, 0, 0, 0);
    EXPECT_EQ(MainDispMetrics->TruePPI, 141);
    // 141 / 96 is exactly 1.46875, so the float comparison is exact.
    EXPECT_EQ(MainDispMetrics->TrueScale, 1.46875f);
    EXPECT_EQ(MainDispMetrics->PPI, 96);
    ApplyPPISettings(0, 0, 0, 0, 110);
    EXPECT_EQ(MainDispMetrics->TruePPI, 110) << "an explicit true PPI wins";
}

TEST_F(DispMetrics, MenuTransparencyModeFollowsItsInputs)
{
    struct Case {
        bool Transparent;
        int32_t Fancy, Composition, Mode;
    };
    // With transparency on and Fancy at 2, Composition picks the mode: -1 gives 1, 1 gives 2 and 0
    // gives 0. Turning off either setting gives 0 even with composition.
    const Case Cases[] = {
        {true, 2, -1, 1},
        {true, 2, 1, 2},
        {true, 2, 0, 0},
        {false, 2, 1, 0},
        {true, 0, 1, 0},
    };
    for (const Case& C : Cases) {
        ScreenValues.Composition = C.Composition;
        SetFancyAnimations(C.Fancy == 2 ? 3 : 2); // force a change so the mode is recomputed
        SetFancyAnimations(C.Fancy);
        SetMenuTransparency(C.Transparent);
        EXPECT_EQ(MenuTransparencyMode, C.Mode);
    }
    // The fixture does not save these two settings, so the case leaves them at fixed values
    // itself.
    SetFancyAnimations(2);
    SetMenuTransparency(true);
}

} // namespace
