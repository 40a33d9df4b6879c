// The menu look: colours derived from a background and a hot colour, the
// faded text colours, the metrics at the menu scale, the copy a window
// takes, and the fade step of a window's opacity.
#include "menus/QuickMenuProp.h"

#include "graphics/DIBColors.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// GeometryStartup runs before each TEST_F body, so it is called several times in one process. The
// fade test at the end uses plain TEST and does without it.
class MenuPropTest : public ::testing::Test {
protected:
    void SetUp() override { GeometryStartup(); }
};

TEST_F(MenuPropTest, SetColorsInBothModes)
{
    TQuickMenuProp P;
    // The third argument picks how the colours derive: with 1 the title and disabled text share
    // one colour, with 0 they differ.
    P.SetColors(0xC7C2B9, 0x756C5E, 1);
    EXPECT_EQ(P.BackColor, 0xC7C2B9u);
    EXPECT_EQ(P.HotColor, 0x756C5Eu);
    EXPECT_EQ(P.TextColor, 0u);
    // Each channel lies 0x88 above the hot colour: 0x75 + 0x88 = 0xFD.
    EXPECT_EQ(P.HotTextColor, 0xFDF4E6u);
    // Each channel lies 0xA8 below the background: 0xC7 - 0xA8 = 0x1F.
    EXPECT_EQ(P.BorderColor, 0x1F1A11u);
    EXPECT_EQ(P.TitleColor, 0xA39D91u);
    EXPECT_EQ(P.DisabledTextColor, 0xA39D91u);
    // Here the title text is the title colour plus 0x44 per channel: 0xA3 + 0x44 = 0xE7.
    EXPECT_EQ(P.TitleTextColor, 0xE7E1D5u);
    EXPECT_EQ(P.AccentColor, ColorLerp(0x756C5E, 0xC7C2B9, 32));

    // Called again on the same object, so nothing derived from the first pair may linger.
    P.SetColors(0xFFFFFF, 0x000080, 0);
    EXPECT_EQ(P.TitleColor, 0u);
    // 58/256 of black over white: 255 - ceil(255 * 58 / 256).
    EXPECT_EQ(P.DisabledTextColor, 0xC5C5C5u);
    EXPECT_EQ(P.TitleTextColor, ColorLerp(0xFFFFFF, 0, 192));
    // The same 0x88 is added, but each channel stops at 0xFF: 0x80 + 0x88 would be 0x108 and must
    // not carry into the next channel.
    EXPECT_EQ(P.HotTextColor, 0x8888FFu);
}

TEST_F(MenuPropTest, ColorsFromAButtonsBase)
{
    struct Case {
        uint32_t Base;
        uint32_t Back, Border, Title, TitleText, Text, Disabled;
    };
    // A dark base darkens by 32 - luma; a light one at most by 164.
    const Case Cases[] = {
        {0x303030, 0x202020, 0x101010, 0x343434, 0x909090, 0x404040, 0x383838},
        {0xF0F0F0, 0x4C4C4C, 0x101010, 0x606060, 0xBCBCBC, 0xFFFFFF, 0x646464},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Base);
        TQuickMenuProp P;
        // Non-zero margins beforehand, so that the zero sum below shows that SetColorsFromBase
        // clears them.
        P.ItemMargins.SetAll(5);
        P.SetColorsFromBase(C.Base, 0x102030);
        // Base 0x30 is 48: 32 - 48 = -16 gives 32, or 0x20. Base 0xF0 is 240: 32 - 240 = -208 is
        // limited to -164 and gives 76, or 0x4C.
        EXPECT_EQ(P.BackColor, C.Back);
        EXPECT_EQ(P.BorderColor, C.Border);
        EXPECT_EQ(P.TitleColor, C.Title);
        EXPECT_EQ(P.TitleTextColor, C.TitleText);
        EXPECT_EQ(P.TextColor, C.Text);
        EXPECT_EQ(P.DisabledTextColor, C.Disabled);
        // The step here is 0x98 per channel, not the 0x88 of SetColors: 0x10 + 0x98 = 0xA8.
        EXPECT_EQ(P.HotTextColor, 0xA8B8C8u);
        EXPECT_EQ(P.AccentColor, ChannelAdd(C.Back, 6));
        EXPECT_EQ(P.ItemMargins.Left + P.ItemMargins.Top + P.ItemMargins.Right + P.ItemMargins.Bottom, 0);
        EXPECT_EQ(P.Opacity, 236);
    }
}

