// The toolkit's popup menu: the platform's item tree shown in windows of
// its own, one per open level, with its own modal message loop while open.
//
// Popup runs a nested loop on the calling (GUI) thread until the menu
// closes. Anything dispatched from that loop may destroy the menu, its
// opener or the form that owns it; the loop notices through a liveness
// flag and returns without touching the freed object. A quit request that
// arrives while the menu is open closes it and is posted again, so the
// host's own loop still ends.
#pragma once

#include "controls/QuickMenuSeam.h"
#include "forms/GlassForm.h"
#include "menus/QuickMenuLayout.h"
#include "menus/QuickMenuProp.h"
#include "graphics/DIBmp.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TQuickTimer;
class TQuickPopupMenu;
class TNumBar;
class TQuickScroller;

class TQuickMenuItem : public TMenuItem {
public:
    explicit TQuickMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}

    TQuickMenuItemFlags Flags = 0;

    // A shortcut of a qmfClickIfInvisible item clicks it even when it or a
    // parent is hidden.
    bool IsVisibleOnPath() const override;
    HMENU GetHandle() override { return nullptr; }
    // A checked radio item stays as it is.
    void Click() override;
    bool IsLine() const override;
};

// The flags of any item (0 for a plain platform item).
TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item);

using TQuickPopupOptions = uint8_t;
enum : TQuickPopupOptions {
    poHideGutter = 0x1,
    poHideSubArrows = 0x2,
    poMultiAlphaBlend = 0x4,
    poSingleColumn = 0x8,
    poScrollOnMouseWheel = 0x10,
    poClickAnyOutside = 0x20,
    poEatClicks = 0x40,
};

using TMenuSelectEvent = TEvent<TObject*, TMenuItem*>;

// Execution flags: where a click came from.
enum : uint32_t {
    efLeft = 0x8, efRight = 0x10, efDouble = 0x40, efTouch = 0x80, efPen = 0x100, efPenExtra = 0x200,
};

// One open level of a menu.
class TQuickPopupMenuWindow : public TBaseGlassForm {
public:
    explicit TQuickPopupMenuWindow(TComponent* AOwner);
    ~TQuickPopupMenuWindow() override;

    TQuickMenuProp& Prop() { return FProp; }
    TQuickPopupMenu* Menu() const { return FMenu; }
    TMenuItem* ParentItem() const { return FParentItem; }
    int Level() const { return FLevel; }
    TMenuItem* HotItem() const { return FHotItem; }
    TMenuItem* OpenChild() const { return FOpenChild; }
    int ItemCount() const { return int(FMenuItems.size()); }
    TMenuItem* MenuItem(int I) const { return FMenuItems[size_t(I)]; }
    const TMenuWindowItem& ItemRecord(int I) const { return FItems[size_t(I)]; }
    int IndexOf(const TMenuItem* Item) const;
    int ColumnCount() const { return int(FLayout.Columns.size()); }
    bool ScrollBarWanted() const { return FLayout.ScrollBarShown; }
    // The columns' scroll bar (shown only when the columns are wider than
    // the window) and how far the columns are scrolled.
    TNumBar* ScrollBar() const { return FScrollBar; }
    int32_t ScrollOffset() const { return FScrollOffset; }

    // The item's rectangle in screen coordinates.
    TRect ItemScreenRect(const TMenuItem* Item);
    // The item under a client point, or null.
    TMenuItem* ItemAt(int X, int Y);

    void LayoutWindow(int X, int Y, int Alignment);
    void SetHotItem(TMenuItem* Item, bool ScrollIntoView, bool Notify);

    // The window's opacity (the glass form's, 0-255), set only when it
    // changes; and the fade toward a target.
    void SetMenuOpacity(int A);
    void FadeTo(int A);
    float FadeCurrent() const { return FFadeCurrent; }
    int FadeTarget() const { return FFadeTarget; }
    bool Ticking() const { return FTicking; }
    // One animation step of N frames.
    void MenuTick(int32_t N);
    // The used item flies out of the closing menu: the window keeps only
    // that item, leaves its menu and fades on its own tick, and is
    // released when the fade ends. Needs composition, the layered-window
    // function, item animation and a ticking window.
    bool CanFlyOut(const TMenuItem* Item) const;
    void FlyOut(TMenuItem* Item);
    bool FlyingOut() const { return FFlyOutImage != nullptr; }

    void Paint() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TQuickPopupMenu;
    void MeasureItem(int I, int32_t& W, int32_t& H);
    void PaintMenuItem(TDIB& B, int I, const TRect& R);
    void InvalidateItem(int I);
    void ScrollBarChange(TObject* Sender);
    void ScrollBarSetKnobWidth(TQuickScroller* Sender, int32_t& Length);
    bool StartItemAnim(int I);
    void RegisterTick();
    void UnregisterTick();

