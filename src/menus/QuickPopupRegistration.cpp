// The toolkit's popup menu and its items for the form-description reader.
// Items nest in their menu's block as the platform's items do, each a
// component of the form.
#include "menus/QuickPopup.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"

namespace {

constexpr TIdentName PopupOptionNames[] = {
    {L"poHideGutter", poHideGutter},         {L"poHideSubArrows", poHideSubArrows},
    {L"poMultiAlphaBlend", poMultiAlphaBlend}, {L"poSingleColumn", poSingleColumn},
    {L"poScrollOnMouseWheel", poScrollOnMouseWheel}, {L"poClickAnyOutside", poClickAnyOutside},
    {L"poEatClicks", poEatClicks}};

constexpr TIdentName MenuItemFlagNames[] = {
    {L"qmfNormalCaption", qmfNormalCaption},       {L"qmfStartEllipsis", qmfStartEllipsis},
    {L"qmfEndEllipsis", qmfEndEllipsis},           {L"qmfClickIfInvisible", qmfClickIfInvisible},
    {L"qmfNoAnim", qmfNoAnim},                     {L"qmfHideIfChild", qmfHideIfChild},
    {L"qmfDraggable", qmfDraggable},               {L"qmfNoClick", qmfNoClick},
    {L"qmfNoClose", qmfNoClose}};

}   // namespace

void RegisterQuickPopupClasses()
{
    RegisterFormLibClasses();
    if (IsComponentClassRegistered("TQuickPopupMenu")) return;
    const std::string P = "TQuickPopupMenu";
    RegisterComponentClass(P, "TPopupMenu", &ComponentFactory<TQuickPopupMenu>);
    Publish<TSetOf<PopupOptionNames>, &TQuickPopupMenu::SetOptions>(P, "Options");
    Publish<&TQuickPopupMenu::OnOpenWindow>(P, "OnOpenWindow");
    Publish<&TQuickPopupMenu::OnCloseWindow>(P, "OnCloseWindow");
    Publish<&TQuickPopupMenu::OnSelectItem>(P, "OnSelectItem");
    Publish<&TQuickPopupMenu::OnCloseMenu>(P, "OnCloseMenu");

    // ImageIndex is the platform item's, republished with its default -1.
    const std::string I = "TQuickMenuItem";
    RegisterComponentClass(I, "TMenuItem", &ComponentFactory<TQuickMenuItem>);
    Publish<TSetOf<MenuItemFlagNames>, &TQuickMenuItem::Flags>(I, "Flags");
}
