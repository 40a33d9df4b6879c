/*
 * Tells the form-description reader which component classes exist, how they are created and which
 * of their values a description may set. RegisterFormLibClasses is the entry point: it runs the
 * helpers for controls, forms and menus, which enter classes by name and ancestor name and then
 * their properties into the registry kept in FormReader.cpp. A property is published once on a
 * base class and reaches the descendants through the ancestor chain, so it is not repeated for
 * them. Where a setter cannot take the value as written, a name table, a converter or a lambda
 * turns it into the setter's argument first.
 */
#include "formlib/FormLibRegistration.h"

#include "formlib/Controls.h"
#include "formlib/Forms.h"
#include "formlib/Icon.h"
#include "formlib/Menus.h"

namespace {

// Charsets that a description may give by name. One that is not in this table has to be given as a
// number, since IdentValue raises the invalid-value error for an unknown name.
constexpr TIdentName CharsetNames[] = {
    {L"DEFAULT_CHARSET", DEFAULT_CHARSET}, {L"ANSI_CHARSET", ANSI_CHARSET},
    {L"SYMBOL_CHARSET", SYMBOL_CHARSET},   {L"OEM_CHARSET", OEM_CHARSET}};

// Like the two tables below, this one is handed to TSetOf as a template argument, so it needs
// static storage and cannot become an ordinary local of RegisterControl.
constexpr TIdentName GestureNames[] = {{L"igZoom", igZoom}, {L"igPan", igPan}, {L"igRotate", igRotate},
                                       {L"igTwoFingerTap", igTwoFingerTap}, {L"igPressAndTap", igPressAndTap}};
constexpr TIdentName GestureOptionNames[] = {
    {L"igoPanSingleFingerHorizontal", igoPanSingleFingerHorizontal},
    {L"igoPanSingleFingerVertical", igoPanSingleFingerVertical},
    {L"igoPanInertia", igoPanInertia}, {L"igoPanGutter", igoPanGutter},
    {L"igoParentPassthrough", igoParentPassthrough}};
constexpr TIdentName TabletOptionNames[] = {
    {L"toPressAndHold", toPressAndHold},         {L"toPenTapFeedback", toPenTapFeedback},
    {L"toPenBarrelFeedback", toPenBarrelFeedback}, {L"toFlicks", toFlicks},
    {L"toSmoothScrolling", toSmoothScrolling},   {L"toFlickFallbackKeys", toFlickFallbackKeys},
    {L"toTouchUIForceOn", toTouchUIForceOn},     {L"toTouchUIForceOff", toTouchUIForceOff},
    {L"toTouchSwitch", toTouchSwitch}};

void RegisterControl()
{
    const std::string C = "TControl";
    // The null factory lets the class serve as an ancestor only: a description that nests a
    // TControl is refused with "Class TControl cannot be created", while descendants still find
    // the properties published here.
    RegisterComponentClass(C, "TComponent", nullptr);
    Publish<&TControl::SetLeft>(C, "Left");
    Publish<&TControl::SetTop>(C, "Top");
    Publish<&TControl::SetWidth>(C, "Width");
    Publish<&TControl::SetHeight>(C, "Height");
    Publish<&TControl::SetClientWidth>(C, "ClientWidth");
    Publish<&TControl::SetClientHeight>(C, "ClientHeight");
    Publish<&TControl::SetText>(C, "Caption");
    // Caption and Text are two names for the same value. The setters run in the text's order, so
    // when a description gives both, the later line wins.
    Publish<&TControl::SetText>(C, "Text");
    Publish<&TControl::SetHint>(C, "Hint");
    Publish<&TControl::SetVisible>(C, "Visible");
    Publish<&TControl::SetEnabled>(C, "Enabled");
    Publish<TColorValue, &TControl::SetColor>(C, "Color");
    Publish<&TControl::SetParentColor>(C, "ParentColor");
    Publish<&TControl::SetParentFont>(C, "ParentFont");
    Publish<&TControl::SetShowHint>(C, "ShowHint");
    Publish<&TControl::SetParentShowHint>(C, "ParentShowHint");
    Publish<&TControl::SetCursor>(C, "Cursor");
    // The first member gets the font of the control and the second sets a value on it. The dotted
    // name is one plain registry key: the parser reads "Font.Name" as a single identifier, and
    // nothing looks up "Font" by itself.
    Publish<&TControl::Font, &TFont::SetName>(C, "Font.Name");
    Publish<&TControl::Font, &TFont::SetHeight>(C, "Font.Height");
    Publish<&TControl::Font, &TFont::SetSize>(C, "Font.Size");
    Publish<TColorValue, &TControl::Font, &TFont::SetColor>(C, "Font.Color");
    // A number or a charset's name.
    RegisterComponentProperty(C, "Font.Charset", [](TComponent* Instance, const TPropValue& V, TReader&) {
        // A value that is not a number must be an identifier from the table; a quoted string is
        // refused by IdentValue. The cast below keeps the low 8 bits of the number.
        int Cs = V.Kind == TPropValue::vkInt ? V.AsInt() : IdentValue(V, CharsetNames);
        CheckedCast<TControl>(Instance)->Font()->SetCharset(uint8_t(Cs));
    });
    Publish<TSetOf<FontStyleNames>, &TControl::Font, &TFont::SetStyle>(C, "Font.Style");
    Publish<&TControl::SetAlign>(C, "Align");
    Publish<TSetOf<AnchorNames>, &TControl::SetAnchors>(C, "Anchors");
    Publish<&TControl::SetAlignWithMargins>(C, "AlignWithMargins");
    Publish<&TControl::Margins, &TMargins::SetBounds>(C, "Margins");
    Publish<&TControl::SetPopupMenu>(C, "PopupMenu");
    Publish<&TControl::OnClick>(C, "OnClick");
    Publish<&TControl::OnDblClick>(C, "OnDblClick");
    Publish<&TControl::OnMouseDown>(C, "OnMouseDown");
    Publish<&TControl::OnMouseUp>(C, "OnMouseUp");
    Publish<&TControl::OnMouseMove>(C, "OnMouseMove");
    Publish<&TControl::OnMouseWheel>(C, "OnMouseWheel");
    Publish<&TControl::OnMouseEnter>(C, "OnMouseEnter");
    Publish<&TControl::OnMouseLeave>(C, "OnMouseLeave");
    Publish<&TControl::OnResize>(C, "OnResize");
    Publish<&TControl::OnContextPopup>(C, "OnContextPopup");
    Publish<&TControl::OnMouseWheelUp>(C, "OnMouseWheelUp");
    Publish<&TControl::OnMouseWheelDown>(C, "OnMouseWheelDown");
    Publish<&TControl::OnCanResize>(C, "OnCanResize");
    Publish<&TControl::OnGesture>(C, "OnGesture");
    Publish<TSetOf<GestureNames>, &TControl::Touch, &TTouchManager::InteractiveGestures>(C, "Touch.InteractiveGestures");
    Publish<TSetOf<GestureOptionNames>, &TControl::Touch, &TTouchManager::InteractiveGestureOptions>(
        C, "Touch.InteractiveGestureOptions");
    Publish<TSetOf<TabletOptionNames>, &TControl::Touch, &TTouchManager::TabletOptions>(C, "Touch.TabletOptions");
    Publish<&TControl::Touch, &TTouchManager::ParentTabletOptions>(C, "Touch.ParentTabletOptions");
    Publish<&TControl::Touch, &TTouchManager::GestureManager>(C, "Touch.GestureManager");
    Publish<&TControl::DragKind>(C, "DragKind");
    Publish<&TControl::DragMode>(C, "DragMode");
    Publish<&TControl::SetUndockWidth>(C, "UndockWidth");
    Publish<&TControl::SetUndockHeight>(C, "UndockHeight");
    Publish<&TControl::OnStartDock>(C, "OnStartDock");
    Publish<&TControl::OnEndDock>(C, "OnEndDock");
    Publish<&TControl::DragCursor>(C, "DragCursor");
    Publish<&TControl::OnStartDrag>(C, "OnStartDrag");
    Publish<&TControl::OnDragOver>(C, "OnDragOver");
    Publish<&TControl::OnDragDrop>(C, "OnDragDrop");
    Publish<&TControl::OnEndDrag>(C, "OnEndDrag");

    // What is published from here on is for windowed controls. A TGraphicControl descends from
    // TControl directly, so a TabStop line in one fails with "Property TabStop does not exist in
    // TGraphicControl".
    const std::string W = "TWinControl";
    RegisterComponentClass(W, "TControl", nullptr);
    Publish<&TWinControl::SetTabStop>(W, "TabStop");
    Publish<&TWinControl::SetTabOrder>(W, "TabOrder");
    Publish<&TWinControl::Padding, &TMargins::SetBounds>(W, "Padding");
    Publish<&TWinControl::OnKeyDown>(W, "OnKeyDown");
    Publish<&TWinControl::OnKeyUp>(W, "OnKeyUp");
    Publish<&TWinControl::OnKeyPress>(W, "OnKeyPress");
    Publish<&TWinControl::OnEnter>(W, "OnEnter");
    Publish<&TWinControl::OnExit>(W, "OnExit");
    Publish<&TWinControl::OnAlignPosition>(W, "OnAlignPosition");
    Publish<&TWinControl::UseDockManager>(W, "UseDockManager");

    // These two classes have factories, so a description can nest them as they are, unlike the two
    // bases above.
    RegisterComponentClass("TGraphicControl", "TControl", &ComponentFactory<TGraphicControl>);
    RegisterComponentClass("TCustomControl", "TWinControl", &ComponentFactory<TCustomControl>);
}

// Both form classes get a null factory, because a form is the root of a description and its object
// exists before the text is read; a form nested inside another component is refused. TForm
// publishes nothing here and finds its properties through TCustomForm.
void RegisterForm()
{
    const std::string F = "TCustomForm";
    RegisterComponentClass(F, "TWinControl", nullptr);
    RegisterComponentClass("TForm", F, nullptr);
    Publish<&TCustomForm::SetBorderStyle>(F, "BorderStyle");
    Publish<TSetOf<BorderIconNames>, &TCustomForm::SetBorderIcons>(F, "BorderIcons");
    Publish<&TCustomForm::SetPosition>(F, "Position");
    Publish<&TCustomForm::SetWindowState>(F, "WindowState");
    Publish<&TCustomForm::SetFormStyle>(F, "FormStyle");
    Publish<&TCustomForm::Scaled>(F, "Scaled");
    Publish<&TCustomForm::PixelsPerInch>(F, "PixelsPerInch");
    Publish<&TCustomForm::TextHeight>(F, "TextHeight");
    Publish<&TCustomForm::OldCreateOrder>(F, "OldCreateOrder");
    Publish<&TCustomForm::KeyPreview>(F, "KeyPreview");
    Publish<&TCustomForm::ScreenSnap>(F, "ScreenSnap");
    Publish<&TCustomForm::SnapBuffer>(F, "SnapBuffer");
    Publish<&TCustomForm::DefaultMonitor>(F, "DefaultMonitor");
    Publish<&TCustomForm::SetActiveControl>(F, "ActiveControl");
    Publish<&TCustomForm::OnCreate>(F, "OnCreate");
    Publish<&TCustomForm::OnDestroy>(F, "OnDestroy");
    Publish<&TCustomForm::OnShow>(F, "OnShow");
    Publish<&TCustomForm::OnHide>(F, "OnHide");
    Publish<&TCustomForm::OnActivate>(F, "OnActivate");
    Publish<&TCustomForm::OnDeactivate>(F, "OnDeactivate");
    Publish<&TCustomForm::OnPaint>(F, "OnPaint");
    Publish<&TCustomForm::OnClose>(F, "OnClose");
    Publish<&TCustomForm::OnCloseQuery>(F, "OnCloseQuery");
    Publish<&TCustomForm::HelpFile>(F, "HelpFile");
    Publish<&TCustomForm::SetMenu>(F, "Menu");
    Publish<&TCustomForm::SetWindowMenu>(F, "WindowMenu");
    Publish<&TCustomForm::SetObjectMenuItem>(F, "ObjectMenuItem");
    Publish<&TCustomForm::OnHelp>(F, "OnHelp");
    // An .ico file as binary data, under its own name and its streamed one.
    for (const char* Name : {"Icon", "Icon.Data"})
        RegisterComponentProperty(F, Name, [](TComponent* Instance, const TPropValue& V, TReader&) {
            // Read aside, so that a damaged file leaves the form's icon as it was.
            TMemoryStream S;
            // AsBinary raises the invalid-value error for any other kind of value, so at that
            // point too the form has not been touched.
            S.Memory() = V.AsBinary();
            TIcon Read;
            Read.LoadFromStream(S);
            // Read is destroyed when this setter returns, so SetIcon has to take what it needs
            // from it and must not keep the pointer.
            CheckedCast<TCustomForm>(Instance)->SetIcon(&Read);
        });
}

// TMenu is only the common ancestor: AutoLineReduction is published there once for both popup and
// main menus, and the classes below it carry the factories.
void RegisterMenus()
{
    RegisterComponentClass("TMenu", "TComponent", nullptr);
    Publish<&TMenu::SetAutoLineReduction>("TMenu", "AutoLineReduction");

    const std::string P = "TPopupMenu";
    RegisterComponentClass(P, "TMenu", &ComponentFactory<TPopupMenu>);
    Publish<&TPopupMenu::SetAlignment>(P, "Alignment");
    Publish<&TPopupMenu::AutoPopup>(P, "AutoPopup");
    Publish<&TPopupMenu::TrackButton>(P, "TrackButton");
    Publish<&TPopupMenu::HelpContext>(P, "HelpContext");
    Publish<&TPopupMenu::OnPopup>(P, "OnPopup");

    // Its items nest in its block, as a popup menu's do.
    const std::string B = "TMainMenu";
    RegisterComponentClass(B, "TMenu", &ComponentFactory<TMainMenu>);
    Publish<&TMainMenu::OnChange>(B, "OnChange");

    // A menu item descends from TComponent, not TControl, so it inherits only what TComponent
    // publishes. Names such as Caption, Hint, Enabled and Visible therefore have to be published
    // again with the item's own setters.
    const std::string I = "TMenuItem";
    RegisterComponentClass(I, "TComponent", &ComponentFactory<TMenuItem>);
    Publish<&TMenuItem::SetCaption>(I, "Caption");
    Publish<&TMenuItem::SetChecked>(I, "Checked");
    Publish<&TMenuItem::SetRadioItem>(I, "RadioItem");
    Publish<&TMenuItem::SetGroupIndex>(I, "GroupIndex");
    Publish<&TMenuItem::SetAutoCheck>(I, "AutoCheck");
    Publish<&TMenuItem::SetDefault>(I, "Default");
    Publish<&TMenuItem::SetEnabled>(I, "Enabled");
    Publish<&TMenuItem::SetVisible>(I, "Visible");
    Publish<&TMenuItem::SetBreak>(I, "Break");
    // A number, or the text of the shortcut ("Ctrl+S").
    RegisterComponentProperty(I, "ShortCut", [](TComponent* Instance, const TPropValue& V, TReader&) {
        TShortCut SC = V.Kind == TPropValue::vkInt ? TShortCut(V.AsInt()) : TextToShortCut(V.AsString());
        // Zero written as a number is accepted and passed on. Zero that comes out of
        // TextToShortCut is taken as text it could not read and is refused, so that a misspelt
        // shortcut is not dropped in silence.
        if (SC == 0 && V.Kind != TPropValue::vkInt) throw EReadError("Invalid property value");
        CheckedCast<TMenuItem>(Instance)->SetShortCut(SC);
    });
    Publish<&TMenuItem::SetHint>(I, "Hint");
    Publish<&TMenuItem::SetHelpContext>(I, "HelpContext");
    Publish<&TMenuItem::SetImageIndex>(I, "ImageIndex");
    Publish<&TMenuItem::SetAutoLineReduction>(I, "AutoLineReduction");
    Publish<&TMenuItem::OnClick>(I, "OnClick");
    Publish<&TMenuItem::OnMeasureItem>(I, "OnMeasureItem");
    Publish<&TMenuItem::OnDrawItem>(I, "OnDrawItem");
    Publish<&TMenuItem::OnAdvancedDrawItem>(I, "OnAdvancedDrawItem");
}

}   // namespace

void RegisterFormLibClasses()
{
    // Besides repeating the work, a second run would raise the registry's generation with each
    // registration and make the reader compile its cached descriptions again. The flag is set
    // before the work starts, so a call that arrives during it returns at once.
    static bool Done = false;
    if (Done) return;
    Done = true;
    // The empty ancestor name ends the chain that the reader climbs in search of a property. Tag,
    // published on this class, is thereby found from every class whose chain leads here.
    RegisterComponentClass("TComponent", "", nullptr);
    Publish<&TComponent::Tag>("TComponent", "Tag");
    RegisterControl();
    RegisterForm();
    RegisterMenus();
}
