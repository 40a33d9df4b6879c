// Docking: the drag, the search for a site, the outline, and docking and
// floating themselves; drag and drop on the same drag (Docking.h tells the
// behaviour).
#include "formlib/Docking.h"

#include "formlib/Application.h"
#include "base/Debug.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The members of the control classes that only docking changes.
struct dockdetail::Access {
    static TWinControl*& Host(TControl* C) { return C->FHostDockSite; }
    static void Forget(TControl* C)
    {
        if (TWinControl* Site = C->FHostDockSite) std::erase(Site->FDockClients, C);
        C->FHostDockSite = nullptr;
    }
    static void Enter(TControl* C, TWinControl* Site)
    {
        C->FHostDockSite = Site;
        if (std::find(Site->FDockClients.begin(), Site->FDockClients.end(), C) == Site->FDockClients.end())
            Site->FDockClients.push_back(C);
    }
    // The Align a site or host gave is taken back when the control leaves.
    static void TakeAlign(TControl* C, TAlign A)
    {
        if (!C->FDockAligned) {
            C->FAlignBeforeDock = C->Align();
            C->FDockAligned = true;
        }
        C->SetAlign(A);
    }
    static void GiveAlignBack(TControl* C)
    {
        if (!C->FDockAligned) return;
        C->FDockAligned = false;
        C->SetAlign(C->FAlignBeforeDock);
    }
};

using DockingAccess = dockdetail::Access;

namespace {

// Messages of the capture window's own class.
constexpr UINT DragCancelMessage = WM_USER + 1, DragRefreshMessage = WM_USER + 2;
// At 96 pixels per inch; the outline follows the screen's.
constexpr int DockFrameWidth = 3, FloatFrameWidth = 1;
const wchar_t* const CaptureClass = L"TDockDragCapture";
const wchar_t* const OutlineClass = L"TDockOutline";

// The one drag there can be at a time.
struct TDragSession {
    TControl* Control = nullptr;
    // The kind the drag began as: a handler may change the control's.
    TDragKind Kind = dkDock;
    TDragDockObject* Object = nullptr;
    // A drag and drop's object; Internal when the library made it, and the
    // targets are told the control instead.
    TDragObject* Carried = nullptr;
    bool Internal = false;
    bool Started = false;
    bool Automatic = false;
    bool Accepted = false;
    TPoint Start{};
    TPoint Limit{};                     // distance from Start at which the drag starts
    UINT PressMessage = WM_LBUTTONDOWN; // or the double click's
    WPARAM PressKeys = 0;
};
TDragSession Drag;
bool Ending = false;
// While set, a press reaches the control instead of starting a drag.
bool Replaying = false;
struct TReplay {
    TReplay() { Replaying = true; }
    ~TReplay() { Replaying = false; }
    TReplay(const TReplay&) = delete;
    TReplay& operator=(const TReplay&) = delete;
};

HWND CaptureWindow = nullptr;
HWND Outline[4] = {};
HBRUSH OutlineBrush = nullptr;
HHOOK KeyHook = nullptr;
bool ClassesRegistered = false;

void EndDragSession(bool Drop);

LRESULT CALLBACK CaptureProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

LRESULT CALLBACK OutlineProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: {
        RECT R;
        GetClientRect(Wnd, &R);
        FillRect(reinterpret_cast<HDC>(WParam), &R, OutlineBrush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT PS;
        BeginPaint(Wnd, &PS);
        EndPaint(Wnd, &PS);
        return 0;
    }
    default: return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
}

void RegisterClasses()
{
    if (ClassesRegistered) return;
    const HINSTANCE Inst = FormLibInstance();
    WNDCLASSEXW WC{};
    WC.cbSize = sizeof(WC);
    WC.lpfnWndProc = &CaptureProc;
    WC.hInstance = Inst;
    WC.lpszClassName = CaptureClass;
    if (!RegisterClassExW(&WC)) throw EOutOfResources("Cannot register window class");
    WC.lpfnWndProc = &OutlineProc;
    WC.lpszClassName = OutlineClass;
    if (!RegisterClassExW(&WC)) {
        UnregisterClassW(CaptureClass, Inst);
        throw EOutOfResources("Cannot register window class");
    }
    ClassesRegistered = true;
}

// The drag's windows, made at the first drag and kept until the shutdown.
void MakeDragWindows()
{
    RegisterClasses();
    const HINSTANCE Inst = FormLibInstance();
    if (!OutlineBrush) {
        // A checker of black and white shows on any background.
        static const WORD Checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP Pattern = CreateBitmap(8, 8, 1, 1, Checker);
        OutlineBrush = Pattern ? CreatePatternBrush(Pattern) : nullptr;
        if (Pattern) DeleteObject(Pattern);
        if (!OutlineBrush) OutlineBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    }
    if (!CaptureWindow) {
        CaptureWindow = CreateWindowExW(WS_EX_TOOLWINDOW, CaptureClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        Inst, nullptr);
        if (!CaptureWindow) throw EOutOfResources("Error creating window");
    }
    for (HWND& W : Outline) {
        if (W) continue;
        W = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, OutlineClass, L"", WS_POPUP, 0, 0, 0,
                            0, nullptr, nullptr, Inst, nullptr);
        if (!W) throw EOutOfResources("Error creating window");
    }
}

