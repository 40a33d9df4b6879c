/*
 * Runs a popup menu modally: PopupAt opens the root window and stays in RunLoop, which takes the
 * thread's messages and hands keys and mouse input to the menu until it closes. Both input paths
 * end in ExecuteItem, which posts an item's command or opens its submenu through OpenWindow.
 * FOpenWindows is the stack of open levels, root first, and CloseWindow takes levels off from the
 * deepest up. ActiveMenu names the one menu in use and is what the hooks and the module functions
 * act on. Event handlers may destroy the menu in the middle of a call, so the opening code and the
 * loop check a flag reached through FAlive. PopupMenusStartup has to run first, as it creates the
 * look that root windows copy.
 */
#include "menus/QuickPopup.h"

#include "menus/NewMenu.h"

#include "base/Debug.h"
#include "controls/Numb.h"
#include "formlib/Application.h"
#include "graphics/DIBText.h"
#include "system/OptionalFunctions.h"
#include "forms/DesktopHelpers.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/DispMetricsStartup_win.h"
#include "text/QuickTimers_win.h"

#include <algorithm>
#include <cmath>

float FadeFactor = 1;

namespace {

TQuickPopupMenu* ActiveMenu = nullptr;
TWinControl* ActiveBar = nullptr;
// No real position matches this start value, so the first mouse move after opening counts as
// movement.
POINT LastMovePoint{INT_MIN, INT_MIN};
// Both hooks are shared by all menus on the thread, not owned by one; RemoveHooks takes care of
// that.
HHOOK CallWndHook = nullptr;
HHOOK MouseHook = nullptr;
int ModuleStarts = 0;

bool Selectable(const TMenuItem* I) { return I->Visible() && I->Enabled() && !I->IsLine(); }

bool HasVisibleChild(const TMenuItem* I)
{
    for (int K = 0; K < I->Count(); ++K)
        if (I->Items(K)->Visible()) return true;
    return false;
}

TRect WindowRect(HWND H)
{
    RECT R{};
    GetWindowRect(H, &R);
    return TRect{R.left, R.top, R.right, R.bottom};
}

// The right and bottom edges are outside, so of two windows side by side only one contains a point
// on the shared edge.
bool Inside(const TRect& R, POINT P) { return P.x >= R.Left && P.x < R.Right && P.y >= R.Top && P.y < R.Bottom; }

// Rectangles that only touch do not overlap: one ending at 100 and one starting at 100 give false,
// so a submenu placed right at its parent item's edge is accepted.
bool Overlap(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// WM_ACTIVATEAPP is sent rather than posted, so RunLoop never gets it from PeekMessageW; this hook
// closes the menu when the application gains or loses activation.
LRESULT CALLBACK CallWndProcHook(int Code, WPARAM WP, LPARAM LP)
{
    if (Code == HC_ACTION) {
        const auto* S = reinterpret_cast<const CWPSTRUCT*>(LP);
        if (S->message == WM_ACTIVATEAPP && ActiveMenu)
            GuardedVoid(L"menu hook", [] { ActiveMenu->CloseWindow(nullptr); });
    }
    return CallNextHookEx(nullptr, Code, WP, LP);
}

// The hook runs whenever the thread takes a mouse message from its queue, so presses on a title
// bar or frame close the menu even if a loop other than RunLoop is fetching them.
LRESULT CALLBACK MouseHookProc(int Code, WPARAM WP, LPARAM LP)
{
    if (Code == HC_ACTION && ActiveMenu &&
        (WP == WM_NCLBUTTONDOWN || WP == WM_NCRBUTTONDOWN || WP == WM_NCMBUTTONDOWN))
        GuardedVoid(L"menu hook", [] { ActiveMenu->CloseWindow(nullptr); });
    return CallNextHookEx(nullptr, Code, WP, LP);
}

bool HookIsMenuOpen() { return IsMenuOpen(); }
bool HookCloseIfClickAnyOutside() { return CloseIfClickAnyOutside(); }
bool HookIsMenuWindow(const TCustomForm* Form)
{
    if (!ActiveMenu) return false;
    for (int I = 0; I < ActiveMenu->WindowCount(); ++I)
        if (ActiveMenu->Window(I) == Form) return true;
    return false;
}
const QuickMenus::THooks SeamHooks{&HookIsMenuOpen, &HookCloseIfClickAnyOutside, &HookIsMenuWindow};

}  // namespace

// --- TQuickMenuItem -------------------------------------------------------------

TQuickMenuItemFlags MenuItemFlags(const TMenuItem* Item)
{
    // The cast gives null for a plain menu item and for a null pointer, so callers can pass either
    // and get no flags.
    const auto* Q = dynamic_cast<const TQuickMenuItem*>(Item);
    return Q ? Q->Flags : 0;
}

bool TQuickMenuItem::IsVisibleOnPath() const { return (Flags & qmfClickIfInvisible) || TMenuItem::IsVisibleOnPath(); }

void TQuickMenuItem::Click()
{
    // A radio item that is already checked ignores the click, so its handler does not run again.
    if (RadioItem() && Checked()) return;
    TMenuItem::Click();
}

// With qmfNormalCaption the item is no line whatever the base test says, so Selectable can accept
// it.
bool TQuickMenuItem::IsLine() const { return (Flags & qmfNormalCaption) ? false : TMenuItem::IsLine(); }

// --- TQuickPopupMenu -------------------------------------------------------------

TQuickPopupMenu::TQuickPopupMenu(TComponent* AOwner) : TQuickPopupBase(AOwner) {}

TQuickPopupMenu::~TQuickPopupMenu()
{
    // Set before CloseWindow, which may reach UpdateAlphas through Dismiss; the flag stops it from
    // starting fades in a menu that is going away.
    FDestroying = true;
    // Tells a PopupAt or RunLoop still on the call stack that the object is gone, so they leave
    // without touching its members.
    if (FAlive) *FAlive = false;
    FAlive = nullptr;
    CloseWindow(nullptr);
    FIsOpen = false;
    RemoveHooks();
    if (ActiveMenu == this) ActiveMenu = nullptr;
    delete FSubmenuTimer;
    FSubmenuTimer = nullptr;
    // The windows still waiting for their release belong to this menu and
    // go with it.
}

void TQuickPopupMenu::SetOptions(TQuickPopupOptions Value)
{
    if (Value == FOptions) return;
    FOptions = Value;
    UpdateAlphas();
}

void TQuickPopupMenu::DoPopup(TObject* Sender)
{
    FOpenedByDrag = false;
    TQuickPopupBase::DoPopup(Sender);
}

// Drops the pointers to a window or timer that is freed by some other way than CloseWindow. If the
// current window goes, the deepest remaining one takes its place.
void TQuickPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TQuickPopupBase::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    auto It = std::find(FOpenWindows.begin(), FOpenWindows.end(), AComponent);
    if (It != FOpenWindows.end()) FOpenWindows.erase(It);
    if (FCurrentWindow == AComponent) FCurrentWindow = FOpenWindows.empty() ? nullptr : FOpenWindows.back();
    if (AComponent == FSubmenuTimer) FSubmenuTimer = nullptr;
    if (AComponent == FDragWindow) FDragWindow = nullptr;
}

