// The menu bar for the form-description reader.
#include "menus/NewMenu.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Menus.h"
#include "formlib/Published.h"
#include "text/QuickFont_Props.h"

// Pairs each style's name with its value for the published Style property; a new style needs an
// entry here too.
template <>
struct TEnumNames<TNewMenuStyle> {
    static constexpr TIdentName Names[] = {
        {L"CS_Normal", CS_Normal}, {L"CS_OwnerDraw", CS_OwnerDraw}, {L"CS_Sober", CS_Sober},
        {L"CS_Transparent", CS_Transparent}};
};

namespace {

TQuickFont* BarFont(TComponent* C) { return CheckedCast<TNewMenu>(C)->QuickFont(); }

}   // namespace

void RegisterNewMenuClasses()
{
    // The bases come first because TNewMenu is registered below with TQuickCustomControl as its
    // parent.
    RegisterQuickControlClasses();
    if (IsComponentClassRegistered("TNewMenu")) return;
    const std::string N = "TNewMenu";
    RegisterComponentClass(N, "TQuickCustomControl", &ComponentFactory<TNewMenu>);
    RegisterQuickFontProperties(N, &BarFont);
    Publish<TColorValue, &TNewMenu::ExtraColor>(N, "ExtraColor");
    // Style and MirrorMenu go through their setters, so assigning them also updates the
    // transparency flag or rebuilds the entries; ExtraColor is a plain field.
    Publish<&TNewMenu::SetStyle>(N, "Style");
    Publish<&TNewMenu::SetMirrorMenu>(N, "MirrorMenu");
    Publish<&TControl::OnMouseActivate>(N, "OnMouseActivate");
    Publish<&TNewMenu::OnPaint>(N, "OnPaint");
    Publish<&TNewMenu::OnPopup>(N, "OnPopup");
}
