#include "forms/GlassForm.h"

#include "base/Debug.h"
#include "formlib/Application.h"
#include "forms/DesktopHelpers.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "system/OptionalFunctions.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr UINT WM_TABLET_QUERYSYSTEMGESTURESTATUS_ = 0x2CC;
// Press-and-hold, pen tap and barrel feedback, touch interface forced on
// and off, the touch switch, flicks, smooth scrolling and flick keys off.
constexpr LRESULT NoSystemGestures = 0x198319;

// A TColor has red in its low byte, a pixel word has blue there, so the outer bytes change places:
// 0x336699 becomes 0xFF996633.
uint32_t PixelColor(TColor C)
{
    const uint32_t V = uint32_t(ColorToRGB(C));
    return 0xFF000000u | ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

// Each channel of a colour word plus D, saturated; alpha kept.
uint32_t Lighten(uint32_t C, int D)
{
    uint32_t R = C & 0xFF000000u;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        // D may be negative to darken. Clamping keeps a channel from spilling into its neighbour:
        // 250 + 10 stays at 255.
        const int V = std::clamp(int((C >> Shift) & 0xFF) + D, 0, 255);
        R |= uint32_t(V) << Shift;
    }
    return R;
}

// From A (t = 0) to B (t = 1) per channel, alpha included.
uint32_t Blend(uint32_t A, uint32_t B, float T)
{
    uint32_t R = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const float X = float((A >> Shift) & 0xFF), Y = float((B >> Shift) & 0xFF);
        R |= uint32_t(std::clamp(int(std::lround(X + (Y - X) * T)), 0, 255)) << Shift;
    }
    return R;
}

// The HSL colour (red low) as a colour word with alpha 255.
uint32_t HSLWord(double H, double L, double S)
{
    const uint32_t C = HSLToColor(H, L, S);
    return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// Tells whether sizing by Zone moves a side: 0 is left, 1 top, 2 right and 3 bottom. A corner zone
// moves two sides, and zone 0 moves none.
bool Moves(int Zone, int Side)
{
    switch (Side) {
    case 0: return Zone == WMSZ_LEFT || Zone == WMSZ_TOPLEFT || Zone == WMSZ_BOTTOMLEFT;
    case 1: return Zone == WMSZ_TOP || Zone == WMSZ_TOPLEFT || Zone == WMSZ_TOPRIGHT;
    case 2: return Zone == WMSZ_RIGHT || Zone == WMSZ_TOPRIGHT || Zone == WMSZ_BOTTOMRIGHT;
    default: return Zone == WMSZ_BOTTOM || Zone == WMSZ_BOTTOMLEFT || Zone == WMSZ_BOTTOMRIGHT;
    }
}

// Indexed by the WMSZ_ values 1 to 8, with 0 for no zone; the order must stay that of those
// constants.
constexpr TCursor ZoneCursors[9] = {crDefault,  crSizeWE,   crSizeWE,   crSizeNS,  crSizeNWSE,
                                    crSizeNESW, crSizeNS,   crSizeNESW, crSizeNWSE};

// --- the modal forms' mouse hook

HHOOK TheModalHook = nullptr;

// The click may be on any window of the thread, but it is the active form that gets mrCancel, and
// then only with bit 0 of its CloseFlags set. The message is passed on either way, and no
// exception may leave a callback that the system calls.
LRESULT CALLBACK ModalHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    if (Code == HC_ACTION && WParam == WM_NCRBUTTONDOWN && Screen) {
        try {
            if (auto* F = dynamic_cast<TUnpaintedWPForm*>(Screen->ActiveForm()); F && (F->CloseFlags & 1))
                F->SetModalResult(mrCancel);
        } catch (...) {
            DebugOutput(L"modal mouse hook: unexpected exception");
        }
    }
    return CallNextHookEx(TheModalHook, Code, WParam, LParam);
}

}  // namespace

void InstallModalMouseHook()
{
    // One hook for the outermost modal form: a second activation keeps it.
    if (TheModalHook) return;
    // A hook on a thread of this process needs no module handle. If the call fails the handle
    // stays null, and the next activation tries again.
    TheModalHook = SetWindowsHookExW(WH_MOUSE, &ModalHookProc, nullptr, GetCurrentThreadId());
}

void RemoveModalMouseHook()
{
    if (!TheModalHook) return;
    UnhookWindowsHookEx(TheModalHook);
    TheModalHook = nullptr;
}

HHOOK ModalMouseHook() { return TheModalHook; }

// --- TUnpaintedWPForm -------------------------------------------------------------

TUnpaintedWPForm::TUnpaintedWPForm(TComponent* AOwner, const TFormDescription* Description)
    : TCustomWPForm(AOwner, Description)
{
}

TUnpaintedWPForm::~TUnpaintedWPForm()
{
    CaptionBar = nullptr;
}

TModalResult TUnpaintedWPForm::ShowModal()
{
    // A stay-on-top form turns normal before it goes modal, and it is not turned back afterwards.
    if (FormStyle() == fsStayOnTop) SetFormStyle(fsNormal);
    // Read before the modal loop starts, since the level is then still that of the caller. A
    // nested form gets false and leaves the hook to the outer one, on the normal path as well as
    // on an exception.
    const bool Outermost = !Application || Application->ModalLevel() == 0;
    try {
        const TModalResult R = TCustomWPForm::ShowModal();
        if (Outermost) RemoveModalMouseHook();
        return R;
    } catch (...) {
        if (Outermost) RemoveModalMouseHook();
        throw;
    }
}

