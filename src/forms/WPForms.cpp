/*
 * Gives a form its own frame and placement rules in place of the system's. WM_NCCALCSIZE cuts the
 * border in FNCBorder, and below it a menu bar the system still draws, out of the window;
 * painting, hit testing and the size limits then work from the same insets. Limits and stored
 * sizes are those of the body, and NCInsets converts between body and window. WM_SIZING snaps the
 * dragged rectangle, and WM_WINDOWPOSCHANGING then constrains the position, fits a maximized
 * window to its area and switches the border off or on through SetFramed. The derived form adds
 * the key, wheel and focus routing of an editor that may sit in a foreign window.
 */
#include "forms/WPForms.h"

#include "controls/TouchTools.h"
#include "forms/FormTouch.h"

#include "formlib/Application.h"
#include "formlib/Menus.h"
#include "forms/DesktopHelpers.h"
#include "forms/GlassForm.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Bounding rectangle of the monitors' work areas in screen coordinates. ConstrainPosition computes
// it on demand while it is still empty.
TRect DesktopWorkRect{};

namespace {

// Far enough to be out of reach, yet the difference of two such edges, Far - (-Far) = 2147483646,
// still fits an int, so the subtractions in SnapRect do not overflow.
constexpr int Far = 1073741823;        // an edge out of every snapping's reach
constexpr UINT WM_UNLOCKSIZING = WM_USER + 364;

// Swaps the red and blue bytes of a 0x00BBGGRR colour and makes it opaque: 0x00112233 becomes
// 0xFF332211. The top byte of C is dropped.
uint32_t PixelColor(TColor C)
{
    uint32_t V = uint32_t(C);
    return 0xFF000000u | ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

// Moves S (never resizing it) so that the edges of O, the rectangle before
// any snapping, that lie within the distances of T's edges land on them;
// each snap shortens its distance, so the nearest target wins.
void SnapRect(TRect& S, const TRect& O, const TRect& T, int& DX, int& DY)
{
    // A target must come within the current reach on both axes. As DX and DY shrink with each
    // snap, later targets have to lie closer to be considered at all.
    if (!RectsOverlap(O, InflateRect(T, DX, DY))) return;
    bool Horizontal = false;
    // With O.Left = 105, T.Right = 100 and DX = 8 the distance is 5: DX drops to 5 and S moves
    // until its left edge is at 100. The distance is measured from O but the shift from S, so a
    // nearer target replaces an earlier snap instead of adding to it. The strict comparison lets
    // the first of two equally near targets win.
    if (std::abs(O.Left - T.Right) < DX) {
        DX = std::abs(O.Left - T.Right);
        S = OffsetRect(S, T.Right - S.Left, 0);
        Horizontal = true;
    }
    if (std::abs(O.Right - T.Left) < DX) {
        DX = std::abs(O.Right - T.Left);
        S = OffsetRect(S, T.Left - S.Right, 0);
        Horizontal = true;
    }
    // Tops and bottoms are lined up only once the rectangles sit side by side; otherwise a mere
    // near-match of heights would pull S about.
    if (Horizontal) {
        if (std::abs(O.Top - T.Top) < DY) {
            DY = std::abs(O.Top - T.Top);
            S = OffsetRect(S, 0, T.Top - S.Top);
        }
        if (std::abs(O.Bottom - T.Bottom) < DY) {
            DY = std::abs(O.Bottom - T.Bottom);
            S = OffsetRect(S, 0, T.Bottom - S.Bottom);
        }
    }
    // The same with the axes exchanged: first stacking above or below the target, then lining up
    // the left or right edges.
    bool Vertical = false;
    if (std::abs(O.Top - T.Bottom) < DY) {
        DY = std::abs(O.Top - T.Bottom);
        S = OffsetRect(S, 0, T.Bottom - S.Top);
        Vertical = true;
    }
    if (std::abs(O.Bottom - T.Top) < DY) {
        DY = std::abs(O.Bottom - T.Top);
        S = OffsetRect(S, 0, T.Top - S.Bottom);
        Vertical = true;
    }
    if (Vertical) {
        if (std::abs(O.Left - T.Left) < DX) {
            DX = std::abs(O.Left - T.Left);
            S = OffsetRect(S, T.Left - S.Left, 0);
        }
        if (std::abs(O.Right - T.Right) < DX) {
            DX = std::abs(O.Right - T.Right);
            S = OffsetRect(S, T.Right - S.Right, 0);
        }
    }
}

// Work area of the monitor nearest to the rectangle. If the monitor cannot be queried, the primary
// monitor's work area is the answer.
TRect MonitorWorkArea(const RECT& Near)
{
    HMONITOR M = MonitorFromRect(&Near, MONITOR_DEFAULTTONEAREST);
    MONITORINFO MI{};
    MI.cbSize = sizeof(MI);
    if (M && GetMonitorInfoW(M, &MI)) return FromRECT(MI.rcWork);
    RECT W{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &W, 0);
    return FromRECT(W);
}

// A grid step that divides: steps below 1 count as no grid.
int Step(int S) { return S < 1 ? 1 : S; }

}  // namespace

// The enumeration is synchronous, so the callback can safely write through the address of the
// local R. The result is one rectangle around all work areas; with monitors of unequal size it
// also covers spots that no monitor shows.
void ComputeDesktopWorkRect()
{
    TRect R{};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR H, HDC, LPRECT, LPARAM P) -> BOOL {
            MONITORINFO MI{};
            MI.cbSize = sizeof(MI);
            if (GetMonitorInfoW(H, &MI)) {
                auto* U = reinterpret_cast<TRect*>(P);
                *U = UnionRects(*U, FromRECT(MI.rcWork));
            }
            return TRUE;
        },
        LPARAM(&R));
    RECT W{};
    // Keeps the result usable when the enumeration delivered no monitor.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &W, 0)) R = UnionRects(R, FromRECT(W));
    DesktopWorkRect = R;
}

// --- TCustomWPForm ----------------------------------------------------------------

TCustomWPForm::TCustomWPForm(TComponent* AOwner, const TFormDescription* Description)
    : TForm(AOwner, nullptr, new TQuickControlCanvasEx(this))
{
    // The canvas and paint-root flags are in place before the controls are
    // read, so each control joins the root's paint list as it is inserted.
    QuickCanvas()->QuickFlags = FQuickFlags;
    SetPaintRoot(this, true);
    if (Description) ReadDescriptionNow(*Description);
    else if (OldCreateOrder) DoCreate();
    // Set after the description has been read, so these values replace whatever it gave for the
    // same properties.
    Touch()->InteractiveGestures = igPressAndTap;
    Touch()->InteractiveGestureOptions = igoParentPassthrough;
    SnapBuffer = 8;
}