void TQuickPopupMenu::Popup(int X, int Y) { PopupAt(X, Y, nullptr, nullptr); }

// Returns only after the menu has closed, since RunLoop runs inside it. With a BarItem that item's
// children form the root level and OnSelectItem is raised; otherwise the menu's own items are used
// and DoPopup is called.
void TQuickPopupMenu::PopupAt(int X, int Y, TControl* Bar, TMenuItem* BarItem)
{
    // Without the module's start the look to copy is missing: no menu opens.
    if (!SharedMenuProp) return;
    if (ActiveMenu && ActiveMenu != this) ActiveMenu->CloseWindow(nullptr);
    FIgnoreRelease = false;
    // A call while this menu is already open leaves it as it is.
    if (!FOpenWindows.empty()) return;

    // The destructor clears this local through FAlive. It outlives the object, so it can still be
    // read after a handler has destroyed the menu, when no member may be touched.
    bool Alive = true;
    bool* const OuterAlive = FAlive;
    FAlive = &Alive;
    if (Bar) SetPopupComponent(Bar);
    delete FSubmenuTimer;
    FSubmenuTimer = new TQuickTimer(this);
    FSubmenuTimer->OnTimer = TNotifyEvent::Bind<&TQuickPopupMenu::SubmenuTimerTick>(this);
    SetPopupPoint(TPoint{X, Y});
    if (BarItem) {
        FRootItem = BarItem;
        if (!BarItem->Enabled()) {
            FRootItem = nullptr;
            FAlive = OuterAlive;
            return;
        }
        if (OnSelectItem) OnSelectItem(this, BarItem);
    } else {
        FRootItem = Items();
        DoPopup(this);
    }
    if (!Alive) return;

    // Gives enabled, visible items without a hint their caption as the hint. Captions of one
    // character and those starting with a dash are passed over, but the walk still goes down into
    // their children.
    if (HighVisibility) {
        struct Walk {
            static void Hints(TMenuItem* I)
            {
                for (int K = 0; K < I->Count(); ++K) {
                    TMenuItem* C = I->Items(K);
                    if (C->Enabled() && C->Visible() && C->Hint().empty() && C->Caption().size() > 1 &&
                        C->Caption()[0] != L'-')
                        C->SetHint(StripHotkey(C->Caption()));
                    Hints(C);
                }
            }
        };
        Walk::Hints(FRootItem);
    }

    SaveActiveWindow();
    if (Screen) Screen->SetCursor(crArrow);
    LastMovePoint = POINT{INT_MIN, INT_MIN};
    // Set before OpenWindow, so that handlers raised while the root window is being built already
    // see the menu as open.
    ActiveMenu = this;
    TQuickPopupMenuWindow* W = OpenWindow(FRootItem, X, Y, 0);
    if (!Alive) return;
    if (W) {
        // If a window of this thread holds the mouse capture and no bar is active, the capture
        // moves to the menu; otherwise that window would go on getting the mouse input.
        if (!ActiveBar && GetCapture()) SetCapture(W->Handle());
        FMouseDownState = 0;
        ForgetDragPress();
        InstallHooks();
        RunLoop();
        if (!Alive) return;
    }
    // Reached after the loop and also when no window opened, for example because the root item has
    // no visible child.
    delete FSubmenuTimer;
    FSubmenuTimer = nullptr;
    FRootItem = nullptr;
    if (ActiveMenu == this) ActiveMenu = nullptr;
    if (Screen) Screen->SetCursor(crDefault);
    FAlive = OuterAlive;
}