TEST_F(MenuPropTest, FadeColorsMovesEachTextTowardItsBackground)
{
    TQuickMenuProp P;
    P.BackColor = 0xFFFFFF;
    P.TextColor = 0;
    P.DisabledTextColor = 0x808080;
    P.TitleColor = 0x000000;
    P.TitleTextColor = 0xFFFFFF;
    P.HotColor = 0x0000FF;
    P.HotTextColor = 0x00FF00;
    // The argument counts the 256ths of its own colour a text keeps. At 160, black on white takes
    // 96/256 of 255, about 95.6, cut to 0x5F; white on the black title keeps 160/256 of 255, cut
    // to 0x9F.
    P.FadeColors(160);
    EXPECT_EQ(P.TextColor, 0x5F5F5Fu);
    EXPECT_EQ(P.DisabledTextColor, ColorLerp(0x808080, 0xFFFFFF, 160));
    EXPECT_EQ(P.TitleTextColor, 0x9F9F9Fu);
    EXPECT_EQ(P.HotTextColor, ColorLerp(0x00FF00, 0x0000FF, 160));
    // T = 256 keeps the colours.
    const uint32_t Before = P.TextColor;
    // The fade starts from the stored, already faded colour, so repeated calls below 256 add up.
    P.FadeColors(256);
    EXPECT_EQ(P.TextColor, Before);
}

TEST_F(MenuPropTest, ApplyScaleMetrics)
{
    struct Case {
        float S;
        int32_t Border, ThinGap, TitleIndent, SepThick, SepMargin, ShortCutGap, NoGutter, NoArrow, ImageGap,
            Margins, Gutter;
        float ItemFontH, GlyphH;
    };
    const Case Cases[] = {
        {1.0f, 2, 1, 3, 1, 3, 22, 3, 8, 8, 2, 16, 11.0f, 16.0f},
        // Clamped to 9/11: font heights 9, integers as at scale 1.
        {0.5f, 2, 1, 3, 1, 3, 22, 3, 8, 8, 2, 16, 9.0f, 16.0f},
        {2.0f, 3, 1, 6, 1, 6, 44, 6, 16, 16, 4, 32, 22.0f, 32.0f},
        // 2.5 margins round to even.
        {1.25f, 2, 1, 4, 1, 4, 28, 4, 10, 10, 2, 20, 13.75f, 20.0f},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S);
        TQuickMenuProp P;
        // A stale width, to show that ApplyScale resets it to 0.
        P.ImageColumnWidth = 40;
        P.ApplyScale(C.S);
        EXPECT_EQ(P.BorderWidth, C.Border);
        EXPECT_EQ(P.ThinGap, C.ThinGap);
        EXPECT_EQ(P.TitleIndent, C.TitleIndent);
        EXPECT_EQ(P.SeparatorThickness, C.SepThick);
        EXPECT_EQ(P.SeparatorMargin, C.SepMargin);
        EXPECT_EQ(2 * P.SeparatorMargin + P.SeparatorThickness, 2 * C.SepMargin + C.SepThick);
        EXPECT_EQ(P.ShortCutGap, C.ShortCutGap);
        EXPECT_EQ(P.NoGutterIndent, C.NoGutter);
        EXPECT_EQ(P.NoSubArrowIndent, C.NoArrow);
        EXPECT_EQ(P.ImageGap, C.ImageGap);
        EXPECT_EQ(P.ItemMargins.Left, C.Margins);
        EXPECT_EQ(P.ItemMargins.Bottom, C.Margins);
        EXPECT_EQ(P.GutterWidth, C.Gutter);
        EXPECT_EQ(P.SubArrowWidth, C.Gutter);
        EXPECT_EQ(P.ImageColumnWidth, 0);
        EXPECT_FLOAT_EQ(P.ItemFont().Height(), C.ItemFontH);
        EXPECT_FLOAT_EQ(P.DefaultItemFont().Height(), C.ItemFontH);
        EXPECT_FLOAT_EQ(P.GlyphFont().Height(), C.GlyphH);
        EXPECT_GE(P.Scale, MinMenuScale);
    }
    TQuickMenuProp P;
    P.ApplyScale(0.5f);
    EXPECT_FLOAT_EQ(P.Scale, MinMenuScale);
    // The title font follows the clamped scale down, 9 * 9/11 or about 7.4, while the small glyph
    // font stays at 9.
    EXPECT_FLOAT_EQ(P.TitleFont().Height(), 9 * MinMenuScale);
    EXPECT_FLOAT_EQ(P.SmallGlyphFont().Height(), 9.0f);
    // The shortcut font: at most the item font, capped at 14, never below
    // 80 % of the item height.
    P.ApplyScale(2.0f);
    // The item font is 22 high here. The cap would give 14, but 80 % of 22 is 17.6, and that lower
    // limit wins.
    EXPECT_FLOAT_EQ(P.ShortCutFont().Height(), 17.6f);
    // Scaling back on the same object gives the plain 11 again: sizes come from fixed base values,
    // not from the previous scale.
    P.ApplyScale(1.0f);
    EXPECT_FLOAT_EQ(P.ShortCutFont().Height(), 11.0f);
}