void TUnpaintedWPForm::DoShow()
{
    TCustomWPForm::DoShow();
    // The rest concerns a form embedded in another control: it takes the focus and becomes the
    // active control of the form around it.
    if (!Parent()) return;
    FocusOnShow();
    if (TCustomForm* P = GetParentForm(this); P && P != this) P->SetActiveControl(this);
}

void TUnpaintedWPForm::DoHide()
{
    TCustomWPForm::DoHide();
    if (Parent()) FocusPreviousSibling();
}

void TUnpaintedWPForm::GetTabOrderList(std::vector<TWinControl*>& List)
{
    if (Parent() && Screen && Screen->ActiveControl() == this) return;
    TCustomWPForm::GetTabOrderList(List);
}

void TUnpaintedWPForm::SetFocus()
{
    // An embedded form that is not active gets the system focus on its window first; the base
    // handling follows in either case.
    if (!Active() && Parent() && HandleAllocated()) ::SetFocus(Handle());
    TCustomWPForm::SetFocus();
}

void TUnpaintedWPForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
        TCustomWPForm::Dispatch(Message);
        if (CaptionBar) CaptionBar->SetBarCaption(Caption());
        return;
    case WM_MOUSEACTIVATE:
        // A click into an inactive embedded form moves the focus there before the base class
        // answers the message.
        if (Parent() && !Active()) FocusOnShow();
        TCustomWPForm::Dispatch(Message);
        return;
    case CM_ACTIVATE:
        TCustomWPForm::Dispatch(Message);
        // Level 1 is the outermost modal form; forms nested deeper find the hook already in place.
        if (Application && Application->ModalLevel() == 1) InstallModalMouseHook();
        return;
    // The hook stays until the outermost modal loop ends (ShowModal): a
    // deactivation inside the loop, by a click on another window, must not
    // take it away.
    default: TCustomWPForm::Dispatch(Message); return;
    }
}

// --- TWPForm --------------------------------------------------------------------

TWPForm::TWPForm(TComponent* AOwner, const TFormDescription* Description) : TUnpaintedWPForm(AOwner, nullptr)
{
    Layout.Owner = this;
    // The border the bases set, while this class's override could not run
    // yet; a description's own goes through the override.
    Layout.Offset = {-WindowBorder().Left, -WindowBorder().Top};
    if (Description) ReadDescriptionNow(*Description);
}

void TWPForm::SetBmp(TDIBmp* Value)
{
    Layout.Bitmap = Value;
    InvalidateAll();
}

TWallPaperLayout TWPForm::BodyLayout() const
{
    TWallPaperLayout L = Layout;
    L.Border = NCBorder();
    // The body lies below the menu bar's room too: its wallpaper goes on
    // from the border's rows above it.
    L.Offset.Y -= MenuBarHeight();
    return L;
}

void TWPForm::Paint()
{
    TQuickControlCanvasEx* C = QuickCanvas();
    if (!C) return;
    if (TDIB* D = C->DIB) {
        if (IsRectEmpty(D->ClipRect())) return;
        if (Options() & wpPlainBackground) {
            D->FillRect(D->ClipRect(), PixelColor(Color()), 256);
        } else {
            DrawWallPaperDIB(BodyLayout(), *D, Width(), Height(), 256);
        }
    } else if (HDC DC = C->Handle()) {
        RECT Clip;
        if (GetClipBox(DC, &Clip) == NULLREGION || Clip.right <= Clip.left || Clip.bottom <= Clip.top) return;
        if (Options() & wpPlainBackground) {
            SetBkColor(DC, ColorToRGB(Color()));
            ExtTextOutW(DC, 0, 0, ETO_OPAQUE, &Clip, nullptr, 0, nullptr);
        } else {
            DrawWallPaper(BodyLayout(), DC, Width(), Height());
        }
    }
    if (OnPaint) OnPaint(this);
}

void TWPForm::SetWindowBorder(const TRect& Value)
{
    // A border of 8 on the left and 30 on top gives the offset (-8, -30). It is set first, so that
    // whatever the base call sets off already finds it.
    Layout.Offset = {-Value.Left, -Value.Top};
    TUnpaintedWPForm::SetWindowBorder(Value);
}

void TWPForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCPAINT:
        if (FrameRedrawPending) {
            FrameRedrawPending = false;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        PaintWindowBorder(this, reinterpret_cast<HRGN>(Message.WParam), Layout, FrameCount);
        // A menu bar lies in the border's band: the system draws it over.
        PaintMenuBar(reinterpret_cast<HRGN>(Message.WParam));
        Message.Result = 0;
        return;
    case WM_NCACTIVATE:
        TUnpaintedWPForm::Dispatch(Message);
        if (CaptionBar) CaptionBar->SetActivationLevel(Message.WParam ? 1.0f : 0.0f);
        return;
    default: TUnpaintedWPForm::Dispatch(Message); return;
    }
}

// --- TVectorForm ------------------------------------------------------------------

TVectorForm::TVectorForm(TComponent* AOwner, const TFormDescription* Description)
    : TUnpaintedWPForm(AOwner, nullptr)
{
    SetQuickFlags(GetQuickFlags() | qfPaintPerClipRect);
    PixelsPerInch = 96;
    Touch()->ParentTabletOptions = false;
    Touch()->InteractiveGestures = 0;
    Touch()->InteractiveGestureOptions = 0;
    ColorsFromColor();
    if (Description) {
        ReadDescriptionNow(*Description);
        ColorsFromColor();
    }
}