TQuickPopupMenuWindow* TQuickPopupMenu::OpenWindow(TMenuItem* Item, int X, int Y, int Level)
{
    bool* const Alive = FAlive;
    if (Item != Items()) {
        // The click comes before the test for visible children, so a handler can still fill or
        // change the submenu. The menu's own root is not clicked.
        Item->Click();
        if (Alive && !*Alive) return nullptr;
    }
    if (Item->ReducesLines()) Item->RethinkLines();
    if (!HasVisibleChild(Item)) return nullptr;

    auto* W = new TQuickPopupMenuWindow(this);
    FOpenWindows.push_back(W);
    W->HandleNeeded();
    W->FMenu = this;
    W->FParentItem = Item;
    W->FLevel = Level;
    // The new window is already on the stack, so its parent is the second from the end. Copying
    // from the parent passes on recolouring and FlipSide to deeper levels.
    W->FProp.CopyFrom(Level > 0 ? FOpenWindows[FOpenWindows.size() - 2]->FProp : *SharedMenuProp);
    // Raised after the look is copied and before the colour and layout are taken from it, so the
    // handler's changes still count.
    if (OnOpenWindow) OnOpenWindow(this, W);
    if (Alive && !*Alive) return nullptr;
    W->SetColor(TColor(W->FProp.BackColor));

    int A = Item == Items() ? int(Alignment()) : 0;
    TQuickPopupMenuWindow* ParentW = Level > 0 ? FOpenWindows[FOpenWindows.size() - 2] : nullptr;
    const TRect PR = ParentW ? ParentW->ItemScreenRect(Item) : TRect{};
    // Switches to the other side of the parent item: alignment 0 is laid out from the item's right
    // edge, 1 from its left edge.
    auto Flip = [&] {
        if (A == 0) {
            A = 1;
            X = PR.Left;
        } else {
            A = 0;
            X = PR.Right;
        }
        W->LayoutWindow(X, Y, A);
    };
    if (W->FProp.FlipSide && ParentW) Flip();
    else W->LayoutWindow(X, Y, A);
    if (ParentW && (A == 0 || A == 1)) {
        const int BW = W->FProp.BorderWidth;
        const TRect Mine{W->Left() + BW, W->Top() + BW, W->Left() + W->Width() - BW, W->Top() + W->Height() - BW};
        // The border is left out of the test, so frames may overlap the parent item. With an item
        // ending at 300 and a border of 2, a window at 300 starts its inside at 302 and stays; one
        // moved to 250 covers the item and is flipped. FlipSide then changes too, so deeper levels
        // carry on in the new direction.
        if (Overlap(PR, Mine)) {
            Flip();
            W->FProp.FlipSide = !W->FProp.FlipSide;
        }
    }

    W->SetMenuOpacity(W->FProp.Opacity);
    // The fade begins at the look's own opacity. UpdateAlphas then sets the targets for all
    // levels, and the opacity is set from FFadeCurrent again before the window is shown.
    W->FFadeCurrent = float(W->Opacity());
    W->RegisterTick();
    UpdateAlphas();
    W->SetMenuOpacity(int(std::lround(W->FFadeCurrent)));
    W->ShowNoActivate();
    W->UpdateGlass(true);

    GetCursorPos(&FOpenPoint);
    // Keeps the release of the button that opened the menu from choosing an item. A held right
    // button always counts; a held left one only if the cursor is already inside the new window's
    // border.
    if (GetAsyncKeyState(VK_RBUTTON) < 0) FIgnoreRelease = true;
    else if (!FIgnoreRelease && GetAsyncKeyState(VK_LBUTTON) < 0) {
        const TRect WR = WindowRect(W->Handle());
        const int BW = W->FProp.BorderWidth;
        FIgnoreRelease = Inside(TRect{WR.Left + BW, WR.Top + BW, WR.Right - BW, WR.Bottom - BW}, FOpenPoint);
    }
    if (ParentW) ParentW->FOpenChild = Item;

    // The default item with children opens its submenu at once.
    TMenuItem* Hot = W->FHotItem;
    if (Hot && Hot->Count() > 0 && Selectable(Hot)) ExecuteItem(Hot, true);
    return W;
}

