/*
 * Implements a top-level window and the screen object that tracks such windows, monitors and
 * cursors. A form reads its description during construction, has its window made from its border,
 * icon and position settings, and then takes messages in Dispatch, which hands menu traffic to
 * MenuMessage and what it does not handle to the inherited class. A change of visibility arrives
 * as CM_VISIBLECHANGED: the form is placed, its window made, OnShow run and the window shown, in
 * that order. ShowModal disables the thread's other windows and pumps messages until a modal
 * result is set and closing is agreed to. Forms enter the screen's list on construction and leave
 * it on destruction, while monitors and drag cursors are looked up or made on first request.
 */
#include "formlib/Forms.h"

#include "formlib/Application.h"
#include "formlib/FormLibRegistration.h"
#include "formlib/FormReader.h"
#include "formlib/Icon.h"
#include "formlib/Menus.h"
#include "base/Debug.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// May be null: the form code tests it before each use, so a form can live without a screen object.
TScreen* Screen = nullptr;

// --- TCustomForm --------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner, const TFormDescription* Description)
    : TCustomForm(AOwner, Description, nullptr)
{
}

// Defaults are set before the description is read, so what the description names overrides them
// and what it leaves out keeps them, such as the size of 320 by 240.
TCustomForm::TCustomForm(TComponent* AOwner, const TFormDescription* Description, TControlCanvas* Canvas)
    : TWinControl(AOwner), FIcon(new TIcon)
{
    FIcon->OnChange = TNotifyEvent::Bind<&TCustomForm::IconChanged>(this);
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    SetVisible(false);
    SetColor(clBtnFace);
    SetParentColor(false);
    SetParentFont(false);
    SetBounds(0, 0, 320, 240);
    ReplaceCanvas(Canvas ? Canvas : new TControlCanvas(this));
    if (Screen) Screen->AddForm(this);
    try {
        if (Description) ReadDescription(*Description);
        // With OldCreateOrder, OnCreate runs here, before the constructor bodies of derived
        // classes; otherwise it waits for AfterConstruction. An exception from it is handled like
        // one from the description.
        if (OldCreateOrder) DoCreate();
    } catch (...) {
        // This destructor will not run; the bases' will free the controls.
        Destroying();
        if (Screen) Screen->RemoveForm(this);
        ReplaceCanvas(nullptr);
        FreeIcons();
        delete FIcon;
        throw;
    }
}

TCustomForm::~TCustomForm()
{
    Destroying();
    // The window would destroy the bar with itself; the menu owns it.
    ReleaseMenuBar();
    // OnDestroy runs while the form is still in the screen's list and still has its canvas and
    // icon; the lines below take these away.
    DoDestroy();
    if (Screen) Screen->RemoveForm(this);
    ReplaceCanvas(nullptr);
    FreeIcons();
    delete FIcon;
}

void TCustomForm::AfterConstruction()
{
    if (!OldCreateOrder) DoCreate();
}

void TCustomForm::ReadDescription(const TFormDescription& Description)
{
    // Registration has to come first: the reader finds classes by name and raises EReadError for
    // one it does not know.
    RegisterFormLibClasses();
    ReadForm(this, Description);
}

void TCustomForm::DoCreate()
{
    // The flag is set before the handler runs, so a nested call cannot fire OnCreate twice.
    // DoDestroy reads the same flag.
    if (FCreated) return;
    FCreated = true;
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy()
{
    // A form that never reached DoCreate gets no OnDestroy, so the handler does not meet state
    // that OnCreate would have set up.
    if (FDestroyed || !FCreated) return;
    FDestroyed = true;
    // This runs inside the destructor, where an escaping exception would end the program; it is
    // reported instead.
    try {
        if (OnDestroy) OnDestroy(this);
    } catch (...) {
        ReportException(L"form destruction");
    }
}

void TCustomForm::DoShow()
{
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide) OnHide(this);
}

void TCustomForm::Activate()
{
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate) OnDeactivate(this);
}