TVectorForm::~TVectorForm()
{
    // The timer holds a bare pointer to this form, so its callbacks have to go before the object
    // does.
    UnregisterAnimationObject(this);
    FTickRegistered = false;
}

void TVectorForm::CreateParams(TCreateParams& Params)
{
    TUnpaintedWPForm::CreateParams(Params);
    // The frame is drawn along the edges of the client area, so a change of size has to repaint
    // the whole window and not just the newly exposed part.
    Params.WindowClassStyle |= CS_HREDRAW | CS_VREDRAW;
    // Without a class cursor the system has none to put back over the one that MouseMove sets.
    Params.ClassCursor = nullptr;
}

void TVectorForm::CreateWnd()
{
    TUnpaintedWPForm::CreateWnd();
    FFrameState &= ~vfGlassNeedsRefresh;
    // Setting the same value again is deliberate: SetFramed stops early while there is no handle,
    // so padding and glass are set up here for the new window.
    SetFramed(Framed());
}

// The whole window but the room of a menu bar above it.
TRect TVectorForm::GetClientRect() { return Bounds(0, 0, Width(), std::max(0, Height() - MenuBarRoom())); }

void TVectorForm::GetBodyRect(TRect& R)
{
    const TRect& B = NCBorder();
    R = {B.Left, B.Top, Width() - B.Right, ClientHeight() - B.Bottom};
}

void TVectorForm::StoreRestoredSize()
{
    // Sizes passed through during a drag are not recorded; EndDrag goes idle first and then calls
    // this.
    if (FDragState == dsIdle) TUnpaintedWPForm::StoreRestoredSize();
}

void TVectorForm::SetMaximized(bool Value)
{
    // Ends a running show outline, which would otherwise go on growing at the new size.
    FShowProgress = 1;
    TUnpaintedWPForm::SetMaximized(Value);
}

TColor TVectorForm::GetBackColor() const
{
    const uint32_t V = uint32_t(ColorToRGB(Color()));
    // An inactive form is up to 4 steps lighter per channel. D is never negative for levels from 0
    // to 1, so the upper limit is the one that needs a check.
    const int D = int(std::lround((1 - FActiveLevel) * 4));
    uint32_t R = 0;
    for (int Shift = 0; Shift < 24; Shift += 8) R |= uint32_t(std::min(255, int((V >> Shift) & 0xFF) + D)) << Shift;
    return TColor(R);
}

uint32_t TVectorForm::BorderColor() const
{
    return Lighten(PixelColor(Color()), int(std::lround((1 - FActiveLevel) * InactiveLightening)));
}

int32_t TVectorForm::BorderOpacity() const
{
    static constexpr int A[4] = {256, 250, 256, 234}, B[4] = {0, 8, 0, 20};
    // The low two bits of the frame state pick the column. In column 3 an active form has 234 and
    // an inactive one 214; at level 0.5 it is 234 - 10 = 224.
    const int S = FFrameState & 3;
    return A[S] + int(std::lround((FActiveLevel - 1) * B[S]));
}

void TVectorForm::ColorsFromColor()
{
    double H, L, S;
    ColorToHSL(uint32_t(ColorToRGB(Color())), H, L, S);
    // Hue is kept and saturation fixed, while lightness has a floor: a form colour of lightness
    // 0.3 gives 0.9 and 0.8, and one of 0.95 keeps 0.95 in both.
    FActiveBorderColor = HSLWord(H, std::max(L, 0.9), 0.7);
    FInactiveColor = HSLWord(H, std::max(L, 0.8), 0.8);
}

void TVectorForm::SetFramed(bool Value)
{
    TUnpaintedWPForm::SetFramed(Value);
    // Without a window the base has stored the value; CreateWnd calls again for the rest.
    if (!HandleAllocated()) return;
    const TRect& B = NCBorder();
    const TPoint M = Maximized() ? MaximizedCaptionMargin : CaptionMargin;
    Reserved1 = B.Left;
    Reserved2 = B.Top + (CaptionBar ? M.Y : 0);
    const TRect P{Padding()->Left(), Padding()->Top(), Padding()->Right(), Padding()->Bottom()};
    // The padding still holds the borders applied last time, so the difference is how far the
    // body's origin has moved. It must be read before the padding is replaced.
    if (P != B) {
        // Holds alignment back until children, bar margins and padding agree; otherwise each step
        // would lay the form out with half of the new values.
        DisableAlign();
        const int DX = B.Left - P.Left, DY = B.Top - P.Top;
        for (int I = 0; I < ControlCount(); ++I) {
            TControl* C = Controls(I);
            // Unaligned children move along with the body: when the left border grows from 0 to 8,
            // a child at 10 goes to 18. Aligned ones are left to Realign.
            if (C->Align() == alNone) C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
        }
        if (CaptionBar) CaptionBar->SetBarMargins(M.X, M.Y, M.X, 0);
        Padding()->SetBounds(B.Left, B.Top, B.Right, B.Bottom);
        EnableAlign();
        Realign();
    }
    // Glass margins follow the borders and the caption bar, so they come after the layout.
    UpdateGlass(false);
}