TEST_F(MenuPropTest, CopyFromTakesFontsAndEveryValue)
{
    TQuickMenuProp A, B;
    A.SetColors(0x112233, 0x445566, 1);
    A.ApplyScale(1.5f);
    A.Opacity = 200;
    A.AlphaStep = 17;
    A.FlipSide = true;
    A.MinWidth = 123;
    A.TextMargin = 4;
    // Set after ApplyScale, which would overwrite it. 99 does not fit scale 1.5, so the copy must
    // take the stored value and not compute it anew from the scale.
    A.ShortCutGap = 99;
    A.ItemFont().SetWeight(0.7f);
    A.ItemFont().SetColor(0x123456);
    B.CopyFrom(A);
    EXPECT_EQ(B.BackColor, A.BackColor);
    EXPECT_EQ(B.TitleTextColor, A.TitleTextColor);
    EXPECT_EQ(B.AccentColor, A.AccentColor);
    EXPECT_EQ(B.Opacity, 200);
    EXPECT_EQ(B.AlphaStep, 17);
    EXPECT_TRUE(B.FlipSide);
    EXPECT_FLOAT_EQ(B.Scale, 1.5f);
    EXPECT_EQ(B.MinWidth, 123);
    EXPECT_EQ(B.TextMargin, 4);
    EXPECT_EQ(B.ShortCutGap, 99);
    EXPECT_EQ(B.BorderWidth, A.BorderWidth);
    EXPECT_EQ(B.ItemMargins.Top, A.ItemMargins.Top);
    EXPECT_FLOAT_EQ(B.ItemFont().Weight(), 0.7f);
    EXPECT_EQ(B.ItemFont().Color(), 0x123456);
    EXPECT_FLOAT_EQ(B.GlyphFont().Height(), A.GlyphFont().Height());
    // A copy: changing it leaves the source alone.
    B.BackColor = 1;
    // The fonts need a check of their own: if both looks shared one font object, this would change
    // A as well.
    B.ItemFont().SetWeight(0.1f);
    EXPECT_EQ(A.BackColor, 0x112233u);
    EXPECT_FLOAT_EQ(A.ItemFont().Weight(), 0.7f);
}

TEST_F(MenuPropTest, SharedLookFollowsTheAnimationLevel)
{
    CreateDispMetrics();
    // The animation level is global and outlives this test, so it is put back at the end.
    const int32_t SavedFancy = FancyAnimations;
    MenuPropStartup();
    MenuPropStartup();   // counted: the second start does nothing
    ASSERT_NE(SharedMenuProp, nullptr);
    // Kept only to compare addresses after the first shutdown.
    TQuickMenuProp* First = SharedMenuProp;
    EXPECT_EQ(SharedMenuProp->ItemFont().Name(), "P_Normal");
    EXPECT_EQ(SharedMenuProp->GlyphFont().Name(), "P_KVGlyphs");
    EXPECT_EQ(SharedMenuProp->BackColor, 0xC7C2B9u);
    EXPECT_EQ(SharedMenuProp->AlphaStep, 40);
    EXPECT_FLOAT_EQ(SharedMenuProp->DefaultItemFont().Weight(), 0.5f);
    EXPECT_FLOAT_EQ(SharedMenuProp->ShortCutFont().Italic(), 0.75f);
    EXPECT_DOUBLE_EQ(SharedMenuProp->TitleFont().XSpacing, 0.5);

    // The setter writes the margins into the shared look at once: 2 at level 3, 0 at level 1.
    SetFancyAnimations(3);
    EXPECT_EQ(SharedMenuProp->ItemMargins.Left, 2);
    EXPECT_EQ(SharedMenuProp->ItemMargins.Bottom, 2);
    SetFancyAnimations(1);
    EXPECT_EQ(SharedMenuProp->ItemMargins.Top, 0);
    EXPECT_EQ(SharedMenuProp->ItemMargins.Right, 0);

    // Two starts need two shutdowns: the first leaves the same object in place, the second clears
    // the pointer.
    MenuPropShutdown();
    EXPECT_EQ(SharedMenuProp, First);
    MenuPropShutdown();
    EXPECT_EQ(SharedMenuProp, nullptr);
    // Without the look the setter still works.
    SetFancyAnimations(3);
    SetFancyAnimations(SavedFancy);
    DoneDispMetrics();
}

TEST(MenuFade, AnyNumberOfStepsPerTickConverges)
{
    // About 0.832, the factor whose 25th power (400 / 16) is 0.01.
    const float Factor = float(std::exp(std::log(0.01) * 16.0 / 400.0));
    // One tick of N steps lands where N ticks of one step land.
    for (int N : {1, 2, 3, 5, 8, 20, 60}) {
        SCOPED_TRACE(N);
        float Many = 0, One = 0;
        // Three ticks rather than one, so that the result of a multi-step tick is also used as a
        // starting value.
        for (int T = 0; T < 3; ++T) Many = FadeStep(Many, 255, Factor, N);
        for (int T = 0; T < 3 * N; ++T) One = FadeStep(One, 255, Factor, 1);
        EXPECT_NEAR(Many, One, 0.01f);
        EXPECT_GT(Many, 0.0f);
    }
    // Fading down approaches from above and never passes the target.
    float V = 255;
    for (int T = 0; T < 200; ++T) {
        V = FadeStep(V, 100, Factor, 7);
        // Checked on every tick, since a dip below the target could be gone again by the end.
        ASSERT_GE(V, 100.0f);
    }
    EXPECT_NEAR(V, 100.0f, 0.5f);
    // No steps must return the start value exactly, hence no tolerance.
    EXPECT_EQ(FadeStep(42, 200, Factor, 0), 42.0f);
}

}  // namespace