    TMenuItem* FHotItem = nullptr;
    TMenuItem* FOpenChild = nullptr;
    TQuickPopupMenu* FMenu = nullptr;
    bool FShowGutter = true;
    bool FShowSubArrows = true;
    TMenuLayoutResult FLayout;
    std::vector<TMenuWindowItem> FItems;
    std::vector<TMenuItem*> FMenuItems;
    int32_t FScrollOffset = 0;
    std::vector<int> FAnimItems;   // indexes; reserved so that hovering allocates nothing
    float FHoverRiseFactor = 0, FHoverFallFactor = 0, FOpenFactor = 0;
    float FOpenLevel = 0;
    bool FTicking = false;
    float FFadeCurrent = 255;
    int FFadeTarget = 255;
    TQuickMenuProp FProp;
    TMenuItem* FParentItem = nullptr;
    int FLevel = 0;
    std::wstring FHintScratch;   // keeps its capacity between hover changes
    TNumBar* FScrollBar = nullptr;
    TDIB* FFlyOutImage = nullptr;
    int32_t FFlyOutSteps = 0;
    int32_t FFlyOutAlphaBase = 255;
    TRect FFlyOutRect{};
};

class TQuickPopupMenu : public TQuickPopupBase {
public:
    explicit TQuickPopupMenu(TComponent* AOwner);
    ~TQuickPopupMenu() override;

    HMENU GetHandle() override { return nullptr; }
    // PopupAt(X, Y) without a bar; returns when the menu has closed.
    void Popup(int X, int Y) override;
    void PopupAt(int X, int Y, TControl* Bar, TMenuItem* BarItem);
    // Null: the root window.
    void CloseWindow(TQuickPopupMenuWindow* W);
    void CloseSubmenusOf(TQuickPopupMenuWindow* W);

    TQuickPopupOptions Options() const { return FOptions; }
    void SetOptions(TQuickPopupOptions Value);
    int32_t ColumnWidth = 0;

    TPopupWindowEvent OnCloseWindow;
    TMenuSelectEvent OnSelectItem;
    TNotifyEvent OnCloseMenu;

    bool IsOpen() const { return FIsOpen; }
    int WindowCount() const { return int(FOpenWindows.size()); }
    TQuickPopupMenuWindow* Window(int I) const { return FOpenWindows[size_t(I)]; }
    TQuickPopupMenuWindow* CurrentWindow() const { return FCurrentWindow; }
    TQuickTimer* SubmenuTimer() const { return FSubmenuTimer; }

    // The key as the deepest window's keyboard handling takes it.
    void HandleMenuKey(const MSG& Msg);
    void HandleMenuMouse(const MSG& Msg);
    void ExecuteItem(TMenuItem* Item, bool ByKey, uint32_t Flags = 0);

    void SetWindowColorsFromBase(TObject* Window, TColor Base, TColor Hot) override;
    void FadeWindowColors(TObject* Window, int T) override;

    void UpdateAlphas();

protected:
    void DoPopup(TObject* Sender) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TQuickPopupMenuWindow;
    TQuickPopupMenuWindow* OpenWindow(TMenuItem* Item, int X, int Y, int Level);
    void RunLoop();
    void Dismiss(TQuickPopupMenuWindow* W);
    void SetCurrentWindow(TQuickPopupMenuWindow* W);
    TQuickPopupMenuWindow* WindowOf(const TMenuItem* Item) const;
    TQuickPopupMenuWindow* WindowAtScreen(POINT P) const;
    void ClickItem(TMenuItem* Item);
    void SubmenuTimerTick(TObject* Sender);
    void ArmSubmenuTimer(TMenuItem* I, TQuickPopupMenuWindow* W);
    void StopSubmenuTimer();
    void InstallHooks();
    void RemoveHooks();
    void PassClickOn(const MSG& Msg, uint32_t Origin);
    void WheelStep(int N);

    std::vector<TQuickPopupMenuWindow*> FOpenWindows;
    TQuickPopupMenuWindow* FCurrentWindow = nullptr;
    TMenuItem* FRootItem = nullptr;
    int FMouseDownState = 0;
    TQuickTimer* FSubmenuTimer = nullptr;
    TMenuItem* FPendingItem = nullptr;
    bool FIsOpen = false;
    TQuickPopupOptions FOptions = poMultiAlphaBlend | poScrollOnMouseWheel;
    POINT FOpenPoint{};
    bool FIgnoreRelease = false;
    bool FOpenedByDrag = false;
    bool FDestroying = false;
    // Set while the loop runs: cleared by the destructor, so that the loop
    // and PopupAt return without touching a freed menu.
    bool* FAlive = nullptr;
};

// Whether a toolkit menu is open in the process.
bool IsMenuOpen();
// Closes the open menu when it has poClickAnyOutside; answers whether it did.
bool CloseIfClickAnyOutside();
// The host's menu navigation (Code, Value): false without an open menu;
// else the code's key reaches the open menu and the answer is whether the
// code is one of the navigation codes.
bool HostNavigate(int32_t Code, int32_t Value);
// The open menu, or null.
TQuickPopupMenu* ActiveQuickMenu();
// The menu bar whose entry's menu is open (its key and pointer moves reach
// it while the menu runs), or null.
TWinControl* ActiveMenuBar();
void SetActiveMenuBar(TWinControl* Bar);

// Registers TQuickPopupMenu and TQuickMenuItem with the form-description
// reader (and the form library's classes before them). Idempotent.
void RegisterQuickPopupClasses();

// Order 10 of the library start-up: the display metrics first, then the
// shared look, then the hooks the controls reach the menus through.
void PopupMenusStartup();
void PopupMenusShutdown();

// Steps per tick at which the fades move; the last FadeTo's factor.
extern float FadeFactor;
// Delay before a hovered item's submenu opens (ms).
constexpr int SubmenuDelay = 300;
