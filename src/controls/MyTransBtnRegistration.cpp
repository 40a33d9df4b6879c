// The buttons' classes and published properties for the form-description
// reader.
#include "controls/MyTransBtn.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"
#include "graphics/BmpLists.h"
#include "text/QuickFont_Props.h"

namespace {

// Each entry pairs the text a form description uses with the bit BtnOption computes for that
// option, and TSetOf<BtnOptionNames> below hands the table to the reader at compile time. The
// explicit int on the last entry matters because a braced initializer rejects an implicit
// conversion of a constant that does not fit the target type.
inline constexpr TIdentName BtnOptionNames[] = {
    {L"tbDirectClick", BtnOption(tbDirectClick)},         {L"tbNoRelease", BtnOption(tbNoRelease)},
    {L"tbNoLostFocus", BtnOption(tbNoLostFocus)},         {L"tbShowPressed", BtnOption(tbShowPressed)},
    {L"tbShowDisabled", BtnOption(tbShowDisabled)},       {L"tbOnOver", BtnOption(tbOnOver)},
    {L"tbHasDownGlyph", BtnOption(tbHasDownGlyph)},       {L"tbHasDisabledGlyph", BtnOption(tbHasDisabledGlyph)},
    {L"tbHasOnOverGlyph", BtnOption(tbHasOnOverGlyph)},   {L"tbAutoOnOverGlyph", BtnOption(tbAutoOnOverGlyph)},
    {L"tbAutoDisabledGlyph", BtnOption(tbAutoDisabledGlyph)}, {L"tbAutoSize", BtnOption(tbAutoSize)},
    {L"tbBorder", BtnOption(tbBorder)},                   {L"tbFocusParent", BtnOption(tbFocusParent)},
    {L"tbTransparent", BtnOption(tbTransparent)},         {L"tbOwnPopupProp", BtnOption(tbOwnPopupProp)},
    {L"tbFlatCornersOnPopup", BtnOption(tbFlatCornersOnPopup)}, {L"tbHiddenAnim", BtnOption(tbHiddenAnim)},
    {L"tbDownArrow", BtnOption(tbDownArrow)},             {L"tbHighlight", BtnOption(tbHighlight)},
    {L"tbCanEdit", BtnOption(tbCanEdit)},                 {L"tbSplitList", BtnOption(tbSplitList)},
    {L"tbGlyphFromValue", BtnOption(tbGlyphFromValue)},   {L"tbNoText", BtnOption(tbNoText)},
    {L"tbLeftPopupAlign", BtnOption(tbLeftPopupAlign)},   {L"tbTextFillWidth", BtnOption(tbTextFillWidth)},
    {L"tbTextCenterUpper", BtnOption(tbTextCenterUpper)}, {L"tbTextCenterGlyph", BtnOption(tbTextCenterGlyph)},
    {L"tbTextMidEllipsis", BtnOption(tbTextMidEllipsis)}, {L"tbNoAutoMargins", BtnOption(tbNoAutoMargins)},
    {L"tbTrashGlyph", BtnOption(tbTrashGlyph)},           {L"tbLightenCaption", int(BtnOption(tbLightenCaption))}};
// Kept apart from the table above, which already holds 32 names, because these bits are computed
// by BtnOption2 and go to SetOptions2. A name moved to the other table would have to be moved in
// every form description as well, from one property to the other.
inline constexpr TIdentName BtnOption2Names[] = {{L"tbStayDown", BtnOption2(tbStayDown)},
                                                 {L"tbSorted", BtnOption2(tbSorted)},
                                                 {L"tbNoTree", BtnOption2(tbNoTree)},
                                                 {L"tbKeepStateOnPopup", BtnOption2(tbKeepStateOnPopup)}};
// A set like the two above, so a description can combine several of these borders in one value.
// The frame and corner styles further down are plain enumerations, where one name is the whole
// value.
inline constexpr TIdentName BorderExNames[] = {
    {L"bsxSingle", BorderBit(bsxSingle)},       {L"bsxDouble", BorderBit(bsxDouble)},
    {L"bsxDoubleAlt", BorderBit(bsxDoubleAlt)}, {L"bsxDoubleOutline", BorderBit(bsxDoubleOutline)},
    {L"bsxRoom", BorderBit(bsxRoom)},           {L"bsxOpaque", BorderBit(bsxOpaque)},
    {L"bsxColor", BorderBit(bsxColor)},         {L"bsxMiter", BorderBit(bsxMiter)},
    {L"bsxBlackFill", BorderBit(bsxBlackFill)}, {L"bsxGradient", BorderBit(bsxGradient)},
    {L"bsxOldRaised", BorderBit(bsxOldRaised)}, {L"bsxOldFlat", BorderBit(bsxOldFlat)},
    {L"bsxOldRounded", BorderBit(bsxOldRounded)}};

// Leads from a component to the font that the font properties registered below act on. The
// registration works with any TComponent, so the cast has to establish the button class before
// QuickFont can be called.
TQuickFont* BtnFont(TComponent* C) { return CheckedCast<TCustomQuickBtn>(C)->QuickFont(); }

}   // namespace