// Action comes in holding the caller's default, caHide, which stands when there is no handler or
// the handler leaves it alone.
void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The frame comes from the styles CreateParams gives at creation, so a new style needs a new
    // window.
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value)
{
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetPosition(TPosition Value)
{
    if (FPosition == Value) return;
    // Only stored: CreateParams uses it for the next window and ApplyPosition for the next show. A
    // form already on screen does not move.
    FPosition = Value;
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    if (FWindowState == Value) return;
    FWindowState = Value;
    // A hidden form only remembers the state, because ShowWindow would make it visible;
    // VisibleChanged picks its show command from the same field.
    if (HandleAllocated() && Visible())
        ShowWindow(FHandle, Value == wsMaximized ? SW_SHOWMAXIMIZED : Value == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    // An existing window can join or leave the topmost group only through SetWindowPos. Without a
    // window, CreateParams sets WS_EX_TOPMOST from the field later.
    if (HandleAllocated())
        SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // Inside a parent the inherited child-window parameters stand, and border style, border icons
    // and position play no part.
    if (Parent() || ParentWindow()) return;
    // A top-level window: owned by the main form or the application window.
    Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Params.ExStyle = 0;
    switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: Params.Style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    if (FBorderStyle == TFormBorderStyle::bsToolWindow || FBorderStyle == TFormBorderStyle::bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    // A borderless window has no caption to hold buttons, and a dialog gets at most the window
    // menu. For example, bsSizeable with biSystemMenu and biMinimize ends as WS_CAPTION,
    // WS_THICKFRAME, WS_SYSMENU and WS_MINIMIZEBOX, on top of the two clipping styles.
    if (FBorderStyle != TFormBorderStyle::bsNone) {
        if (FBorderIcons & biSystemMenu) Params.Style |= WS_SYSMENU;
        if (FBorderStyle != TFormBorderStyle::bsDialog) {
            if (FBorderIcons & biMinimize) Params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons & biMaximize) Params.Style |= WS_MAXIMIZEBOX;
        }
    }
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    Params.WndParent = nullptr;
    // The owner matters only to a window being made; measuring the frame
    // before there is one (GetClientRect) asks the system about no window.
    if (Application && (ControlState & csCreating)) {
        // An owner that is no window (a host may answer anything) would
        // make the window fail to exist at all.
        HWND Main = Application->MainFormHandle();
        HWND App = Application->Handle();
        // The main form cannot own itself, so it goes to the application window, as does any form
        // while there is no main window. An owned window stays above its owner and is hidden when
        // the owner is minimized. With neither window the form has no owner.
        if (Main && IsWindow(Main) && Application->MainForm() != this) Params.WndParent = Main;
        else if (App && IsWindow(App)) Params.WndParent = App;
    }
    // For these two positions the system picks the place, whatever X and Y held before.
    if (FPosition == poDefault || FPosition == poDefaultPosOnly) Params.X = Params.Y = int(CW_USEDEFAULT);
}

// A new window knows nothing of the icons and menu bar its predecessor had, so both are put in
// again each time a window is made.
void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    UpdateIcons();
    UpdateMenuBar();
}

void TCustomForm::SetIcon(TIcon* Value)
{
    // Value itself is not kept: FIcon stays the object made in the constructor, so its OnChange
    // binding to IconChanged holds for the form's whole life.
    FIcon->Assign(Value);
}

void TCustomForm::IconChanged(TObject*)
{
    // Without a window there is nobody to tell; CreateWnd calls UpdateIcons once there is one.
    if (HandleAllocated()) UpdateIcons();
}

void TCustomForm::UpdateIcons()
{
    TIcon* Shown = FIcon;
    // A form without an icon of its own borrows the application's, which is why CM_ICONCHANGED
    // refreshes only forms whose FIcon is empty.
    if (Shown->Empty() && Application) Shown = Application->Icon();
    // Two handles are made because the system draws the large one in its task switcher and the
    // small one in the caption. The form owns both and destroys them at the next update or in
    // FreeIcons.
    HICON Big = Shown->MakeIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    HICON Small = Shown->MakeIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, LPARAM(Big));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, LPARAM(Small));
    // The window keeps using what it was sent: the old pair goes only now.
    if (FBigIcon) DestroyIcon(FBigIcon);
    if (FSmallIcon) DestroyIcon(FSmallIcon);
    FBigIcon = Big;
    FSmallIcon = Small;
}

void TCustomForm::FreeIcons()
{
    if (!FBigIcon && !FSmallIcon) return;
    // The window has to let go of the icons before they are destroyed, or it would go on drawing
    // with dead handles.
    if (HandleAllocated()) {
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0);
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, 0);
    }
    if (FBigIcon) DestroyIcon(FBigIcon);
    if (FSmallIcon) DestroyIcon(FSmallIcon);
    FBigIcon = FSmallIcon = nullptr;
}

bool TCustomForm::ShowMenuItemHelp(int Command)
{
    // F1 in the bar's open menu names the item by its command; an item
    // without help takes its nearest parent's.
    TMenuItem* Item = FMenu ? FMenu->FindItem(Command, fkCommand) : nullptr;
    while (Item && Item->HelpContext() == 0) Item = Item->Parent();
    // False lets the WM_HELP case go on and look for help on a control or the form instead.
    if (!Item || !Application) return false;
    Application->HelpRequest(this, uint16_t(HELP_CONTEXT), intptr_t(Item->HelpContext()));
    return true;
}

bool TCustomForm::ShowControlHelp(TControl* Control)
{
    // HelpType decides which field counts: a control set to htKeyword with an empty keyword has no
    // help, even when its HelpContext is not 0.
    auto HasHelp = [](TControl* C) {
        return C->HelpType == htKeyword ? !C->HelpKeyword.empty() : C->HelpContext != 0;
    };
    // Only the form's own controls: inside it, or below one it owns whose
    // window sits in another program's window. Anything else starts at the
    // form.
    TControl* Top = Control;
    while (Top && Top != this && Top->Parent()) Top = Top->Parent();
    if (!Top || (Top != this && Top->Owner() != this)) Control = this;
    while (Control && Control != this && !HasHelp(Control)) Control = Control->Parent();
    // Nothing on the way up had help, or the walk ran out of parents: the form's own help is the
    // last resort.
    if (!Control || !HasHelp(Control)) Control = this;
    if (!HasHelp(Control) || !Application) return false;
    // A keyword travels as a pointer into the control's own string, so it is good only as long as
    // the control keeps that string.
    if (Control->HelpType == htKeyword)
        Application->HelpRequest(this, uint16_t(HELP_KEY), reinterpret_cast<intptr_t>(Control->HelpKeyword.c_str()));
    else Application->HelpRequest(this, uint16_t(HELP_CONTEXT), intptr_t(Control->HelpContext));
    return true;
}

void TCustomForm::DestroyWnd()
{
    ReleaseMenuBar();
    TWinControl::DestroyWnd();
}

// Null unless the menu is a main menu whose bar sits in this very window; a form that is a child
// window therefore has none, though its Menu is set.
TMainMenu* TCustomForm::MenuBar() const
{
    auto* M = dynamic_cast<TMainMenu*>(FMenu);
    return M && FHandle && M->WindowHandle() == FHandle ? M : nullptr;
}

