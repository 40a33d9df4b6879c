// The label's, the selector's and the bordered control's classes and
// published properties for the form-description reader.
#include "controls/CommonQuickControls.h"

#include "formlib/Published.h"
#include "text/QuickFont_Props.h"

namespace {

// Handed to RegisterQuickFontProperties below, so that the shared font properties can reach a
// label's font from a plain component pointer.
TQuickFont* LabelFont(TComponent* C) { return CheckedCast<TQuickLabel>(C)->QuickFont(); }

} // namespace

void RegisterCommonControlClasses()
{
    RegisterQuickControlClasses();
    // The label is the first class registered below, so finding it means an earlier call already
    // ran this block, and a repeated call adds nothing here.
    if (IsComponentClassRegistered("TQuickLabel")) return;
    const std::string L = "TQuickLabel";
    RegisterComponentClass(L, "TQuickGraphicControl", &ComponentFactory<TQuickLabel>);
    Publish<&TQuickLabel::SetStyle>(L, "Style");
    Publish<&TQuickLabel::SetAlignment>(L, "Alignment");
    Publish<&TQuickLabel::SetLayout>(L, "Layout");
    Publish<TSetOf<LabelOptionNames>, &TQuickLabel::SetOptions>(L, "Options");
    RegisterQuickFontProperties(L, &LabelFont);
    Publish<&TControl::OnMouseActivate>(L, "OnMouseActivate");

    // The null factory gives the selector a name and a published property, but no way to create
    // one from a description.
    RegisterComponentClass("TCustomSelector", "TQuickGraphicControl", nullptr);
    Publish<&TCustomSelector::SetHighVisibility>("TCustomSelector", "HighVisibility");

    const std::string B = "TQuickBorderedControl";
    RegisterComponentClass(B, "TExtraQuickCustomControl", &ComponentFactory<TQuickBorderedControl>);
    Publish<&TQuickBorderedControl::SetBorderStyle>(B, "BorderStyle");
    Publish<&TQuickBorderedControl::SetBevelDepth>(B, "BevelDepth");
}