void TQuickPopupMenu::RunLoop()
{
    bool* const Alive = FAlive;
    bool Quit = false;
    WPARAM QuitCode = 0;
    FIsOpen = true;
    // Hiding the caret is cumulative, so Finish has to show it exactly once on each way out,
    // including the exception path.
    HideCaret(nullptr);
    auto Finish = [&] {
        ShowCaret(nullptr);
        // The host's quit request is its own: it is posted again for its
        // loop once the menu has closed.
        if (Quit) PostQuitMessage(int(QuitCode));
    };
    try {
        while (*Alive && FIsOpen) {
            MSG M;
            if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
                bool Done = true;
                if (Application) Application->DoIdle(Done);
                // Idle handlers may have closed or destroyed the menu; without this test
                // WaitMessage could block with no menu left to wait for.
                if (!*Alive || !FIsOpen) break;
                if (Done) WaitMessage();
                continue;
            }
            if (Application && Application->OnMessage) {
                bool Handled = false;
                Application->OnMessage(M, Handled);
                // The handler may have destroyed the menu, so the flag is tested before its answer
                // is used.
                if (!*Alive) break;
                if (Handled) continue;
            }
            switch (M.message) {
            case WM_QUIT:
                Quit = true;
                QuitCode = M.wParam;
                CloseWindow(nullptr);
                continue;
            case WM_CLOSE:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_NCMBUTTONDOWN:
                // The menu closes first and the message still goes to its window, so the same
                // press can start a move or use a title bar button.
                CloseWindow(nullptr);
                TranslateMessage(&M);
                DispatchMessageW(&M);
                continue;
            case WM_KEYF1_:
                // If no help was shown, F1 goes on to HandleMenuKey like other keys.
                if (ShowHelp()) continue;
                break;
            default: break;
            }
            // Keys and mouse input are not dispatched from here, so the focused control does not
            // react to them while the menu is open.
            if (M.message >= WM_KEYFIRST && M.message <= WM_KEYLAST) HandleMenuKey(M);
            else if (M.message >= WM_MOUSEFIRST && M.message <= 0x20E) HandleMenuMouse(M);
            else {
                TranslateMessage(&M);
                DispatchMessageW(&M);
            }
        }
    } catch (...) {
        // Closes the windows and restores the caret before the exception travels on to the caller.
        if (*Alive) CloseWindow(nullptr);
        Finish();
        throw;
    }
    if (*Alive && FIsOpen) CloseWindow(nullptr);
    Finish();
}

void TQuickPopupMenu::InstallHooks()
{
    const DWORD T = GetCurrentThreadId();
    // A null module handle is allowed because the hook is limited to this thread. An existing hook
    // is kept, so none is installed twice.
    if (!CallWndHook) CallWndHook = SetWindowsHookExW(WH_CALLWNDPROC, &CallWndProcHook, nullptr, T);
    if (!MouseHook) MouseHook = SetWindowsHookExW(WH_MOUSE, &MouseHookProc, nullptr, T);
}

void TQuickPopupMenu::RemoveHooks()
{
    // If another menu has become the active one, the shared hooks now serve it and must stay.
    if (ActiveMenu && ActiveMenu != this) return;
    if (CallWndHook) UnhookWindowsHookEx(CallWndHook);
    if (MouseHook) UnhookWindowsHookEx(MouseHook);
    CallWndHook = MouseHook = nullptr;
}

TQuickPopupMenuWindow* TQuickPopupMenu::WindowOf(const TMenuItem* Item) const
{
    for (auto* W : FOpenWindows)
        if (W->IndexOf(Item) >= 0) return W;
    return nullptr;
}

TQuickPopupMenuWindow* TQuickPopupMenu::WindowAtScreen(POINT P) const
{
    // Searches from the deepest level, so where a submenu covers its parent the submenu gets the
    // input.
    for (size_t I = FOpenWindows.size(); I-- > 0;)
        if (FOpenWindows[I]->HandleAllocated() && Inside(WindowRect(FOpenWindows[I]->Handle()), P))
            return FOpenWindows[I];
    return nullptr;
}

void TQuickPopupMenu::CloseSubmenusOf(TQuickPopupMenuWindow* W)
{
    auto It = std::find(FOpenWindows.begin(), FOpenWindows.end(), W);
    if (It == FOpenWindows.end() || It + 1 == FOpenWindows.end()) return;
    CloseWindow(*(It + 1));
}

// Null stands for the root window and so closes the whole menu. Deeper levels go first, each
// through its own call, so OnCloseWindow is raised for the deepest before its parents.
void TQuickPopupMenu::CloseWindow(TQuickPopupMenuWindow* W)
{
    if (!W && !FOpenWindows.empty()) W = FOpenWindows.front();
    if (W) {
        auto It = std::find(FOpenWindows.begin(), FOpenWindows.end(), W);
        if (It != FOpenWindows.end()) {
            if (OnCloseWindow) OnCloseWindow(this, W);
            while (!FOpenWindows.empty() && FOpenWindows.back() != W) CloseWindow(FOpenWindows.back());
            // Taken off the stack before Dismiss, which relies on the last entry being the parent.
            FOpenWindows.pop_back();
            Dismiss(W);
        }
    }
    // Runs once, when the last window is gone and the loop is still marked as running. Clearing
    // FIsOpen is what ends RunLoop.
    if (FOpenWindows.empty() && FIsOpen) {
        if (OnSelectItem) OnSelectItem(this, nullptr);
        if (ActiveBar && ActiveBar->HandleAllocated() && GetCapture() == ActiveBar->Handle()) ReleaseCapture();
        if (OnCloseMenu) OnCloseMenu(this);
        StopSubmenuTimer();
        RemoveHooks();
        FIsOpen = false;
    }
}

