/*
 * Implements the window procedure and the shared behaviour of controls, both those with a window
 * of their own and those drawn inside their parent's window. A message from the system enters
 * FormLibWndProc, which looks the control up in a locked table; it then passes MainWndProc,
 * WndProc (where mouse input may go to a windowless child), Dispatch and last DefaultHandler.
 * Property setters store a field and then Perform a CM_ message, and Dispatch answers it by
 * repainting, updating the window or telling the children. The capture control and the control
 * under the mouse are file-wide pointers, so removal and destruction have to clear them. Windows
 * are made on demand, and the bounds fields are kept equal to what the system reports.
 */
#include "formlib/Controls.h"

#include "formlib/Application.h"
#include "formlib/Docking.h"
#include "formlib/Forms.h"
#include "formlib/HandleMap.h"
#include "formlib/Menus.h"
#include "base/Debug.h"
#include "base/TextConv.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

// May be a windowless control; the system's capture then sits on its parent's window and
// RouteMouseToChild passes the input on. It does not own the control, so it must be reset before
// the control goes.
TControl* CaptureControl = nullptr;
// The control that was last sent CM_MOUSEENTER and is due a CM_MOUSELEAVE. Destruction and removal
// reset it without sending that message.
TControl* CurrentMouseControl = nullptr;
// Names go in here after this code registered them itself, so that UnregisterWindowClasses leaves
// alone classes that were found already registered.
std::vector<std::wstring> RegisteredClasses;

// Which control each of the library's windows belongs to. Normally only the
// GUI thread touches it, but a window made on another thread must not race.
std::mutex WindowTableLock;
// Does not take the lock itself; whoever calls it holds WindowTableLock for as long as the
// reference is in use.
THandleMap& WindowTable()
{
    static THandleMap* Table = new THandleMap;  // outlives every window
    return *Table;
}

TWinControl* ControlOfWindow(HWND Wnd)
{
    std::lock_guard<std::mutex> Hold(WindowTableLock);
    return static_cast<TWinControl*>(WindowTable().Find(Wnd));
}

void SetControlOfWindow(HWND Wnd, TWinControl* C)
{
    std::lock_guard<std::mutex> Hold(WindowTableLock);
    WindowTable().Set(Wnd, C);
}

// The control is passed along with the handle because the system may already have given the same
// handle value to a newer window, whose entry must stay.
void ForgetWindowOf(HWND Wnd, const TWinControl* C)
{
    std::lock_guard<std::mutex> Hold(WindowTableLock);
    WindowTable().RemoveIf(Wnd, C);
}

// The range also takes in messages such as WM_DEADCHAR. They get a CN_ form from MainWndProc as
// well, but have no case of their own in Dispatch and end in DefaultHandler.
bool IsKeyMessage(UINT Msg)
{
    return Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST;
}

// Unbinds a canvas however painting ends.
struct CanvasBinding {
    TCanvas* Canvas;
    // The lock is taken before the DC is attached and given up after it is detached, so the
    // borrowed DC is on the canvas only while the lock is held. The DC itself stays the caller's
    // to release.
    CanvasBinding(TCanvas* C, HDC DC) : Canvas(C)
    {
        Canvas->Lock();
        Canvas->SetHandle(DC);
    }
    ~CanvasBinding()
    {
        Canvas->SetHandle(nullptr);
        Canvas->Unlock();
    }
};

}   // namespace

TShiftState MouseKeysToShiftState(WPARAM Keys)
{
    TShiftState S = 0;
    if (Keys & MK_SHIFT) S |= ssShift;
    if (Keys & MK_CONTROL) S |= ssCtrl;
    if (Keys & MK_LBUTTON) S |= ssLeft;
    if (Keys & MK_RBUTTON) S |= ssRight;
    if (Keys & MK_MBUTTON) S |= ssMiddle;
    // The key word of a mouse message has no bit for Alt, so it is read from the keyboard state. A
    // negative result means that the key is down.
    if (GetKeyState(VK_MENU) < 0) S |= ssAlt;
    return S;
}

// For messages without a key word, such as WM_MOUSEACTIVATE. GetKeyState gives the state that
// belongs to the message being handled, not that of the hardware at this instant.
TShiftState KeyboardStateToShiftState()
{
    TShiftState S = 0;
    if (GetKeyState(VK_SHIFT) < 0) S |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) S |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) S |= ssAlt;
    if (GetKeyState(VK_LBUTTON) < 0) S |= ssLeft;
    if (GetKeyState(VK_RBUTTON) < 0) S |= ssRight;
    if (GetKeyState(VK_MBUTTON) < 0) S |= ssMiddle;
    return S;
}

TShiftState KeyDataToShiftState(LPARAM KeyData)
{
    TShiftState S = 0;
    if (GetKeyState(VK_SHIFT) < 0) S |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) S |= ssCtrl;
    // Bit 29 of a key message's lParam is the context code, which is set while Alt is held.
    if (KeyData & 0x20000000) S |= ssAlt;
    return S;
}

HINSTANCE FormLibInstance()
{
    HMODULE M = nullptr;
    // The address of a function in this module names the module, be it a program or a DLL, which
    // GetModuleHandle(nullptr) could not do for a DLL. The reference count is left as it was, so
    // no FreeLibrary is due.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FormLibInstance), &M);
    return M;
}

TControl* GetCaptureControl()
{
    return CaptureControl;
}

void SetCaptureControl(TControl* Control)
{
    if (Control == CaptureControl) return;
    // The pointer changes before the system is asked, because SetCapture and ReleaseCapture send
    // WM_CAPTURECHANGED before they return. Its handler then finds the new owner, or none, and
    // does not clear a capture that was just set.
    CaptureControl = Control;
    if (!Control) {
        ReleaseCapture();
        return;
    }
    // A windowless control borrows the window of its parent. With no parent either, the pointer is
    // set but the system's capture is not taken.
    auto* W = dynamic_cast<TWinControl*>(Control);
    if (!W) W = Control->Parent();
    if (W) SetCapture(W->Handle());
}

TControl* MouseControl()
{
    return CurrentMouseControl;
}

// --- the window procedure -----------------------------------------------------

LRESULT CALLBACK FormLibWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_NCCREATE) {
        // CreateWindowHandle hands the control over as the creation parameter. The handle is
        // stored here, before CreateWindowExW returns, so that the messages sent during creation
        // find FHandle set.
        auto* CS = reinterpret_cast<CREATESTRUCTW*>(LParam);
        auto* C = static_cast<TWinControl*>(CS->lpCreateParams);
        // Also clears whatever a destroyed window of the same handle value
        // left, should its end have come without WM_NCDESTROY.
        SetControlOfWindow(Wnd, C);
        if (C) C->FHandle = Wnd;
    }
    TWinControl* C = ControlOfWindow(Wnd);
    if (Msg == WM_NCDESTROY) {
        SetControlOfWindow(Wnd, nullptr);
        // The window's last message. The handle is cleared only if it still names this window,
        // since the control could have another one by now.
        if (C && C->FHandle == Wnd) C->FHandle = nullptr;
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
    // A sizable top-level window gets WM_GETMINMAXINFO even before WM_NCCREATE, when there is no
    // control for it yet. A control being destroyed is kept out too, as its derived parts may be
    // gone.
    if (!C || (C->ComponentState() & csDestroying)) return DefWindowProcW(Wnd, Msg, WParam, LParam);
    TMessage M{Msg, WParam, LParam, 0};
    // The caller is the system, and a C++ exception must not unwind through its frames. A message
    // that failed is answered with 0.
    try {
        C->MainWndProc(M);
    } catch (...) {
        ReportException(L"window procedure");
        return 0;
    }
    return M.Result;
}

TWinControl* FindControl(HWND Handle)
{
    if (!Handle || !IsWindow(Handle)) return nullptr;
    // A window with another procedure is reported as no control. That includes one of the
    // library's own windows once other code has subclassed it.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Handle, GWLP_WNDPROC)) != &FormLibWndProc) return nullptr;
    return ControlOfWindow(Handle);
}

bool IsVCLControl(HWND Handle)
{
    return FindControl(Handle) != nullptr;
}

// For use when no window of these classes is left, since the system refuses to unregister a class
// that is still in use. A DLL needs this before it unloads, because its classes are not removed
// for it and would keep pointing at its window procedure.
void UnregisterWindowClasses()
{
    HINSTANCE Inst = FormLibInstance();
    for (const std::wstring& Name : RegisteredClasses) UnregisterClassW(Name.c_str(), Inst);
    RegisteredClasses.clear();
}

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled)
{
    // The window at the point may be foreign, for instance one embedded in a control, so the loop
    // climbs its parents until one belongs to a control.
    HWND W = WindowFromPoint(ToPOINT(Pos));
    TWinControl* Found = nullptr;
    while (W && !(Found = FindControl(W))) W = GetParent(W);
    if (!Found) return nullptr;
    if (!Found->Visible() || (!AllowDisabled && !Found->Enabled())) return nullptr;
    TControl* Child = Found->ControlAtPos(Found->ScreenToClient(Pos), AllowDisabled);
    return Child ? Child : Found;
}