void TVectorForm::SetWindowBorder(const TRect& Value)
{
    // The border moves the controls and realigns them: automatic sizing
    // would take that for new content and change the body's size.
    const bool WasAutoSize = AutoSize();
    SetAutoSize(false);
    try {
        TRect Normal;
        GetNormalBodyRect(Normal);
        TUnpaintedWPForm::SetWindowBorder(Value);
        if (!(ControlState & csPaintCopy)) SetNormalBodyBounds(Normal.Left, Normal.Top, Normal.Width(), Normal.Height());
    } catch (...) {
        SetAutoSize(WasAutoSize);
        throw;
    }
    SetAutoSize(WasAutoSize);
}

void TVectorForm::ChangeScale(int M, int D)
{
    if (D != 0) {
        PixelsPerInch = PixelsPerInch * M / D;
        // Integer division drops the fraction: a margin of 5 scaled by 144 / 96 becomes 7. A zero
        // divisor skips the form's own values but still reaches the base class.
        CaptionMargin = {CaptionMargin.X * M / D, CaptionMargin.Y * M / D};
        MaximizedCaptionMargin = {MaximizedCaptionMargin.X * M / D, MaximizedCaptionMargin.Y * M / D};
    }
    TUnpaintedWPForm::ChangeScale(M, D);
}

void TVectorForm::UpdateGlass(bool Force)
{
    if (!HandleAllocated()) return;
    // Force lifts the animation setting's veto and no other condition.
    bool On = !(Options() & wpNoGlass) && !Parent() && !(FancyAnimations < 1 && !Force);
    WINDOWPLACEMENT WP{};
    WP.length = sizeof(WP);
    // Asks the window itself; a maximized one gets no glass.
    if (GetWindowPlacement(Handle(), &WP) && WP.showCmd == SW_SHOWMAXIMIZED) On = false;
    // The setting has one bit for windows with a parent window (1) and another for those without
    // (2).
    if (On && NeedsGlassSetting()) On = (GlassFormFlags & (ParentWindow() ? 1 : 2)) != 0;
    On = On && IsCompositionEnabled();
    MARGINS M{};
    if (On && GlassSheet()) {
        // Margins of -1 extend the glass over the whole window.
        M = {-1, -1, -1, -1};
    } else if (On) {
        const TRect& B = NCBorder();
        int Top = B.Top;
        // The glass reaches down to the bottom of the caption bar: a bar at 4 with height 28 gives
        // a top margin of 32.
        if (CaptionBar) Top = CaptionBar->BarControl()->Top() + CaptionBar->BarControl()->Height();
        M = {B.Left, B.Right, Top, B.Bottom};
    }
    const uint8_t Before = FFrameState;
    if (On) FFrameState |= vfGlassInFrame;
    else FFrameState &= ~vfGlassInFrame;
    const bool MarginsChanged = M.cxLeftWidth != FGlassMargins.Left || M.cxRightWidth != FGlassMargins.Right ||
                                M.cyTopHeight != FGlassMargins.Top || M.cyBottomHeight != FGlassMargins.Bottom;
    // The compositor is called when the state or a margin differs, or when a refresh was already
    // pending. With glass off the margins are all zero, which takes an earlier extension back.
    if (Before != FFrameState || MarginsChanged) FFrameState |= vfGlassNeedsRefresh;
    if (FFrameState & vfGlassNeedsRefresh) {
        ExtendGlassFrame(Handle(), M);
        // MARGINS runs left, right, top, bottom and the stored rectangle left, top, right, bottom,
        // hence the changed order.
        FGlassMargins = {M.cxLeftWidth, M.cyTopHeight, M.cxRightWidth, M.cyBottomHeight};
        FFrameState &= ~vfGlassNeedsRefresh;
        InvalidateAll();
    }
}

void TVectorForm::Activate()
{
    TUnpaintedWPForm::Activate();
    UpdateGlass(false);
}

void TVectorForm::Deactivate()
{
    TUnpaintedWPForm::Deactivate();
    UpdateGlass(false);
}

// --- activation look and animation

void TVectorForm::Tick(void* Object, fontcache::AnimTimer*)
{
    auto* F = static_cast<TVectorForm*>(Object);
    try {
        // The step is the timer's measured interval, so the speed of the animation does not depend
        // on the tick rate.
        const float E = AnimationTimer ? float(AnimationTimer->Ops->GetInterval(AnimationTimer)) : float(AnimationInterval);
        F->AnimationStep(E);
    } catch (...) {
        DebugOutput(L"vector form animation: unexpected exception");
    }
}

void TVectorForm::RegisterTick(bool ImmediateStep)
{
    if (!AnimationTimer || FancyAnimations <= 0) {
        // No timer: every level goes to its end at once.
        AnimationStep(1e9f);
        return;
    }
    // A registration that is refused does not clear the flag of an earlier one, which still has to
    // be removed later.
    FTickRegistered = RegisterAnimationTick(fontcache::TickPair{&Tick, this}, ImmediateStep) || FTickRegistered;
}

