// Menu items in a tree, and the popup menu that shows them.
//
// FIXME: the command dispatch window the toolkit's popup menus steer, item
// bitmaps and owner drawing are not here yet; Popup shows the tree through
// the system's TrackPopupMenuEx and runs the chosen item's Click.
#pragma once

#include "formlib/Classes.h"
#include "formlib/Types.h"

#include <windows.h>

#include <string>
#include <vector>

using TShortCut = uint16_t;   // virtual key in the low byte, scMeta bits above
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };
enum TMenuItemAutoFlag : uint8_t { maAutomatic, maManual, maParent };
enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Leaves its parent item and frees its own items.
    ~TMenuItem() override;

    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems[size_t(Index)]; }
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    int IndexOf(TMenuItem* Item) const;

    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& Value);
    // "-" makes a separator line.
    bool IsLine() const { return FCaption == L"-"; }
    TShortCut ShortCut = 0;
    bool Checked = false;
    bool RadioItem = false;
    bool Default = false;
    bool Enabled = true;
    bool Visible = true;
    bool Break = false;
    int GroupIndex = 0;
    int Command() const { return FCommand; }
    TMenuItemAutoFlag AutoLineReduction = maParent;

    // Checks a radio item and unchecks the others of its group.
    void SetChecked(bool Value);
    virtual void Click();
    TNotifyEvent OnClick;

    // The item of a command identifier anywhere below, or null.
    TMenuItem* FindCommand(int Command);

private:
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
    std::wstring FCaption;
    int FCommand;
};

// The caption without its "&" accelerator marks ("&&" is one "&").
std::wstring StripHotkey(const std::wstring& Caption);
// The accelerator character of a caption, or 0.
wchar_t GetHotkey(const std::wstring& Caption);
std::wstring ShortCutToText(TShortCut ShortCut);

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return FItems; }
    TMenuItemAutoFlag AutoLineReduction = maAutomatic;
    // Builds a system menu of the visible items (lines reduced: none at the
    // start or end, never two together); the caller destroys it.
    HMENU BuildHandle(bool Popup = true);

private:
    TMenuItem* FItems;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    TPopupAlignment Alignment = paLeft;
    bool AutoPopup = true;
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    TPoint PopupPoint() const { return FPopupPoint; }
    // OnPopup, then the menu at the screen point, then the chosen item's
    // Click.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
};