void HideOutline()
{
    for (HWND W : Outline)
        if (W && IsWindowVisible(W)) ShowWindow(W, SW_HIDE);
}

// The outline's four bars inside R, Width pixels thick.
void ShowOutline(const TRect& R, int Width)
{
    if (!Outline[0] || R.Width() <= 0 || R.Height() <= 0) {
        HideOutline();
        return;
    }
    const int Scaled = Screen ? MulDiv(Width, Screen->PixelsPerInch, 96) : Width;
    const int T = std::min({Scaled, (R.Width() + 1) / 2, (R.Height() + 1) / 2});
    const TRect Bars[4] = {
        {R.Left, R.Top, R.Right, R.Top + T},
        {R.Left, R.Bottom - T, R.Right, R.Bottom},
        {R.Left, R.Top + T, R.Left + T, R.Bottom - T},
        {R.Right - T, R.Top + T, R.Right, R.Bottom - T},
    };
    for (int I = 0; I < 4; ++I) {
        const TRect& B = Bars[I];
        if (B.Width() <= 0 || B.Height() <= 0) {
            ShowWindow(Outline[I], SW_HIDE);
            continue;
        }
        SetWindowPos(Outline[I], HWND_TOPMOST, B.Left, B.Top, B.Width(), B.Height(),
                     SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
        RedrawWindow(Outline[I], nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

LRESULT CALLBACK KeyProc(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code >= 0 && WParam == VK_ESCAPE && Drag.Control) {
        if (Code == HC_ACTION && !(LParam & 0x80000000)) PostMessageW(CaptureWindow, DragCancelMessage, 0, 0);
        return 1;
    }
    // Ctrl decides between docking and floating: the outline follows once
    // the key's new state is in force, after this message.
    if (Code == HC_ACTION && WParam == VK_CONTROL && Drag.Control) PostMessageW(CaptureWindow, DragRefreshMessage, 0, 0);
    return CallNextHookEx(KeyHook, Code, WParam, LParam);
}

bool IsOurDragWindow(HWND W)
{
    if (W == CaptureWindow) return true;
    return std::find(std::begin(Outline), std::end(Outline), W) != std::end(Outline);
}

// The screen point of a windowed control's client origin. Docking into a
// control that has no window yet must not make one (nor fail for want of a
// parent window): its client area then counts as lying at the screen's
// origin, for the placement as for the rectangle it is computed from.
TPoint ScreenOrigin(TWinControl* W)
{
    return W->HandleAllocated() ? W->ClientToScreen({0, 0}) : TPoint{0, 0};
}

// The control's outer rectangle on the screen.
TRect ScreenBounds(TControl* C)
{
    if (auto* W = dynamic_cast<TWinControl*>(C); W && W->HandleAllocated()) {
        RECT R;
        GetWindowRect(W->Handle(), &R);
        return FromRECT(R);
    }
    if (C->Parent()) {
        const TPoint O = ScreenOrigin(C->Parent());
        return Bounds(O.X + C->Left(), O.Y + C->Top(), C->Width(), C->Height());
    }
    return C->BoundsRect();
}

TRect ClientScreenRect(TWinControl* W)
{
    const TRect C = W->ClientRect();
    const TPoint O = ScreenOrigin(W);
    return Bounds(O.X + C.Left, O.Y + C.Top, C.Width(), C.Height());
}

// The window a drag must look through: the dragged control stays where it
// is while the outline moves, so its own top-level window (a form dragged
// by itself, or the floating host it alone fills) hides no site.
bool IsDraggedWindow(TWinControl* Root, TControl* Control)
{
    if (Root == Control) return true;
    auto* Host = dynamic_cast<TCustomDockForm*>(Root);
    return Host && Host->ControlCount() == 1 && Host->Controls(0) == Control;
}

struct TSiteCandidate {
    TWinControl* Site;
    int Depth;
    int Order;
};

void CollectSites(TWinControl* W, TControl* Dragged, int Depth, std::vector<TSiteCandidate>& Out)
{
    if (W == Dragged || !W->Visible() || !W->Enabled()) return;
    if (W->DockSite && W->Showing()) Out.push_back({W, Depth, int(Out.size())});
    for (int I = 0; I < W->ControlCount(); ++I)
        if (auto* C = dynamic_cast<TWinControl*>(W->Controls(I))) CollectSites(C, Dragged, Depth + 1, Out);
}

// The outermost control of ours whose window lies under P inside the
// top-level window W: W's own control, or one living in a window of
// another program (an editor's panel in the host's window) by its
// ParentWindow.
TWinControl* OurRootAt(HWND W, TPoint P)
{
    if (TWinControl* Own = FindControl(W)) return Own;
    HWND Deepest = W;
    for (;;) {
        POINT C = ToPOINT(P);
        ScreenToClient(Deepest, &C);
        HWND Child = ChildWindowFromPointEx(Deepest, C, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!Child || Child == Deepest) break;
        Deepest = Child;
    }
    TWinControl* Found = nullptr;
    for (HWND H = Deepest; H && H != W && !Found; H = GetParent(H)) Found = FindControl(H);
    if (!Found) return nullptr;
    while (Found->Parent()) Found = Found->Parent();
    return Found;
}

// The site that would take the control at P, nearest first (see Docking.h).
TWinControl* FindDockSite(TControl* Control, TPoint P)
{
    std::vector<HWND> TopLevel;
    EnumWindows(
        [](HWND W, LPARAM L) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
            return TRUE;
        },
        LPARAM(&TopLevel));
    for (HWND W : TopLevel) {
        if (!IsWindowVisible(W) || IsIconic(W) || IsOurDragWindow(W)) continue;
        RECT R;
        const bool Holds = GetWindowRect(W, &R) && PtInRect(FromRECT(R), P);
        // Sites influence beyond their windows only within our own forms;
        // in another program's window only the control under P counts.
        TWinControl* Root = FindControl(W);
        if (!Root && Holds) Root = OurRootAt(W, P);
        if (Root && IsDraggedWindow(Root, Control)) continue;
        if (Root) {
            std::vector<TSiteCandidate> Sites;
            CollectSites(Root, Control, 0, Sites);
            // Deeper sites lie on top of the ones holding them; among equals
            // the later child is the upper one.
            std::sort(Sites.begin(), Sites.end(), [](const TSiteCandidate& A, const TSiteCandidate& B) {
                return A.Depth != B.Depth ? A.Depth > B.Depth : A.Order > B.Order;
            });
            for (const TSiteCandidate& S : Sites) {
                TRect Influence = ScreenBounds(S.Site);
                bool CanDock = true;
                S.Site->GetSiteInfo(Control, Influence, P, CanDock);
                if (Drag.Control != Control) return nullptr; // a handler ended the drag
                if (CanDock && PtInRect(Influence, P)) return S.Site;
            }
        }
        if (Holds) return nullptr;
    }
    return nullptr;
}

// Where the control would go in Site with the pointer at P.
void PositionDockRect(TDragDockObject* Obj, TWinControl* Site, TPoint P)
{
    TControl* C = Obj->Control();
    const int W = C->Width(), H = C->Height();
    if (!Site->UseDockManager) {
        Obj->DockRect = Bounds(P.X - int(std::lround(Obj->MouseDeltaX * W)), P.Y - int(std::lround(Obj->MouseDeltaY * H)), W, H);
        return;
    }
    const TRect A = ClientScreenRect(Site);
    bool Alone = true;
    for (int I = 0; I < Site->DockClientCount(); ++I)
        if (Site->DockClients(I) != C && Site->DockClients(I)->Visible()) Alone = false;
    TAlign Side = Obj->DropAlign;
    if (Side == alNone) {
        if (Alone) Side = alClient;
        else {
            // The nearest edge, measured against the site's size.
            const double L = double(P.X - A.Left) / std::max(1, A.Width()), R = double(A.Right - P.X) / std::max(1, A.Width());
            const double T = double(P.Y - A.Top) / std::max(1, A.Height()), B = double(A.Bottom - P.Y) / std::max(1, A.Height());
            const double Min = std::min({L, R, T, B});
            if (Min == L) Side = alLeft;
            else if (Min == R) Side = alRight;
            else if (Min == T) Side = alTop;
            else Side = alBottom;
        }
    }
    const int BW = std::min(C->UndockWidth(), A.Width() / 2), BH = std::min(C->UndockHeight(), A.Height() / 2);
    switch (Side) {
    case alLeft: Obj->DockRect = {A.Left, A.Top, A.Left + BW, A.Bottom}; break;
    case alRight: Obj->DockRect = {A.Right - BW, A.Top, A.Right, A.Bottom}; break;
    case alTop: Obj->DockRect = {A.Left, A.Top, A.Right, A.Top + BH}; break;
    case alBottom: Obj->DockRect = {A.Left, A.Bottom - BH, A.Right, A.Bottom}; break;
    default: Obj->DockRect = A; break;
    }
    Obj->DropAlign = Side;
}

// Where the control would float with the pointer at P.
void PositionFloatRect(TDragDockObject* Obj, TPoint P)
{
    TControl* C = Obj->Control();
    const int W = C->UndockWidth(), H = C->UndockHeight();
    Obj->DockRect = Bounds(P.X - int(std::lround(Obj->MouseDeltaX * W)), P.Y - int(std::lround(Obj->MouseDeltaY * H)), W, H);
}

// A window without a parent control (a top-level form's, or one living in
// another program's window) does not move under the control's new parent
// by itself: it goes, and is made again there.
void LeaveOwnWindow(TControl* C)
{
    if (auto* W = dynamic_cast<TWinControl*>(C); W && !W->Parent()) W->DestroyHandle();
}

void SetUndockSize(TControl* C, const TRect& R)
{
    C->SetUndockWidth(R.Width());
    C->SetUndockHeight(R.Height());
}

TPoint ClientOf(TWinControl* Site, TPoint Screen)
{
    const TPoint O = ScreenOrigin(Site);
    return {Screen.X - O.X, Screen.Y - O.Y};
}

void DragTo(TPoint P)
{
    TDragDockObject* Obj = Drag.Object;
    Obj->DragPos = P;
    // With Ctrl held the control floats wherever it is dropped.
    TWinControl* Target = GetKeyState(VK_CONTROL) < 0 ? nullptr : FindDockSite(Drag.Control, P);
    if (!Drag.Control) return; // a handler ended the drag
    if (Target != Obj->DragTarget) {
        if (TWinControl* Old = Obj->DragTarget) {
            bool Ignored = true;
            const TPoint L = ClientOf(Old, P);
            Obj->DragTarget = nullptr;
            Old->DockOver(Obj, L.X, L.Y, dsDragLeave, Ignored);
            if (!Drag.Control) return;
        }
        Obj->DragTarget = Target;
        Obj->DropAlign = alNone;
        if (Target) {
            PositionDockRect(Obj, Target, P);
            bool Accept = true;
            const TPoint L = ClientOf(Target, P);
            Target->DockOver(Obj, L.X, L.Y, dsDragEnter, Accept);
            if (!Drag.Control) return;
        }
    }
    Obj->Floating = Obj->DragTarget == nullptr;
    bool Accept = true;
    if (TWinControl* T = Obj->DragTarget) {
        Obj->DropAlign = alNone;
        PositionDockRect(Obj, T, P);
        const TPoint L = ClientOf(T, P);
        T->DockOver(Obj, L.X, L.Y, dsDragMove, Accept);
        if (!Drag.Control) return;
    } else {
        PositionFloatRect(Obj, P);
    }
    Drag.Accepted = Accept;
    if (!Obj->DragTarget) ShowOutline(Obj->DockRect, FloatFrameWidth);
    else if (Accept) ShowOutline(Obj->DockRect, DockFrameWidth);
    else HideOutline();
}

void StartDropDrag(TPoint Now);
void DropDragTo(TPoint P);

void StartDragging(TPoint Now)
{
    if (Drag.Kind == dkDrag) {
        StartDropDrag(Now);
        return;
    }
    TControl* C = Drag.Control;
    auto* Obj = new TDragDockObject(C);
    const TRect R = ScreenBounds(C);
    Obj->MouseDeltaX = R.Width() > 0 ? double(Drag.Start.X - R.Left) / R.Width() : 0;
    Obj->MouseDeltaY = R.Height() > 0 ? double(Drag.Start.Y - R.Top) / R.Height() : 0;
    Obj->DragPos = Drag.Start;
    Drag.Object = Obj;
    Drag.Started = true;
    if (C->OnStartDock) {
        TDragDockObject* Given = Obj;
        C->OnStartDock(C, Given);
        if (!Drag.Control) {
            // The handler freed the control, and its drag with it.
            if (Given != Obj) delete Given;
            return;
        }
        if (Given && Given != Obj) {
            // The handler's own object; it still carries where the pointer
            // holds the control.
            Given->MouseDeltaX = Obj->MouseDeltaX;
            Given->MouseDeltaY = Obj->MouseDeltaY;
            Drag.Object = Given;
            delete Obj;
        }
    }
    if (Drag.Control) DragTo(Now);
}

void Moved(TPoint P)
{
    if (!Drag.Control) return;
    if (!Drag.Started) {
        if (std::abs(P.X - Drag.Start.X) < Drag.Limit.X && std::abs(P.Y - Drag.Start.Y) < Drag.Limit.Y) return;
        StartDragging(P);
        return;
    }
    if (Drag.Kind == dkDrag) DropDragTo(P);
    else DragTo(P);
}

// Ends the session's input: the outline, the hook and the capture.
void ReleaseDragInput()
{
    Ending = true;
    HideOutline();
    if (KeyHook) UnhookWindowsHookEx(KeyHook);
    KeyHook = nullptr;
    if (CaptureWindow && GetCapture() == CaptureWindow) ReleaseCapture();
    Ending = false;
}

bool DockInto(TControl* C, TWinControl* Site, TDragDockObject* Obj);
void EndDropDrag(const TDragSession& S, bool Drop);

// The drag and drop's cursor goes once the capture has: the window under
// the pointer sets its own on the next move.
void RestoreCursor()
{
    if (Screen) ::SetCursor(Screen->Cursors(Screen->Cursor()));
}

// Ends the drag without a word to anyone: its control went, or it cannot
// go on.
void AbortDrag()
{
    if (!Drag.Control) return;
    const bool Dropping = Drag.Kind == dkDrag && Drag.Started;
    delete Drag.Object;
    delete Drag.Carried;
    Drag = TDragSession{};
    ReleaseDragInput();
    if (Dropping) RestoreCursor();
}

void EndDragSession(bool Drop)
{
    if (!Drag.Control) return;
    const TDragSession S = Drag;
    Drag = TDragSession{};
    ReleaseDragInput();
    TControl* C = S.Control;
    std::unique_ptr<TDragDockObject> Obj(S.Object);
    if (!S.Started) {
        // A press and release without a drag are a click after all.
        if (Drop && S.Automatic) {
            const TReplay Hold;
            POINT P;
            GetCursorPos(&P);
            const TPoint Down = C->ScreenToClient(S.Start), Up = C->ScreenToClient(FromPOINT(P));
            TFreeWatch Watch(C);
            C->Perform(S.PressMessage, S.PressKeys, MAKELPARAM(Down.X, Down.Y));
            if (!Watch.Gone()) C->Perform(WM_LBUTTONUP, S.PressKeys & ~WPARAM(MK_LBUTTON), MAKELPARAM(Up.X, Up.Y));
        }
        return;
    }
    if (S.Kind == dkDrag) {
        EndDropDrag(S, Drop);
        return;
    }
    TFreeWatch Watch(C);
    TWinControl* Target = Obj->DragTarget;
    TObject* DockedIn = nullptr;
    TPoint EndPos = Obj->DragPos;
    if (Target) {
        const TPoint L = ClientOf(Target, Obj->DragPos);
        if (Drop && S.Accepted) {
            if (DockInto(C, Target, Obj.get())) {
                DockedIn = Target;
                EndPos = L;
            }
        } else {
            bool Ignored = true;
            Target->DockOver(Obj.get(), L.X, L.Y, dsDragLeave, Ignored);
        }
    } else if (Drop) {
        C->ManualFloat(Obj->DockRect);
    }
    if (!Watch.Gone() && C->OnEndDock) C->OnEndDock(C, DockedIn, EndPos.X, EndPos.Y);
}

// Ends a drag from inside the capture window's procedure, which the system
// calls: nothing may leave it.
void EndDragGuarded(bool Drop)
{
    try {
        EndDragSession(Drop);
    } catch (...) {
        ReportException(L"drag");
    }
}

// Follows the pointer from inside the capture window's procedure; a drag
// that cannot go on safely ends as cancelled.
void FollowGuarded(TPoint P)
{
    try {
        Moved(P);
    } catch (...) {
        ReportException(L"drag");
        AbortDrag();
    }
}

LRESULT CALLBACK CaptureProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_MOUSEMOVE: {
        POINT P{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
        ClientToScreen(Wnd, &P);
        FollowGuarded(FromPOINT(P));
        return 0;
    }
    case WM_LBUTTONUP: EndDragGuarded(true); return 0;
    case DragRefreshMessage: {
        POINT P;
        GetCursorPos(&P);
        FollowGuarded(FromPOINT(P));
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_CANCELMODE:
    case DragCancelMessage: EndDragGuarded(false); return 0;
    case WM_CAPTURECHANGED:
        if (!Ending && HWND(LParam) != Wnd) EndDragGuarded(false);
        return 0;
    default: return DefWindowProcW(Wnd, Msg, WParam, LParam);
    }
}

// Moves C into Site as Obj says (the platform's Dock): the site becomes its
// parent and host, its Align and bounds follow the drop.
void PlaceInSite(TControl* C, TWinControl* Site, TDragDockObject* Obj)
{
    if (C->Floating()) {
        C->SetUndockWidth(C->Width());
        C->SetUndockHeight(C->Height());
    }
    LeaveOwnWindow(C);
    DockingAccess::Forget(C);
    DockingAccess::GiveAlignBack(C);
    // The host is set before the parent so that the window made in the
    // site already counts as docked (a support form's frame).
    DockingAccess::Host(C) = Site;
    C->SetParent(Site);
    const TPoint TopLeft = ClientOf(Site, {Obj->DockRect.Left, Obj->DockRect.Top});
    C->SetBounds(TopLeft.X, TopLeft.Y, Obj->DockRect.Width(), Obj->DockRect.Height());
    if (Obj->DropAlign != alNone) DockingAccess::TakeAlign(C, Obj->DropAlign);
    DockingAccess::Enter(C, Site);
}

// The old site's consent, then the site's drop.
bool DockInto(TControl* C, TWinControl* Site, TDragDockObject* Obj)
{
    TWinControl* Old = C->HostDockSite();
    TFreeWatch Watch(C);
    if (Old && Old != Site && !dynamic_cast<TCustomDockForm*>(Old) && !Old->DoUnDock(Site, C)) return false;
    if (Watch.Gone()) return false;
    const TPoint L = ClientOf(Site, Obj->DragPos);
    Site->DockDrop(Obj, L.X, L.Y);
    return true;
}

// --- drag and drop ------------------------------------------------------------

// What the targets are told the drag carries.
TObject* DropSource(const TDragSession& S)
{
    return S.Internal ? static_cast<TObject*>(S.Control) : S.Carried;
}

// A target's answer about the drag at P (screen).
bool AskTarget(TControl* Target, TPoint P, TDragState State)
{
    const TPoint L = Target->ScreenToClient(P);
    bool Accept = false;
    Target->DragOver(DropSource(Drag), L.X, L.Y, State, Accept);
    return Accept;
}

void DropDragTo(TPoint P)
{
    TControl* C = Drag.Control;
    TDragObject* Obj = Drag.Carried;
    Obj->DragPos = P;
    TControl* Target = FindDragTarget(P, false);
    if (Target != Obj->DragTarget) {
        if (TControl* Old = Obj->DragTarget) {
            Obj->DragTarget = nullptr;
            AskTarget(Old, P, dsDragLeave);
            if (Drag.Control != C) return; // a handler ended the drag
            // The handler may have freed what lay under the pointer.
            Target = FindDragTarget(P, false);
        }
        Obj->DragTarget = Target;
        if (Target) {
            AskTarget(Target, P, dsDragEnter);
            if (Drag.Control != C) return;
        }
    }
    bool Accept = false;
    TPoint L{};
    if (TControl* T = Obj->DragTarget) {
        Accept = AskTarget(T, P, dsDragMove);
        if (Drag.Control != C) return;
        // The target may have gone in its own handler.
        if (Obj->DragTarget) L = Obj->DragTarget->ScreenToClient(P);
        else Accept = false;
    }
    Drag.Accepted = Accept;
    if (Screen) ::SetCursor(Screen->Cursors(Obj->GetDragCursor(Accept, L.X, L.Y)));
}

void StartDropDrag(TPoint Now)
{
    TControl* C = Drag.Control;
    Drag.Started = true;
    TDragObject* Given = nullptr;
    try {
        C->DoStartDrag(Given);
    } catch (...) {
        delete Given;
        throw;
    }
    if (Drag.Control != C) {
        // The handler freed the control or ended its drag.
        delete Given;
        return;
    }
    Drag.Internal = Given == nullptr;
    Drag.Carried = Given ? Given : new TDragControlObject(C);
    Drag.Carried->DragPos = Drag.Start;
    DropDragTo(Now);
}

void EndDropDrag(const TDragSession& S, bool Drop)
{
    std::unique_ptr<TDragObject> Obj(S.Carried);
    RestoreCursor();
    TControl* C = S.Control;
    TFreeWatch Watch(C);
    TControl* Took = nullptr;
    TPoint At = Obj ? Obj->DragPos : TPoint{};
    if (TControl* Target = Obj ? Obj->DragTarget : nullptr) {
        // The session is over, so nothing clears the target for us.
        TFreeWatch TargetWatch(Target);
        const TPoint L = Target->ScreenToClient(Obj->DragPos);
        bool Accept = false;
        Target->DragOver(DropSource(S), L.X, L.Y, dsDragLeave, Accept);
        // A source that went cannot be dropped.
        if (Drop && Accept && !TargetWatch.Gone() && !(S.Internal && Watch.Gone())) {
            Target->DragDrop(DropSource(S), L.X, L.Y);
            if (!TargetWatch.Gone()) {
                Took = Target;
                At = L;
            }
        }
    }
    if (!Watch.Gone()) C->DoEndDrag(Took, At.X, At.Y);
}

} // namespace

// --- TDragObject --------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? TCursor(crDrag) : TCursor(crNoDrop);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? FControl->DragCursor : TCursor(crNoDrop);
}

