// Menu items in a tree, the menus that hold them, and the popup menu.
//
// The item tree is the model; a native menu is only one way to show it. A
// menu builds its native menu (GetHandle) on first use and again after any
// item changed; classes that show the tree themselves answer 0 from
// GetHandle and never build one.
//
// Commands. Every item has a command number, unique in the process (1 to
// 65535). Choosing an item of a popup menu, whoever shows it, means posting
// WM_COMMAND with that number to the popup list's dispatch window
// (GetPopupList()->Window()); the window asks each popup menu to DispatchCommand
// it, which runs the item's Click. A native popup's submenu that opens
// (WM_INITMENUPOPUP at the same window) first runs its item's Click, so that
// an OnClick can fill the submenu before it shows.
//
// Lines. A caption beginning with "-" is a line (IsLine): exactly "-" is a
// separator, "-" followed by text a title. Line reduction (RethinkLines)
// touches separators only: it hides a separator at the start or the end of
// the visible items and one that follows another shown separator, and shows
// the others; while reduction is on, it owns the Visible of separators.
// Titles count as content.
#pragma once

#include "formlib/Classes.h"
#include "formlib/IdentNames.h"
#include "formlib/Controls.h"
#include "formlib/Types.h"

#include <windows.h>

#include <string>
#include <vector>

using TShortCut = uint16_t;   // virtual key in the low byte, the sc… bits above
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
// Where an item's children are reduced: by themselves (maAutomatic), not
// at all (maManual), or as the parent item (maParent; the root item asks
// its menu).
enum TMenuItemAutoFlag : uint8_t { maAutomatic, maManual, maParent };
template <>
struct TEnumNames<TMenuItemAutoFlag> {
    static constexpr TIdentName Names[] = {{L"maAutomatic", maAutomatic}, {L"maManual", maManual}, {L"maParent", maParent}};
};
// mbBreak starts a new column, mbBarBreak a new column after a bar.
enum TMenuBreak : uint8_t { mbNone, mbBreak, mbBarBreak };
template <>
struct TEnumNames<TMenuBreak> {
    static constexpr TIdentName Names[] = {{L"mbNone", mbNone}, {L"mbBreak", mbBreak}, {L"mbBarBreak", mbBarBreak}};
};
// Which edge of the menu lies at the popup point's x.
enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };
template <>
struct TEnumNames<TPopupAlignment> {
    static constexpr TIdentName Names[] = {{L"paLeft", paLeft}, {L"paRight", paRight}, {L"paCenter", paCenter}};
};
enum TTrackButton : uint8_t { tbRightButton, tbLeftButton };
template <>
struct TEnumNames<TTrackButton> {
    static constexpr TIdentName Names[] = {{L"tbRightButton", tbRightButton}, {L"tbLeftButton", tbLeftButton}};
};
enum TFindItemKind : uint8_t { fkCommand, fkHandle, fkShortCut };

using TOwnerDrawState = uint16_t;
enum : TOwnerDrawState {
    odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8, odFocused = 0x10, odDefault = 0x20,
    odHotLight = 0x40, odInactive = 0x80, odNoAccel = 0x100, odNoFocusRect = 0x200,
};

class TMenu;
class TMenuItem;