void TCustomForm::UpdateMenuBar()
{
    if (!FHandle) return;
    auto* M = dynamic_cast<TMainMenu*>(FMenu);
    // A child window cannot have a menu bar (a plug-in editor inside its
    // host's window is one): its Menu is kept and not shown, and its
    // shortcuts still work.
    const bool Child = (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD) != 0;
    if (M && !Child) {
        M->SetWindowHandle(FHandle);
        return;
    }
    ReleaseMenuBar();
}

// Called from the destructor, DestroyWnd, SetMenu, UpdateMenuBar and on WM_DESTROY, so it can run
// more than once for one window. A menu no longer tied to FHandle is left alone.
void TCustomForm::ReleaseMenuBar()
{
    if (!FHandle) return;
    // Only the bar Menu put there; a menu set on the window by other code
    // is that code's.
    if (auto* M = dynamic_cast<TMainMenu*>(FMenu); M && M->WindowHandle() == FHandle) M->SetWindowHandle(nullptr);
}

bool TCustomForm::IsShortCut(const TMessage& Message)
{
    return FMenu && FMenu->IsShortCut(Message);
}

void TCustomForm::MenuMessage(TMessage& Message)
{
    // A return means the menu took the message. A break passes it on to the inherited class, so
    // commands from controls and accelerators still reach their handlers.
    switch (Message.Msg) {
    case WM_COMMAND:
        // A bar's item: no control and no accelerator table sent it.
        if (Message.LParam == 0 && HIWORD(Message.WParam) == 0 && FMenu && FMenu->DispatchCommand(LOWORD(Message.WParam)))
            return;
        break;
    case WM_INITMENUPOPUP:
        // The window menu (HIWORD of LParam) is the system's.
        if (!HIWORD(Message.LParam) && FMenu && FMenu->DispatchPopup(reinterpret_cast<HMENU>(Message.WParam))) return;
        break;
    case WM_ENTERMENULOOP: FInMenuLoop = true; break;
    case WM_EXITMENULOOP:
        FInMenuLoop = false;
        if (FMenuChangeWaits) {
            FMenuChangeWaits = false;
            // Posted, not sent, so the bar is rebuilt only after the loop has unwound. However
            // many changes came in during the loop, the one flag yields one message.
            PostMessageW(FHandle, CM_MENUCHANGED, 0, 0);
        }
        break;
    case CM_MENUCHANGED:
        // The loop tracks the bar it started with: a new one waits for its end.
        if (FInMenuLoop) FMenuChangeWaits = true;
        else if (auto* M = dynamic_cast<TMainMenu*>(FMenu); M && M->WindowHandle() == FHandle) M->UpdateBar();
        return;
    // A window can also be destroyed without DestroyWnd, for instance together with its parent.
    // The bar has to come out before the system destroys it.
    case WM_DESTROY: ReleaseMenuBar(); break;
    default: break;
    }
    TWinControl::Dispatch(Message);
}

TRect TCustomForm::GetClientRect()
{
    if (HandleAllocated()) return TWinControl::GetClientRect();
    // Before the window exists, the frame its styles will give.
    TCreateParams P;
    CreateParams(P);
    // Starting from an empty rectangle, the result is the frame alone. With borders of 8 and a
    // caption of 31 it becomes -8, -31, 8, 8, so a form of 320 by 240 has a client area of 304 by
    // 201. A form smaller than its frame gets 0, not a negative size.
    RECT R{0, 0, 0, 0};
    // A bar of one line, which is what the window will start with.
    const bool Bar = dynamic_cast<TMainMenu*>(FMenu) && !(P.Style & WS_CHILD);
    AdjustWindowRectEx(&R, P.Style, Bar, P.ExStyle);
    return Bounds(0, 0, std::max(0L, Width() - (R.right - R.left)), std::max(0L, Height() - (R.bottom - R.top)));
}

bool TCustomForm::Showing()
{
    // Asks the system, not the Visible property. During OnShow the two differ: the property is
    // already true but the window is still hidden, so SetActiveControl called there only records
    // the control, and VisibleChanged focuses it afterwards.
    return HandleAllocated() && IsWindowVisible(FHandle);
}

TMonitor* TCustomForm::TargetMonitor()
{
    // Null tells ApplyPosition that no particular monitor is wanted, which is also the answer for
    // dmDesktop.
    if (!Screen) return nullptr;
    TCustomForm* Other = nullptr;
    switch (DefaultMonitor) {
    case dmDesktop: return nullptr;
    case dmPrimary:
        for (int I = 0; I < Screen->MonitorCount(); ++I)
            if (Screen->Monitors(I)->Primary) return Screen->Monitors(I);
        return Screen->Monitors(0);
    case dmMainForm: Other = Application ? Application->MainForm() : nullptr; break;
    case dmActiveForm: Other = Screen->ActiveForm(); break;
    }
    if (Other && Other != this && Other->HandleAllocated()) return Screen->MonitorFromWindow(Other->Handle());
    // Without that form, the primary monitor.
    return Screen->MonitorFromPoint({0, 0});
}