// --- TControl -----------------------------------------------------------------

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    Accept = false;
    if (!OnDragOver) return;
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y)
{
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject)
{
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y)
{
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

bool TControl::Floating()
{
    if (auto* Form = dynamic_cast<TCustomForm*>(this)) return !FParent && !Form->ParentWindow();
    return dynamic_cast<TCustomDockForm*>(FHostDockSite) != nullptr;
}

bool TControl::Dragging()
{
    return Drag.Control == this;
}

void TControl::BeginDrag(bool Immediate, int Threshold)
{
    if (Drag.Control || (ComponentState() & csDesigning)) return;
    MakeDragWindows();
    POINT P;
    GetCursorPos(&P);
    Drag = TDragSession{};
    Drag.Control = this;
    Drag.Kind = DragKind;
    Drag.Start = FromPOINT(P);
    // The system's drag width is what the pointer may move without a drag.
    Drag.Limit = Threshold >= 0 ? TPoint{Threshold, Threshold}
                                : TPoint{GetSystemMetrics(SM_CXDRAG) + 1, GetSystemMetrics(SM_CYDRAG) + 1};
    SetCapture(CaptureWindow);
    KeyHook = SetWindowsHookExW(WH_KEYBOARD, &KeyProc, nullptr, GetCurrentThreadId());
    if (!Immediate) return;
    try {
        StartDragging(Drag.Start);
    } catch (...) {
        // The caller hears of it; the mouse and the keyboard must not stay
        // taken.
        AbortDrag();
        throw;
    }
}

void TControl::EndDrag(bool Drop)
{
    if (Drag.Control == this) EndDragSession(Drop && Drag.Started);
}

bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide)
{
    if (!NewDockSite) {
        const TRect R = ScreenBounds(this);
        return ManualFloat(Bounds(R.Left, R.Top, UndockWidth(), UndockHeight()));
    }
    auto* Self = dynamic_cast<TWinControl*>(this);
    if (Self && Self->ContainsControl(NewDockSite)) return false;
    TDragDockObject Obj(this);
    Obj.DragTarget = NewDockSite;
    Obj.DropOnControl = DropControl;
    Obj.DropAlign = ControlSide;
    Obj.Floating = false;
    // Where the control is now, moved inside the site's client area.
    const TRect A = ClientScreenRect(NewDockSite);
    const TRect R = FParent || (Self && Self->HandleAllocated()) ? ScreenBounds(this) : Bounds(A.Left, A.Top, FWidth, FHeight);
    const int L = std::max(A.Left, std::min(R.Left, A.Right - R.Width()));
    const int T = std::max(A.Top, std::min(R.Top, A.Bottom - R.Height()));
    Obj.DockRect = Bounds(L, T, R.Width(), R.Height());
    Obj.DragPos = {L + R.Width() / 2, T + R.Height() / 2};
    if (NewDockSite->UseDockManager) PositionDockRect(&Obj, NewDockSite, Obj.DragPos);
    return DockInto(this, NewDockSite, &Obj);
}