// (Sender, canvas, var width, var height)
using TMenuMeasureItemEvent = TEvent<TObject*, TCanvas*, int&, int&>;
// (Sender, canvas, rectangle, selected)
using TMenuDrawItemEvent = TEvent<TObject*, TCanvas*, TRect, bool>;
using TAdvancedMenuDrawItemEvent = TEvent<TObject*, TCanvas*, TRect, TOwnerDrawState>;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Leaves its parent item, frees its own items and gives back its
    // command number.
    ~TMenuItem() override;

    // --- the tree
    int Count() const { return int(FItems.size()); }
    // Index is not checked.
    TMenuItem* Items(int Index) const { return FItems[size_t(Index)]; }
    TMenuItem* Parent() const { return FParent; }
    // Raise EMenuError "Menu inserted twice" for an item that has a parent
    // and "Menu index out of range" for a bad index.
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // A menu takes the item into its Items, an item as a child.
    void SetParentComponent(TComponent* Value) override;
    // Takes the item out without freeing it; EMenuError "Sub-menu is not in
    // menu" when it is not a child.
    void Remove(TMenuItem* Item);
    // Takes the item at Index out and frees it.
    void Delete(int Index);
    // Frees every child.
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    void SetMenuIndex(int Value);
    // The child whose caption without accelerator marks equals ACaption
    // (case-blind), or null.
    TMenuItem* Find(const std::wstring& ACaption) const;
    // The menu at the root of the tree, or null for a free item.
    TMenu* GetParentMenu() const;

    // --- what the item shows; each setter compares first
    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& Value);
    // A caption that begins with "-" (see the file's comment).
    virtual bool IsLine() const;
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the other radio items of its group:
    // the siblings with the same GroupIndex.
    void SetChecked(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    // Click toggles Checked first.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value);
    // At most one default item among siblings: setting one clears the
    // others.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TMenuBreak Break() const { return FBreak; }
    void SetBreak(TMenuBreak Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TMenuItemAutoFlag AutoLineReduction() const { return FAutoLineReduction; }
    void SetAutoLineReduction(TMenuItemAutoFlag Value);
    // Whether this item's children are reduced, maParent resolved.
    bool ReducesLines() const;
    // Reduces the lines among the children (not deeper); answers whether a
    // separator's visibility changed.
    bool RethinkLines();

    int Command() const { return FCommand; }

    // Nothing when disabled; else AutoCheck's toggle, then OnClick.
    virtual void Click();
    // The native submenu of this item within its menu's native menu (built
    // when needed), or 0: a free item or one without children.
    virtual HMENU GetHandle();
    // Whether the item's shortcut may click it: the item and all its
    // parents visible, the parents enabled.
    virtual bool IsVisibleOnPath() const;

    TNotifyEvent OnClick;
    TMenuMeasureItemEvent OnMeasureItem;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

protected:
    // Something the native menu shows changed.
    void MenuChanged();

private:
    friend class TMenu;
    void TurnSiblingsOff();
    TMenuItem* FindItem(intptr_t Value, TFindItemKind Kind);

    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;   // set on the root item of a menu only
    std::vector<TMenuItem*> FItems;
    std::wstring FCaption;
    std::wstring FHint;
    TShortCut FShortCut = 0;
    int FCommand;
    int FGroupIndex = 0;
    int FHelpContext = 0;
    int FImageIndex = -1;
    bool FChecked = false;
    bool FRadioItem = false;
    bool FAutoCheck = false;
    bool FDefault = false;
    bool FEnabled = true;
    bool FVisible = true;
    TMenuBreak FBreak = mbNone;
    TMenuItemAutoFlag FAutoLineReduction = maParent;
    HMENU FSubHandle = nullptr;   // in the menu's native menu; not owned
};

// The caption without its "&" accelerator marks ("&&" is one "&").
std::wstring StripHotkey(const std::wstring& Caption);
// The accelerator character of a caption, upper case, or 0.
wchar_t GetHotkey(const std::wstring& Caption);
// Whether Key (compared case-blind) is the caption's accelerator.
bool IsAccel(wchar_t Key, const std::wstring& Caption);

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+Shift+Alt+" as they apply, then the key's name: letters and digits
// as themselves, "F1" … "F24", "BkSp", "Tab", "Enter", "Esc", "Space",
// "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down", "Ins",
// "Del"; other keys by the keyboard's name for them. Empty for no key.
std::wstring ShortCutToText(TShortCut ShortCut);
// The reverse of ShortCutToText (names compared case-blind); 0 when the
// text names no key.
TShortCut TextToShortCut(const std::wstring& Text);

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return FItems; }
    TMenuItemAutoFlag AutoLineReduction() const { return FAutoLineReduction; }
    // maParent counts as maAutomatic here.
    void SetAutoLineReduction(TMenuItemAutoFlag Value);

    // The native menu of the visible items, lines reduced first (kept; the
    // menu destroys it). Rebuilt after an item changed.
    virtual HMENU GetHandle();
    HMENU Handle() { return GetHandle(); }

    // The key message (WM_KEYDOWN or WM_SYSKEYDOWN) as a shortcut: the first
    // item with that shortcut whose path is visible is clicked when it is
    // enabled. Answers whether an item was clicked.
    virtual bool IsShortCut(const TMessage& Message);
    // The item of a command number, a native submenu (the HMENU as a
    // number) or a shortcut, or null.
    TMenuItem* FindItem(intptr_t Value, TFindItemKind Kind);
    // Clicks the item of the command; false when the menu has none.
    bool DispatchCommand(int Command);
    // A native submenu is about to open: its item's Click runs and the
    // submenu is filled again. False when the menu has no such submenu.
    bool DispatchPopup(HMENU Submenu);
    // An item changed; the native menu is rebuilt when next needed.
    virtual void ItemsChanged() { FHandleDirty = true; }