void TQuickPopupMenu::Dismiss(TQuickPopupMenuWindow* W)
{
    if (W->HandleAllocated() && GetCapture() == W->Handle()) ReleaseCapture();
    if (FPendingItem && W->IndexOf(FPendingItem) >= 0) {
        StopSubmenuTimer();
        FPendingItem = nullptr;
    }
    if (W == FCurrentWindow) {
        // Cleared first so that SetCurrentWindow sees a change and makes the parent current.
        FCurrentWindow = nullptr;
        if (!FOpenWindows.empty()) SetCurrentWindow(FOpenWindows.back());
    }
    if (!FOpenWindows.empty()) {
        TQuickPopupMenuWindow* P = FOpenWindows.back();
        // Without this the parent would keep marking the closed submenu as its open child.
        if (P->FOpenChild == W->FParentItem) P->FOpenChild = nullptr;
    }
    // FMenu is set to null below, so a window that was dismissed before is not hidden and released
    // a second time.
    if (W->FMenu) {
        W->UnregisterTick();
        W->SetVisible(false);
        W->FMenu = nullptr;
        // Released, not freed: the window may be the one whose message is
        // being handled. A dragged item's window stays for the drag.
        if (W != FDragWindow) W->ReleaseWindow();
    }
}

void TQuickPopupMenu::SetCurrentWindow(TQuickPopupMenuWindow* W)
{
    if (W == FCurrentWindow) return;
    FCurrentWindow = W;
    if (FPendingItem && W && W->IndexOf(FPendingItem) < 0) StopSubmenuTimer();
    if (W)
        for (auto* P : FOpenWindows) {
            // Levels rise along the stack, so only the parents of W are visited. Each is set back
            // to highlighting the item whose submenu is open, which keeps the path to W visible.
            if (P->FLevel >= W->FLevel) break;
            if (P->FHotItem != P->FOpenChild) P->SetHotItem(P->FOpenChild, false, false);
        }
    UpdateAlphas();
}

// Goes from the deepest level to the root. With opacity 251, step 40 and three levels, the deepest
// being current, the targets are 251, 211 and 171. Levels deeper than the current one keep their
// own opacity, and the reduced value never falls below the step. Without transparency each level
// gets 255.
void TQuickPopupMenu::UpdateAlphas()
{
    if (FDestroying) return;
    int32_t A = 255;
    bool Reduced = false;
    for (size_t I = FOpenWindows.size(); I-- > 0;) {
        TQuickPopupMenuWindow* W = FOpenWindows[I];
        if (!Reduced && MenuTransparencyMode > 0) A = W->FProp.Opacity;
        W->FadeTo(A);
        if (MenuTransparencyMode > 0 && W == FCurrentWindow && (FOptions & poMultiAlphaBlend)) Reduced = true;
        if (Reduced) A = std::max(A - W->FProp.AlphaStep, W->FProp.AlphaStep);
    }
}

void TQuickPopupMenu::StopSubmenuTimer()
{
    if (FSubmenuTimer) FSubmenuTimer->SetEnabled(false);
}

void TQuickPopupMenu::ArmSubmenuTimer(TMenuItem* I, TQuickPopupMenuWindow* W)
{
    (void)W;
    if (!FSubmenuTimer) return;
    // While the timer already runs for an item without children, only the pending item is
    // replaced. Sweeping over a row of such items therefore does not keep putting off the closing
    // of an open submenu.
    const bool Restart = !(FPendingItem && FPendingItem->Count() == 0 && FSubmenuTimer->Enabled());
    FPendingItem = I;
    if (!Restart) return;
    FSubmenuTimer->SetEnabled(false);
    // Closing waits half as long again as opening: a SubmenuDelay of 400 would give 600 for an
    // item without children or for none.
    FSubmenuTimer->SetInterval(I && I->Count() > 0 ? SubmenuDelay : SubmenuDelay * 3 / 2);
    FSubmenuTimer->SetEnabled(true);
}

void TQuickPopupMenu::SubmenuTimerTick(TObject*)
{
    StopSubmenuTimer();
    TMenuItem* I = FPendingItem;
    // Cleared before acting, since opening a submenu runs handlers and can arm the timer anew.
    FPendingItem = nullptr;
    if (!I) {
        // No pending item means the mouse rested on no item, so the submenus of the current window
        // close.
        if (FCurrentWindow) CloseSubmenusOf(FCurrentWindow);
        return;
    }
    if (I->Count() == 0) {
        if (TQuickPopupMenuWindow* W = WindowOf(I)) CloseSubmenusOf(W);
    } else {
        ExecuteItem(I, true);
    }
}

void TQuickPopupMenu::ClickItem(TMenuItem* Item)
{
    // Posted rather than called, so ExecuteItem can close the menu before the command is handled.
    PostMessageW(CommandWindowOf(Item), WM_COMMAND, WPARAM(Item->Command()), 0);
}