bool TControl::ManualFloat(const TRect& ScreenPos)
{
    TWinControl* Old = FHostDockSite;
    auto* OwnHost = dynamic_cast<TCustomDockForm*>(Old);
    if (Old && !OwnHost && !Old->DoUnDock(nullptr, this)) return false;
    if (auto* Form = dynamic_cast<TCustomForm*>(this)) {
        DockingAccess::Forget(this);
        DockingAccess::GiveAlignBack(this);
        Form->SetParent(nullptr);
        // The window is made first: a form's default position would
        // otherwise replace the one asked for.
        if (Form->Visible()) Form->HandleNeeded();
        Form->SetBounds(ScreenPos.Left, ScreenPos.Top, ScreenPos.Width(), ScreenPos.Height());
        SetUndockSize(this, ScreenPos);
        if (Form->Visible()) ShowWindow(Form->Handle(), SW_SHOWNORMAL);
        return true;
    }
    if (OwnHost && OwnHost->ControlCount() == 1) {
        OwnHost->PlaceClientAt(ScreenPos);
        SetUndockSize(this, ScreenPos);
        return true;
    }
    auto* Host = TObject::Create<TCustomDockForm>(Application);
    try {
        Host->SetCaption(Caption());
        Host->PlaceClientAt(ScreenPos);
        LeaveOwnWindow(this);
        DockingAccess::Forget(this);
        DockingAccess::GiveAlignBack(this);
        DockingAccess::Host(this) = Host;
        SetParent(Host);
        SetBounds(0, 0, ScreenPos.Width(), ScreenPos.Height());
        DockingAccess::TakeAlign(this, alClient);
        DockingAccess::Enter(this, Host);
        SetUndockSize(this, ScreenPos);
        Host->SetVisible(Visible());
        // The window was made at the system's minimum size (its first
        // WM_GETMINMAXINFO comes before the host knows its window).
        if (Host->HandleAllocated()) Host->PlaceClientAt(ScreenPos);
    } catch (...) {
        if (FParent == Host) {
            DockingAccess::Forget(this);
            SetParent(nullptr);
        }
        delete Host;
        throw;
    }
    return true;
}

