/*
 * Sets the colours, fonts and pixel sizes that popup menus are drawn with, and owns the one shared
 * set that root windows copy. The first start builds that set in order: fonts, colours, then
 * ApplyScale, which derives the sizes from the scale and the font heights. A later change of the
 * animation setting adjusts the shared item margins without reaching copies already taken. Starts
 * and stops are counted, so the set lives until the last stop, or until the unload path frees it
 * early.
 */
#include "menus/QuickMenuProp.h"

#include "graphics/DIBColors.h"
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

#include <algorithm>
#include <cmath>

TQuickMenuProp* SharedMenuProp = nullptr;
const TMenuMargins WorkAreaMargins{1, 1, 1, 12};

namespace {

int StartCount = 0;

int32_t R(double V) { return RoundEven(V); }

// The shared look follows the animation level: margins around the items
// only when the highest level shows them animating.
void SetSharedMargins(int32_t Fancy)
{
    // The pointer is null before the first start and after the last stop, so a late notification
    // changes nothing.
    if (SharedMenuProp) SharedMenuProp->ItemMargins.SetAll(Fancy >= 3 ? 2 : 0);
}

void MenuLookSettingsChanged(uint32_t Changes)
{
    if (Changes & scAnimations) SetSharedMargins(FancyAnimations);
}

}  // namespace

TQuickMenuProp::TQuickMenuProp()
{
    for (auto& F : Fonts) F = new TQuickFont();
}

TQuickMenuProp::~TQuickMenuProp()
{
    for (auto& F : Fonts) {
        delete F;
        F = nullptr;
    }
}

// The font values go into the objects this look already owns, so source and copy each delete their
// own six. The field list is kept by hand: a field added to the class but not here would keep its
// old value in the copy.
void TQuickMenuProp::CopyFrom(const TQuickMenuProp& Source)
{
    for (int I = 0; I < MenuFontCount; ++I) Fonts[I]->AssignFont(*Source.Fonts[I]);
    BorderColor = Source.BorderColor;
    BackColor = Source.BackColor;
    TextColor = Source.TextColor;
    HotColor = Source.HotColor;
    HotTextColor = Source.HotTextColor;
    DisabledTextColor = Source.DisabledTextColor;
    TitleColor = Source.TitleColor;
    TitleTextColor = Source.TitleTextColor;
    AccentColor = Source.AccentColor;
    Opacity = Source.Opacity;
    AlphaStep = Source.AlphaStep;
    FlipSide = Source.FlipSide;
    Scale = Source.Scale;
    ItemMargins = Source.ItemMargins;
    MinWidth = Source.MinWidth;
    ItemHeight = Source.ItemHeight;
    TextMargin = Source.TextMargin;
    BorderWidth = Source.BorderWidth;
    ThinGap = Source.ThinGap;
    GutterWidth = Source.GutterWidth;
    NoGutterIndent = Source.NoGutterIndent;
    SubArrowWidth = Source.SubArrowWidth;
    NoSubArrowIndent = Source.NoSubArrowIndent;
    ImageColumnWidth = Source.ImageColumnWidth;
    ImageGap = Source.ImageGap;
    TitleIndent = Source.TitleIndent;
    TitleHeight = Source.TitleHeight;
    SeparatorThickness = Source.SeparatorThickness;
    SeparatorMargin = Source.SeparatorMargin;
    ShortCutGap = Source.ShortCutGap;
}

void TQuickMenuProp::SetColors(uint32_t Back, uint32_t Hot, int Mode)
{
    BackColor = Back;
    HotColor = Hot;
    TextColor = 0;
    HotTextColor = ChannelAdd(Hot, 136);
    BorderColor = ChannelAdd(Back, -168);
    AccentColor = ColorLerp(Hot, Back, 32);
    if (Mode == 0) {
        DisabledTextColor = ColorLerp(TextColor, Back, 58);
        TitleColor = 0;
        TitleTextColor = ColorLerp(Back, 0, 192);
    } else {
        DisabledTextColor = TitleColor = ColorLerp(Hot, Back, 110);
        TitleTextColor = ChannelAdd(TitleColor, 68);
    }
}

// SetColors must run first: it leaves BackColor and HotColor, and its other colours are replaced
// below. D aims at a background luma of 32 but goes no lower than -164: a luma of 100 gives 32 -
// 100 = -68, while 200 would give -168 and is held at -164.
void TQuickMenuProp::SetColorsFromBase(uint32_t Base, uint32_t Hot)
{
    const int32_t L = int32_t(Luma(Base));
    const int32_t D = std::max(32 - L, -164);
    SetColors(ChannelAdd(Base, D), Hot, 1);
    BorderColor = ChannelAdd(Base, 16 - L);
    TitleColor = ChannelAdd(Base, D + 20);
    TitleTextColor = ChannelAdd(Base, D + 112);
    TextColor = ChannelAdd(Base, 16);
    HotTextColor = ChannelAdd(HotColor, 152);
    DisabledTextColor = ChannelAdd(Base, D + 24);
    AccentColor = ChannelAdd(BackColor, 6);
    ItemMargins.SetAll(0);
    Opacity = 236;
}