// DoCreate comes after the reading, so that the creation code finds the described controls in
// place, and so that an OldCreateOrder set by the description already counts.
void TCustomWPForm::ReadDescriptionNow(const TFormDescription& Description)
{
    ReadDescription(Description);
    if (OldCreateOrder) DoCreate();
}

void TCustomWPForm::SetQuickFlags(TQuickFlags Flags)
{
    if (FQuickFlags == Flags) return;
    FQuickFlags = Flags;
    // The canvas holds its own copy of the flags, so the two must change together.
    if (QuickCanvas()) QuickCanvas()->QuickFlags = Flags;
}

// Left and Top carry the smallest body width and height, Right and Bottom the largest, capped at
// 8192 scaled for the form's display. The caption size is reset to the minimum as well, so a
// smaller caption size has to be set after this call, as ChangeScale does.
void TCustomWPForm::SetMinMax(const TRect& Value)
{
    FMinMax = Value;
    const int Limit = MetricsOf(this)->ScaleInt(8192);
    FMinMax.Right = std::min(FMinMax.Right, Limit);
    FMinMax.Bottom = std::min(FMinMax.Bottom, Limit);
    FCaptionSize = {Value.Left, Value.Top};
}

void TCustomWPForm::ResetMinMax()
{
    const int Limit = MetricsOf(this)->ScaleInt(8192);
    SetMinMax({0, 0, Limit, Limit});
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although neither size nor position changes.
// Without it a new FNCBorder would not reach the client area until the next resize.
void TCustomWPForm::RecalcFrame()
{
    if (!HandleAllocated()) return;
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

// Keeps FNCBorder equal to FWindowBorder while framed and zero otherwise, so it must run again
// after FWindowBorder changes. It sets fields only: the caller sees to the frame calculation,
// through RecalcFrame or because a position change is under way.
void TCustomWPForm::SetFramed(bool Value)
{
    FFramed = Value;
    FNCBorder = Value ? FWindowBorder : TRect{};
}

TRect TCustomWPForm::GetClientRect()
{
    if (HandleAllocated()) return TForm::GetClientRect();
    // Before the window exists: the frame this form draws itself.
    const TRect N = NCInsets();
    return Bounds(0, 0, std::max(0, Width() - N.Left - N.Right), std::max(0, Height() - N.Top - N.Bottom));
}

void TCustomWPForm::SetWindowBorder(const TRect& Value)
{
    // Old has to be read before the border changes and New after RecalcFrame, since an existing
    // window's client area comes from the system. If the border grows from 4 to 10 on both sides,
    // the body narrows by 12; the window then moves 6 to the left and widens by 12, which leaves
    // the body where it was at its old size.
    const TRect Old = GetClientRect();
    FWindowBorder = Value;
    SetFramed(FFramed);
    RecalcFrame();
    const TRect New = GetClientRect();
    const int DW = Old.Width() - New.Width(), DH = Old.Height() - New.Height();
    if (!Maximized()) {
        SetBounds(Left() - DW / 2, Top() - DH / 2, Width() + DW, Height() + DH);
        return;
    }
    // Maximized: the maximized position hides the system frame's width;
    // the window keeps its show state.
    if (!HandleAllocated()) return;
    WINDOWPLACEMENT WP{};
    WP.length = sizeof(WP);
    if (!GetWindowPlacement(Handle(), &WP)) return;
    const int F = GetSystemMetrics(SM_CXFRAME);
    // With a system frame of 8 the maximized window is placed at (-7, -7).
    WP.ptMaxPosition = {1 - F, 1 - F};
    SetWindowPlacement(Handle(), &WP);
}

void TCustomWPForm::GetBodyRect(TRect& R)
{
    R = GetClientRect();
}

// Distance from the window's edges to the body. While the form is maximized FNCBorder is zero and
// only the bar's room remains.
TRect TCustomWPForm::NCInsets() const
{
    return {FNCBorder.Left, FNCBorder.Top + MenuBarRoom(), FNCBorder.Right, FNCBorder.Bottom};
}

int TCustomWPForm::MenuBarRoom() const
{
    if (HandleAllocated()) return FMenuBarHeight;
    // Before the window: the one line the bar starts with, so that body
    // sizes set now hold once the window has its bar.
    return dynamic_cast<TMainMenu*>(Menu()) && !Parent() && !ParentWindow() ? GetSystemMetrics(SM_CYMENU) : 0;
}

void TCustomWPForm::ReserveMenuBar(RECT& R, const RECT& Window)
{
    FMenuBarHeight = 0;
    HWND H = Handle();
    const LONG_PTR Style = GetWindowLongPtrW(H, GWL_STYLE);
    // Minimized windows show no bar, and for a child window GetMenu gives no menu handle to go by.
    // The zero stored above then sends WM_NCPAINT and WM_NCACTIVATE down the library's path.
    if ((Style & WS_CHILD) || (Style & WS_MINIMIZE) || !::GetMenu(H)) return;
    // The system lays its bar out for the width left inside our border
    // (wrapping it into more lines when it must) and answers the room it
    // took besides the frame the window's styles give, which our border
    // replaces.
    RECT Frame{0, 0, 0, 0};
    // Frame.top comes out negative, which is why it is added below: if the system moves Probe.top
    // down by 50 and its frame alone takes 30, Frame.top is -30 and the bar's room is 20.
    AdjustWindowRectEx(&Frame, DWORD(Style), FALSE, DWORD(GetWindowLongPtrW(H, GWL_EXSTYLE)));
    RECT Probe = R;
    DefWindowProcW(H, WM_NCCALCSIZE, FALSE, LPARAM(&Probe));
    int Room = int(Probe.top - R.top) + int(Frame.top);
    // The system may draw its bar where its own frame would end rather
    // than inside our border (Wine does: at the top of a borderless
    // window, then our top border lies between the bar and the body): the
    // body starts below the bar wherever it lies. The offsets within the
    // window hold while it moves.
    MENUBARINFO MI{};
    MI.cbSize = sizeof(MI);
    RECT Win;
    if (GetMenuBarInfo(H, OBJID_MENU, 0, &MI) && GetWindowRect(H, &Win))
        Room = std::max(Room, int(MI.rcBar.bottom - Win.top) - int(R.top - Window.top));
    // Limits the room to the height that is left, so the body's top cannot end up below its bottom
    // in a very low window.
    FMenuBarHeight = std::clamp(Room, 0, std::max(0, int(R.bottom - R.top)));
    R.top += FMenuBarHeight;
}

// Answers in screen coordinates, so painters into a window DC must subtract the window's origin. R
// is left alone when the answer is false.
bool TCustomWPForm::GetMenuBarRect(TRect& R)
{
    if (!FMenuBarHeight || !HandleAllocated()) return false;
    MENUBARINFO MI{};
    MI.cbSize = sizeof(MI);
    if (!GetMenuBarInfo(Handle(), OBJID_MENU, 0, &MI) || IsRectEmpty(FromRECT(MI.rcBar))) return false;
    R = FromRECT(MI.rcBar);
    return true;
}

void TCustomWPForm::PaintMenuBar(HRGN Update)
{
    TRect Bar;
    if (!GetMenuBarRect(Bar)) return;
    // The system paints the bar, and only the bar: the rest of the frame
    // is ours.
    HRGN Region = CreateRectRgn(Bar.Left, Bar.Top, Bar.Right, Bar.Bottom);
    if (!Region) return;
    // The values 0 and 1 stand for the whole frame and are no region handles, so only greater ones
    // may be combined. Update is read here and not deleted; Region is ours and is.
    if (reinterpret_cast<UINT_PTR>(Update) > 1) CombineRgn(Region, Region, Update, RGN_AND);
    RECT Box;
    // Skipped when the update does not touch the bar, as there is nothing for the system to paint
    // then.
    if (GetRgnBox(Region, &Box) != NULLREGION) DefWindowProcW(Handle(), WM_NCPAINT, WPARAM(Region), 0);
    DeleteObject(Region);
}

void TCustomWPForm::PaintBorderAroundBar(HRGN Update)
{
    HWND H = Handle();
    RECT W, C;
    GetWindowRect(H, &W);
    ::GetClientRect(H, &C);
    MapWindowPoints(H, nullptr, reinterpret_cast<POINT*>(&C), 2);
    HDC DC = GetWindowDC(H);
    if (!DC) return;
    // Window coordinates: the non-client area without the bar, within the
    // update region.
    if (reinterpret_cast<UINT_PTR>(Update) > 1) {
        // Works on a copy, because the offset from screen to window coordinates would otherwise
        // move the system's own region.
        HRGN Clip = CreateRectRgn(0, 0, 0, 0);
        if (Clip && CombineRgn(Clip, Update, nullptr, RGN_COPY) != ERROR) {
            OffsetRgn(Clip, -W.left, -W.top);
            ExtSelectClipRgn(DC, Clip, RGN_AND);
        }
        if (Clip) DeleteObject(Clip);
    }
    // The window DC covers the client area too; without this exclusion the fill below would paint
    // over the body.
    ExcludeClipRect(DC, C.left - W.left, C.top - W.top, C.right - W.left, C.bottom - W.top);
    TRect Bar;
    if (GetMenuBarRect(Bar)) ExcludeClipRect(DC, Bar.Left - W.left, Bar.Top - W.top, Bar.Right - W.left, Bar.Bottom - W.top);
    SetBkColor(DC, ColorToRGB(Color()));
    const RECT All{0, 0, W.right - W.left, W.bottom - W.top};
    // Opaque text output of no characters fills the rectangle with the background colour, and no
    // brush has to be created or freed.
    ExtTextOutW(DC, 0, 0, ETO_OPAQUE, &All, nullptr, 0, nullptr);
    ReleaseDC(H, DC);
}

// Brings an existing window's styles in line with AcceptsMouse and the paint-root flag.
// CreateWindowHandle applies the same two rules to a new window; change both together, or each
// creation is followed by a style change.
void TCustomWPForm::UpdateStyles()
{
    if (!HandleAllocated()) return;
    HWND H = Handle();
    const LONG_PTR Ex = GetWindowLongPtrW(H, GWL_EXSTYLE);
    const LONG_PTR NewEx = AcceptsMouse() ? (Ex & ~LONG_PTR(WS_EX_TRANSPARENT)) : (Ex | WS_EX_TRANSPARENT);
    if (NewEx != Ex) SetWindowLongPtrW(H, GWL_EXSTYLE, NewEx);
    const LONG_PTR Style = GetWindowLongPtrW(H, GWL_STYLE);
    // A paint root draws its children into its own buffer.
    const LONG_PTR NewStyle = (CanvasFlagsOf(this) & qfPaintRoot) ? (Style & ~LONG_PTR(WS_CLIPCHILDREN)) : (Style | WS_CLIPCHILDREN);
    if (NewStyle != Style) SetWindowLongPtrW(H, GWL_STYLE, NewStyle);
    RegisterForTouchHitTesting(H);
}

void TCustomWPForm::StoreRestoredSize()
{
    // A captionized body must not be stored, or there would be no size left to return to.
    if (GetCaptionized()) return;
    TRect R;
    GetBodyRect(R);
    FRestoredSize = {R.Width(), R.Height()};
}

// Equal minimum and maximum on both axes mark a form of fixed size; one free axis is enough to be
// sizeable.
bool TCustomWPForm::IsSizeable()
{
    if (Maximized()) return false;
    return !(MinWidth() == MaxWidth() && MinHeight() == MaxHeight());
}

// Rounds down to a grid that starts at the minimum: with MinWidth 100 and a step of 8, 130 becomes
// 124. The limits are applied last, so a maximum off the grid still holds.
int TCustomWPForm::SnapWidth(int W)
{
    W -= (W - MinWidth()) % Step(FSizingSnap.X);
    return std::min(std::max(W, MinWidth()), MaxWidth());
}

int TCustomWPForm::SnapHeight(int H)
{
    H -= (H - MinHeight()) % Step(FSizingSnap.Y);
    return std::min(std::max(H, MinHeight()), MaxHeight());
}

bool TCustomWPForm::CanResize(int& NewWidth, int& NewHeight)
{
    const bool Result = TForm::CanResize(NewWidth, NewHeight);
    if (!(MinWidth() == MaxWidth() && MinHeight() == MaxHeight())) {
        const TRect N = NCInsets();
        const int NW = N.Left + N.Right, NH = N.Top + N.Bottom;
        // The limits are body sizes, so the insets are added before comparing with window sizes.
        // The lower bound is the caption size and not the minimum, which lets a captionized form
        // stay as small as it is.
        NewWidth = std::min(std::max(NewWidth, FCaptionSize.X + NW), MaxWidth() + NW);
        NewHeight = std::min(std::max(NewHeight, FCaptionSize.Y + NH), MaxHeight() + NH);
    }
    return Result;
}

// Edge is a WMSZ_ code while sizing and 0 for a plain move. Sizing goes through limits, snapping
// and grid in that order; a move is only snapped and keeps its size.
void TCustomWPForm::AdjustSizingRect(int Edge, TRect& R)
{
    const bool MovesLeft = Edge == WMSZ_LEFT || Edge == WMSZ_TOPLEFT || Edge == WMSZ_BOTTOMLEFT;
    const bool MovesRight = Edge == WMSZ_RIGHT || Edge == WMSZ_TOPRIGHT || Edge == WMSZ_BOTTOMRIGHT;
    const bool MovesTop = Edge == WMSZ_TOP || Edge == WMSZ_TOPLEFT || Edge == WMSZ_TOPRIGHT;
    const bool MovesBottom = Edge == WMSZ_BOTTOM || Edge == WMSZ_BOTTOMLEFT || Edge == WMSZ_BOTTOMRIGHT;
    if (Edge != 0) {
        int W = R.Width(), H = R.Height();
        CanResize(W, H);
        // The dragged edge takes up the correction and the opposite one stays put; otherwise the
        // window would wander while it is sized.
        if (MovesLeft) R.Left = R.Right - W;
        else R.Right = R.Left + W;
        if (MovesTop) R.Top = R.Bottom - H;
        else R.Bottom = R.Top + H;
    }

    // Holding the Alt key suspends snapping.
    if (ScreenSnap && !IsKeyDown(VK_MENU)) {
        TRect S = R;
        // Edges that are not being dragged are put out of reach so that they cannot attract a
        // target. SnapRect shifts S as a whole, but only the dragged edges are copied back from
        // it.
        if (Edge != 0) {
            if (!MovesLeft) S.Left = -Far;
            if (!MovesTop) S.Top = -Far;
            if (!MovesRight) S.Right = Far;
            if (!MovesBottom) S.Bottom = Far;
        }
        const TRect O = S;
        int DX = SnapBuffer, DY = SnapBuffer;
        if (Screen)
            for (int I = 0; I < Screen->FormCount(); ++I) {
                auto* F = dynamic_cast<TCustomWPForm*>(Screen->Forms(I));
                // BoundsRect is relative to the parent, so only forms with the same parent can be
                // compared. The other form must have ScreenSnap on as well.
                if (!F || F == this || !F->Visible() || F->Parent() != Parent() || F->Maximized() || !F->ScreenSnap) continue;
                SnapRect(S, O, F->BoundsRect(), DX, DY);
            }
        TRect A;
        if (Parent()) {
            A = Bounds(0, 0, Parent()->Width(), Parent()->Height());
        } else {
            RECT Near = ToRECT(R);
            // The monitor is chosen by where the window is now and not by the proposed rectangle.
            if (HandleAllocated()) GetWindowRect(Handle(), &Near);
            A = MonitorWorkArea(Near);
        }
        // The space around the area is passed as four large rectangles, one for each side. The
        // left one ends at A.Left, so a form whose left edge is 5 inside the area docks against it
        // just as it would against another form.
        SnapRect(S, O, {-Far, A.Top, A.Left, A.Bottom}, DX, DY);
        SnapRect(S, O, {A.Left, -Far, A.Right, A.Top}, DX, DY);
        SnapRect(S, O, {A.Right, A.Top, Far, A.Bottom}, DX, DY);
        SnapRect(S, O, {A.Left, A.Bottom, A.Right, Far}, DX, DY);
        if (Edge == 0) {
            R = S;
        } else {
            // A grid step above 1 switches snapping off for that axis, since the rounding below
            // would pull the edge away from its target again.
            if (FSizingSnap.X <= 1) {
                if (MovesLeft) R.Left = S.Left;
                if (MovesRight) R.Right = S.Right;
            }
            if (FSizingSnap.Y <= 1) {
                if (MovesTop) R.Top = S.Top;
                if (MovesBottom) R.Bottom = S.Bottom;
            }
        }
    }

    if (Edge != 0) {
        // Sizes round to the nearest grid step above the minimum.
        const int SY = Step(FSizingSnap.Y), SX = Step(FSizingSnap.X);
        const TRect N = NCInsets();
        const int DH = N.Top + N.Bottom + MinHeight();
        // With a step of 10, a smallest window height of 100 and a dragged height of 127, E is 5 +
        // 27 = 32, cut to 30, giving 130; a height of 124 gives 120. Anything below the minimum
        // yields E = 0 and so the minimum. A step of 1 changes nothing above it.
        int E = SY / 2 + R.Height() - DH;
        E = std::max(0, E - E % SY);
        if (Edge != WMSZ_LEFT && Edge != WMSZ_RIGHT) {
            if (MovesBottom) R.Bottom = R.Top + DH + E;
            else R.Top = R.Bottom - (DH + E);
        }
        const int DW = N.Left + N.Right + MinWidth();
        E = SX / 2 + R.Width() - DW;
        E = std::max(0, E - E % SX);
        if (MovesLeft) R.Left = R.Right - (DW + E);
        else R.Right = R.Left + DW + E;
    }
}

void TCustomWPForm::AdjustPosition(TPoint& P)
{
    TRect R{P.X, P.Y, P.X + Width(), P.Y + Height()};
    AdjustSizingRect(0, R);
    P = {R.Left, R.Top};
}

// The state is derived from the present body height and kept in no flag. A caption height that is
// not below MinHeight switches it off altogether.
bool TCustomWPForm::GetCaptionized()
{
    TRect R;
    GetBodyRect(R);
    return FCaptionSize.Y < MinHeight() && R.Height() <= FCaptionSize.Y;
}

void TCustomWPForm::SetCaptionizedEx(bool Value, bool KeepRight)
{
    if (Value == GetCaptionized()) return;
    // Leaves the maximized state first, so that the size stored next is the normal one.
    SetMaximized(false);
    int W, H;
    if (Value) {
        StoreRestoredSize();
        W = FCaptionSize.X;
        H = FCaptionSize.Y;
    } else {
        W = FRestoredSize.X;
        H = FRestoredSize.Y;
    }
    // INT_MAX tells SetBodyBounds to keep the coordinate. To keep the right edge instead, a body
    // ending at 500 that becomes 120 wide is placed at 380.
    const int X = KeepRight ? GetBodyScreenRect().Right - W : INT_MAX;
    SetBodyBounds(X, INT_MAX, W, H);
}

void TCustomWPForm::SetMaximized(bool Value)
{
    if (Value == Maximized()) return;
    // The state change sends position messages, and their handler runs StoreRestoredSize, which
    // would replace the stored size with that of the new state.
    const TPoint Saved = FRestoredSize;
    TWinControl* P = Visible() ? Parent() : nullptr;
    // Each suspension needs its resumption, on the exception path too, or the parent would stay
    // without redrawing.
    if (P) SuspendRedraw(P);
    try {
        SetWindowState(Value ? wsMaximized : wsNormal);
    } catch (...) {
        if (P) ResumeRedraw(P, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        throw;
    }
    if (P) ResumeRedraw(P, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    FRestoredSize = Saved;
}

void TCustomWPForm::ConstrainPosition(int& X, int& Y, int Width)
{
    if (TWinControl* P = Parent()) {
        // A dock site places what docks in it itself.
        if (P->DockSite || HostDockSite() == P) return;
        const TRect A = P->ClientRect();
        // Leaves a strip of 32 within reach at either side: a form 300 wide may go left as far as
        // -268. Its top may rise 16 above the area and must stay 16 above the area's bottom. The
        // desktop case below uses the same margins.
        X = std::min(A.Right - 32, std::max(X, 32 - Width));
        Y = std::min(A.Bottom - 16, std::max(Y, -16));
        return;
    }
    if (IsRectEmpty(DesktopWorkRect)) ComputeDesktopWorkRect();
    const TRect& D = DesktopWorkRect;
    X = std::min(D.Right - 32, std::max(X, D.Left - Width + 32));
    Y = std::min(D.Bottom - 16, std::max(Y, D.Top - 16));
}

void TCustomWPForm::FocusOnShow()
{
    if (Parent() && Visible()) SetFocus();
}

TRect TCustomWPForm::GetBodyScreenRect()
{
    const TRect N = NCInsets();
    return Bounds(Left() + N.Left, Top() + N.Top, Width() - N.Left - N.Right, Height() - N.Top - N.Bottom);
}

// R is filled in either case; the result only tells whether the form is maximized. Then the
// system's stored normal placement is used with FWindowBorder, because FNCBorder is zero at that
// time. Otherwise R has the present position with the body's size, or with the stored size while
// captionized.
bool TCustomWPForm::GetNormalBodyRect(TRect& R)
{
    WINDOWPLACEMENT WP{};
    WP.length = sizeof(WP);
    if (HandleAllocated() && GetWindowPlacement(Handle(), &WP) && WP.showCmd == SW_SHOWMAXIMIZED) {
        const RECT& N = WP.rcNormalPosition;
        // The bar stays above the body in the normal placement too.
        R = {N.left + FWindowBorder.Left, N.top + FWindowBorder.Top + MenuBarRoom(), N.right - FWindowBorder.Right,
             N.bottom - FWindowBorder.Bottom};
        return true;
    }
    TPoint Size = FRestoredSize;
    if (!GetCaptionized()) {
        TRect B;
        GetBodyRect(B);
        Size = {B.Width(), B.Height()};
    }
    R = Bounds(Left() + FNCBorder.Left, Top() + FNCBorder.Top + MenuBarRoom(), Size.X, Size.Y);
    return false;
}

// X and Y are body coordinates, W and H the body's size. INT_MAX for X or Y keeps the window's own
// Left or Top.
void TCustomWPForm::SetBodyBounds(int X, int Y, int W, int H)
{
    const TRect N = NCInsets();
    const int L = X == INT_MAX ? Left() : X - N.Left;
    const int T = Y == INT_MAX ? Top() : Y - N.Top;
    SetBounds(L, T, W + N.Left + N.Right, H + N.Top + N.Bottom);
}

void TCustomWPForm::SetNormalBodyBounds(int X, int Y, int W, int H)
{
    WINDOWPLACEMENT WP{};
    WP.length = sizeof(WP);
    if (HandleAllocated() && GetWindowPlacement(Handle(), &WP) && WP.showCmd == SW_SHOWMAXIMIZED) {
        RECT& N = WP.rcNormalPosition;
        if (X != INT_MAX) N.left = X - FWindowBorder.Left;
        if (Y != INT_MAX) N.top = Y - FWindowBorder.Top - MenuBarRoom();
        N.right = X + W + FWindowBorder.Right;
        N.bottom = Y + H + FWindowBorder.Bottom;
        // SW_SHOWNA leaves the window in its current state and does not activate it; a hidden form
        // has to stay hidden.
        WP.showCmd = Visible() ? SW_SHOWNA : SW_HIDE;
        SetWindowPlacement(Handle(), &WP);
        return;
    }
    const TWindowState State = WindowState();
    if (GetCaptionized()) {
        // While captionized the given size becomes the one to return to, and the body keeps its
        // present small size; only the position changes at once.
        FRestoredSize = {W, H};
        TRect B;
        GetBodyRect(B);
        W = B.Width();
        H = B.Height();
    }
    SetBodyBounds(X, Y, W, H);
    SetWindowState(State);
}

void TCustomWPForm::ShowNoActivate()
{
    // Has to be set before the form becomes visible, because ShowingChanged reads it then. It
    // stays set, and SetZOrder goes by it later.
    NoActivate = true;
    SetVisible(true);
}

void TCustomWPForm::InvalidateArea(TRect R)
{
    if (!HandleAllocated()) return;
    R = IntersectRects(R, Bounds(0, 0, Width(), Height()));
    // An empty intersection is passed on with zero width and height, so no inverted rectangle gets
    // through.
    if (IsRectEmpty(R)) R = {R.Left, R.Top, R.Left, R.Top};
    InvalidateRect(static_cast<TControl*>(this), R);
}

void TCustomWPForm::InvalidateAll()
{
    InvalidateArea({-INT_MAX, -INT_MAX, INT_MAX, INT_MAX});
}

// The system sends activation messages to top-level windows only, so a child form is told by hand,
// first for its frame and then for its contents.
void TCustomWPForm::DeactivateChild()
{
    if (!Parent()) return;
    Perform(WM_NCACTIVATE, 0, 0);
    // The form's activation handling runs Deactivate (once) when the form
    // was active.
    Perform(WM_ACTIVATE, WA_INACTIVE, 0);
}

void DeactivateChildForms(TWinControl* Parent, TCustomWPForm* Except)
{
    if (!Parent) return;
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (auto* F = dynamic_cast<TCustomWPForm*>(Parent->Controls(I)); F && F != Except && F->Active()) F->DeactivateChild();
}

void TCustomWPForm::FocusPreviousSibling()
{
    TWinControl* P = Parent();
    if (!P) return;
    // Searches from the end of the list, so the last visible sibling with a window gets the focus.
    // Controls without a window are passed over by the cast.
    for (int I = P->ControlCount() - 1; I >= 0; --I) {
        auto* W = dynamic_cast<TWinControl*>(P->Controls(I));
        if (!W || W == this || !W->Visible()) continue;
        ::SetFocus(W->Handle());
        return;
    }
}

void TCustomWPForm::SetZOrderPosition(int Position)
{
    TForm::SetZOrderPosition(Position);
    MarkPaintListStale(this);
}

void TCustomWPForm::AlignControls(TControl* AControl, TRect& Rect)
{
    TForm::AlignControls(AControl, Rect);
    MarkPaintListStale(this);
}

void TCustomWPForm::CreateWindowHandle(const TCreateParams& Params)
{
    // Made with the styles UpdateStyles keeps: each change of a window's
    // style afterwards is a round trip to the window server and two
    // messages.
    TCreateParams P = Params;
    P.ExStyle = AcceptsMouse() ? (P.ExStyle & ~DWORD(WS_EX_TRANSPARENT)) : (P.ExStyle | WS_EX_TRANSPARENT);
    P.Style = (CanvasFlagsOf(this) & qfPaintRoot) ? (P.Style & ~DWORD(WS_CLIPCHILDREN)) : (P.Style | WS_CLIPCHILDREN);
    TForm::CreateWindowHandle(P);
    // Unregistered windows never see WM_TOUCH, only the system's mouse
    // messages made from it.
    RegisterForTouch(Handle());
    // The styles are normally right already, so what remains for this call is the registration for
    // touch hit testing.
    UpdateStyles();
}

void TCustomWPForm::SetZOrder(bool TopMost)
{
    if (Parent()) {
        TForm::SetZOrder(TopMost);
        return;
    }
    if (!HandleAllocated()) return;
    SetWindowPos(Handle(), TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (NoActivate ? SWP_NOACTIVATE : 0));
}

void TCustomWPForm::ChangeScale(int M, int D)
{
    if (M == D || D == 0) {
        TForm::ChangeScale(M, D);
        return;
    }
    const TRect B = BoundsRect();
    // SetMinMax overwrites the caption size, so the old value is kept here and scaled separately
    // afterwards.
    const TPoint Caption = FCaptionSize;
    DisableAlign();
    ControlState |= csPaintCopy;
    try {
        TForm::ChangeScale(M, D);
        // Scaling may move the form as well; this restores the old corner and keeps the new size.
        SetBounds(B.Left, B.Top, Width(), Height());
        // The product is formed in 64 bits so that it cannot overflow, and the quotient is cut
        // towards zero: from 96 to 144, 8192 becomes 12288 and 5 becomes 7.
        auto S = [M, D](int V) { return int(int64_t(V) * M / D); };
        SetMinMax({S(FMinMax.Left), S(FMinMax.Top), S(FMinMax.Right), S(FMinMax.Bottom)});
        SetWindowBorder({S(FWindowBorder.Left), S(FWindowBorder.Top), S(FWindowBorder.Right), S(FWindowBorder.Bottom)});
        FCaptionSize = {S(Caption.X), S(Caption.Y)};
        SnapBuffer = S(SnapBuffer);
        SetFramed(FFramed);
    } catch (...) {
        ControlState &= ~csPaintCopy;
        EnableAlign();
        throw;
    }
    ControlState &= ~csPaintCopy;
    EnableAlign();
}

void TCustomWPForm::MouseWheelHandler(TMessage& Message)
{
    if (Message.Result != 0) return;
    // While some control has the mouse captured, the wheel is swallowed unless wpWheelOnCapture is
    // set.
    if ((FOptions & wpWheelOnCapture) || !GetCapture()) {
        // The words are signed: on a monitor left of the primary one, 0xFF38 means -200.
        const TPoint P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
        TControl* T = FindDragTarget(P, false);
        // The form itself is excluded as a target; its own wheel handling follows below when the
        // result is still 0.
        if (T && T != this) Message.Result = T->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    } else {
        Message.Result = 1;
    }
    if (Message.Result == 0) TForm::MouseWheelHandler(Message);
}

void TCustomWPForm::HitTest(TMessage& Message)
{
    // The bar is the system's, wherever the system laid it out.
    TRect Bar;
    if (GetMenuBarRect(Bar) && PtInRect(Bar, {Message.XPos(), Message.YPos()})) {
        Message.Result = HTMENU;
        return;
    }
    // An unframed form, such as a maximized one, and an aligned form offer no sizing edges.
    if (!FFramed || Align() != alNone) {
        Message.Result = HTCLIENT;
        return;
    }
    const TPoint C = ScreenToClient({Message.XPos(), Message.YPos()});
    // Everything above the body that is not the bar is the top border.
    const int BodyTop = FNCBorder.Top + FMenuBarHeight;
    // ScreenToClient counts from the body's corner; adding the border and the bar gives positions
    // within the whole window, comparable with Width and Height.
    const int PX = C.X + FNCBorder.Left, PY = C.Y + BodyTop;
    const bool FixedH = MinHeight() == MaxHeight(), FixedW = MinWidth() == MaxWidth();
    LRESULT Code = HTCLIENT;
    if (!FixedH) {
        if (PY < BodyTop) Code = HTTOP;
        else if (PY >= Height() - FNCBorder.Bottom) Code = HTBOTTOM;
    }
    if (!FixedW) {
        if (Code == HTTOP || Code == HTBOTTOM) {
            // A corner reaches 13 along the edge, or a third of the width in a narrow window, so
            // that a middle part remains for plain vertical sizing.
            const int Corner = std::min(Width() / 3, 13);
            // Relies on the order of the hit codes: HTTOP is 12, with top left 13 and top right
            // 14; HTBOTTOM is 15, with 16 and 17 for its corners.
            if (PX < Corner) Code += 1;
            else if (PX >= Width() - FNCBorder.Right - (Corner - FNCBorder.Left)) Code += 2;
        } else {
            if (PX < FNCBorder.Left) Code = HTLEFT;
            else if (PX >= Width() - FNCBorder.Right) Code = HTRIGHT;
            if (Code != HTCLIENT && !FixedH) {
                const int Corner = std::min(Height() / 3, 13);
                // From the sides the corner codes are 3 and 6 further on: HTLEFT (10) becomes 13
                // or 16, HTRIGHT (11) becomes 14 or 17.
                if (PY < Corner) Code += 3;
                else if (PY >= Height() - FNCBorder.Bottom - (Corner - FNCBorder.Top)) Code += 6;
            }
        }
    }
    Message.Result = Code;
}

void TCustomWPForm::WindowPosChanging(WINDOWPOS& Pos)
{
    // With SWP_NOMOVE or SWP_NOSIZE the matching fields need not hold anything meaningful, so they
    // are filled with the present values before anything is computed from them.
    if (Pos.flags & SWP_NOMOVE) {
        Pos.x = Left();
        Pos.y = Top();
    }
    if (Pos.flags & SWP_NOSIZE) {
        Pos.cx = Width();
        Pos.cy = Height();
    }
    const WINDOWPOS Was = Pos;
    ConstrainPosition(Pos.x, Pos.y, Pos.cx);
    bool NewFramed = true;
    WINDOWPLACEMENT WP{};
    WP.length = sizeof(WP);
    if (HandleAllocated() && GetWindowPlacement(Handle(), &WP)) {
        if (WP.showCmd == SW_SHOWMINIMIZED) {
            NewFramed = false;
        } else if (WP.showCmd == SW_SHOWMAXIMIZED) {
            NewFramed = false;
            TRect A;
            if (Parent()) {
                A = Parent()->ClientRect();
            } else {
                RECT Near{Pos.x, Pos.y, Pos.x + Pos.cx, Pos.y + Pos.cy};
                A = MonitorWorkArea(Near);
            }
            // A maximized window takes exactly the work area, or the parent's client area, without
            // a border.
            Pos.x = A.Left;
            Pos.y = A.Top;
            Pos.cx = A.Width();
            Pos.cy = A.Height();
        }
    }
    if (NewFramed != FFramed) {
        SetFramed(NewFramed);
        // The body's origin shifts with the border, so the old pixels must not be copied to the
        // new place.
        Pos.flags |= SWP_NOCOPYBITS;
    }
    // The system ignores fields whose flag says no move or no size, so a flag is cleared when the
    // value was corrected here.
    if (Pos.x != Was.x || Pos.y != Was.y) Pos.flags &= ~UINT(SWP_NOMOVE);
    if (Pos.cx != Was.cx || Pos.cy != Was.cy) Pos.flags &= ~UINT(SWP_NOSIZE);
}

void TCustomWPForm::ShowingChanged(TMessage& Message)
{
    const bool TopLevel = !Parent() && !ParentWindow();
    const bool Showing = Visible();
    if (Showing && FFramed && TopLevel &&
        (FWindowBorder.Left || FWindowBorder.Top || FWindowBorder.Right || FWindowBorder.Bottom))
        FrameRedrawPending = true;
    // The system's minimize and maximize animation would play on the main
    // form's first show.
    const bool Animation = BorderStyle() != TFormBorderStyle::bsNone && Application && Application->MainForm() == this &&
                           GetWindowAnimation();
    if (Animation) SetWindowAnimation(false);
    try {
        if (Showing && NoActivate && TopLevel) {
            // Does the library's work itself: the window is created, the show code runs, then the
            // window appears. For normal and minimized forms the command leaves the activation
            // where it is.
            HandleNeeded();
            DoShow();
            const int Cmd = WindowState() == wsMaximized   ? SW_SHOWMAXIMIZED
                            : WindowState() == wsMinimized ? SW_SHOWMINNOACTIVE
                                                           : SW_SHOWNOACTIVATE;
            ShowWindow(Handle(), Cmd);
        } else {
            TForm::Dispatch(Message);
        }
    } catch (...) {
        if (Animation) SetWindowAnimation(true);
        throw;
    }
    if (Animation) SetWindowAnimation(true);
}

void TCustomWPForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // Claims the erasing as done, because WM_PAINT draws the background along with the controls;
    // erasing first would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_PAINT:
        // Both parameters are null in the system's own message; a sender inside the program can
        // pass a DC and a bitmap to paint into.
        PaintControlTree(this, reinterpret_cast<HDC>(Message.WParam), reinterpret_cast<TDIB*>(Message.LParam));
        Message.Result = 0;
        return;
    case WM_NCHITTEST: HitTest(Message); return;
    case WM_NCCALCSIZE: {
        // A form docked into its parent lets the dock site frame it.
        const RECT Window = Message.LParam ? *reinterpret_cast<RECT*>(Message.LParam) : RECT{};
        // LParam points to a RECT or to a structure that begins with one, so the same cast serves
        // both forms of the message. Window was copied before this shrinks the rectangle, as
        // ReserveMenuBar needs the original.
        if (FFramed && Message.LParam && !(Parent() && (DragKind == dkDock || HostDockSite() == Parent()))) {
            auto* R = reinterpret_cast<RECT*>(Message.LParam);
            R->left += FNCBorder.Left;
            R->top += FNCBorder.Top;
            R->right -= FNCBorder.Right;
            R->bottom -= FNCBorder.Bottom;
        }
        if (Message.LParam) ReserveMenuBar(*reinterpret_cast<RECT*>(Message.LParam), Window);
        Message.Result = 0;
        return;
    }
    case WM_NCPAINT:
        if (!FMenuBarHeight) {
            TForm::Dispatch(Message);
            return;
        }
        PaintMenuBar(reinterpret_cast<HRGN>(Message.WParam));
        PaintBorderAroundBar(reinterpret_cast<HRGN>(Message.WParam));
        Message.Result = 0;
        return;
    case WM_NCACTIVATE:
        if (!FMenuBarHeight) {
            TForm::Dispatch(Message);
            return;
        }
        // The system would draw its own frame state over ours: it keeps
        // the activation and the frame is painted here.
        Message.Result = DefWindowProcW(Handle(), WM_NCACTIVATE, Message.WParam, -1);
        Perform(WM_NCPAINT, 1, 0);
        return;
    case WM_GETMINMAXINFO: {
        TForm::Dispatch(Message);
        auto* MI = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        if (!MI) return;
        const TRect N = NCInsets();
        const int NW = N.Left + N.Right, NH = N.Top + N.Bottom;
        // Set after the library's handling so that these values win. The smallest size follows the
        // caption size, or the system would not let the form be captionized.
        MI->ptMinTrackSize = {FCaptionSize.X + NW, FCaptionSize.Y + NH};
        MI->ptMaxTrackSize = {MaxWidth() + NW, MaxHeight() + NH};
        return;
    }
    case WM_SIZING: {
        auto* RR = reinterpret_cast<RECT*>(Message.LParam);
        if (RR) {
            TRect R = FromRECT(*RR);
            AdjustSizingRect(int(Message.WParam), R);
            *RR = ToRECT(R);
            // Freezes the parent until the posted message arrives, by which time the resize
            // announced here has been carried out. Only one window can be locked at a time, so
            // nothing is posted when the lock was refused.
            if ((R.Width() != Width() || R.Height() != Height()) && (FOptions & wpNoFlickerSizing) && Parent() &&
                LockWindowUpdate(Parent()->Handle()))
                PostMessageW(Handle(), WM_UNLOCKSIZING, 0, 0);
        }
        TForm::Dispatch(Message);
        Message.Result = -1;
        return;
    }
    case WM_UNLOCKSIZING:
        LockWindowUpdate(nullptr);
        if (Parent()) Parent()->Update();
        return;
    case WM_WINDOWPOSCHANGING: {
        // The position is corrected first, so the library already sees the final values.
        if (Message.LParam) WindowPosChanging(*reinterpret_cast<WINDOWPOS*>(Message.LParam));
        // The form library's own screen snapping stays out of this.
        const bool Snap = ScreenSnap;
        ScreenSnap = false;
        try {
            TForm::Dispatch(Message);
        } catch (...) {
            ScreenSnap = Snap;
            throw;
        }
        ScreenSnap = Snap;
        Message.Result = 0;
        return;
    }
    case WM_WINDOWPOSCHANGED:
        StoreRestoredSize();
        TForm::Dispatch(Message);
        return;
    case WM_SETCURSOR: {
        POINT P{};
        GetCursorPos(&P);
        // The hit code is a signed word: HTERROR is -2 and would not match an unsigned 0xFFFE.
        // This case arises when the window is disabled, as under a modal form, and ends with the
        // default cursor.
        if (int16_t(LOWORD(Message.LParam)) == HTERROR &&
            (WindowFromPoint(P) == Handle() || (Application && Application->ModalLevel() > 0))) {
            TForm::Dispatch(Message);
            if (Screen) ::SetCursor(Screen->Cursors(crDefault));
            Message.Result = 1;
            return;
        }
        TForm::Dispatch(Message);
        return;
    }
    case CM_VISIBLECHANGED: ShowingChanged(Message); return;
    case CM_CONTROLCHANGE:
        if (auto* C = reinterpret_cast<TControl*>(Message.WParam)) {
            InvalidateOutside(C);
            MarkPaintListStale(this);
        }
        TForm::Dispatch(Message);
        return;
    case WM_TOUCH:
        // A control's reaction may free this window.
        if (TouchEngine && !TouchEngine->ProcessTouch(this, Message)) return;
        TForm::Dispatch(Message);
        return;
    case WM_GESTURENOTIFY:
        if (BlockGesturesForMenu(Handle(), this)) Message.Result = 0;
        else TForm::Dispatch(Message);
        return;
    case WM_TOUCHHITTESTING:
        if (!AnswerTouchHitTesting(this, Message)) TForm::Dispatch(Message);
        return;
    default: TForm::Dispatch(Message); return;
    }
}

// --- TPluginSupportForm -------------------------------------------------------------

TPluginSupportForm::TPluginSupportForm(TComponent* AOwner, const TFormDescription* Description)
    : TCustomWPForm(AOwner, Description)
{
    // Runs after the base constructor has read the description, so the limits and settings given
    // there are replaced.
    ApplySupportDefaults();
}

void TPluginSupportForm::ApplySupportDefaults()
{
    ResetMinMax();
    SetBorderStyle(TFormBorderStyle::bsNone);
    OldCreateOrder = false;
    Scaled = false;
    ScreenSnap = false;
    PixelsPerInch = 96;
}

void TPluginSupportForm::WndProc(TMessage& Message)
{
    // The range covers the CN_ counterparts of the keyboard messages from WM_KEYDOWN, 0x100, to
    // 0x109.
    if (Message.Msg >= CN_KEYDOWN && Message.Msg <= CN_KEYDOWN + 9) {
        // The focused control of the editor sees its keys first, wherever
        // its panel lives.
        HWND Focus = GetFocus();
        // The form's own window is excluded, or the message would be sent back here without end. A
        // nonzero result means the control used the key, and the form does not see it then.
        if (Focus && Focus != (HandleAllocated() ? Handle() : nullptr) && IsVCLControl(Focus)) {
            LRESULT R = SendMessageW(Focus, Message.Msg, Message.WParam, Message.LParam);
            if (R != 0) {
                Message.Result = R;
                return;
            }
        }
    }
    TCustomWPForm::WndProc(Message);
}

void TPluginSupportForm::Paint()
{
    TQuickControlCanvasEx* C = QuickCanvas();
    // Draws into the canvas's bitmap; without one nothing is painted here.
    if (C && C->DIB) C->DIB->FillRect(Bounds(0, 0, Width(), Height()), PixelColor(Color()), 256);
}

void TPluginSupportForm::SetFocus()
{
    // With no control of its own to focus, an embedded form gives the focus to the window it lives
    // in, so keys keep arriving there.
    if (ParentWindow() && !ActiveControl()) {
        ::SetFocus(ParentWindow());
        return;
    }
    TCustomWPForm::SetFocus();
}

void TPluginSupportForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // Dialog keys are the controls' own; no default buttons or focus moves.
    case CM_DIALOGKEY: Broadcast(Message); return;
    case CN_KEYDOWN:
    case CN_KEYUP:
        TCustomWPForm::Dispatch(Message);
        // Remembers an unconsumed key in FKeyDoneInCN, by which the WM_ step below knows that the
        // events have already run.
        KeyEventsInCN(this, Message, FKeyDoneInCN);
        return;
    case WM_KEYDOWN:
    case WM_KEYUP: KeyEventsInWM(this, Message, FKeyDoneInCN); return;
    case CM_MOUSEWHEEL: RouteWheelMessage(this, Message); return;
    default: TCustomWPForm::Dispatch(Message); return;
    }
}

void TPluginSupportForm::MouseWheelHandler(TMessage& Message)
{
    if (Message.Result != 0) return;
    // During a capture the wheel is dropped and still reported as handled.
    if (GetCapture()) {
        Message.Result = 1;
        return;
    }
    RouteWheelToTarget(this, Message);
    if (Message.Result == 0) TCustomWPForm::MouseWheelHandler(Message);
    // Reported as handled even if no control used it, so the wheel does not travel on to the
    // parent window.
    Message.Result = 1;
}

void FormsStartup()
{
    // Needs no Application object, whereas the popup mode below is set only if one exists by now.
    ComputeDesktopWorkRect();
    if (Application) Application->ModalPopupMode = pmAuto;
}

void FormsShutdown()
{
    // A hook left behind would point into this library once it is unloaded.
    RemoveModalMouseHook();
}