void TQuickPopupMenu::ExecuteItem(TMenuItem* Item, bool ByKey, uint32_t Flags)
{
    (void)ByKey;
    if (!Item || !Selectable(Item)) return;
    TQuickPopupMenuWindow* W = WindowOf(Item);
    if (Item->Count() == 0) {
        // qmfNoClose works only for right clicks, touch and pen; a left click with the mouse or
        // Enter still closes the menu.
        const bool StayOpen = (MenuItemFlags(Item) & qmfNoClose) && (Flags & (efRight | efTouch | efPen));
        if (!(Flags & efDouble)) {
            if (!StayOpen && W && !FOpenedByDrag) W->FlyOut(Item);
            ClickItem(Item);
            if (StayOpen) {
                if (W) {
                    const int BW = W->FProp.BorderWidth;
                    W->InvalidateArea(TRect{BW, BW, W->Width() - BW, W->Height() - BW});
                    const int I = W->IndexOf(Item);
                    if ((Flags & efRight) && !(Flags & (efTouch | efPen)) && W->StartItemAnim(I))
                        W->FItems[size_t(I)].Hover = 0;
                }
                return;
            }
            CloseWindow(nullptr);
        } else if (StayOpen) {
            // A double click does not run the command again; it closes the menu that the first
            // click had left open.
            CloseWindow(nullptr);
        }
        return;
    }
    if (Flags & efDouble) {
        // A double click on an item with children uses the first default child, even if its
        // submenu is not open. If that child cannot be selected nothing happens; with no default
        // child the submenu opens as usual.
        for (int K = 0; K < Item->Count(); ++K) {
            TMenuItem* C = Item->Items(K);
            if (!C->Default()) continue;
            if (Selectable(C)) {
                if (TQuickPopupMenuWindow* CW = WindowOf(C)) CW->FlyOut(C);
                ClickItem(C);
                CloseWindow(nullptr);
            }
            return;
        }
    }
    if (!W) return;
    auto It = std::find(FOpenWindows.begin(), FOpenWindows.end(), W);
    const bool Open = W->FOpenChild == Item && It + 1 != FOpenWindows.end();
    // A submenu that is already showing is left alone instead of being closed and rebuilt.
    if (Open) return;
    CloseSubmenusOf(W);
    const int I = W->IndexOf(Item);
    if (FancyAnimations > 1 && W->StartItemAnim(I)) W->FItems[size_t(I)].Flash = 1.0f;
    const TRect R = W->ItemScreenRect(Item);
    // Raised by border and margin to bring the first row level with the parent item: an item top
    // of 100 with 2 for each gives 96.
    OpenWindow(Item, R.Right + W->FProp.ItemMargins.Right, R.Top - W->FProp.BorderWidth - W->FProp.ItemMargins.Top,
               W->FLevel + 1);
    MSG M;
    // Drops one mouse move that waited in the queue while the submenu opened, so an old position
    // does not change the highlight at once.
    PeekMessageW(&M, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
    ReactivateSavedWindow();
}

void TQuickPopupMenu::HandleMenuKey(const MSG& Msg)
{
    // Any key message cancels a submenu that hovering was about to open or close, so mouse and
    // keyboard do not work against each other.
    StopSubmenuTimer();
    // Keys act on the deepest open level, not on the one under the mouse.
    TQuickPopupMenuWindow* W = FOpenWindows.empty() ? nullptr : FOpenWindows.back();
    if (Msg.message == WM_SYSKEYUP && Msg.wParam == VK_MENU) {
        // Releasing Alt closes all levels, while Escape below closes only the deepest.
        CloseWindow(nullptr);
        return;
    }
    if (Msg.message != WM_KEYDOWN || !W) return;
    TMenuItem* Hot = W->FHotItem;
    const int HotIndex = W->IndexOf(Hot);
    auto ToBar = [&] {
        if (ActiveBar && ActiveBar->HandleAllocated())
            SendMessageW(ActiveBar->Handle(), WM_KEYDOWN, Msg.wParam, Msg.lParam);
    };
    switch (Msg.wParam) {
    case VK_RETURN:
        if (Hot && !(MenuItemFlags(Hot) & qmfNoClick)) ExecuteItem(Hot, true);
        return;
    case VK_ESCAPE:
    case VK_F3: CloseWindow(W); return;
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: {
        const int N = MenuStepKey(W->FItems, HotIndex, uint16_t(Msg.wParam));
        if (N >= 0) W->SetHotItem(W->FMenuItems[size_t(N)], true, true);
        return;
    }
    case VK_LEFT:
        // In a submenu with one column Left goes back a level. Otherwise it looks for an item in
        // the next column and, if there is none, offers the key to the bar.
        if (Hot && Hot->Parent() != FRootItem && W->ColumnCount() == 1) {
            CloseWindow(W);
        } else if (Hot || W->FLevel == 0) {
            const int N = MenuColumnNeighbour(W->FItems, W->ColumnCount(), HotIndex, -1);
            if (N >= 0 && N != HotIndex) W->SetHotItem(W->FMenuItems[size_t(N)], true, true);
            else ToBar();
        } else {
            CloseWindow(W);
        }
        return;
    case VK_RIGHT:
        if (Hot && Hot->Count() > 0 && Selectable(Hot)) {
            ExecuteItem(Hot, true);
        } else {
            const int N = MenuColumnNeighbour(W->FItems, W->ColumnCount(), HotIndex, 1);
            if (N >= 0 && N != HotIndex) W->SetHotItem(W->FMenuItems[size_t(N)], true, true);
            else ToBar();
        }
        return;
    default: break;
    }
    const wchar_t Ch = MenuAccelChar(uint16_t(Msg.wParam));
    if (!Ch) return;
    const TAccelMatch M = MenuAccelSearch(W->FItems, HotIndex, Ch);
    // A negative index means no item matches the character, and the key is swallowed.
    if (M.Index < 0) return;
    TMenuItem* Found = W->FMenuItems[size_t(M.Index)];
    W->SetHotItem(Found, true, true);
    // An item marked "no click" is highlighted but not used, as with Enter.
    if (M.Execute && !(MenuItemFlags(Found) & qmfNoClick)) ExecuteItem(Found, true);
}

void TQuickPopupMenu::PassClickOn(const MSG& Msg, uint32_t Origin)
{
    // Callers close the menu first; if windows are still open, or poEatClicks is set, the click
    // ends here.
    if (!FOpenWindows.empty() || (FOptions & poEatClicks)) return;
    POINT P = Msg.pt;
    // A click on the control that the menu belongs to is not repeated, as it could open the menu
    // again just after closing it. With poClickAnyOutside it is passed on as well.
    if (PopupComponent() && !(FOptions & poClickAnyOutside)) {
        if (auto* C = dynamic_cast<TControl*>(PopupComponent())) {
            const TPoint O = C->ClientToScreen(TPoint{0, 0});
            if (P.x >= O.X && P.x < O.X + C->Width() && P.y >= O.Y && P.y < O.Y + C->Height()) return;
        }
    }
    WPARAM Extra = 0;
    // The input kind travels in extra wParam bits, because a posted copy does not carry the extra
    // information of the original message.
    if (Origin & efTouch) Extra |= 0x4000;
    if (Origin & efPen) Extra |= 0x8000;
    if (Origin & efPenExtra) Extra |= 0x10000;
    // The move is posted before the press, so the target sees the pointer arrive before the button
    // goes down.
    PostMessageW(Msg.hwnd, WM_MOUSEMOVE, Msg.wParam + Extra, Msg.lParam);
    PostMessageW(Msg.hwnd, Msg.message, Msg.wParam + Extra, Msg.lParam);
}

void TQuickPopupMenu::WheelStep(int N)
{
    MSG K{};
    K.message = WM_KEYDOWN;
    K.wParam = N >= 1 ? VK_DOWN : VK_UP;
    HandleMenuKey(K);
    TQuickPopupMenuWindow* W = FOpenWindows.empty() ? nullptr : FOpenWindows.back();
    if (!W || !W->FHotItem) return;
    const TRect R = W->ItemScreenRect(W->FHotItem);
    POINT C{};
    GetCursorPos(&C);
    int X = C.x;
    // The cursor follows the highlight, otherwise the next mouse move would select the row it was
    // left on. For an item from 100 to 300, a cursor at 350 goes to 100 + 200 * 3 / 4 = 250; one
    // between 104 and 295 keeps its X.
    if (!(X >= R.Left + 4 && X <= R.Right - 5)) X = R.Left + R.Width() * 3 / 4;
    SetCursorPos(X, (R.Top + R.Bottom) / 2);
}

void TQuickPopupMenu::HandleMenuMouse(const MSG& Msg)
{
    // Must be read before other messages are fetched, since it belongs to the last one retrieved.
    const LPARAM Info = LPARAM(GetMessageExtraInfo());
    uint32_t Origin = 0;
    // The upper 24 bits must match; the low byte then tells the kind. 0xFF515780 gives efTouch and
    // 0xFF515701 gives efPen with efPenExtra, while other values leave Origin at 0.
    if ((Info & 0xFFFFFF00) == 0xFF515700) Origin = (Info & 0x80) ? uint32_t(efTouch) : uint32_t(efPen) | ((Info & 1) ? uint32_t(efPenExtra) : 0u);

    for (auto* W : FOpenWindows)
        if (W->HandleAllocated() && Msg.hwnd != W->Handle() && IsChild(W->Handle(), Msg.hwnd)) {
            // Controls inside a menu window, such as its scroll bar, handle their own mouse input.
            DispatchMessageW(&Msg);
            return;
        }
    const UINT Id = Msg.message;
    if (Id == WM_LBUTTONUP || Id == WM_RBUTTONUP) {
        ReleaseCapture();
        if (FIgnoreRelease) {
            FIgnoreRelease = false;
            return;
        }
    }
    POINT P = Msg.pt;
    if (Id != WM_MOUSEWHEEL && Id != 0x20E) {
        // These messages carry client coordinates, which are read as signed 16-bit values so that
        // points left of or above the window work: 0xFFF6 is -10. Wheel messages keep the screen
        // position from Msg.pt.
        P = POINT{int16_t(LOWORD(Msg.lParam)), int16_t(HIWORD(Msg.lParam))};
        ::ClientToScreen(Msg.hwnd, &P);
    }
    TQuickPopupMenuWindow* W = WindowAtScreen(P);

    switch (Id) {
    case WM_MOUSEMOVE:
        // Moving more than 16 pixels from the opening point turns the held button into a drag
        // through the menu, so its release may choose an item.
        if (std::abs(P.x - FOpenPoint.x) > 16 || std::abs(P.y - FOpenPoint.y) > 16) FIgnoreRelease = false;
        if (W && (P.x != LastMovePoint.x || P.y != LastMovePoint.y) && !DragMove(W, P)) {
            SetCurrentWindow(W);
            POINT C = P;
            ::ScreenToClient(W->Handle(), &C);
            TMenuItem* I = W->ItemAt(C.x, C.y);
            if (I) {
                const int K = W->IndexOf(I);
                // Taken again from the item on each move, because its state may have changed since
                // the window was laid out.
                W->FItems[size_t(K)].Selectable = Selectable(I);
            }
            if (I != W->FHotItem) W->SetHotItem(I, false, true);
            // The timer is armed for an item that can open a submenu, when a different submenu is
            // open and may have to close, or to replace a pending item.
            if ((I && I->Count() > 0 && I->Enabled()) || (W->FOpenChild && W->FOpenChild != I) || FPendingItem)
                ArmSubmenuTimer(I, W);
        } else if (!W && ActiveBar && ActiveBar->HandleAllocated() && Msg.hwnd == ActiveBar->Handle())
            DispatchMessageW(&Msg);
        LastMovePoint = P;
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (W) {
            W->FScrollBar->MoveTo(W->FScrollBar->Position(), false, 0);
            FMouseDownState = Id == WM_LBUTTONDOWN ? 1 : 2;
            if (Id == WM_LBUTTONDOWN) PressForDrag(W, P);
        } else {
            // The order matters: PassClickOn does nothing while a window is still open.
            CloseWindow(nullptr);
            PassClickOn(Msg, Origin);
        }
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        ForgetDragPress();
        const bool Double = Id == WM_LBUTTONDBLCLK || Id == WM_RBUTTONDBLCLK;
        const bool Right = Id == WM_RBUTTONUP || Id == WM_RBUTTONDBLCLK;
        if (W) {
            POINT C = P;
            ::ScreenToClient(W->Handle(), &C);
            TMenuItem* I = W->ItemAt(C.x, C.y);
            if (I && !(MenuItemFlags(I) & qmfNoClick))
                ExecuteItem(I, false, Origin | (Double ? uint32_t(efDouble) : 0u) | (Right ? uint32_t(efRight) : uint32_t(efLeft)));
        } else if (FMouseDownState != 0 || Double) {
            // A release outside closes the menu only after a press inside it or on a double click,
            // so letting go of the button that opened the menu leaves it open.
            StopSubmenuTimer();
            CloseWindow(nullptr);
        }
        return;
    }
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        if (!W) {
            CloseWindow(nullptr);
            PassClickOn(Msg, Origin);
        }
        return;
    case WM_MOUSEWHEEL:
        if ((FOptions & poScrollOnMouseWheel) && !FOpenWindows.empty()) {
            TQuickPopupMenuWindow* D = FOpenWindows.back();
            if (D->FScrollBar->Visible() && D->FScrollBar->HandleAllocated())
                SendMessageW(D->FScrollBar->Handle(), WM_MOUSEWHEEL, Msg.wParam, Msg.lParam);
            else
                WheelStep(-int(int16_t(HIWORD(Msg.wParam))) / 120);
        }
        return;
    default: return;
    }
}