// Supplies the names for a published setter that takes a TBtnFrameStyle. A specialization must be
// declared before the first use that would instantiate the template, so these tables have to stay
// above the Publish calls, and outside the unnamed namespace because they specialize a template
// declared elsewhere.
template <>
struct TEnumNames<TBtnFrameStyle> {
    // The values come from the enumerators, so renumbering the enumeration needs no change here.
    // Changing a text does need care, since form descriptions refer to the styles by these
    // spellings, and a newly added style has no name for the reader until it is listed.
    static constexpr TIdentName Names[] = {
        {L"FS_Bitmap", FS_Bitmap}, {L"FS_Transparent", FS_Transparent}, {L"FS_Gol3D", FS_Gol3D},
        {L"FS_Gol3D2", FS_Gol3D2}, {L"FS_GolFlat", FS_GolFlat}, {L"FS_GolFlat2", FS_GolFlat2},
        {L"FS_GolGradient", FS_GolGradient}, {L"FS_Raised", FS_Raised}, {L"FS_Engraved", FS_Engraved},
        {L"FS_Plain", FS_Plain}, {L"FS_FlatBorder", FS_FlatBorder}, {L"FS_Glass", FS_Glass},
        {L"FS_Glass2", FS_Glass2}, {L"FS_GolFlatOld", FS_GolFlatOld}, {L"FS_VectorTransparent", FS_VectorTransparent},
        {L"FS_Sober", FS_Sober}, {L"FS_SoberCombo", FS_SoberCombo}, {L"FS_SoberDarkBottom", FS_SoberDarkBottom},
        {L"FS_SoberFlat", FS_SoberFlat}, {L"FS_SoberLight", FS_SoberLight}, {L"FS_SoberLightFill", FS_SoberLightFill},
        {L"FS_SoberGlass", FS_SoberGlass}, {L"FS_SoberPlain", FS_SoberPlain}, {L"FS_Pad", FS_Pad},
        {L"FS_TitleBar", FS_TitleBar}, {L"FS_DigiWheel", FS_DigiWheel}, {L"FS_SoberSunken", FS_SoberSunken},
        {L"FS_SoberOutline", FS_SoberOutline}, {L"FS_SoberOutlineColor", FS_SoberOutlineColor},
        {L"FS_SoberOutlineTransparent", FS_SoberOutlineTransparent},
        {L"FS_SoberOutlineSwitch", FS_SoberOutlineSwitch}, {L"FS_SoberOutlineFill", FS_SoberOutlineFill},
        {L"FS_SoberPlainFadeIn", FS_SoberPlainFadeIn}, {L"FS_Channel", FS_Channel}, {L"FS_PanelTab", FS_PanelTab},
        {L"FS_DistinctArrow", FS_DistinctArrow}, {L"FS_ColorBtn", FS_ColorBtn}, {L"FS_Pad2Color", FS_Pad2Color}};
};