// Looks at the outermost control only: a form placed inside another form yields the outer one. The
// result can be the control itself, so callers that forward to the form compare it with themselves
// first. It is null when the outermost parent is not a form.
TCustomForm* GetParentForm(TControl* Control)
{
    if (!Control) return nullptr;
    while (Control->Parent()) Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

// --- TTouchManager ------------------------------------------------------------

void TTouchManager::Assign(TPersistent* Source)
{
    if (auto* T = dynamic_cast<TTouchManager*>(Source)) {
        InteractiveGestures = T->InteractiveGestures;
        InteractiveGestureOptions = T->InteractiveGestureOptions;
        TabletOptions = T->TabletOptions;
        ParentTabletOptions = T->ParentTabletOptions;
        GestureManager = T->GestureManager;
        return;
    }
    TPersistent::Assign(Source);
}

// --- TControl -----------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FMargins(&FMarginsStore), FFont(&FFontStore), FTouch(&FTouchStore)
{
    FMargins->OnChange = TNotifyEvent::Bind<&TControl::MarginsChanged>(this);
    FFont->OnChange = TNotifyEvent::Bind<&TControl::FontChanged>(this);
}

TControl::~TControl()
{
    // By the time this runs FParent may be null: the destructor of a windowed control has already
    // removed it, and a parent that deletes its children clears the field first.
    Destroying();
    if (FParent) FParent->RemoveControl(this);
    if (CaptureControl == this) SetCaptureControl(nullptr);
    if (CurrentMouseControl == this) CurrentMouseControl = nullptr;
    if (Application && Application->HintControl == this) Application->HintControl = nullptr;
    dockdetail::ControlGone(this);
    delete FCanvas;
    FCanvas = nullptr;
}

// Calls the control directly, past the message queue and past MainWndProc. It therefore works for
// controls without a window, and a key message sent this way gets no CN_ round first.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage M{Msg, WParam, LParam, 0};
    WndProc(M);
    return M.Result;
}

void TControl::WndProc(TMessage& Message)
{
    // An automatic dock drag takes the press before the control sees it.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && DragMode == dmAutomatic &&
        dockdetail::TakesPress(this, Message))
        return;
    Dispatch(Message);
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: HandleMouse(Message, mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: HandleMouse(Message, mbLeft, true, true); return;
    case WM_LBUTTONUP: HandleMouse(Message, mbLeft, false, false); return;
    case WM_RBUTTONDOWN: HandleMouse(Message, mbRight, true, false); return;
    case WM_RBUTTONDBLCLK: HandleMouse(Message, mbRight, true, true); return;
    case WM_RBUTTONUP: HandleMouse(Message, mbRight, false, false); return;
    case WM_MBUTTONDOWN: HandleMouse(Message, mbMiddle, true, false); return;
    case WM_MBUTTONDBLCLK: HandleMouse(Message, mbMiddle, true, true); return;
    case WM_MBUTTONUP: HandleMouse(Message, mbMiddle, false, false); return;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP: {
        TMouseButton B = HIWORD(Message.WParam) == XBUTTON2 ? mbX2 : mbX1;
        HandleMouse(Message, B, Message.Msg != WM_XBUTTONUP, Message.Msg == WM_XBUTTONDBLCLK);
        // The system expects TRUE for a side button it should not turn into
        // an application command.
        Message.Result = TRUE;
        return;
    }
    case WM_MOUSEMOVE:
        MouseMove(MouseKeysToShiftState(Message.WParam), Message.XPos(), Message.YPos());
        DefaultHandler(Message);
        return;
    case WM_MOUSEWHEEL: {
        // The handlers see the shift state, not the raw key word.
        TMessage W = Message;
        W.WParam = MAKEWPARAM(MouseKeysToShiftState(LOWORD(Message.WParam)), HIWORD(Message.WParam));
        MouseWheelHandler(W);
        Message.Result = W.Result;
        // Reached when neither the handlers nor a parent control took the wheel. For a window the
        // system's default then offers it to the parent window, which may be foreign.
        if (Message.Result == 0) DefaultHandler(Message);
        return;
    }
    case WM_CONTEXTMENU:
        ContextMenuMessage(Message);
        if (Message.Result == 0) DefaultHandler(Message);
        return;
    case WM_CANCELMODE:
        if (CaptureControl == this) SetCaptureControl(nullptr);
        DefaultHandler(Message);
        return;
    // The whole rectangle counts as hit. A derived control can answer 0 for a point to let
    // ControlAtPos go on to what lies beneath.
    case CM_HITTEST: Message.Result = HTCLIENT; return;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CM_MOUSEWHEEL: {
        TShiftState Shift = TShiftState(LOWORD(Message.WParam));
        // The cast restores the sign of the high word: 0xFF88 becomes -120, one notch down.
        int Delta = int16_t(HIWORD(Message.WParam));
        TPoint P{Message.XPos(), Message.YPos()};
        // An unhandled turn climbs from parent to parent until one takes it. The position of a
        // wheel message is in screen coordinates, so it needs no shift on the way.
        if (DoMouseWheel(Shift, Delta, P)) Message.Result = 1;
        else if (FParent) Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        return;
    }
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        Invalidate();
        return;
    case CM_VISIBLECHANGED: InvalidateControl(true, false); return;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent) {
            // SetColor clears FParentColor, even when the colour is the same, since it is also the
            // setter for a colour of the control's own. The flag is put back so that the control
            // goes on following its parent.
            SetColor(FParent->Color());
            FParentColor = true;
        }
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            // Assigning fires FontChanged, which clears FParentFont, hence the line after it.
            // FontChanged also performs CM_FONTCHANGED, and that carries the font on to the
            // children of a windowed control.
            FFont->Assign(FParent->Font());
            FParentFont = true;
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (FParentShowHint && FParent) {
            SetShowHint(FParent->ShowHint());
            FParentShowHint = true;
        }
        return;
    default: DefaultHandler(Message); return;
    }
}

// A press marks the control as clicked and a release turns the mark into Click, so a press that
// began elsewhere makes none. With the usual styles a double click gives MouseDown, Click,
// MouseUp, DblClick, MouseDown, Click, MouseUp.
void TControl::HandleMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double)
{
    int X = Message.XPos(), Y = Message.YPos();
    TShiftState Shift = MouseKeysToShiftState(Message.WParam);
    if (Down) {
        if (Button == mbLeft) {
            // With capture the release arrives here even when the pointer has left the control.
            // Without it the clicked mark could stay set after a release elsewhere.
            if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
            if (ControlStyle & csClickEvents) ControlState |= csClicked;
        }
        if (Double) {
            Shift |= ssDouble;
            if (Button == mbLeft && (ControlStyle & csDoubleClicks)) DblClick();
        }
        if (!(ControlStyle & csNoStdEvents)) {
            // A handler may free the control (a menu it opens runs a loop).
            TFreeWatch Watch(this);
            MouseDown(Button, Shift, X, Y);
            // Once the control is gone no member may be touched, and that includes the call to
            // DefaultHandler below.
            if (Watch.Gone()) return;
        }
    } else {
        if (Button == mbLeft) {
            if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
            if (ControlState & csClicked) {
                ControlState &= ~csClicked;
                // Under capture the release may lie outside: a press inside followed by a release
                // at X = -3 gives MouseUp but no Click.
                if (PtInRect(Bounds(0, 0, FWidth, FHeight), TPoint{X, Y})) Click();
            }
        }
        if (!(ControlStyle & csNoStdEvents)) {
            TFreeWatch Watch(this);
            MouseUp(Button, Shift, X, Y);
            if (Watch.Gone()) return;
        }
    }
    DefaultHandler(Message);
}