void TQuickPopupMenu::SetWindowColorsFromBase(TObject* Window, TColor Base, TColor Hot)
{
    // Objects of other classes are ignored. OpenWindow sets the window's own colour after
    // OnOpenWindow, so a call from that handler takes full effect.
    if (auto* W = dynamic_cast<TQuickPopupMenuWindow*>(Window)) W->FProp.SetColorsFromBase(uint32_t(Base), uint32_t(Hot));
}

void TQuickPopupMenu::FadeWindowColors(TObject* Window, int T)
{
    if (auto* W = dynamic_cast<TQuickPopupMenuWindow*>(Window)) W->FProp.FadeColors(T);
}

// --- the module --------------------------------------------------------------------

bool IsMenuOpen() { return ActiveMenu != nullptr; }

// True means an open menu was closed by this call; without poClickAnyOutside the menu stays open.
bool CloseIfClickAnyOutside()
{
    if (!ActiveMenu || !(ActiveMenu->Options() & poClickAnyOutside)) return false;
    ActiveMenu->CloseWindow(nullptr);
    return true;
}

TQuickPopupMenu* ActiveQuickMenu() { return ActiveMenu; }
TWinControl* ActiveMenuBar() { return ActiveBar; }
void SetActiveMenuBar(TWinControl* Bar) { ActiveBar = Bar; }

bool HostNavigate(int32_t Code, int32_t Value)
{
    if (!ActiveMenu) return false;
    uint16_t Key = 0;
    const bool Taken = HostNavigationKey(Code, Value, Key);
    // A key of 0 means there is nothing to press. The result reports separately whether the code
    // was taken, and a key is handled as if it came from the keyboard.
    if (Key) {
        MSG M{};
        M.message = WM_KEYDOWN;
        M.wParam = Key;
        ActiveMenu->HandleMenuKey(M);
    }
    return Taken;
}

void PopupMenusStartup()
{
    if (ModuleStarts++ > 0) return;
    // The display metrics must be ready before MenuPropStartup, which reads the popup scale from
    // them.
    InitDispMetrics();
    MenuPropStartup();
    QuickMenus::Install(&SeamHooks);
}

void PopupMenusShutdown()
{
    if (ModuleStarts == 0 || --ModuleStarts > 0) return;
    // Undoes the start in reverse: the table is withdrawn before the shared look is released. A
    // stop without a start is ignored above.
    QuickMenus::Install(nullptr);
    MenuPropShutdown();
}