void TVectorForm::AnimationStep(float E)
{
    auto Rise = [E](float& L, float Time) {
        L = (L - 1) * std::exp(std::log(0.01f) * E / Time) + 1;
        if (L >= 4095.0f / 4096) L = 1;
    };
    auto Fall = [E](float& L, float Time) {
        L = L * std::exp(std::log(0.01f) * E / Time);
        if (L <= 1.0f / 4096) L = 0;
    };
    if (FBorderFXTarget && FBorderFXLevel < 1) Rise(FBorderFXLevel, 200);
    else if (!FBorderFXTarget && FBorderFXLevel > 0) Fall(FBorderFXLevel, 300);
    const float WasActive = FActiveLevel;
    if (Options() & wpNoFocusAnim) FActiveLevel = FActiveTarget ? 1.0f : 0.0f;
    else if (FActiveTarget && FActiveLevel < 1) Rise(FActiveLevel, 300);
    else if (!FActiveTarget && FActiveLevel > 0) Fall(FActiveLevel, 600);
    if (FShowProgress < 1) FShowProgress = std::min(1.0f, FShowProgress + E / 900);

    if (FActiveLevel != WasActive) {
        InvalidateAll();
        ApplyActivationLook();
    } else {
        const TRect& B = NCBorder();
        const int LW = MetricsOf(this)->LineWidth;
        const int Side = std::max({B.Right, B.Bottom, LW});
        const int W = Width(), H = ClientHeight();
        InvalidateArea(Bounds(0, 0, W, LW));
        if (Framed()) {
            InvalidateArea({0, H - Side, W, H});
            InvalidateArea({0, 0, Side, H});
            InvalidateArea({W - Side, 0, W, H});
        }
    }
    const bool Done = FBorderFXLevel == (FBorderFXTarget ? 1.0f : 0.0f) &&
                      FActiveLevel == (FActiveTarget ? 1.0f : 0.0f) && FShowProgress >= 1;
    if (Done && FTickRegistered) {
        UnregisterAnimationTick(fontcache::TickPair{&Tick, this});
        FTickRegistered = false;
    }
}

void TVectorForm::ApplyActivationLook()
{
    if (CaptionBar) CaptionBar->SetActivationLevel(FActiveLevel);
    // Hands the children the present border colour, so that those drawing on it follow the fade.
    // It runs on each step that changes the level.
    TMessage M{CM_PARENTCOLORCHANGED, 1, LPARAM(BorderColor()), 0};
    Broadcast(M);
    if (OnFocusFX) OnFocusFX(this);
}

void TVectorForm::SetBorderFXTarget(bool Value)
{
    if (FBorderFXTarget == Value) return;
    FBorderFXTarget = Value;
    // Below level 2 of the animation setting the highlight jumps to its end without a timer.
    if (FancyAnimations >= 2) RegisterTick(false);
    else {
        FBorderFXLevel = Value ? 1.0f : 0.0f;
        InvalidateAll();
    }
}

void TVectorForm::StartShowAnimation()
{
    if (NCBorder().Top == 0 && WindowBorder().Top == 0) return;
    // A running outline is not restarted, so repeated activations cannot hold it at its beginning.
    if ((ComponentState() & csDesigning) || FShowProgress < 1) return;
    FShowProgress = 0;
    RegisterTick(false);
}

// --- moving and sizing from the client area

int TVectorForm::GetZone(int X, int Y)
{
    const TRect& WB = WindowBorder();
    const TRect& NC = NCBorder();
    const bool FixedW = MinWidth() == MaxWidth(), FixedH = MinHeight() == MaxHeight();
    const bool HasBorder = NC.Left || NC.Top || NC.Right || NC.Bottom;
    if (!Maximized() && !(FixedW && FixedH) && HasBorder) {
        const int x = X - WB.Left, y = Y - WB.Top;
        const int w = Width() - WB.Left - WB.Right, h = ClientHeight() - WB.Top - WB.Bottom;
        if (x < 0 || y < 0 || x >= w || y >= h) {
            const int S = MetricsOf(this)->ScaleInt(12);
            const int cw = std::min(w / 4, S), ch = std::min(h / 4, S);
            int Zone = 0;
            if (!FixedW) Zone = x >= w - cw ? 2 : x < cw ? 1 : 0;
            if (!FixedH) Zone += y >= h - ch ? 6 : y < ch ? 3 : 0;
            if (Zone != 0) {
                if (x >= w - cw && y >= h - ch) Zone |= 256;
                return Zone;
            }
        }
    }
    return (Options() & wpNoMoveFromClient) ? -2 : 0;
}

TPoint TVectorForm::CursorInParent()
{
    POINT C{};
    GetCursorPos(&C);
    TPoint P{C.x, C.y};
    // Parent coordinates for an embedded form and screen coordinates for a top-level one, the same
    // space that its bounds use.
    if (TWinControl* W = Parent()) P = W->ScreenToClient(P);
    return P;
}

void TVectorForm::StartDrag(int Zone, TPoint Cursor)
{
    const int Z = Zone & 255;
    const TRect& NC = NCBorder();
    // The bottom right corner of a captionized form ends that state instead of starting to size.
    if ((Zone & 256) && GetCaptionized()) {
        SetCaptionized(false);
        EndDrag();
        return;
    }
    if (Z >= 1 && Z <= 8 && Framed() && (NC.Left || NC.Top || NC.Right || NC.Bottom)) {
        const TRect B = BoundsRect();
        // Keeps the distance between cursor and moving edge, so the edge does not jump to the
        // cursor: grabbed at 497 with the edge at 500 the offset is -3, and a cursor at 520 puts
        // the edge at 523.
        FDragOffset = {Cursor.X - (Moves(Z, 0) ? B.Left : B.Right), Cursor.Y - (Moves(Z, 1) ? B.Top : B.Bottom)};
        FDragState = Z;
        // Unlike the state, this survives EndDrag, so the fading highlight stays at the edge that
        // was dragged.
        FDragZone = Z;
        SetCursor(ZoneCursors[Z]);
        SetMouseCapture(true);
        SetBorderFXTarget(true);
        return;
    }
    if (Z == 0 && (Options() & wpMovable) && WindowState() == wsNormal) {
        FDragStart = Cursor;
        FDragOffset = {Cursor.X - Left(), Cursor.Y - Top()};
        // The press alone does not move the form; DragTo waits until the cursor has gone far
        // enough.
        FDragState = dsPendingMove;
        SetMouseCapture(true);
        return;
    }
    EndDrag();
}

void TVectorForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TUnpaintedWPForm::MouseDown(Button, Shift, X, Y);
    // The base call may have run handlers, so the state is tested after it and a drag already
    // under way is kept.
    if (Button != mbLeft || FDragState != dsIdle) return;
    StartDrag(GetZone(X, Y), CursorInParent());
    // A touch needs no threshold and moves the form from the first step.
    if (FDragState == dsPendingMove && IsTouchShift(Shift)) FDragState = dsMoving;
}

void TVectorForm::MouseMove(TShiftState Shift, int X, int Y)
{
    TUnpaintedWPForm::MouseMove(Shift, X, Y);
    if (FDragState == dsIdle) {
        const int Z = GetZone(X, Y) & 255;
        // The mask turns -2 into 254, which is outside the table and gives the default cursor.
        SetCursor(Z >= 0 && Z <= 8 ? ZoneCursors[Z] : TCursor(crDefault));
        return;
    }
    DragTo(this, Shift, X, Y);
}

void TVectorForm::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TUnpaintedWPForm::MouseUp(Button, Shift, X, Y);
    if (FDragState != dsIdle) EndDrag();
}

void TVectorForm::DragTo(TControl* Control, TShiftState Flags, int X, int Y)
{
    // The form moves under the cursor, so its client coordinates are no fixed reference; the
    // parent's are.
    TPoint P = Control->ClientToScreen({X, Y});
    if (TWinControl* W = Parent()) P = W->ScreenToClient(P);
    if (FDragState == dsPendingMove) {
        // The offset dates from the press, so once the threshold is passed the form catches up
        // with the cursor.
        if (std::abs(P.X - FDragStart.X) < DragThreshold && std::abs(P.Y - FDragStart.Y) < DragThreshold) return;
        FDragState = dsMoving;
    }
    if (FDragState == dsMoving) {
        TPoint To{P.X - FDragOffset.X, P.Y - FDragOffset.Y};
        AdjustPosition(To);
        SetBounds(To.X, To.Y, Width(), Height());
        return;
    }
    if (FDragState < 1 || FDragState > 8) return;
    const int Z = FDragState;
    TRect R = BoundsRect();
    const int EX = P.X - FDragOffset.X, EY = P.Y - FDragOffset.Y;
    if (Moves(Z, 0)) R.Left = EX;
    if (Moves(Z, 2)) R.Right = EX;
    if (Moves(Z, 1)) R.Top = EY;
    if (Moves(Z, 3)) R.Bottom = EY;
    // Shift keeps the form square when a corner is dragged. The width decides, and the horizontal
    // edge being dragged gives way: a width of 300 puts the bottom 300 below the top.
    if (Flags & ssShift) {
        if (Z == WMSZ_BOTTOMLEFT || Z == WMSZ_BOTTOMRIGHT) R.Bottom = R.Top + R.Width();
        else if (Z == WMSZ_TOPLEFT || Z == WMSZ_TOPRIGHT) R.Top = R.Bottom - R.Width();
    }
    // Comes after the square, so that the sizing limits have the last word on the shape.
    AdjustSizingRect(Z, R);
    int L = R.Left, T = R.Top;
    ConstrainPosition(L, T, R.Width());
    SetBounds(L, T, R.Width(), R.Height());
    // Paints after each step, since the stream of mouse moves would otherwise hold paint messages
    // back.
    if (Options() & wpNoFlickerSizing) PumpPaintMessages(256);
}

void TVectorForm::EndDrag()
{
    const bool WasSizing = FDragState >= 1 && FDragState <= 8;
    // Has to come first: StoreRestoredSize does nothing during a drag, and releasing the capture
    // sends WM_CAPTURECHANGED, which would end the drag a second time.
    FDragState = dsIdle;
    if (WasSizing) {
        SetCursor(crDefault);
        SetBorderFXTarget(false);
        StoreRestoredSize();
    }
    if (MouseCapture()) SetMouseCapture(false);
}

bool TVectorForm::DoGesture(const TGestureEventInfo& Info)
{
    if (TUnpaintedWPForm::DoGesture(Info)) return true;
    const TDispMetrics* M = MetricsOf(this);
    switch (Info.GestureID) {
    case GID_TWOFINGERTAP:
        if (int64_t(Info.Arguments & 0xFFFFFFFF) < M->ScaleInt(125)) {
            if (MaxWidth() >= 8192 && MaxHeight() >= 8192) SetMaximized(!Maximized());
        } else {
            Close();
        }
        return true;
    case GID_PAN: {
        TPoint P = Info.Location;
        if (TWinControl* W = Parent()) P = W->ScreenToClient(P);
        if (Info.Flags & GF_BEGIN) {
            const TPoint C = ScreenToClient(Info.Location);
            const int Third = std::min(Width() / 3, M->ScaleInt(96));
            const int Zone = C.X < Third ? int(WMSZ_TOPLEFT) : C.X >= Width() - Third ? int(WMSZ_TOPRIGHT) : 0;
            const bool WasMovable = (Options() & wpMovable) != 0;
            StartDrag(Zone, P);
            if (!WasMovable && Zone == 0) return true;
            if (FDragState == dsPendingMove) FDragState = dsMoving;
        } else if (FDragState != dsIdle) {
            const TPoint C = ScreenToClient(Info.Location);
            DragTo(this, 0, C.X, C.Y);
        }
        if (Info.Flags & GF_END) EndDrag();
        return true;
    }
    default: return true;
    }
}