// --- TWinControl --------------------------------------------------------------

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock)
{
    if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

void TWinControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int X, int Y)
{
    // The site aligns once, with the client in place. (No scoped holder:
    // the realignment of EnableAlign may raise, which a destructor must not.)
    DisableAlign();
    try {
        PlaceInSite(Source->Control(), this, Source);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client)
{
    bool Allow = true;
    if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
    return Allow;
}

// --- TCustomDockForm ----------------------------------------------------------

TCustomDockForm::TCustomDockForm(TComponent* AOwner) : TCustomForm(AOwner)
{
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetBorderIcons(biSystemMenu);
}

void TCustomDockForm::PlaceClientAt(const TRect& R)
{
    TCreateParams P;
    CreateParams(P);
    RECT W = ToRECT(R);
    AdjustWindowRectEx(&W, P.Style, FALSE, P.ExStyle);
    SetBounds(W.left, W.top, W.right - W.left, W.bottom - W.top);
}

void TCustomDockForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_CONTROLCHANGE:
        TCustomForm::Dispatch(Message);
        // The last client is leaving (the list still holds it).
        if (Message.LParam == 0 && ControlCount() <= 1 && !(ComponentState() & csDestroying)) Release();
        return;
    case CM_RELEASE:
        // A client that came back since keeps its host.
        if (ControlCount() == 0) delete this;
        return;
    case WM_NCLBUTTONDOWN:
        // The caption drags the client, to dock it again or to move it.
        if (Message.WParam == HTCAPTION && ControlCount() == 1 && Controls(0)->DragKind == dkDock) {
            Controls(0)->BeginDrag(false);
            if (Controls(0)->Dragging()) return;
        }
        TCustomForm::Dispatch(Message);
        return;
    case WM_GETMINMAXINFO: {
        TCustomForm::Dispatch(Message);
        // The host is as small as its client: the system's minimum for a
        // captioned window would make it wider than the outline showed.
        TCreateParams P;
        CreateParams(P);
        RECT Frame{0, 0, 0, 0};
        AdjustWindowRectEx(&Frame, P.Style, FALSE, P.ExStyle);
        auto* MI = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        if (MI) MI->ptMinTrackSize = {Frame.right - Frame.left, Frame.bottom - Frame.top};
        return;
    }
    default: TCustomForm::Dispatch(Message); return;
    }
}

