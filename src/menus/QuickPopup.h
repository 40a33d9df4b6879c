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
    // The item painted alone into Image, made the item's size, 32 bits;
    // ScreenPoint is the item's top-left corner on the screen.
    void PaintItemToImage(TMenuItem* Item, TDIB& Image, POINT& ScreenPoint);
    // The pan gesture scrolls the columns (only while the scroll bar is
    // shown); other gestures are the system's.
    bool DoGesture(const TGestureEventInfo& Info) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TQuickPopupMenu;
    // The item's OnAdvancedDrawItem or OnDrawItem on the window's canvas
    // drawing into B, clipped to R; false when it has neither.
    bool PaintOwnerDrawn(TDIB& B, TMenuItem* Item, const TRect& R, const TRect& T);
    // The gestures the window accepts: the pan with a shown scroll bar,
    // else none; the touch interface is forced off either way.
    void AcceptGestures(bool Pan);
    // WM_GESTURENOTIFY and the tablet query, answered from the touch
    // settings; false for any other message.
    bool TouchMessage(TMessage& Message);
    // The inner area's pixels move left by Delta and only the uncovered
    // strip is repainted.
    void ScrollInner(int32_t Delta);
    // Hidden and released; the mouse move its vanishing makes is dropped.
    void ReleaseWindow();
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
    double FPanStart = 0;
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

    // A qmfDraggable item dragged out of the menu: its picture, the
    // pointer's offset in it, and the window it came from (closed but not
    // released until the next drag or the menu's end). Set before the
    // item's click; OpenedByDrag holds until the next popup.
    const TDIB& DragImage() const { return FDragImage; }
    TPoint DragOffset() const { return FDragOffset; }
    TQuickPopupMenuWindow* DragWindow() const { return FDragWindow; }
    bool OpenedByDrag() const { return FOpenedByDrag; }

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
    // The F1 help message: the deepest window's highlighted item's help
    // context (or its nearest ancestor's, or the menu's) goes to the
    // application's help; false when no window is open or a shift key is
    // down.
    bool ShowHelp();
    // A left press at P (screen) inside W: on a draggable item it starts a
    // drag press.
    void PressForDrag(TQuickPopupMenuWindow* W, POINT P);
    // A move to P while a drag press is pending: far enough, it drags the
    // highlighted item out. False without a pending press.
    bool DragMove(TQuickPopupMenuWindow* W, POINT P);
    void ReleaseDragWindow();
    static void ForgetDragPress();
    static void SaveActiveWindow();
    // The window active when the menu opened becomes active again.
    static void ReactivateSavedWindow();
    // The window WM_COMMAND of Item goes to: a main menu's windowed owner,
    // else the popup list's dispatch window.
    static HWND CommandWindowOf(const TMenuItem* Item);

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
    TQuickPopupMenuWindow* FDragWindow = nullptr;
    TDIB FDragImage;
    TPoint FDragOffset{};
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
// The system's F1 help message, WM_KEYF1 (missing from some headers).
constexpr UINT WM_KEYF1_ = 0x4D;
// Delay before a hovered item's submenu opens (ms).
constexpr int SubmenuDelay = 300;