void TVectorForm::TabletQuery(TMessage& Message)
{
    // Packed as signed 16-bit halves: a monitor left of or above the
    // primary one has negative coordinates.
    POINT S{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
    if (OptionalFunctions.PhysicalToLogicalPoint) OptionalFunctions.PhysicalToLogicalPoint(Handle(), &S);
    const TPoint C = ScreenToClient({S.x, S.y});
    // Only a bare spot that is a sizing zone, or that has moving turned off, suppresses the
    // system's gestures; controls and the plain interior keep the base answer.
    if (GetZone(C.X, C.Y) == 0 || ControlAtPos(C, true, false, false)) {
        TUnpaintedWPForm::Dispatch(Message);
        return;
    }
    Message.Result = NoSystemGestures;
}

// --- painting

void TVectorForm::PaintBorder(TDIB& D, int BW)
{
    const TRect Win = ClientRect();
    const TRect Body = InflateRect(Win, -BW, -BW);
    const uint32_t BodyC = BorderColor();
    // The ring runs from the body darkened by 76/256 of its luminance to the
    // active border colour as the highlight comes up.
    const int Lum = (int((BodyC >> 16) & 0xFF) * 77 + int((BodyC >> 8) & 0xFF) * 150 + int(BodyC & 0xFF) * 29) >> 8;
    const uint32_t Dark = Lighten(BodyC, -(Lum * 76 >> 8));
    const uint32_t Ring = Blend(Dark, FActiveBorderColor, FBorderFXLevel);
    if (FBorderFXLevel > 0 || FShowProgress < 1) {
        // The highlight sits towards the edge or corner being dragged.
        double HX = Win.Width() / 2.0, HY = Win.Height() / 2.0;
        if (FDragZone >= 1 && FDragZone <= 8) {
            if (Moves(FDragZone, 0)) HX = 0;
            if (Moves(FDragZone, 2)) HX = Win.Width();
            if (Moves(FDragZone, 1)) HY = 0;
            if (Moves(FDragZone, 3)) HY = Win.Height();
        }
        D.NewPath();
        D.MoveTo(Win.Left, Win.Top);
        D.LineTo(Win.Right, Win.Top);
        D.LineTo(Win.Right, Win.Bottom);
        D.LineTo(Win.Left, Win.Bottom);
        D.ClosePath();
        D.MoveTo(Body.Left, Body.Top);
        D.LineTo(Body.Right, Body.Top);
        D.LineTo(Body.Right, Body.Bottom);
        D.LineTo(Body.Left, Body.Bottom);
        D.ClosePath();
        const double Radius = std::max(8.0, std::hypot(double(Win.Width()), double(Win.Height())) / 2);
        D.RadialGradientPath(HX, HY, Radius, Ring, Dark, 256, 0, 0, 1);
    } else {
        D.FillFrame(Win, Ring, 256, BW);
    }
}

void TVectorForm::Paint()
{
    TQuickControlCanvasEx* C = QuickCanvas();
    TDIB* D = C ? C->DIB : nullptr;
    if (!D) return;
    const TDispMetrics* M = MetricsOf(this);
    int BW = M->LineWidth;
    if (WindowBorder().Top == 0 && (Options() & wpNoMaximizedBorder)) BW = 0;
    // Below a menu bar the shapes fit the client area, not the window.
    const TRect Win = ClientRect();
    const TRect Body = InflateRect(Win, -BW, -BW);
    D->FillRect(Body, BorderColor(), BorderOpacity());
    if (Style == fsSober && BW > 0 && (WindowBorder().Top > 0 || Parent())) {
        D->NewPath();
        D->MoveTo(Body.Left, Body.Top);
        D->LineTo(Body.Right, Body.Top);
        D->LineTo(Body.Right, Body.Top + BW);
        D->LineTo(Body.Left, Body.Top + BW);
        D->ClosePath();
        D->LinearGradientPath(0, Body.Top, 0, Body.Top + BW, 0x600C0C0C, 0x000C0C0C);
    }
    const TRect Clip = D->ClipRect();
    const bool ReachesRing = Clip.Left < Body.Left || Clip.Top < Body.Top || Clip.Right > Body.Right ||
                             Clip.Bottom > Body.Bottom;
    if (BW > 0 && ReachesRing) PaintBorder(*D, BW);
    const TRect& NC = NCBorder();
    if (Framed() && (NC.Left || NC.Top || NC.Right || NC.Bottom)) {
        double Side = std::min(WindowBorder().Right, WindowBorder().Bottom) - BW;
        if (FDragState == WMSZ_BOTTOMRIGHT) Side *= 1 + FBorderFXLevel / 2;
        if (Side > 0) {
            const double R = Body.Right, B = Body.Bottom;
            D->NewPath();
            D->MoveTo(R, B - Side);
            D->LineTo(R, B);
            D->LineTo(R - Side, B);
            D->ClosePath();
            D->FillPath(Blend(PixelColor(Color()), FActiveBorderColor, 0.5f + FBorderFXLevel / 2), 256);
        }
    }
    if (FShowProgress < 1) {
        // An outline that grows out of the body to the window's edge and
        // fades as it does.
        const double P = FShowProgress;
        const double Inset = (1 - P) * std::min(Win.Width(), Win.Height()) / 6.0;
        D->NewPath();
        D->MoveTo(Inset, Inset);
        D->LineTo(Win.Width() - Inset, Inset);
        D->LineTo(Win.Width() - Inset, Win.Height() - Inset);
        D->LineTo(Inset, Win.Height() - Inset);
        D->ClosePath();
        D->StrokePath(FInactiveColor, int(std::lround(256 * (1 - P / 2))), std::max(1, BW) * 2.0);
    }
    if (OnPaint) OnPaint(this);
}

void TVectorForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        // The whole window is client area but the room of a menu bar;
        // painting the bar and activating it are the support form's.
        if (Message.LParam) {
            auto* R = reinterpret_cast<RECT*>(Message.LParam);
            const RECT Window = *R;
            ReserveMenuBar(*R, Window);
        }
        Message.Result = 0;
        return;
    case WM_NCHITTEST: {
        TRect Bar;
        const bool OverBar = GetMenuBarRect(Bar) && PtInRect(Bar, {Message.XPos(), Message.YPos()});
        Message.Result = OverBar ? HTMENU : HTCLIENT;
        return;
    }
    case WM_WINDOWPOSCHANGED: TForm::Dispatch(Message); return;
    case WM_CAPTURECHANGED:
        TUnpaintedWPForm::Dispatch(Message);
        if (FDragState != dsIdle && reinterpret_cast<HWND>(Message.LParam) != Handle()) EndDrag();
        return;
    case CM_COLORCHANGED:
        ColorsFromColor();
        TUnpaintedWPForm::Dispatch(Message);
        return;
    case WM_NCACTIVATE: {
        TUnpaintedWPForm::Dispatch(Message);
        FActiveTarget = Message.WParam != 0;
        if (FActiveTarget && Application && Application->ModalLevel() > 0 && FancyAnimations > 1 && FShowProgress >= 1 &&
            Screen && Screen->ActiveForm() == this)
            StartShowAnimation();
        RegisterTick(false);
        return;
    }
    case CM_SHOWINGCHANGED:
        TUnpaintedWPForm::Dispatch(Message);
        if (Showing()) {
            if (FancyAnimations > 2 && !(Options() & wpNoBorderAnimOnShow) && !Maximized()) StartShowAnimation();
            if (AnimationTimer) AnimationTimer->Ops->Resync(AnimationTimer);
        } else {
            if (FTickRegistered) UnregisterAnimationTick(fontcache::TickPair{&Tick, this});
            FTickRegistered = false;
            FBorderFXLevel = 0;
            FActiveLevel = 0;
            FShowProgress = 1;
        }
        ApplyActivationLook();
        return;
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS_: TabletQuery(Message); return;
    default: TUnpaintedWPForm::Dispatch(Message); return;
    }
}