// --- the hooks of the control classes -----------------------------------------

namespace dockdetail {

bool TakesPress(TControl* Control, TMessage& Message)
{
    if (Replaying || Control->DragMode != dmAutomatic || Drag.Control) return false;
    if (Control->ComponentState() & csDesigning) return false;
    Control->BeginDrag(false);
    if (Drag.Control != Control) return false;
    Drag.Automatic = true;
    Drag.PressMessage = Message.Msg;
    Drag.PressKeys = Message.WParam;
    Drag.Start = Control->ClientToScreen({Message.XPos(), Message.YPos()});
    Message.Result = 0;
    return true;
}

void ControlGone(TControl* Control)
{
    if (Drag.Control == Control) {
        AbortDrag();
    } else if (Drag.Object && Drag.Object->DragTarget == Control) {
        Drag.Object->DragTarget = nullptr;
        Drag.Accepted = false;
    } else if (Drag.Carried && Drag.Carried->DragTarget == Control) {
        Drag.Carried->DragTarget = nullptr;
        Drag.Accepted = false;
    }
    if (TWinControl* Site = DockingAccess::Host(Control); Site && !(Site->ComponentState() & csDestroying))
        DockingAccess::Forget(Control);
    DockingAccess::Host(Control) = nullptr;
}

void ChildRemoved(TWinControl* Parent, TControl* Child)
{
    if (DockingAccess::Host(Child) == Parent) DockingAccess::Forget(Child);
}

void ControlLoaded(TControl* Control)
{
    TWinControl* P = Control->Parent();
    if (P && P->DockSite && Control->DragKind == dkDock && !Control->HostDockSite()) DockingAccess::Enter(Control, P);
}

void Shutdown()
{
    AbortDrag();
    for (HWND& W : Outline) {
        if (W) DestroyWindow(W);
        W = nullptr;
    }
    if (CaptureWindow) DestroyWindow(CaptureWindow);
    CaptureWindow = nullptr;
    if (OutlineBrush && OutlineBrush != GetStockObject(BLACK_BRUSH)) DeleteObject(OutlineBrush);
    OutlineBrush = nullptr;
    if (ClassesRegistered) {
        UnregisterClassW(CaptureClass, FormLibInstance());
        UnregisterClassW(OutlineClass, FormLibInstance());
        ClassesRegistered = false;
    }
}

} // namespace dockdetail