// The results are stored in place, so a second call fades further from the already faded colours.
void TQuickMenuProp::FadeColors(int32_t T)
{
    TextColor = ColorLerp(TextColor, BackColor, T);
    DisabledTextColor = ColorLerp(DisabledTextColor, BackColor, T);
    TitleTextColor = ColorLerp(TitleTextColor, TitleColor, T);
    HotTextColor = ColorLerp(HotTextColor, HotColor, T);
}

void TQuickMenuProp::ApplyScale(float S)
{
    Scale = std::max(S, MinMenuScale);
    // Text follows Scale even below 1, while glyphs, borders and gaps use X and so never get
    // smaller than at scale 1.
    const float X = std::max(Scale, 1.0f);
    ItemFont().SetHeight(Scale * 11);
    DefaultItemFont().SetHeight(Scale * 11);
    // Reads the item font's height, so that must be set before. At scale 2 an item height of 22 is
    // cut to 14 and 2 * 11 * 0.8 = 17.6 wins; at scale 1 the height of 11 beats 8.8.
    ShortCutFont().SetHeight(std::max(std::min(ItemFont().Height(), 14.0f), Scale * 11 * 0.8f));
    TitleFont().SetHeight(Scale * 9);
    GlyphFont().SetHeight(X * 16);
    GutterWidth = SubArrowWidth = R(GlyphFont().Height());
    SmallGlyphFont().SetHeight(X * 9);
    ItemHeight = ItemFont().GetRowHeight(1.25f);
    TitleHeight = TitleFont().GetRowHeight(1.25f);
    ItemMargins.SetAll(R(double(Scale) * 2));
    // At X = 1 the product 1.4 rounds to 1 and the lower limit makes it 2; at X = 2 the product
    // 2.8 gives 3.
    BorderWidth = std::max(R(double(X) * 1.4), 2);
    ThinGap = R(double(X) * 0.6);
    TitleIndent = R(double(X) * 3);
    SeparatorThickness = std::max(R(double(X) * 0.45), 1);
    SeparatorMargin = R(double(X) * 3);
    ShortCutGap = R(double(X) * 22);
    NoGutterIndent = R(double(X) * 3);
    NoSubArrowIndent = R(double(X) * 8);
    ImageColumnWidth = 0;
    ImageGap = R(double(X) * 8);
}

void MenuPropStartup()
{
    if (StartCount++ > 0) return;
    const float PopupScale = PopupsDispMetrics ? PopupsDispMetrics->Scale : 1.0f;
    auto* P = new TQuickMenuProp();
    P->ItemFont().SetName(PopupScale >= 2 ? "P_NormalLight" : "P_Normal");
    // The other text fonts start as copies of the item font, so its name has to be set before them
    // and their own weights after.
    P->DefaultItemFont().AssignFont(P->ItemFont());
    P->DefaultItemFont().SetWeight(0.5f);
    P->TitleFont().AssignFont(P->ItemFont());
    P->TitleFont().SetWeight(0.2f);
    P->TitleFont().XSpacing = 0.5;
    P->ShortCutFont().AssignFont(P->ItemFont());
    P->ShortCutFont().SetItalic(0.75f);
    P->ShortCutFont().SetAspect(0.97f);
    P->ShortCutFont().SetWeight(0.25f);
    P->GlyphFont().SetName("P_KVGlyphs");
    P->SmallGlyphFont().SetName("P_KVGlyphs");
    P->SetColors(0xC7C2B9, 0x756C5E, 1);
    P->Opacity = MenuTransparencyMode > 0 ? 251 : 255;
    P->AlphaStep = 40;
    P->MinWidth = 0;
    P->TextMargin = 0;
    P->ApplyScale(PopupScale);
    SharedMenuProp = P;
    SubscribeSettingsChanged(MenuLookSettingsChanged);
}

void FreeMenuPropAtUnload()
{
    TQuickMenuProp* P = SharedMenuProp;
    if (!P) return;
    SharedMenuProp = nullptr;
    // With the count at zero, a later MenuPropShutdown returns at once instead of freeing again.
    StartCount = 0;
    // Must come before the delete, because the destructor deletes the font objects.
    for (int I = 0; I < MenuFontCount; ++I) P->Font(I).AbandonEngineFont();
    delete P;
}

void MenuPropShutdown()
{
    // A stop without a matching start is ignored, so the count cannot fall below zero.
    if (StartCount == 0 || --StartCount > 0) return;
    UnsubscribeSettingsChanged(MenuLookSettingsChanged);
    TQuickMenuProp* P = SharedMenuProp;
    SharedMenuProp = nullptr;
    delete P;
}

float FadeStep(float Current, float Target, float Factor, int32_t Steps)
{
    // Without this exit a negative count would turn the power around and move away from the
    // target. With Current 0, Target 200, Factor 0.5 and two steps, K is 0.25 and the result 200 -
    // 200 * 0.25 = 150.
    if (Steps <= 0) return Current;
    const double K = std::pow(double(Factor), double(Steps));
    return float(double(Target) + (double(Current) - double(Target)) * K);
}