// Found by type, as the frame styles are: a setter taking a TBtnCornerStyle can be published
// without naming a table, while the option sets must name theirs because a plain bit mask says
// nothing about its names.
template <>
struct TEnumNames<TBtnCornerStyle> {
    static constexpr TIdentName Names[] = {
        {L"BC_Square", BC_Square},
        {L"BC_Rounded_Light", BC_Rounded_Light},
        {L"BC_Rounded_Medium", BC_Rounded_Medium},
        {L"BC_Rounded_Full", BC_Rounded_Full},
        {L"BC_Rounded_Full_MoreRoom", BC_Rounded_Full_MoreRoom},
        {L"BC_Rounded_Full_H", BC_Rounded_Full_H},
        {L"BC_Rounded_Full_V", BC_Rounded_Full_V},
        {L"BC_Rounded_Rel_Light", BC_Rounded_Rel_Light},
        {L"BC_Balloon_Light", BC_Balloon_Light},
        {L"BC_Balloon_Medium", BC_Balloon_Medium},
        {L"BC_Balloon_Full", BC_Balloon_Full},
        {L"BC_CRT", BC_CRT},
        {L"BC_Pad_Soft", BC_Pad_Soft},
        {L"BC_Pad_Light", BC_Pad_Light},
        {L"BC_Pad_Medium", BC_Pad_Medium},
        {L"BC_Pad_Full", BC_Pad_Full},
        {L"BC_Pad_Cut", BC_Pad_Cut},
        {L"BC_Bulge_H", BC_Bulge_H},
        {L"BC_Bulge_V", BC_Bulge_V},
        {L"BC_Drop_H", BC_Drop_H},
        {L"BC_Drop_V", BC_Drop_V},
        {L"BC_Bean", BC_Bean},
        {L"BC_Bean_H", BC_Bean_H},
        {L"BC_Bean_V", BC_Bean_V},
        {L"BC_Bean_Alt_H", BC_Bean_Alt_H},
        {L"BC_Cushion_Light_H", BC_Cushion_Light_H},
        {L"BC_Cushion_Medium_H", BC_Cushion_Medium_H},
        {L"BC_Drop_In_H", BC_Drop_In_H},
        {L"BC_Arrow_In_H", BC_Arrow_In_H},
        {L"BC_Arrow_In_V", BC_Arrow_In_V},
        {L"BC_Arrow_Out_H", BC_Arrow_Out_H},
        {L"BC_Arrow_Out_V", BC_Arrow_Out_V},
        {L"BC_Skew_H", BC_Skew_H},
        {L"BC_Skew_V", BC_Skew_V},
        {L"BC_AltSkew_H", BC_AltSkew_H},
        {L"BC_AltSkew_V", BC_AltSkew_V},
        {L"BC_SharpSkew_H", BC_SharpSkew_H},
        {L"BC_SharpSkew_V", BC_SharpSkew_V}};
};

// The mouse button type belongs to the form library rather than to these buttons. If another
// source file specializes the template for it too, both definitions must be identical, or the
// program breaks the one-definition rule.
template <>
struct TEnumNames<TMouseButton> {
    static constexpr TIdentName Names[] = {
        {L"mbLeft", mbLeft}, {L"mbRight", mbRight}, {L"mbMiddle", mbMiddle}, {L"mbX1", mbX1}, {L"mbX2", mbX2}};
};