void TControl::ContextMenuMessage(TMessage& Message)
{
    if (Message.Result != 0) return;
    TPoint Screen{Message.XPos(), Message.YPos()};
    // The system sends -1, -1 when the menu was asked for from the keyboard. The pair is passed on
    // unconverted, because DoContextPopup tells the two cases apart by it.
    bool Keyboard = Screen.X == -1 && Screen.Y == -1;
    TPoint Client = Keyboard ? TPoint{-1, -1} : ScreenToClient(Screen);
    bool Handled = false;
    DoContextPopup(Client, Handled);
    if (Handled) Message.Result = 1;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled)
{
    // The event comes first and can stop the menu by setting Handled. If there is no menu, or it
    // does not pop up by itself, Handled stays as it was and the message goes on to the default
    // handling.
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
    TPopupMenu* Menu = Handled ? nullptr : GetPopupMenu();
    if (!Menu || !Menu->AutoPopup) return;
    // A request from the keyboard has no position, so the menu opens at the middle: for a control
    // of 80 by 20 that is client point 40, 10.
    TPoint P = MousePos.X == -1 && MousePos.Y == -1 ? ClientToScreen(TPoint{FWidth / 2, FHeight / 2}) : ClientToScreen(MousePos);
    Menu->SetPopupComponent(this);
    Menu->Popup(P.X, P.Y);
    Handled = true;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click()
{
    if (OnClick) OnClick(this);
}

// Dispatch returns a TMouseActivate to the system by a plain cast, which is right only while these
// values agree.
static_assert(maActivate == MA_ACTIVATE && maActivateAndEat == MA_ACTIVATEANDEAT && maNoActivate == MA_NOACTIVATE &&
              maNoActivateAndEat == MA_NOACTIVATEANDEAT);

TMouseActivate TControl::MouseActivate(TMouseButton Button, TShiftState Shift, int X, int Y, int HitTest)
{
    TMouseActivate Result = maDefault;
    if (OnMouseActivate) OnMouseActivate(this, Button, Shift, X, Y, HitTest, Result);
    // An undecided control asks its parent, with the point moved into the parent's coordinates. If
    // maDefault comes back from the outermost one, the decision is left to the system.
    if (Result == maDefault && FParent)
        Result = FParent->MouseActivate(Button, Shift, X + FLeft, Y + FTop, HitTest);
    return Result;
}

void TControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    if (Handled) return true;
    // Fine wheels send less than a notch at a time. Three turns of 50 add up to 50, 100 and 150:
    // the third makes one step up and leaves 30 for later, while a single -240 makes two steps
    // down. A turn that OnMouseWheel handled is not added.
    FWheelAccumulator += WheelDelta;
    while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool Handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
    return Handled;
}