// --- TChildVectorForm ----------------------------------------------------------------

TChildVectorForm::TChildVectorForm(TComponent* AOwner, const TFormDescription* Description)
    : TVectorForm(AOwner, Description)
{
    SetTabStop(true);
    SetOptions(Options() | wpNoFlickerSizing);
}

void TChildVectorForm::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SIZE && Parent()) {
        // A maximized child follows its parent on all four sides; otherwise it keeps its place and
        // size.
        SetAnchors(Message.WParam == SIZE_MAXIMIZED ? TAnchors(akLeft | akTop | akRight | akBottom) : TAnchors(akLeft | akTop));
    } else if (Message.Msg == WM_ACTIVATE && Parent() && LOWORD(Message.WParam) != WA_INACTIVE && !Active()) {
        // The siblings are deactivated first, so that two embedded forms do not look active
        // together.
        DeactivateChildForms(Parent(), this);
        // The form library's activation handling marks the form active and
        // runs Activate once.
        TVectorForm::WndProc(Message);
        // The system sends this to top-level windows, so an embedded form performs it itself to
        // start its activation fade.
        Perform(WM_NCACTIVATE, 1, 0);
        if (HandleAllocated() && IsWindowVisible(Handle())) BringToFront();
        // The search starts at the parent, so that it finds the surrounding form and not this one.
        if (TCustomForm* P = GetParentForm(Parent())) P->SetFocusedControl(this);
        // The message has already been passed on; going further would handle the activation twice.
        return;
    }
    TVectorForm::WndProc(Message);
}

// --- TBaseGlassForm ----------------------------------------------------------------

TBaseGlassForm::TBaseGlassForm(TComponent* AOwner, const TFormDescription* Description)
    : TChildVectorForm(AOwner, Description)
{
}

void TBaseGlassForm::SetOpacity(uint8_t A)
{
    FOpacity = A;
    // Kept as a fraction for painting: 51 gives 0.2.
    FOpacityFactor = float(A) / 255.0f;
    InvalidateAll();
}

void TBaseGlassForm::Paint()
{
    TQuickControlCanvasEx* C = QuickCanvas();
    TDIB* D = C ? C->DIB : nullptr;
    if (!D) return;
    const TRect R = ClientRect();
    D->FillRect(R, BorderColor(), 256);
    if (OnPaint) OnPaint(this);
    // Without composition the system shows the premultiplied pixels as they
    // are: a lower alpha would only darken the window.
    if (FOpacity < 255 && IsCompositionEnabled()) D->MultiplyRect(R, FOpacityFactor);
}

