// The scroller's class and published properties for the form-description
// reader.
#include "controls/QuickScroller.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"
#include "graphics/BtnFramesVector.h"
#include "text/QuickFont_Props.h"

namespace {
// TEnumOf takes this table as a template argument, which is why it is constexpr at namespace scope
// and not a local of the registration function.
constexpr TIdentName OrientationNames[] = {{L"trHorizontal", trHorizontal}, {L"trVertical", trVertical}};
// Holds a row for each enumerator of TQuickScrollerStyle. A style added to the enum needs a row
// here too before a form description can name it.
constexpr TIdentName ScrollerStyleNames[] = {
    {L"ssDefault", ssDefault}, {L"ssSimple", ssSimple}, {L"ssSimpleOpaque", ssSimpleOpaque},
    {L"ssSimpleTransparent", ssSimpleTransparent}, {L"ssSober", ssSober}, {L"ssSoberOpaque", ssSoberOpaque},
    {L"ssArrowEnds", ssArrowEnds}, {L"ssRoundedEnds", ssRoundedEnds},
};
// The names accepted for BtnStyle. A scroller whose description leaves BtnStyle out keeps the
// member default, FS_GolFlat2.
constexpr TIdentName BtnStyleNames[] = {
    {L"FS_Bitmap", FS_Bitmap},
    {L"FS_Transparent", FS_Transparent},
    {L"FS_Gol3D", FS_Gol3D},
    {L"FS_Gol3D2", FS_Gol3D2},
    {L"FS_GolFlat", FS_GolFlat},
    {L"FS_GolFlat2", FS_GolFlat2},
    {L"FS_GolGradient", FS_GolGradient},
    {L"FS_Raised", FS_Raised},
    {L"FS_Engraved", FS_Engraved},
    {L"FS_Plain", FS_Plain},
    {L"FS_FlatBorder", FS_FlatBorder},
    {L"FS_Glass", FS_Glass},
    {L"FS_Glass2", FS_Glass2},
    {L"FS_GolFlatOld", FS_GolFlatOld},
    {L"FS_VectorTransparent", FS_VectorTransparent},
    {L"FS_Sober", FS_Sober},
    {L"FS_SoberCombo", FS_SoberCombo},
    {L"FS_SoberDarkBottom", FS_SoberDarkBottom},
    {L"FS_SoberFlat", FS_SoberFlat},
    {L"FS_SoberLight", FS_SoberLight},
    {L"FS_SoberLightFill", FS_SoberLightFill},
    {L"FS_SoberGlass", FS_SoberGlass},
    {L"FS_SoberPlain", FS_SoberPlain},
    {L"FS_Pad", FS_Pad},
    {L"FS_TitleBar", FS_TitleBar},
    {L"FS_DigiWheel", FS_DigiWheel},
    {L"FS_SoberSunken", FS_SoberSunken},
    {L"FS_SoberOutline", FS_SoberOutline},
    {L"FS_SoberOutlineColor", FS_SoberOutlineColor},
    {L"FS_SoberOutlineTransparent", FS_SoberOutlineTransparent},
    {L"FS_SoberOutlineSwitch", FS_SoberOutlineSwitch},
    {L"FS_SoberOutlineFill", FS_SoberOutlineFill},
    {L"FS_SoberPlainFadeIn", FS_SoberPlainFadeIn},
    {L"FS_Channel", FS_Channel},
    {L"FS_PanelTab", FS_PanelTab},
    {L"FS_DistinctArrow", FS_DistinctArrow},
    {L"FS_ColorBtn", FS_ColorBtn},
    {L"FS_Pad2Color", FS_Pad2Color},
};
// Lets the font registration reach the scroller's own QuickFont from a plain TComponent, with
// CheckedCast turning the component back into a scroller.
TQuickFont* ScrollerFont(TComponent* C) { return CheckedCast<TQuickScroller>(C)->QuickFont(); }
}  // namespace

void RegisterQuickScrollerClasses()
{
    // Stands ahead of the guard, so it runs on every call, even when the scroller is already
    // registered.
    RegisterCommonControlClasses();
    // The class name doubles as the "already done" mark, so a second call publishes nothing twice.
    if (IsComponentClassRegistered("TQuickScroller")) return;
    const std::string S = "TQuickScroller";
    // The second name is the ancestor and has to match the C++ base class of TQuickScroller.
    RegisterComponentClass(S, "TQuickBorderedControl", &ComponentFactory<TQuickScroller>);
    // Min and Max are published one by one, not through SetRange, so during loading the model
    // passes through ranges where just one of them has been set.
    Publish<&TQuickScroller::SetMin>(S, "Min");
    Publish<&TQuickScroller::SetMax>(S, "Max");
    Publish<&TQuickScroller::SetMoveMin>(S, "MoveMin");
    Publish<&TQuickScroller::SetMoveMax>(S, "MoveMax");
    // Ends in MoveTo with Notify true and no flags, so mfSmooth is not set for a position that
    // comes from a description.
    Publish<&TQuickScroller::SetPosition>(S, "Position");
    Publish<&TQuickScroller::SetSelLength>(S, "SelLength");
    // The setter passes the csLoading state on to the model, which can so tell a value being
    // loaded from one set at run time.
    Publish<&TQuickScroller::SetSelMin>(S, "SelMin");
    Publish<&TQuickScroller::SetLineSize>(S, "LineSize");
    Publish<&TQuickScroller::SetPageSize>(S, "PageSize");
    Publish<&TQuickScroller::SetMoveSpeed>(S, "MoveSpeed");
    Publish<TEnumOf<OrientationNames>, &TQuickScroller::SetOrientation>(S, "Orientation");
    // The names stand for bits of one mask: nbInteger with nbElastic is 0x1 | 0x20 = 0x21. The
    // setter takes the whole mask, not a change to the default 0x1080.
    Publish<TSetOf<NumBarOptionNames>, &TQuickScroller::SetOptions>(S, "Options");
    Publish<&TQuickScroller::SetSmoothingTime>(S, "SmoothingTime");
    Publish<&TQuickScroller::SetInertiaTime>(S, "InertiaTime");
    Publish<&TQuickScroller::SetArrowsWidth>(S, "ArrowsWidth");
    Publish<&TQuickScroller::SetLinkedScroller>(S, "LinkedScroller");
    Publish<TEnumOf<ScrollerStyleNames>, &TQuickScroller::SetStyle>(S, "Style");
    Publish<TEnumOf<BtnStyleNames>, &TQuickScroller::SetBtnStyle>(S, "BtnStyle");
    Publish<&TQuickScroller::SetText>(S, "Text");
    RegisterQuickFontProperties(S, &ScrollerFont);
    Publish<&TQuickScroller::OnChange>(S, "OnChange");
    Publish<&TQuickScroller::OnRelease>(S, "OnRelease");
    // The handler receives the knob width by reference and can change it.
    Publish<&TQuickScroller::OnSetKnobWidth>(S, "OnSetKnobWidth");
    Publish<&TQuickScroller::OnPaintKnob>(S, "OnPaintKnob");
}