void TCustomForm::ApplyPosition()
{
    TMonitor* Monitor = TargetMonitor();
    bool Centre = FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
                  FPosition == poOwnerFormCenter;
    if (!Centre) {
        // A form whose centre lies on no part of its default monitor moves
        // inside that monitor's work area.
        if (!Monitor) return;
        TRect W = Monitor->WorkareaRect;
        TPoint Mid{Left() + Width() / 2, Top() + Height() / 2};
        if (PtInRect(Monitor->BoundsRect, Mid)) return;
        // The upper limit is applied first and the lower one last. With a work area from 0 to
        // 1920, a form 400 wide at 2500 goes to min(2500, 1520) = 1520. A form wider than the area
        // gets a negative limit and ends at the left edge, keeping its caption's start in view.
        int L = std::max(W.Left, std::min(Left(), W.Right - Width()));
        int T = std::max(W.Top, std::min(Top(), W.Bottom - Height()));
        SetBounds(L, T, Width(), Height());
        return;
    }
    TRect Area = Monitor ? Monitor->WorkareaRect
                 : Screen ? Screen->WorkAreaRect()
                          : Bounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // This spans all monitors together, so DefaultMonitor has no say in it.
    if (FPosition == poDesktopCenter && Screen) Area = Screen->DesktopRect();
    TCustomForm* Center = nullptr;
    if (FPosition == poMainFormCenter && Application) Center = Application->MainForm();
    if (FPosition == poOwnerFormCenter) Center = dynamic_cast<TCustomForm*>(Owner());
    // Without such a form, or when it is this form, the centring keeps the work area chosen above.
    if (Center && Center != this) Area = Center->BoundsRect();
    // In an area from 0 to 1920 a form 400 wide gets Left 760. One of 2000 gets -40 and sticks out
    // equally on both sides.
    SetBounds(Area.Left + (Area.Width() - Width()) / 2, Area.Top + (Area.Height() - Height()) / 2, Width(), Height());
}

// Changes the proposed position in place before the system moves the window, so a dragged form
// jumps to the edge without a second move.
void TCustomForm::SnapToWorkArea(WINDOWPOS& Pos)
{
    if (!ScreenSnap || Parent() || ParentWindow() || (Pos.flags & SWP_NOMOVE) || !Screen) return;
    int W = Pos.cx, H = Pos.cy;
    // With SWP_NOSIZE the cx and cy fields mean nothing, so the current size stands in for them.
    if (Pos.flags & SWP_NOSIZE) {
        W = Width();
        H = Height();
    }
    // The monitor is the one under the middle of the proposed position, so a form dragged across
    // snaps to the new monitor's edges once its centre is there.
    TMonitor* M = Screen->MonitorFromPoint({Pos.x + W / 2, Pos.y + H / 2});
    TRect Area = M ? M->WorkareaRect : Screen->WorkAreaRect();
    // The nearer edge within SnapBuffer wins, one per direction.
    auto Snap = [this](int Low, int High, int AreaLow, int AreaHigh) {
        // With a SnapBuffer of 10, an area from 0 to 1920 and a form 400 wide: at 6 the distances
        // are 6 and 1514 and the form moves by -6; at 1515 its right edge is 5 short and it moves
        // by 5. Distances are absolute, so a form slightly past an edge is pulled back too. A tie
        // goes to the low edge.
        int DLow = std::abs(Low - AreaLow), DHigh = std::abs(High - AreaHigh);
        if (DLow <= SnapBuffer && DLow <= DHigh) return AreaLow - Low;
        if (DHigh <= SnapBuffer) return AreaHigh - High;
        return 0;
    };
    Pos.x += Snap(Pos.x, Pos.x + W, Area.Left, Area.Right);
    Pos.y += Snap(Pos.y, Pos.y + H, Area.Top, Area.Bottom);
}

