// Where the controls meet the toolkit's popup menus.
//
// The menus show each open level in a glass form, and the forms sit above
// the controls, so the menu classes live in their own library above the
// forms. Buttons open them and windowed controls ask whether one is open
// (their gesture answer depends on it) through this header: the menu
// library derives TQuickPopupMenu from TQuickPopupBase and installs its
// hooks when it starts.
#pragma once

#include "formlib/Events.h"
#include "formlib/Graphics.h"
#include "formlib/IdentNames.h"
#include "formlib/Menus.h"
#include "formlib/Types.h"

#include <cstdint>

class TCustomForm;

// Which side of the opener a menu opens on.
enum TPopupAlign : uint8_t { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };
template <>
struct TEnumNames<TPopupAlign> {
    static constexpr TIdentName Names[] = {{L"Popup_Right", Popup_Right},
                                           {L"Popup_Bottom", Popup_Bottom},
                                           {L"Popup_Normal", Popup_Normal},
                                           {L"Popup_Left", Popup_Left},
                                           {L"Popup_Top", Popup_Top}};
};

// (Sender menu, the window that opened or is about to close)
using TPopupWindowEvent = TEvent<TObject*, TObject*>;

// What an opener may change on a toolkit menu besides what every popup
// menu has. The window arguments are the ones the menu passes to its
// OnOpenWindow handler.
class TQuickPopupBase : public TPopupMenu {
public:
    explicit TQuickPopupBase(TComponent* AOwner) : TPopupMenu(AOwner) {}

    TPopupAlign PopupAlign() const { return FPopupAlign; }
    void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }

    // A window was created and got its look; the handler may change the look
    // before the window is laid out.
    TPopupWindowEvent OnOpenWindow;

    // The look of an opened window made from an opener's colours (base and
    // hot colour), and its text colours faded towards their backgrounds by
    // T / 256.
    virtual void SetWindowColorsFromBase(TObject* Window, TColor Base, TColor Hot) = 0;
    virtual void FadeWindowColors(TObject* Window, int T) = 0;

private:
    TPopupAlign FPopupAlign = Popup_Right;
};

// The process's open toolkit menu, as far as controls need to know it.
// Without the menu library (or before it starts) no menu is ever open.
namespace QuickMenus {

struct THooks {
    bool (*IsMenuOpen)();
    // Closes the open menu when it closes on any outside input and answers
    // whether it did.
    bool (*CloseIfClickAnyOutside)();
    // Whether the form is one of an open menu's windows.
    bool (*IsMenuWindow)(const TCustomForm* Form);
};

// The menu library installs its hooks at start and passes nullptr at
// shutdown; the record must outlive the installation.
void Install(const THooks* Hooks);

bool IsMenuOpen();
bool CloseIfClickAnyOutside();
bool IsMenuWindow(const TCustomForm* Form);

}   // namespace QuickMenus