void TControl::MouseWheelHandler(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    // The form gets the wheel first and may choose who receives it. Without the comparison with
    // itself the form would call this method without end.
    if (Form && Form != static_cast<TControl*>(this)) Form->MouseWheelHandler(Message);
    else Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

bool TControl::MouseCapture()
{
    return CaptureControl == this;
}

void TControl::SetMouseCapture(bool Value)
{
    if (MouseCapture() == Value) return;
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::SetParent(TWinControl* AParent)
{
    if (FParent == AParent) return;
    if (AParent == static_cast<TControl*>(this)) throw EInvalidOperation("A control cannot have itself as its parent");
    // FParent is changed by RemoveControl and InsertControl, not here. The old parent must let go
    // first, since InsertControl overwrites the field by which RemoveControl recognises its child.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // CanResize may also adjust the size it is given, as it takes it by reference. A refusal keeps
    // the old size, but the move still takes place.
    if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
        AWidth = FWidth;
        AHeight = FHeight;
    }
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    // Invalidated once with the old bounds and once with the new, so that the parent repaints the
    // spot left behind as well as the one now covered.
    InvalidateControl(FVisible, false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    InvalidateControl(FVisible, false);
    UpdateAnchorRules();
    RequestAlign();
    if (Sized && !(ComponentState() & csLoading)) Resize();
}

// Stores and nothing more: no repaint, alignment or event. The callers in TWinControl do those
// themselves, in an order that fits what the system sends them.
void TControl::UpdateBoundsFields(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
    bool Result = true;
    if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, Result);
    return Result;
}

void TControl::Resize()
{
    if (OnResize) OnResize(this);
}

void TControl::SetClientWidth(int Value)
{
    // The difference between outer and client width is kept: at width 200 with 184 inside, a Value
    // of 300 asks for 316.
    SetWidth(FWidth - ClientWidth() + Value);
}

void TControl::SetClientHeight(int Value)
{
    SetHeight(FHeight - ClientHeight() + Value);
}

TRect TControl::GetClientRect()
{
    return Bounds(0, 0, FWidth, FHeight);
}

// Adds up positions through the windowless levels until it reaches a windowed control, whose
// override asks the system. A windowless control without a parent has no place on the screen and
// throws.
TPoint TControl::GetClientOrigin()
{
    if (!FParent) throw EInvalidOperation("Control '" + WideToUtf8(Name()) + "' has no parent window");
    TPoint P = FParent->GetClientOrigin();
    return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P)
{
    TPoint O = GetClientOrigin();
    return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::ScreenToClient(TPoint P)
{
    TPoint O = GetClientOrigin();
    return {P.X - O.X, P.Y - O.Y};
}

// A null AParent stands for the direct parent. For a control at 10, 5 in a panel at 100, 50, point
// 1, 1 becomes 111, 56 in the panel's parent. If the walk runs out of parents before it meets
// AParent, it throws.
TPoint TControl::ClientToParent(TPoint P, TWinControl* AParent)
{
    if (!AParent) AParent = FParent;
    TControl* C = this;
    while (C && C != AParent) {
        P.X += C->FLeft;
        P.Y += C->FTop;
        C = C->FParent;
    }
    if (!C) throw EInvalidOperation("Control is not a child of the given parent");
    return P;
}

void TControl::SetVisible(bool Value)
{
    if (FVisible == Value) return;
    VisibleChanging();
    auto* Windowed = dynamic_cast<TWinControl*>(this);
    // Both this state and that of the controls below are taken before anything changes, because
    // for windows Showing asks the system and the old answer is lost afterwards.
    const bool WasShowing = Windowed && Windowed->Showing();
    const auto Below = Windowed ? Windowed->ShowingOfDescendants() : decltype(Windowed->ShowingOfDescendants()){};
    FVisible = Value;
    // For a windowed control this shows or hides the window before it returns, so the comparison
    // below already sees the result.
    Perform(CM_VISIBLECHANGED, Value);
    // Forms animate and reset their looks on the change of what shows.
    if (Windowed && Windowed->Showing() != WasShowing) Perform(CM_SHOWINGCHANGED, Windowed->Showing());
    if (Windowed) Windowed->NotifyShowingChanged(Below);
    if (FParent && FAlign != alNone) FParent->Realign();
}

bool TControl::Showing()
{
    return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool Value)
{
    if (FEnabled == Value) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const std::wstring& Value)
{
    if (FText == Value) return;
    FText = Value;
    // Without a window the text is only stored, and CreateParams passes it on when the window is
    // made. Caption() is not used to ask the window, as FText is what the setter compares with.
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated()) SetWindowTextW(W->Handle(), FText.c_str());
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor Value)
{
    // Giving the control the colour it already has still makes the colour its own, so that a later
    // change of the parent's no longer reaches it.
    if (FColor == Value) {
        FParentColor = false;
        return;
    }
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value)
{
    if (FParentColor == Value) return;
    FParentColor = Value;
    // While properties are being read the parent's colour may not be final. The flag is kept, and
    // Loaded fetches the colour afterwards; font and hint setting work the same way.
    if (Value && FParent && !(ComponentState() & csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChanged(TObject*)
{
    FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value)
{
    if (FParentFont == Value) return;
    FParentFont = Value;
    if (Value && FParent && !(ComponentState() & csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetShowHint(bool Value)
{
    if (FShowHint == Value) {
        FParentShowHint = false;
        return;
    }
    FShowHint = Value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value)
{
    if (FParentShowHint == Value) return;
    FParentShowHint = Value;
    if (Value && FParent && !(ComponentState() & csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor Value)
{
    if (FCursor == Value) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (FPopupMenu == Value) return;
    // The menu belongs to someone else. The free notification makes it report its end, so that
    // Notification can clear the pointer; the request to the former menu is withdrawn first.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetParentComponent(TComponent* Value)
{
    if (auto* P = dynamic_cast<TWinControl*>(Value)) SetParent(P);
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // Makes up for what the setters held back during reading. The anchor rules are taken now
    // because they depend on the final bounds of control and parent.
    if (FParent) {
        if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
        if (FParentFont) Perform(CM_PARENTFONTCHANGED);
        if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED);
        UpdateAnchorRules();
        dockdetail::ControlLoaded(this);
    }
}

// A windowless control is a rectangle in its parent's window, so that part of the window is
// invalidated. IsVisible is passed in because a control just hidden has FVisible false, yet its
// area must be redrawn. An opaque control spares the erasing of the background it will cover.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque)
{
    if (!IsVisible || !FParent || !FParent->HandleAllocated()) return;
    RECT R = ToRECT(BoundsRect());
    InvalidateRect(FParent->Handle(), &R, !IsOpaque);
}

void TControl::Invalidate()
{
    InvalidateControl(FVisible, (ControlStyle & csOpaque) != 0);
}

void TControl::Update()
{
    if (FParent) FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::SetZOrder(bool TopMost)
{
    if (!FParent) return;
    // The end of the children list is the top of the stack.
    SetZOrderPosition(TopMost ? FParent->ControlCount() - 1 : 0);
}

void TControl::SetZOrderPosition(int Position)
{
    if (!FParent) return;
    auto& L = FParent->FControls;
    auto It = std::find(L.begin(), L.end(), this);
    if (It == L.end()) return;
    int Old = int(It - L.begin());
    Position = std::clamp(Position, 0, int(L.size()) - 1);
    if (Old == Position) return;
    L.erase(It);
    // The position counts in the list without the control, which is why clamping to size - 1 is
    // enough: moving A to 2 in A, B, C leaves B, C and then gives B, C, A.
    L.insert(L.begin() + Position, this);
    InvalidateControl(FVisible, true);
}

void TControl::ScaleBy(int M, int D)
{
    auto* W = dynamic_cast<TWinControl*>(this);
    // Holds alignment back while the bounds are scaled one by one. Both ways out, the normal one
    // and the exception, must enable it again.
    if (W) W->DisableAlign();
    try {
        ChangeScale(M, D);
    } catch (...) {
        if (W) W->EnableAlign();
        throw;
    }
    if (W) W->EnableAlign();
}

void TControl::ChangeScale(int M, int D)
{
    if (M == D) return;
    int X = MulDiv(FLeft, M, D);
    int Y = MulDiv(FTop, M, D);
    // The edges are scaled and the width is their difference, so that neighbours stay joined. At
    // 3/2, Left 5 and Width 5 give X 8 and a right edge of 15, so W is 7, and a neighbour at 10
    // moves to 15 too. Scaling the width by itself would give 8 and an overlap.
    int W = MulDiv(FLeft + FWidth, M, D) - X;
    int H = MulDiv(FTop + FHeight, M, D) - Y;
    FMargins->SetBounds(MulDiv(FMargins->Left(), M, D), MulDiv(FMargins->Top(), M, D), MulDiv(FMargins->Right(), M, D),
                        MulDiv(FMargins->Bottom(), M, D));
    // A font taken from the parent is left out: it changes through CM_PARENTFONTCHANGED when the
    // parent's does, and setting it here would cut that link.
    if (!FParentFont) {
        FFont->SetHeight(MulDiv(FFont->Height(), M, D));
        FParentFont = false;
    }
    SetBounds(X, Y, W, H);
}

// The control owns its canvas and deletes the one it replaces; null just drops it. The new pointer
// is stored before the old canvas is deleted, so nothing called from that destructor finds a dying
// canvas here.
void TControl::ReplaceCanvas(TCanvas* Value)
{
    if (FCanvas == Value) return;
    TCanvas* Old = FCanvas;
    FCanvas = Value;
    delete Old;
}

void TControl::Paint()
{
    AbstractError();
}

void TControl::GetRect_Opacity(TRect& R)
{
    // An empty rectangle says that nothing is sure to be covered. The style alone is not enough,
    // as a PaintAlpha below 256 lets the background through.
    if ((ControlStyle & csOpaque) && PaintAlpha >= 256) R = Bounds(0, 0, FWidth, FHeight);
    else R = TRect{};
}

void TControl::GetRect_Outside(TRect& R)
{
    R = Bounds(0, 0, FWidth, FHeight);
}

// Makes a new GDI region on each call, which is the caller's to delete.
HRGN TControl::GetRgn_BaseClip()
{
    TRect R;
    GetRect_Outside(R);
    return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

// --- TWinControl --------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FPadding(&FPaddingStore), FBrush(&FBrushStore)
{
    FPadding->OnChange = TNotifyEvent::Bind<&TWinControl::PaddingChanged>(this);
    FBrush->SetColor(Color());
}

TWinControl::~TWinControl()
{
    // From here on FormLibWndProc sends the window's messages to the system's default procedure
    // instead of to this object.
    Destroying();
    // Has to happen here and not just in the base destructor: there the object is no longer a
    // TWinControl, so the cast in RemoveControl would fail and the window and the tab list entry
    // would be left behind.
    if (FParent) FParent->RemoveControl(this);
    // The children this control still parents go with it, topmost first.
    while (!FControls.empty()) {
        TControl* C = FControls.back();
        // The child is unlinked before it is deleted, so that its destructor does not call
        // RemoveControl on a parent that is itself being destroyed.
        FControls.pop_back();
        std::erase(FTabList, C);
        C->FParent = nullptr;
        delete C;
    }
    // Does nothing if RemoveControl has already destroyed the window. It is needed for a control
    // without a parent.
    DestroyHandle();
}

// Asking for the handle creates the window, and that can throw. Code that merely wants to know
// whether there is one uses HandleAllocated.
HWND TWinControl::Handle()
{
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateHandle()
{
    if (FHandle) return;
    ControlState |= csCreating;
    try {
        CreateWnd();
    } catch (...) {
        ControlState &= ~csCreating;
        throw;
    }
    ControlState &= ~csCreating;
    // Hidden children get no window yet; UpdateShowing makes it when they are first shown.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->Visible()) W->CreateHandle();
    // Windows are stacked as the children list says, bottom first.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FHandle)
            SetWindowPos(W->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

// Only a window of a system class draws with the font WM_SETFONT gives
// it; ours end in DefWindowProcW, which ignores it, and making the font's
// handle for them would be wasted work.
bool HasForeignWindowProc(HWND Handle)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Handle, GWLP_WNDPROC)) != &FormLibWndProc;
}

// Each load of a system cursor is a round trip to the window server; the
// shared arrow is the same handle for the whole process.
HCURSOR ArrowCursor()
{
    static const HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
    return Arrow;
}

}  // namespace

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = Caption();
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle & csAcceptsControls) Params.Style |= WS_CLIPCHILDREN;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    if (Visible()) Params.Style |= WS_VISIBLE;
    if (!Enabled()) Params.Style |= WS_DISABLED;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // A control without a parent may sit in a foreign window given by SetParentWindow. If both are
    // missing the value is null, which CreateWnd refuses for a child window.
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    Params.WinClassName = Utf8ToWide(ClassName());
    Params.ClassCursor = ArrowCursor();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    HINSTANCE Inst = FormLibInstance();
    WNDCLASSEXW Existing{};
    Existing.cbSize = sizeof(Existing);
    // A class is registered once for its name. Style, cursor and background of the first control
    // stay in force for later ones of the same class name, whatever their Params say.
    if (!GetClassInfoExW(Inst, Params.WinClassName.c_str(), &Existing)) {
        WNDCLASSEXW WC{};
        WC.cbSize = sizeof(WC);
        WC.style = Params.WindowClassStyle;
        WC.lpfnWndProc = &FormLibWndProc;
        WC.hInstance = Inst;
        WC.hCursor = Params.ClassCursor;
        WC.hbrBackground = Params.ClassBackground;
        WC.lpszClassName = Params.WinClassName.c_str();
        if (!RegisterClassExW(&WC)) throw EOutOfResources("Cannot register window class");
        RegisteredClasses.push_back(Params.WinClassName);
    }
    // The returned handle is not needed: WM_NCCREATE has stored it in FHandle, and if creation
    // fails after that, WM_NCDESTROY clears it again, so CreateWnd can test the field. The last
    // argument must be a TWinControl pointer, as the window procedure casts it back from void* to
    // just that.
    CreateWindowExW(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                    Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr, Inst, this);
}

void TWinControl::CreateWnd()
{
    TCreateParams Params;
    CreateParams(Params);
    // Tested after CreateParams because an override may drop WS_CHILD, and a top-level window
    // needs no parent.
    if ((Params.Style & WS_CHILD) && !Params.WndParent)
        throw EInvalidOperation("Control '" + WideToUtf8(Name()) + "' has no parent window");
    CreateWindowHandle(Params);
    if (!FHandle) throw EOutOfResources("Error creating window");
    if (HasForeignWindowProc(FHandle)) SendMessageW(FHandle, WM_SETFONT, WPARAM(Font()->Handle()), 0);
    // The system may have given the window another size than asked for, for example a minimum one,
    // so the fields are read back.
    UpdateWindowBounds();
}

void TWinControl::DestroyHandle()
{
    if (!FHandle) return;
    // The system would destroy the child windows along with this one, but going through each
    // control lets its DestroyWnd run while its window still exists. The control objects stay and
    // can get new windows later.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C)) W->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd()
{
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle()
{
    ControlState |= csDestroyingHandle;
    if (CurrentMouseControl == this) CurrentMouseControl = nullptr;
    // Copied because WM_NCDESTROY, which arrives inside DestroyWindow, sets FHandle to null.
    HWND H = FHandle;
    if (H) DestroyWindow(H);
    // WM_NCDESTROY removed the entry; this covers a window that ended
    // without it (its thread's end), as the value may be reused any time.
    if (H) ForgetWindowOf(H, this);
    FHandle = nullptr;
    ControlState &= ~csDestroyingHandle;
}

// For settings that are fixed when a window is made. A visible control gets its new window at
// once; a hidden one stays without until it is shown or its handle is asked for.
void TWinControl::RecreateWnd()
{
    if (!FHandle) return;
    DestroyHandle();
    UpdateShowing();
}

void TWinControl::SetParentWindow(HWND Value)
{
    if (FParent || FParentWindow == Value) return;
    // A window that goes from one foreign parent to another is kept and moved. If either side is
    // null it is destroyed, and UpdateShowing makes a new one where there is a parent to hold it.
    if (FHandle && FParentWindow && Value) {
        FParentWindow = Value;
        ::SetParent(FHandle, Value);
    } else {
        DestroyHandle();
        FParentWindow = Value;
    }
    UpdateShowing();
}

void TWinControl::SetParent(TWinControl* AParent)
{
    // A control has either a parent control or a foreign parent window, not both; SetParentWindow
    // keeps to the same rule by ignoring a control with a parent.
    if (AParent && FParentWindow) FParentWindow = nullptr;
    TControl::SetParent(AParent);
}

void TWinControl::UpdateShowing()
{
    // Without the parent's window there is nothing to show this one in. When the parent's is made,
    // CreateHandle creates those of its visible children.
    if (FParent && !FParent->HandleAllocated()) return;
    if (!FParent && !FParentWindow) return;
    // Only a change is asked of the system: showing a shown window still
    // makes it send its position messages again.
    if (Visible()) {
        HandleNeeded();
        // The window's own style bit is tested, not IsWindowVisible, which is also false when just
        // a parent is hidden. SW_SHOWNA shows the window without activating it.
        if (!(GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE)) ShowWindow(FHandle, SW_SHOWNA);
    } else if (FHandle && (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE)) {
        ShowWindow(FHandle, SW_HIDE);
    }
}

// IsWindowVisible takes the parent windows into account, so the answer can change without a call
// on this control. That is why SetVisible records the state of the descendants beforehand.
bool TWinControl::Showing()
{
    return FHandle && IsWindowVisible(FHandle);
}

// A control counts as containing itself; null is contained nowhere.
bool TWinControl::ContainsControl(TControl* Control)
{
    while (Control && Control != this) Control = Control->Parent();
    return Control == this;
}

void TWinControl::InsertControl(TControl* AControl)
{
    AControl->FParent = this;
    // A new child goes to the end, the top of the stack. Both lists are complete before the first
    // message goes out, so handlers find the child in place.
    FControls.push_back(AControl);
    auto* W = dynamic_cast<TWinControl*>(AControl);
    if (W) FTabList.push_back(W);
    // The last argument tells the two uses apart: 1 for a child that came, 0 in RemoveControl for
    // one that goes.
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
    // These three take effect for the properties whose parent flag is set in the child; its own
    // colour, font or hint setting is left alone.
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    AControl->UpdateAnchorRules();
    if (W) {
        // The child's window is made at once only if this one has a window; otherwise CreateHandle
        // makes it later. It is then raised to match its place at the end of the list.
        if (FHandle && W->Visible()) {
            W->HandleNeeded();
            SetWindowPos(W->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    } else {
        AControl->Invalidate();
    }
    if (AControl->Align() != alNone) AlignControl(AControl);
}

void TWinControl::RemoveControl(TControl* AControl)
{
    // Makes a repeated call harmless, as when a destructor comes after an explicit removal.
    if (AControl->FParent != this) return;
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        // The form hears of this while the child still has its window and its place in the lists.
        if (TCustomForm* F = GetParentForm(this)) F->Perform(CM_FOCUSCHANGED, 0, LPARAM(W));
        W->DestroyHandle();
        std::erase(FTabList, W);
    } else {
        // Must come before FParent is cleared, since the area to repaint is found through the
        // parent.
        AControl->InvalidateControl(AControl->Visible(), false);
    }
    std::erase(FControls, AControl);
    dockdetail::ChildRemoved(this, AControl);
    if (CaptureControl == AControl) SetCaptureControl(nullptr);
    if (CurrentMouseControl == AControl) CurrentMouseControl = nullptr;
    // Cleared late because the steps above still work with a child that has its parent. The
    // realignment comes after it and lays out the children that remain.
    AControl->FParent = nullptr;
    if (AControl->Align() != alNone) Realign();
}

void TWinControl::Broadcast(TMessage& Message)
{
    // The size is read anew in each round, as a handler may add or remove children. The first
    // answer other than 0 ends the round, so the caller must start with a Result of 0.
    for (size_t I = 0; I < FControls.size(); ++I) {
        FControls[I]->WndProc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg)
{
    TMessage M{Msg, 0, 0, 0};
    Broadcast(M);
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls, bool AllLevels)
{
    // Runs from the end of the list, so that of two overlapping children the upper one wins.
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = *It;
        auto* W = dynamic_cast<TWinControl*>(C);
        if (W && !AllowWinControls) continue;
        if (!C->Visible() || (!AllowDisabled && !C->Enabled())) continue;
        if (!PtInRect(C->BoundsRect(), Pos)) continue;
        TPoint Local{Pos.X - C->Left(), Pos.Y - C->Top()};
        // The point is handed over in the child's own coordinates: Pos 15, 28 in a child at 10, 20
        // is 5, 8. An answer of 0 lets the search go on below.
        if (C->Perform(CM_HITTEST, 0, MAKELPARAM(Local.X, Local.Y)) == 0) continue;
        // Goes down into windowed children and prefers the innermost hit; if nothing inside
        // matches, the child itself is the answer.
        if (W && AllLevels)
            if (TControl* Inner = W->ControlAtPos(Local, AllowDisabled, true, true)) return Inner;
        return C;
    }
    return nullptr;
}

// --- focus --------------------------------------------------------------------

bool TWinControl::CanFocus()
{
    TControl* C = this;
    // A hidden or disabled parent rules out the focus just as the control's own state does.
    while (C) {
        if (!C->Visible() || !C->Enabled()) return false;
        C = C->Parent();
    }
    return true;
}

bool TWinControl::Focused()
{
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::SetFocus()
{
    // Inside a form the form decides, so that its record of the focused control stays right. The
    // rest is for the form itself or for a control outside of one.
    if (TCustomForm* F = GetParentForm(this); F && F != static_cast<TWinControl*>(this)) {
        F->FocusControl(this);
        return;
    }
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

void TWinControl::SetTabStop(bool Value)
{
    if (FTabStop == Value) return;
    FTabStop = Value;
    // An existing window needs its style bit changed by hand; one made later gets it from
    // CreateParams.
    if (FHandle) {
        LONG_PTR S = GetWindowLongPtrW(FHandle, GWL_STYLE);
        SetWindowLongPtrW(FHandle, GWL_STYLE, Value ? (S | WS_TABSTOP) : (S & ~LONG_PTR(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder()
{
    if (!FParent) return -1;
    auto& L = FParent->FTabList;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

void TWinControl::SetTabOrder(int Value)
{
    if (!FParent) return;
    auto& L = FParent->FTabList;
    auto It = std::find(L.begin(), L.end(), this);
    if (It == L.end()) return;
    int Old = int(It - L.begin());
    // The tab order is a list apart from FControls and holds only windowed children, so changing
    // it does not alter the stacking.
    Value = std::clamp(Value, 0, int(L.size()) - 1);
    if (Old == Value) return;
    L.erase(It);
    L.insert(L.begin() + Value, this);
}

// Appends each child followed by its own descendants, so the keyboard walks through a panel before
// it goes on to the next one. Controls that cannot take the focus are included; FindNextControl
// sorts them out.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    for (TWinControl* W : FTabList) {
        List.push_back(W);
        W->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent)
{
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty()) return nullptr;
    int N = int(List.size());
    auto It = std::find(List.begin(), List.end(), CurControl);
    // For a control that is not in the list the start is chosen so that the first step lands on an
    // end: with 4 controls, forward goes from 3 to 0 and backward from 0 to 3.
    int Start = It == List.end() ? (GoForward ? N - 1 : 0) : int(It - List.begin());
    int I = Start;
    // Goes round once and wraps at the ends. The last step comes back to CurControl, which is
    // returned if it qualifies and nothing else did.
    for (int Step = 0; Step < N; ++Step) {
        I = GoForward ? (I + 1) % N : (I + N - 1) % N;
        TWinControl* C = List[size_t(I)];
        if (C == CurControl && Step + 1 < N) continue;
        if ((!CheckTabStop || C->TabStop()) && (!CheckParent || C->Parent() == this) && C->CanFocus()) return C;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    // Without the tab stop test the search is limited to direct children of this control, so that
    // it does not wander into nested ones.
    TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (Next) Next->SetFocus();
}

void TWinControl::DoEnter()
{
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit) OnExit(this);
}

// --- keys -----------------------------------------------------------------------

bool TWinControl::DoKeyDown(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    // With KeyPreview the form sees the key first, in the same message, so a key it changes
    // reaches this control changed. A true result means that the key is used up.
    if (Form && Form != static_cast<TWinControl*>(this) && Form->KeyPreview && Form->DoKeyDown(Message)) return true;
    WORD Key = WORD(Message.WParam);
    if (!(ControlStyle & csNoStdEvents)) {
        KeyDown(Key, KeyDataToShiftState(Message.LParam));
        // The handler gets the key by reference: 0 uses it up, and another value is written back
        // for the default handling to see.
        Message.WParam = Key;
        if (Key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != static_cast<TWinControl*>(this) && Form->KeyPreview && Form->DoKeyUp(Message)) return true;
    WORD Key = WORD(Message.WParam);
    if (!(ControlStyle & csNoStdEvents)) {
        KeyUp(Key, KeyDataToShiftState(Message.LParam));
        Message.WParam = Key;
        if (Key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message)
{
    TCustomForm* Form = GetParentForm(this);
    if (Form && Form != static_cast<TWinControl*>(this) && Form->KeyPreview && Form->DoKeyPress(Message)) return true;
    // One UTF-16 unit at a time: a character outside the basic plane comes as two messages and so
    // as two calls.
    wchar_t Key = wchar_t(Message.WParam);
    if (!(ControlStyle & csNoStdEvents)) {
        KeyPress(Key);
        Message.WParam = Key;
        if (Key == 0) return true;
    }
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(wchar_t& Key)
{
    if (OnKeyPress) OnKeyPress(this, Key);
}

// --- bounds -------------------------------------------------------------------

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
        AWidth = FWidth;
        AHeight = FHeight;
    }
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    // The fields are set before SetWindowPos because that sends WM_WINDOWPOSCHANGED at once.
    // UpdateWindowBounds then finds nothing different and returns; otherwise Realign and Resize
    // would run there and again below. If the system picks other bounds, it is that call which
    // stores them.
    UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
    if (FHandle) {
        UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE | (Sized ? 0 : SWP_NOSIZE);
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, Flags);
    }
    UpdateAnchorRules();
    RequestAlign();
    if (Sized) {
        // RequestAlign above concerns the place among the siblings, this the layout of the
        // control's own children, which matters only when the size has changed.
        Realign();
        if (!(ComponentState() & csLoading)) Resize();
    }
}

void TWinControl::UpdateWindowBounds()
{
    if (!FHandle) return;
    RECT R;
    GetWindowRect(FHandle, &R);
    HWND P = GetParent(FHandle);
    // GetWindowRect answers in screen coordinates, while a child's position counts from its
    // parent's client area: a window at 310, 220 in a parent whose client area starts at 300, 200
    // is at 10, 20. Other windows keep screen coordinates.
    if ((GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD) && P) MapWindowPoints(HWND_DESKTOP, P, reinterpret_cast<POINT*>(&R), 2);
    int W = R.right - R.left, H = R.bottom - R.top;
    if (R.left == FLeft && R.top == FTop && W == FWidth && H == FHeight) return;
    bool Sized = W != FWidth || H != FHeight;
    UpdateBoundsFields(R.left, R.top, W, H);
    UpdateAnchorRules();
    if (Sized) {
        Realign();
        if (!(ComponentState() & csLoading)) Resize();
    }
}

TRect TWinControl::GetClientRect()
{
    // Before the window exists its frame is unknown, so the full size is given. The answer can get
    // smaller once there is a window.
    if (!FHandle) return Bounds(0, 0, FWidth, FHeight);
    RECT R;
    ::GetClientRect(FHandle, &R);
    return FromRECT(R);
}

TPoint TWinControl::GetClientOrigin()
{
    POINT P{0, 0};
    ::ClientToScreen(Handle(), &P);
    return FromPOINT(P);
}

void TWinControl::SetZOrder(bool TopMost)
{
    TControl::SetZOrder(TopMost);
    // Done apart from the list because a control without a parent, such as a top-level form, has
    // no list to move in but a window that can still be raised or lowered.
    if (FHandle) SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SetZOrderPosition(int Position)
{
    TControl::SetZOrderPosition(Position);
    if (!FHandle || !FParent) return;
    // The window goes above the windowed sibling just below it in the list.
    HWND After = HWND_BOTTOM;
    auto& L = FParent->FControls;
    auto It = std::find(L.begin(), L.end(), this);
    // Windowless siblings, and those without a window yet, have no place in the system's stacking
    // and are passed over. If none is found below, the window goes to the bottom.
    while (It != L.begin()) {
        --It;
        if (auto* W = dynamic_cast<TWinControl*>(*It); W && W->FHandle) {
            After = W->FHandle;
            break;
        }
    }
    // SetWindowPos puts a window below hWndInsertAfter; find the one above.
    if (After == HWND_BOTTOM) SetWindowPos(FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else {
        // Take the list A, D, B, C after D was moved to 1: After is A and the window above it is
        // B, so D goes below B, which is right above A. With nothing above, the top is the right
        // place.
        HWND Above = GetWindow(After, GW_HWNDPREV);
        SetWindowPos(FHandle, Above ? Above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TWinControl::ChangeScale(int M, int D)
{
    if (M == D) return;
    DisableAlign();
    try {
        // Works on a copy, since scaling sets bounds and a resize handler may add or remove
        // children meanwhile.
        for (TControl* C : std::vector<TControl*>(FControls)) C->ChangeScale(M, D);
        TControl::ChangeScale(M, D);
        FPadding->SetBounds(MulDiv(FPadding->Left(), M, D), MulDiv(FPadding->Top(), M, D), MulDiv(FPadding->Right(), M, D),
                            MulDiv(FPadding->Bottom(), M, D));
    } catch (...) {
        EnableAlign();
        throw;
    }
    ControlState |= csAlignmentNeeded;
    EnableAlign();
}

// --- painting -----------------------------------------------------------------

void TWinControl::Invalidate()
{
    if (FHandle) InvalidateRect(FHandle, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update()
{
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC, TControl* First)
{
    auto Start = FControls.begin();
    if (First) {
        Start = std::find(FControls.begin(), FControls.end(), First);
        if (Start == FControls.end()) Start = FControls.begin();
    }
    // Copied because painting runs code of the controls, which may change the list.
    std::vector<TControl*> List(Start, FControls.end());
    for (TControl* C : List) {
        // Windowed children are painted by their own WM_PAINT. The ones drawn here come in list
        // order, so upper ones cover lower ones.
        if (dynamic_cast<TWinControl*>(C)) continue;
        if (!C->Visible() && !(C->ComponentState() & csDesigning)) continue;
        RECT B = ToRECT(C->BoundsRect());
        if (!RectVisible(DC, &B)) continue;
        int Saved = SaveDC(DC);
        POINT Org;
        GetWindowOrgEx(DC, &Org);
        // Lets the child draw from 0, 0: with the origin at 0, 0 and the child at 30, 40 it
        // becomes -30, -40, so the child's 0, 0 lands on 30, 40. RestoreDC below undoes both the
        // shift and the clipping.
        SetWindowOrgEx(DC, Org.x - C->Left(), Org.y - C->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, C->Width(), C->Height());
        C->Perform(WM_PAINT, WPARAM(DC), 0);
        RestoreDC(DC, Saved);
    }
}

void TWinControl::PaintHandler(TMessage& Message)
{
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT PS{};
    bool Began = false;
    if (!DC) {
        // BeginPaint also marks the area as painted; without it the system would send WM_PAINT
        // again and again. A DC in WParam comes from a caller such as PaintTo, who keeps it, so
        // EndPaint is called only for one begun here.
        DC = BeginPaint(FHandle, &PS);
        Began = true;
    }
    try {
        int Saved = SaveDC(DC);
        int Clip = SIMPLEREGION;
        for (TControl* C : FControls) {
            if (dynamic_cast<TWinControl*>(C) || !C->Visible() || !(C->ControlStyle & csOpaque)) continue;
            TRect B = C->BoundsRect();
            // Cuts the opaque windowless children out before the control paints itself, which
            // spares drawing, and flicker, beneath them. If nothing is left of the area,
            // PaintWindow is not called at all.
            Clip = ExcludeClipRect(DC, B.Left, B.Top, B.Right, B.Bottom);
            if (Clip == NULLREGION) break;
        }
        if (Clip != NULLREGION) PaintWindow(DC);
        // Brings back the full clipping area; with the children still cut out, PaintControls could
        // not draw them.
        RestoreDC(DC, Saved);
        PaintControls(DC, nullptr);
    } catch (...) {
        if (Began) EndPaint(FHandle, &PS);
        throw;
    }
    if (Began) EndPaint(FHandle, &PS);
}

void TWinControl::PaintTo(HDC DC, int X, int Y)
{
    // Marks the time in which WM_PAINT draws into a foreign DC, and is cleared on both ways out.
    ControlState |= csPaintCopy;
    int Saved = SaveDC(DC);
    try {
        POINT Org;
        GetWindowOrgEx(DC, &Org);
        // The shift adds to the origin in force, so nested calls add up: a control drawn at 10
        // with a child at Left 5 puts the child at 15.
        SetWindowOrgEx(DC, Org.x - X, Org.y - Y, nullptr);
        IntersectClipRect(DC, 0, 0, FWidth, FHeight);
        Perform(WM_ERASEBKGND, WPARAM(DC), 0);
        Perform(WM_PAINT, WPARAM(DC), 0);
        // Windowless children were drawn by WM_PAINT just above; windowed ones would wait for a
        // message of their own, so they are drawn one after the other here.
        for (TControl* C : std::vector<TControl*>(FControls))
            if (auto* W = dynamic_cast<TWinControl*>(C); W && W->Visible()) W->PaintTo(DC, W->Left(), W->Top());
    } catch (...) {
        RestoreDC(DC, Saved);
        ControlState &= ~csPaintCopy;
        throw;
    }
    RestoreDC(DC, Saved);
    ControlState &= ~csPaintCopy;
}

// --- messages -----------------------------------------------------------------

void TWinControl::MainWndProc(TMessage& Message)
{
    // Keys go to the control they concern as CN_ messages first; an answer
    // there ends them.
    if (IsKeyMessage(Message.Msg) && Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam) != 0) {
        Message.Result = 0;
        return;
    }
    WndProc(Message);
}

void TWinControl::TrackMouseControl(TControl* Target)
{
    if (Target == CurrentMouseControl) return;
    TControl* Old = CurrentMouseControl;
    // Switched before the two messages go out, so that a handler that asks for the mouse control
    // gets the new one.
    CurrentMouseControl = Target;
    if (Old) Old->Perform(CM_MOUSELEAVE);
    if (Target) Target->Perform(CM_MOUSEENTER);
    // The system reports the leaving once for each request. FMouseTracking remembers that one is
    // pending, and WM_MOUSELEAVE resets it.
    if (Target && FHandle && !FMouseTracking) {
        TRACKMOUSEEVENT T{sizeof(T), TME_LEAVE, FHandle, 0};
        FMouseTracking = TrackMouseEvent(&T) != FALSE;
    }
}

bool TWinControl::RouteMouseToChild(TMessage& Message)
{
    TPoint P{Message.XPos(), Message.YPos()};
    TControl* Target = nullptr;
    if (CaptureControl) {
        // A captured windowless child of this window gets the input even when the pointer is
        // outside it. While any other control has the capture, no child is chosen by position and
        // this control handles the message itself.
        if (CaptureControl->Parent() == this && !dynamic_cast<TWinControl*>(CaptureControl)) Target = CaptureControl;
        else if (CaptureControl != this && ContainsControl(CaptureControl)) Target = nullptr;
    } else {
        Target = ControlAtPos(P, false);
    }
    if (Message.Msg == WM_MOUSEMOVE) TrackMouseControl(Target ? Target : this);
    if (!Target) return false;
    // A point 50, 60 for a target at 40, 45 arrives there as 10, 15.
    LPARAM Local = MAKELPARAM(P.X - Target->Left(), P.Y - Target->Top());
    Message.Result = Target->Perform(Message.Msg, Message.WParam, Local);
    // The window's default handling turns a right-button release into
    // WM_CONTEXTMENU, which finds the child again.
    if (Message.Msg == WM_RBUTTONUP && FHandle) DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
        if (RouteMouseToChild(Message)) return;
        break;
    case WM_MOUSELEAVE:
        FMouseTracking = false;
        if (CurrentMouseControl && (CurrentMouseControl == this || CurrentMouseControl->Parent() == this)) {
            TControl* Old = CurrentMouseControl;
            // Cleared before the message goes out, so that a handler asking for the mouse control
            // finds none.
            CurrentMouseControl = nullptr;
            Old->Perform(CM_MOUSELEAVE);
        }
        break;
    case WM_CONTEXTMENU: {
        TPoint S{Message.XPos(), Message.YPos()};
        // A request from the keyboard, with -1, -1, has no point to look for a child at and stays
        // with this control. A child that does not answer the other kind leaves it to this control
        // as well.
        if (S.X != -1 || S.Y != -1) {
            if (TControl* C = ControlAtPos(ScreenToClient(S), false)) {
                Message.Result = C->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
                if (Message.Result) return;
            }
        }
        break;
    }
    default: break;
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEACTIVATE: {
        // The control under the pointer answers first, its parents after.
        POINT S{};
        // WM_MOUSEACTIVATE carries no position, so the pointer is asked for. The search below goes
        // through all levels to start with the innermost control.
        GetCursorPos(&S);
        const TPoint P = ScreenToClient(FromPOINT(S));
        TControl* Target = ControlAtPos(P, false, true, true);
        if (!Target) Target = this;
        const TPoint Local = Target->ScreenToClient(FromPOINT(S));
        // The high word holds the message of the press and the low word the hit-test code, which
        // may be negative and is therefore widened through int16_t.
        const UINT Msg = HIWORD(Message.LParam);
        const TMouseButton Button = Msg == WM_RBUTTONDOWN ? mbRight
                                    : Msg == WM_MBUTTONDOWN ? mbMiddle
                                    : Msg == WM_XBUTTONDOWN ? mbX1
                                                             : mbLeft;
        const TMouseActivate A = Target->MouseActivate(Button, KeyboardStateToShiftState(), Local.X, Local.Y,
                                                       int(int16_t(LOWORD(Message.LParam))));
        if (A != maDefault) {
            Message.Result = LRESULT(A);   // MA_ACTIVATE .. MA_NOACTIVATEANDEAT
            return;
        }
        TControl::Dispatch(Message);
        return;
    }
    case WM_HELP:
        // A control whose window sits in another program's window (a form's
        // panel in a host's window) takes F1 to the form that owns it, as
        // it would inside the form; without help there the host gets it.
        if (!Parent() && ParentWindow())
            if (auto* Form = dynamic_cast<TCustomForm*>(Owner()); Form && Form != this) {
                const auto* Info = reinterpret_cast<const HELPINFO*>(Message.LParam);
                TControl* From = Info && Info->iContextType == HELPINFO_WINDOW ? FindControl(HWND(Info->hItemHandle)) : this;
                if (Form->ShowControlHelp(From ? From : this)) {
                    Message.Result = 1;
                    return;
                }
            }
        TControl::Dispatch(Message);
        return;
    case WM_PAINT: PaintHandler(Message); return;
    case WM_ERASEBKGND: {
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        RECT R = ToRECT(GetClientRect());
        ::FillRect(DC, &R, FBrush->Handle());
        Message.Result = 1;
        return;
    }
    case WM_SETFOCUS:
        DefaultHandler(Message);
        // Tells the form however the focus came, by a click, the keyboard or a call.
        if (TCustomForm* F = GetParentForm(this)) F->SetFocusedControl(this);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyDown(Message)) DefaultHandler(Message);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(Message)) DefaultHandler(Message);
        return;
    case WM_CHAR:
        if (!DoKeyPress(Message)) DefaultHandler(Message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
        // Set first, so that each early return below ends the key. Only when nothing takes it does
        // the 0 at the end let MainWndProc deliver the key itself.
        Message.Result = 1;
        // A shortcut of the popup menu of this control or of a parent takes
        // the key before anything else sees it.
        TMessage KeyMsg{Message.Msg - CN_BASE, Message.WParam, Message.LParam, 0};
        for (TControl* C = this; C; C = C->Parent())
            if (TPopupMenu* M = C->GetPopupMenu())
                if (M->IsShortCut(KeyMsg)) return;
        // Then the form's menu, before the control sees the key.
        if (TCustomForm* F = GetParentForm(this); F && F->IsShortCut(KeyMsg)) return;
        WORD Key = WORD(Message.WParam);
        bool DialogKey = Key == VK_TAB || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN ||
                         Key == VK_RETURN || Key == VK_EXECUTE || Key == VK_ESCAPE || Key == VK_CANCEL;
        if (DialogKey) {
            // The control says which navigation keys it wants for itself. One that answers
            // DLGC_WANTARROWS keeps the arrows, while its Tab still goes to the form as
            // CM_DIALOGKEY.
            LRESULT Code = Perform(WM_GETDLGCODE);
            LRESULT Wants = 0;
            if (Key == VK_TAB) Wants = Code & DLGC_WANTTAB;
            else if (Key == VK_RETURN || Key == VK_EXECUTE || Key == VK_ESCAPE || Key == VK_CANCEL) Wants = Code & DLGC_WANTALLKEYS;
            else Wants = Code & DLGC_WANTARROWS;
            if (!Wants) {
                TCustomForm* F = GetParentForm(this);
                if (F && F->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) return;
            }
        }
        Message.Result = 0;
        return;
    }
    case CN_KEYUP:
    case CN_SYSKEYUP:
    case CN_CHAR:
    case CN_SYSCHAR:
        Message.Result = 0;
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        // Each windowed child passes the message on to its own children in the same way, so it
        // travels down the tree until one answers.
        Broadcast(Message);
        return;
    case WM_WINDOWPOSCHANGED: {
        DefaultHandler(Message);
        // A change of parent, stacking or visibility alone keeps the bounds;
        // reading them back from the system is then wasted work.
        const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
        if (!Pos || (Pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) UpdateWindowBounds();
        return;
    }
    case WM_SETCURSOR:
        // The message also comes up from child windows and for the frame; those cases are left to
        // the default handling.
        if (LOWORD(Message.LParam) == HTCLIENT && HWND(Message.WParam) == FHandle) {
            // A cursor set for the whole screen wins, for instance a wait cursor. Otherwise the
            // windowless child under the pointer decides, and this control where there is none.
            TCursor Cur = Screen ? Screen->Cursor() : TCursor(crDefault);
            if (Cur == crDefault) {
                POINT P;
                GetCursorPos(&P);
                TControl* C = ControlAtPos(ScreenToClient(FromPOINT(P)), false);
                Cur = C ? C->Cursor() : Cursor();
            }
            // A window class without a cursor leaves the default to the
            // control: the screen's default cursor, which may be the
            // toolkit's own.
            if (Screen && (Cur != crDefault || !GetClassLongPtrW(FHandle, GCLP_HCURSOR))) {
                ::SetCursor(Screen->Cursors(Cur));
                Message.Result = 1;
                return;
            }
        }
        DefaultHandler(Message);
        return;
    case WM_CAPTURECHANGED:
        // LParam is the window that gains the capture. If that is this same window, the capture
        // just passed between controls in it and nothing is lost.
        if (CaptureControl && HWND(Message.LParam) != FHandle) {
            auto* W = dynamic_cast<TWinControl*>(CaptureControl);
            TWinControl* Owner = W ? W : CaptureControl->Parent();
            // Cleared directly, because SetCaptureControl(nullptr) would call ReleaseCapture and
            // take the capture from its new owner.
            if (Owner == this) CaptureControl = nullptr;
        }
        DefaultHandler(Message);
        return;
    case CM_COLORCHANGED:
        // The brush is brought up to date first, since WM_ERASEBKGND fills with it. Children that
        // follow the parent's colour then take the new one and pass it on to theirs.
        FBrush->SetColor(Color());
        NotifyControls(CM_PARENTCOLORCHANGED);
        Invalidate();
        return;
    case CM_FONTCHANGED:
        if (FHandle && HasForeignWindowProc(FHandle)) SendMessageW(FHandle, WM_SETFONT, WPARAM(Font()->Handle()), 0);
        NotifyControls(CM_PARENTFONTCHANGED);
        Invalidate();
        return;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
    case CM_ENABLEDCHANGED:
        if (FHandle) EnableWindow(FHandle, Enabled());
        Invalidate();
        return;
    case CM_VISIBLECHANGED: UpdateShowing(); return;
    case CM_TEXTCHANGED: Invalidate(); return;
    case WM_GESTURE: {
        // Bound by name: the gesture functions are not on every system.
        using TGet = BOOL(WINAPI*)(HGESTUREINFO, PGESTUREINFO);
        using TClose = BOOL(WINAPI*)(HGESTUREINFO);
        static const auto Get = reinterpret_cast<TGet>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetGestureInfo")));
        static const auto Close = reinterpret_cast<TClose>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "CloseGestureInfoHandle")));
        GESTUREINFO GI{};
        GI.cbSize = sizeof(GI);
        const auto H = reinterpret_cast<HGESTUREINFO>(Message.LParam);
        if (Get && Get(H, &GI) &&
            DoGesture({GI.dwID, GI.dwFlags, {GI.ptsLocation.x, GI.ptsLocation.y}, GI.ullArguments})) {
            // Whoever handles the message closes the handle. When it is passed on, DefWindowProcW
            // does that, so it must not be closed on the way to DefaultHandler.
            if (Close) Close(H);
            Message.Result = 0;
            return;
        }
        DefaultHandler(Message);
        return;
    }
    case WM_COMMAND:
        // A main menu's item, used from a menu shown by the toolkit.
        if (Message.LParam == 0 && DispatchOwnedMenuCommand(this, LOWORD(Message.WParam))) return;
        TControl::Dispatch(Message);
        return;
    default: TControl::Dispatch(Message); return;
    }
}

void TWinControl::DefaultHandler(TMessage& Message)
{
    // Without a window Result stays as the caller set it, so a Perform that nobody answers gives
    // 0.
    if (FHandle) Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// --- canvases and painted controls ----------------------------------------------

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* Value)
{
    if (FControl == Value) return;
    FreeHandle();
    FControl = Value;
}

void TControlCanvas::FreeHandle()
{
    // FOwnDC is set only for a DC fetched by CreateHandle. One lent for painting is not in it and
    // is never released here.
    if (!FOwnDC) return;
    HDC DC = FOwnDC;
    FOwnDC = nullptr;
    // The canvas lets go of the DC while it is still valid; only then is it given back, together
    // with the window it was taken from.
    TCanvas::SetHandle(nullptr);
    ReleaseDC(FDCWindow, DC);
    FDCWindow = nullptr;
}

void TControlCanvas::SetHandle(HDC DC)
{
    // When painting lends a DC, one fetched earlier is released first. Setting the very DC that is
    // already owned keeps it.
    if (DC != FOwnDC) FreeHandle();
    TCanvas::SetHandle(DC);
}

void TControlCanvas::CreateHandle()
{
    if (!FControl) return;
    auto* W = dynamic_cast<TWinControl*>(FControl);
    HWND Wnd = nullptr;
    if (W) Wnd = W->Handle();
    else if (FControl->Parent()) Wnd = FControl->Parent()->Handle();
    if (!Wnd) return;
    // For drawing outside WM_PAINT. A DC from the system's cache comes with default settings, so
    // nothing from earlier drawing needs undoing.
    HDC DC = GetDCEx(Wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!DC) throw EOutOfResources("Out of system resources");
    if (!W) {
        // A windowless control draws on its parent's window, so the DC is moved and clipped to its
        // rectangle: for one at 30, 40 the origin becomes -30, -40.
        SetWindowOrgEx(DC, -FControl->Left(), -FControl->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, FControl->Width(), FControl->Height());
    }
    FDCWindow = Wnd;
    FOwnDC = DC;
    TCanvas::SetHandle(DC);
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner)
{
    ReplaceCanvas(new TControlCanvas(this));
}

TGraphicControl::~TGraphicControl()
{
    Destroying();
    // Done while the control is still whole, because the canvas holds a pointer to it. The base
    // destructor then finds no canvas left to delete.
    ReplaceCanvas(nullptr);
}

void TGraphicControl::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_PAINT) {
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        // There is no window to begin painting on, so the DC has to come with the message, as
        // PaintControls sends it.
        if (!DC || (ComponentState() & csDestroying) || !Canvas()) return;
        CanvasBinding Bind(Canvas(), DC);
        Paint();
        return;
    }
    TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner)
{
    ReplaceCanvas(new TControlCanvas(this));
}

TCustomControl::~TCustomControl()
{
    Destroying();
    // Must come before the base destructor destroys the window, since a DC the canvas still holds
    // was taken from that window and is given back to it. Later paint calls find no canvas and
    // return.
    ReplaceCanvas(nullptr);
}

void TCustomControl::PaintWindow(HDC DC)
{
    if (!Canvas()) return;
    CanvasBinding Bind(Canvas(), DC);
    Paint();
}