void TCustomForm::VisibleChanged()
{
    // A form inside a parent is shown and hidden through UpdateShowing, with no placing and no
    // OnShow or OnHide from here.
    if (Parent() || ParentWindow()) {
        UpdateShowing();
        return;
    }
    if (Visible()) {
        // Every show from hidden places the form again (centring, default
        // monitor).
        ApplyPosition();
        // The window is made after the placing, so it starts with the final bounds, and before
        // OnShow, so the handler can rely on a handle. Changes made in OnShow are in place before
        // anything is seen.
        HandleNeeded();
        DoShow();
        int Cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
        ShowWindow(FHandle, Cmd);
        FShown = true;
        // Focus is moved only if the system made this window the active one; otherwise WM_ACTIVATE
        // does it when the form's turn comes.
        if (FActiveControl && FActiveControl->CanFocus() && GetActiveWindow() == FHandle) ::SetFocus(FActiveControl->Handle());
    } else if (HandleAllocated()) {
        DoHide();
        ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    // This also raises a form that was visible already. As SWP_NOACTIVATE is not given, the window
    // is activated as well.
    if (HandleAllocated()) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::SetFocus()
{
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (FActiveControl == Control) return;
    // Null is accepted and clears the choice; anything else must lie inside the form and not be
    // the form itself.
    if (Control && (!ContainsControl(Control) || Control == this))
        throw EInvalidOperation("Invalid active control");
    // While the form is loading or not on screen its controls cannot take the focus yet, so the
    // choice is accepted untested and only recorded.
    if (Control && !(ComponentState() & csLoading) && Showing() && !Control->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    // In a form that is not active only the field changes, so focus is not pulled away from
    // another window; WM_ACTIVATE puts it on this control later.
    if (Control && !(ComponentState() & csLoading) && Showing() && FActive) ::SetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    // Unlike SetActiveControl this moves the focus at once, whether or not the form is active.
    // Control must not be null.
    if (!Control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    ::SetFocus(Control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (FFocusedControl == Control) return true;
    TWinControl* Old = FFocusedControl;
    // The field changes before any message goes out, so handlers see the new state and a nested
    // call for the same control returns at once.
    FFocusedControl = Control;
    // When the form itself takes the focus, the last active control is remembered so that
    // activation can return to it.
    if (Control != this) FActiveControl = Control;
    // The old control hears of its exit before the new one of its entry. One that has since left
    // the form gets no CM_EXIT.
    if (Old && Old != this && ContainsControl(Old)) Old->Perform(CM_EXIT);
    if (Control && Control != this) Control->Perform(CM_ENTER);
    if (Screen) {
        Screen->SetActiveForm(this);
        Screen->SetActiveControl(Control);
    }
    return true;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Each reference the form holds is cleared when its component goes; a pointer left behind
    // would be used at the next activation, menu command or shortcut.
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (AComponent == FFocusedControl) FFocusedControl = nullptr;
    // A dying TMainMenu took its bar out of the window itself.
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == FWindowMenu) FWindowMenu = nullptr;
    if (AComponent == FObjectMenuItem) FObjectMenuItem = nullptr;
}

namespace {

// Keeps a reference to another component, told when it dies.
template <class T>
void SetReference(TCustomForm* Form, T*& Field, T* Value)
{
    if (Field == Value) return;
    Field = Value;
    // This asks Value to report its death to Notification even when another component owns it. A
    // report from a component since replaced matches no field and changes nothing.
    if (Value) Value->FreeNotification(Form);
}

}   // namespace

void TCustomForm::SetMenu(TMenu* Value)
{
    if (FMenu == Value) return;
    // The old bar has to go first: ReleaseMenuBar works on FMenu, and after the exchange the old
    // menu could no longer be reached from here.
    ReleaseMenuBar();
    SetReference(this, FMenu, Value);
    UpdateMenuBar();
}

void TCustomForm::SetWindowMenu(TMenuItem* Value) { SetReference(this, FWindowMenu, Value); }
void TCustomForm::SetObjectMenuItem(TMenuItem* Value) { SetReference(this, FObjectMenuItem, Value); }

bool TCustomForm::CloseQuery()
{
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::Close()
{
    // In a modal form closing only sets the result. The loop in ShowModal then runs CloseQuery and
    // DoClose itself, so they are not asked twice.
    if (FModalDepth > 0) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    // With caNone no branch applies and the form stays as it is.
    if (Action == caHide) Hide();
    else if (Action == caMinimize) SetWindowState(wsMinimized);
    else if (Action == caFree) Release();
}

void TCustomForm::Release()
{
    // Posted, so the deletion happens in a later Dispatch. A form can thus release itself from one
    // of its own event handlers, which would otherwise return into a deleted object.
    if (HandleAllocated()) PostMessageW(FHandle, CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal()
{
    if (Visible() || FModalDepth > 0) throw EInvalidOperation("Cannot make a visible window modal");
    // A control that holds the mouse would go on receiving it behind the modal form; WM_CANCELMODE
    // lets it end a drag or menu properly first.
    if (GetCapture()) SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    HWND Handle = this->Handle();
    // Every other enabled top-level window of this thread waits.
    std::vector<HWND> Disabled;
    // The list starts with this form's handle so that the callback can pass it over, and the entry
    // is removed afterwards. Windows already disabled are not listed: when one modal form opens
    // another, ending the inner one re-enables only the outer form, and the windows behind stay
    // blocked.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND W, LPARAM P) -> BOOL {
            auto* L = reinterpret_cast<std::vector<HWND>*>(P);
            if (W != L->front() && IsWindowVisible(W) && IsWindowEnabled(W)) L->push_back(W);
            return TRUE;
        },
        LPARAM(&(Disabled = {Handle})));
    Disabled.erase(Disabled.begin());
    for (HWND W : Disabled) EnableWindow(W, FALSE);
    if (Application) Application->ModalStarted();
    ++FModalDepth;
    // Cleared before Show, as a result from an earlier run would end the loop at once. One set in
    // OnShow survives and is seen after the first message.
    FModalResult = mrNone;
    try {
        Show();
        while (true) {
            if (Application) Application->HandleMessage();
            else {
                MSG M;
                if (GetMessageW(&M, nullptr, 0, 0) <= 0) break;
                TranslateMessage(&M);
                DispatchMessageW(&M);
            }
            if (Application && Application->Terminated()) FModalResult = mrCancel;
            if (FModalResult != mrNone) {
                // Saved because the handlers below may change it: if the user chose mrOk and
                // OnClose calls Close, FModalResult turns into mrCancel, and the caller would get
                // the wrong answer.
                TModalResult Wanted = FModalResult;
                bool Allowed = CloseQuery();
                TCloseAction Action = caHide;
                if (Allowed) DoClose(Action);
                // A refusal clears the result and the loop waits for the next one. Of the close
                // actions only caNone matters here: after any other the form is hidden, not
                // minimized or freed.
                if (!Allowed || Action == caNone) {
                    FModalResult = mrNone;
                    continue;
                }
                FModalResult = Wanted;
                break;
            }
        }
    } catch (...) {
        --FModalDepth;
        if (Application) Application->ModalFinished();
        for (HWND W : Disabled) EnableWindow(W, TRUE);
        Hide();
        throw;
    }
    --FModalDepth;
    if (Application) Application->ModalFinished();
    // The other windows are enabled before this one hides. If it hid while they were still
    // disabled, the system would find none of them to activate and could bring another program to
    // the front.
    for (HWND W : Disabled) EnableWindow(W, TRUE);
    Hide();
    return FModalResult;
}

void TCustomForm::ChangeScale(int M, int D)
{
    if (M == D) return;
    // A top-level form keeps its place and scales its client area.
    if (Parent() || ParentWindow()) {
        TWinControl::ChangeScale(M, D);
    } else {
        // Alignment is held off while the children are scaled, or each change of bounds would move
        // neighbours that have yet to be scaled.
        DisableAlign();
        try {
            for (int I = 0; I < ControlCount(); ++I) Controls(I)->ChangeScale(M, D);
            // The client area is scaled because the frame does not grow with it: 304 at 120/96
            // becomes 380. Both sizes are taken before either is set.
            int CW = MulDiv(ClientWidth(), M, D), CH = MulDiv(ClientHeight(), M, D);
            if (!ParentFont()) {
                Font()->SetHeight(MulDiv(Font()->Height(), M, D));
            }
            SetClientWidth(CW);
            SetClientHeight(CH);
        } catch (...) {
            EnableAlign();
            throw;
        }
        // Marks the alignment as due before it is allowed again, as the children's bounds changed
        // while it was off.
        ControlState |= csAlignmentNeeded;
        EnableAlign();
    }
    // Keeps the form's record in step with its size, so a later scaling starts from here: 96
    // scaled by 120/96 becomes 120.
    PixelsPerInch = MulDiv(PixelsPerInch, M, D);
}

void TCustomForm::MouseWheelHandler(TMessage& Message)
{
    // The form is the top of the chain: the control under the focus sees
    // the wheel as CM_MOUSEWHEEL through the form.
    if (FActiveControl && FActiveControl != this && ContainsControl(FActiveControl))
        Message.Result = FActiveControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TCustomForm::Paint()
{
    if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC)
{
    if (!Canvas()) return;
    Canvas()->Lock();
    // The DC is lent for this one paint. Both ways out take it off the canvas and unlock, so the
    // canvas never keeps a DC the caller is about to give back.
    Canvas()->SetHandle(DC);
    try {
        Paint();
    } catch (...) {
        Canvas()->SetHandle(nullptr);
        Canvas()->Unlock();
        throw;
    }
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
}

void TCustomForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_VISIBLECHANGED: VisibleChanged(); return;
    case WM_WINDOWPOSCHANGING:
        SnapToWorkArea(*reinterpret_cast<WINDOWPOS*>(Message.LParam));
        TWinControl::Dispatch(Message);
        return;
    // Not passed on: the default handling would destroy the window without asking CloseQuery.
    case WM_CLOSE: Close(); return;
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case CM_MENUCHANGED:
    case WM_DESTROY: MenuMessage(Message); return;
    // The form is gone after this, so nothing may follow but the return.
    case CM_RELEASE: delete this; return;
    case CM_ICONCHANGED:
        // The application's icon, shown while the form has none of its own.
        if (HandleAllocated() && FIcon->Empty()) UpdateIcons();
        return;
    case WM_HELP: {
        // Answered here when the form has help to ask for; otherwise the
        // parent or owner window gets it, as without the form.
        const auto* Info = reinterpret_cast<const HELPINFO*>(Message.LParam);
        if (Info && Info->iContextType == HELPINFO_MENUITEM && ShowMenuItemHelp(Info->iCtrlId)) {
            Message.Result = 1;
            return;
        }
        // From stays null when the help request names no window of a known control, and
        // ShowControlHelp then asks the form.
        TControl* From = Info && Info->iContextType == HELPINFO_WINDOW ? FindControl(HWND(Info->hItemHandle)) : nullptr;
        if (ShowControlHelp(From)) Message.Result = 1;
        else DefaultHandler(Message);
        return;
    }
    case WM_ACTIVATE:
        // The inherited handling goes first because the system's default gives the focus to the
        // form's window on activation; the lines below pass it on to the active control.
        TWinControl::Dispatch(Message);
        if (LOWORD(Message.WParam) != WA_INACTIVE) {
            // The flag keeps a repeated activation from running OnActivate again; only a
            // deactivation in between resets it.
            if (!FActive) {
                FActive = true;
                if (Screen) Screen->SetActiveForm(this);
                Activate();
                Perform(CM_ACTIVATE);
            }
            if (FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
        } else if (FActive) {
            FActive = false;
            Deactivate();
            Perform(CM_DEACTIVATE);
        }
        return;
    case CM_DIALOGKEY:
        // GetKeyState is negative while a key is down, so this means Alt is up. Combinations with
        // Alt, and Ctrl+Tab below, go to the inherited class.
        if (GetKeyState(VK_MENU) >= 0) {
            WORD Key = WORD(Message.WParam);
            if (Key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            if ((Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) && FActiveControl) {
                // Arrow keys search from the active control's own parent, so they move within one
                // group, while Tab above searches the whole form. Right and down go forward, left
                // and up back.
                if (TWinControl* P = FActiveControl->Parent()) P->SelectNext(FActiveControl, Key == VK_RIGHT || Key == VK_DOWN, false);
                Message.Result = 1;
                return;
            }
        }
        TWinControl::Dispatch(Message);
        return;
    case CM_FOCUSCHANGED:
        // A windowed control is leaving the form.
        if (auto* W = reinterpret_cast<TWinControl*>(Message.LParam)) {
            // The second test covers a container that takes the active control along: when a panel
            // leaves, an edit on it must not stay referenced.
            if (W == FActiveControl || W->ContainsControl(FActiveControl)) FActiveControl = nullptr;
            if (W == FFocusedControl || W->ContainsControl(FFocusedControl)) FFocusedControl = nullptr;
        }
        return;
    default: TWinControl::Dispatch(Message); return;
    }
}

// --- TScreen ------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner)
{
    HDC DC = GetDC(nullptr);
    PixelsPerInch = GetDeviceCaps(DC, LOGPIXELSY);
    ReleaseDC(nullptr, DC);
}

TScreen::~TScreen()
{
    ClearMonitors();
    // The table owns its cursors. An entry that holds only a maker has nothing to destroy yet.
    for (CursorEntry& E : FCursors)
        if (E.Handle) DestroyCursor(E.Handle);
}

void TScreen::AddForm(TCustomForm* Form)
{
    FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form)
{
    // The form leaves the list first, so a handler run by the setters below no longer finds it
    // there. Going through the setters lets listeners hear of the change.
    std::erase(FForms, Form);
    if (FActiveForm == Form) SetActiveForm(nullptr);
    if (FActiveControl && Form->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* Form)
{
    if (FActiveForm == Form) return;
    FActiveForm = Form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control)
{
    if (FActiveControl == Control) return;
    FActiveControl = Control;
    if (OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor Value)
{
    if (FCursor == Value) return;
    FCursor = Value;
    POINT P;
    GetCursorPos(&P);
    if (Value != crDefault) ::SetCursor(Cursors(Value));
    else SetCursorPos(P.x, P.y);   // lets the window under the pointer set its own
}

namespace {

// The library's own drag cursors, as the system has none: the arrow with a
// page below it, crMultiDrag with two, drawn at the system's cursor size.
HCURSOR MakeDragCursor(bool Multiple)
{
    // One character is one cell: B black, W white, a blank shows the screen. The tip is the first
    // cell, matching the hot spot 0, 0 given to CreateCursor.
    static const char* const Arrow[] = {
        "B",
        "BB",
        "BWB",
        "BWWB",
        "BWWWB",
        "BWWWWB",
        "BWWWWWB",
        "BWWWWWWB",
        "BWWWWWWWB",
        "BWWWWWWWWB",
        "BWWWWWBBBBB",
        "BWWBWWB",
        "BWB BWWB",
        "BB  BWWB",
        "B    BWWB",
        "     BWWB",
        "      BWWB",
        "      BWWB",
        "       BB",
    };
    constexpr int Grid = 32;
    char Cells[Grid][Grid];
    // All cells start transparent, so the rows of the arrow may be shorter than the grid.
    std::memset(Cells, ' ', sizeof(Cells));
    for (int Y = 0; Y < int(std::size(Arrow)); ++Y)
        for (int X = 0; Arrow[Y][X]; ++X) Cells[Y][X] = Arrow[Y][X];
    // A white page of 12 by 8 cells with a black edge. It must fit the grid: the lowest one used,
    // at 11, 23, ends at column 22 and row 30 of 31.
    const auto Page = [&Cells](int Left, int Top) {
        for (int Y = Top; Y < Top + 8; ++Y)
            for (int X = Left; X < Left + 12; ++X)
                Cells[Y][X] = Y == Top || Y == Top + 7 || X == Left || X == Left + 11 ? 'B' : 'W';
    };
    // The second page is drawn first, so the front page covers it and leaves only its right and
    // lower part in view.
    if (Multiple) Page(11, 23);
    Page(8, 20);
    const int W = GetSystemMetrics(SM_CXCURSOR), H = GetSystemMetrics(SM_CYCURSOR);
    if (W <= 0 || H <= 0) return nullptr;
    // Monochrome masks, each row padded to whole words: AND clear and XOR
    // clear is black, AND clear and XOR set white, AND set lets the screen
    // show.
    const int Stride = (W + 15) / 16 * 2;
    // AND all set and XOR all clear is fully transparent, so only black and white cells need
    // touching. The row size rounds up to 16 pixels: a width of 32 takes 4 bytes, 33 takes 6.
    std::vector<BYTE> And(size_t(Stride) * H, 0xFF), Xor(size_t(Stride) * H, 0);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Each pixel takes the cell it falls on, which stretches the drawing to any size: with
            // 48 pixels, pixel 47 reads cell 47 * 32 / 48 = 31, the last one.
            const char C = Cells[Y * Grid / H][X * Grid / W];
            if (C == ' ') continue;
            // The leftmost pixel is the highest bit: X = 10 is bit 0x20 of the row's second byte.
            const BYTE Bit = BYTE(0x80 >> (X & 7));
            And[size_t(Y) * Stride + X / 8] &= BYTE(~Bit);
            if (C == 'W') Xor[size_t(Y) * Stride + X / 8] |= Bit;
        }
    return CreateCursor(FormLibInstance(), 0, 0, W, H, And.data(), Xor.data());
}

} // namespace

HCURSOR TScreen::Cursors(int Index)
{
    for (size_t I = 0; I < FCursors.size(); ++I) {
        if (FCursors[I].Index != Index) continue;
        // An entry with neither handle nor maker is one whose maker has been called below. A
        // request from inside that maker gets null instead of running it again.
        if (FCursors[I].Handle || !FCursors[I].Make) return FCursors[I].Handle;
        const TCursorMaker Make = FCursors[I].Make;
        // The maker is copied out and cleared before the call, because it may change the table and
        // so move or remove this entry.
        FCursors[I].Make = nullptr;
        const HCURSOR H = Make(Index);
        // The maker may have changed the table: find the entry again.
        auto E = std::find_if(FCursors.begin(), FCursors.end(), [Index](const CursorEntry& C) { return C.Index == Index; });
        if (E == FCursors.end() || E->Handle || E->Make) {
            if (H) DestroyCursor(H);
            return Cursors(Index);
        }
        if (H) return E->Handle = H;
        // The maker gave nothing: the entry goes, the index falls back to its system cursor below,
        // and the maker is not tried again.
        FCursors.erase(E);
        break;
    }
    const wchar_t* Id = nullptr;
    switch (Index) {
    // A null cursor hides the pointer.
    case crNone: return nullptr;
    case crArrow: case crDefault: Id = IDC_ARROW; break;
    case crCross: Id = IDC_CROSS; break;
    case crIBeam: Id = IDC_IBEAM; break;
    case crSizeNESW: Id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: Id = IDC_SIZENS; break;
    case crSizeNWSE: Id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: Id = IDC_SIZEWE; break;
    case crUpArrow: Id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: Id = IDC_WAIT; break;
    case crNo: case crNoDrop: Id = IDC_NO; break;
    case crDrag:
    case crMultiDrag:
        // Kept in the table like a set cursor, so it is made once.
        if (const HCURSOR H = MakeDragCursor(Index == crMultiDrag)) {
            // In the table the cursor belongs to the screen, which destroys it at the end. If it
            // cannot be made, the arrow stands in.
            FCursors.push_back({Index, H});
            return H;
        }
        Id = IDC_ARROW;
        break;
    case crAppStart: Id = IDC_APPSTARTING; break;
    case crHelp: Id = IDC_HELP; break;
    case crHandPoint: Id = IDC_HAND; break;
    case crSizeAll: Id = IDC_SIZEALL; break;
    default: Id = IDC_ARROW; break;
    }
    // These are shared system cursors that must not be destroyed, so they are not put into the
    // table.
    return LoadCursorW(nullptr, Id);
}

// The table takes Handle over and destroys it when it is replaced or the screen goes, so the
// caller must not destroy it.
void TScreen::SetCursors(int Index, HCURSOR Handle)
{
    for (auto I = FCursors.begin(); I != FCursors.end(); ++I)
        if (I->Index == Index) {
            I->Make = nullptr;
            // Setting the same handle again must not destroy it, as it would still be in the
            // table.
            if (Handle && I->Handle == Handle) return;
            if (I->Handle && I->Handle != Handle) DestroyCursor(I->Handle);
            // No handle gives the index its system cursor back; an entry
            // without one would hide the pointer.
            if (Handle) I->Handle = Handle;
            else FCursors.erase(I);
            return;
        }
    if (Handle) FCursors.push_back({Index, Handle});
}

// The maker runs only when Cursors is first asked for this index, so a cursor nobody shows is
// never made.
void TScreen::SetCursorMaker(int Index, TCursorMaker Make)
{
    if (!Make) {
        SetCursors(Index, nullptr);
        return;
    }
    for (CursorEntry& E : FCursors)
        if (E.Index == Index) {
            // The cursor in place is dropped, so the next request gets one from the new maker.
            if (E.Handle) DestroyCursor(E.Handle);
            E.Handle = nullptr;
            E.Make = Make;
            return;
        }
    FCursors.push_back({Index, nullptr, Make});
}

int TScreen::Width() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::DesktopHeight() const
{
    return GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

int TScreen::DesktopWidth() const
{
    return GetSystemMetrics(SM_CXVIRTUALSCREEN);
}

TRect TScreen::DesktopRect() const
{
    // The origin can be negative: a monitor 1920 wide to the left of the primary one puts Left at
    // -1920.
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), DesktopWidth(), DesktopHeight());
}

TRect TScreen::WorkAreaRect() const
{
    RECT R{};
    // This is the primary monitor's area without the taskbar. If the call fails, the rectangle
    // stays empty.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0);
    return FromRECT(R);
}

void TScreen::ClearMonitors()
{
    // Monitor pointers handed out earlier are dead after this; the next MonitorCount builds a new
    // list.
    for (TMonitor* M : FMonitors) delete M;
    FMonitors.clear();
}

int TScreen::MonitorCount()
{
    // The list is built on first use and kept, so repeated calls return the same pointers.
    if (FMonitors.empty()) {
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR H, HDC, LPRECT, LPARAM P) -> BOOL {
                auto* L = reinterpret_cast<std::vector<TMonitor*>*>(P);
                MONITORINFO MI{};
                MI.cbSize = sizeof(MI);
                // A monitor that gives no information is skipped and the search goes on.
                // MonitorNum counts the entries made, so it leaves no gaps and equals the index.
                if (!GetMonitorInfoW(H, &MI)) return TRUE;
                auto* M = new TMonitor;
                M->Handle = H;
                M->MonitorNum = int(L->size());
                M->Primary = (MI.dwFlags & MONITORINFOF_PRIMARY) != 0;
                M->BoundsRect = FromRECT(MI.rcMonitor);
                M->WorkareaRect = FromRECT(MI.rcWork);
                L->push_back(M);
                return TRUE;
            },
            LPARAM(&FMonitors));
    }
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index)
{
    // The call to MonitorCount also fills the list, so the access below does not meet an empty
    // one.
    if (Index < 0 || Index >= MonitorCount()) return nullptr;
    return FMonitors[size_t(Index)];
}

TMonitor* TScreen::MonitorFromPoint(TPoint P)
{
    // A point on no monitor gives the nearest one, so a position off screen still finds a match.
    HMONITOR H = ::MonitorFromPoint(ToPOINT(P), MONITOR_DEFAULTTONEAREST);
    for (int I = 0; I < MonitorCount(); ++I)
        if (FMonitors[size_t(I)]->Handle == H) return FMonitors[size_t(I)];
    // The system may return a handle the kept list lacks, such as a monitor connected later; the
    // first entry stands in. Null comes back only when no monitor was listed.
    return MonitorCount() ? FMonitors[0] : nullptr;
}

TMonitor* TScreen::MonitorFromWindow(HWND Handle)
{
    HMONITOR H = ::MonitorFromWindow(Handle, MONITOR_DEFAULTTONEAREST);
    for (int I = 0; I < MonitorCount(); ++I)
        if (FMonitors[size_t(I)]->Handle == H) return FMonitors[size_t(I)];
    return MonitorCount() ? FMonitors[0] : nullptr;
}