protected:
    void DestroyNativeMenu();
    // The kind of native menu GetHandle builds: a popup menu here.
    virtual HMENU CreateNativeMenu() { return CreatePopupMenu(); }
    bool HandleDirty() const { return FHandleDirty; }
    // The native menu as it is, without building one.
    HMENU NativeMenu() const { return FHandle; }
    // Hands the native menu over to the caller, who destroys it; the next
    // GetHandle builds a new one.
    HMENU ReleaseNativeMenu();

private:
    TMenuItem* FItems;
    TMenuItemAutoFlag FAutoLineReduction = maAutomatic;
    HMENU FHandle = nullptr;
    bool FHandleDirty = true;
};

class TPopupMenu : public TMenu {
public:
    // Joins PopupList.
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value);
    bool AutoPopup = true;
    TTrackButton TrackButton = tbRightButton;
    int HelpContext = 0;
    // The component the menu was opened for (a control's context menu sets
    // it); cleared when that component dies.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    // The screen point of the last Popup.
    TPoint PopupPoint() const { return FPopupPoint; }
    // Remembers the point, runs DoPopup (OnPopup), then shows the native
    // menu there with the dispatch window as its owner. Returns when the
    // menu has closed and the chosen item's Click has run.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;

protected:
    // The step before the menu shows: OnPopup.
    virtual void DoPopup(TObject* Sender);
    void SetPopupPoint(TPoint P) { FPopupPoint = P; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
    TPopupAlignment FAlignment = paLeft;
};

// A menu shown as a window's menu bar (the form whose Menu it is shows it).
// Its commands and submenus arrive at that window, which hands them to
// DispatchCommand and DispatchPopup; a change of the items puts the rebuilt
// bar into the window once the current message is done (never while the
// bar's menu loop runs on the old one).
class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    // Takes the bar out of its window first, so that the window never
    // holds a destroyed menu.
    ~TMainMenu() override;
    // The native menu, rebuilt after a change; the window showing the old
    // one gets the new one before the old one is destroyed.
    HMENU GetHandle() override;
    void ItemsChanged() override;
    // The window that shows this menu as its bar, or 0. Set by the form.
    HWND WindowHandle() const { return FWindowHandle; }
    void SetWindowHandle(HWND Value);
    // Called by the window's owner when the posted change arrives: the bar
    // is rebuilt and drawn again.
    void UpdateBar();
    TNotifyEvent OnChange;

protected:
    HMENU CreateNativeMenu() override { return CreateMenu(); }

private:
    HWND FWindowHandle = nullptr;
    bool FUpdatePosted = false;
};

// The popup menus of the process and the window their commands arrive at.
class TPopupList : public TObject {
public:
    ~TPopupList() override;
    int Count() const { return int(FMenus.size()); }
    TPopupMenu* Menus(int Index) const { return FMenus[size_t(Index)]; }
    void Add(TPopupMenu* Menu);
    void Remove(TPopupMenu* Menu);
    // The hidden dispatch window, made on first use. WM_COMMAND goes to
    // each menu's DispatchCommand until one has the command,
    // WM_INITMENUPOPUP to DispatchPopup, WM_MENUSELECT sets the application
    // hint to the long part of the selected item's hint.
    HWND Window();
    // The dispatch window when it has been made, else 0.
    HWND WindowHandle() const { return FWindow; }
    void WndProc(TMessage& Message);

private:
    std::vector<TPopupMenu*> FMenus;
    HWND FWindow = nullptr;
};

// WM_COMMAND of a menu that is not a popup menu (a main menu) goes to the
// window of the control that owns it: the first such menu of Owner with
// the command clicks its item. Answers whether one had it.
bool DispatchOwnedMenuCommand(TComponent* Owner, int Command);

// Made on first use; FormLibShutdown frees it.
extern TPopupList* PopupList;
TPopupList* GetPopupList();
void FreePopupList();