void RegisterQuickBtnClasses()
{
    RegisterCommonControlClasses();
    if (!IsComponentClassRegistered("TDIBmpList")) RegisterBmpListClasses();
    if (IsComponentClassRegistered("TCustomQuickBtn")) return;
    const std::string C = "TCustomQuickBtn";
    RegisterComponentClass(C, "TCustomSelector", nullptr);
    Publish<&TQuickGraphicControl::SetSolid>(C, "Solid");
    Publish<&TQuickGraphicControl::SetPreciseHitTest>(C, "PreciseHitTest");
    Publish<&TQuickGraphicControl::SetHotMargins>(C, "HotMargins");
    Publish<&TQuickGraphicControl::SetShowDisabled>(C, "ShowDisabled");
    Publish<TColorValue, &TCustomQuickBtn::SetExtraColor>(C, "ExtraColor");
    Publish<TSetOf<BtnOptionNames>, &TCustomQuickBtn::SetOptions>(C, "Options");
    Publish<TSetOf<BtnOption2Names>, &TCustomQuickBtn::SetOptions2>(C, "Options2");
    Publish<&TCustomQuickBtn::SetStyle>(C, "Style");
    Publish<&TCustomQuickBtn::SetSpacing>(C, "Spacing");
    Publish<&TCustomQuickBtn::SetTextAlign>(C, "TextAlign");
    Publish<&TCustomQuickBtn::SetAccelKey>(C, "AccelKey");
    Publish<&TCustomQuickBtn::SetBorderStyle>(C, "BorderStyle");
    Publish<TSetOf<BorderExNames>, &TCustomQuickBtn::SetBorderStyleEx>(C, "BorderStyleEx");
    Publish<&TCustomQuickBtn::SetFXType>(C, "FXType");
    Publish<&TCustomQuickBtn::SetFXWhen>(C, "FXWhen");
    Publish<&TCustomQuickBtn::SetFXBlink>(C, "FXBlink");
    Publish<&TCustomQuickBtn::SetFXAttack>(C, "FXAttack");
    Publish<&TCustomQuickBtn::SetFXRelease>(C, "FXRelease");
    Publish<&TCustomQuickBtn::SetTopLeftCorner>(C, "TopLeftCorner");
    Publish<&TCustomQuickBtn::SetTopRightCorner>(C, "TopRightCorner");
    Publish<&TCustomQuickBtn::SetBottomRightCorner>(C, "BottomRightCorner");
    Publish<&TCustomQuickBtn::SetBottomLeftCorner>(C, "BottomLeftCorner");
    Publish<&TCustomQuickBtn::SetAllCorners>(C, "AllCorners");
    RegisterComponentProperty(C, "Glyph", [](TComponent* Btn, const TPropValue& V, TReader&) {
        TDIB Decoded;
        ReadBitmapValue(V, Decoded);
        CheckedCast<TCustomQuickBtn>(Btn)->SetGlyph(&Decoded);
    });
    Publish<&TCustomQuickBtn::SetBmpList>(C, "BmpList");
    Publish<&TCustomQuickBtn::SetNumGlyphs>(C, "NumGlyphs");
    Publish<&TCustomQuickBtn::SetILIndex>(C, "ILIndex");
    Publish<&TCustomQuickBtn::SetSourceButton>(C, "SourceButton");
    Publish<&TCustomQuickBtn::SetGroupIndex>(C, "GroupIndex");
    Publish<&TControl::OnMouseActivate>(C, "OnMouseActivate");
    RegisterQuickFontProperties(C, &BtnFont);

    const std::string B = "TQuickBtn";
    RegisterComponentClass(B, C, &ComponentFactory<TQuickBtn>);
    Publish<&TQuickBtn::SetDown>(B, "Down");
    Publish<&TCustomQuickBtn::SetStayDown>(B, "StayDown");
    Publish<&TCustomQuickBtn::SetPopupAlign>(B, "PopupAlign");
    Publish<&TCustomQuickBtn::SetPopupButton>(B, "PopupButton");
    Publish<&TCustomQuickBtn::BeforePopup>(B, "BeforePopup");
    Publish<&TQuickBtn::OnGetText>(B, "OnGetText");
    Publish<&TCustomQuickBtn::OnPaint>(B, "OnPaint");
    Publish<&TCustomQuickBtn::OnPaintCaption>(B, "OnPaintCaption");
}
