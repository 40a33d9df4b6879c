#include "controls/QuickControls.h"

#include "controls/PaintGuards.h"
#include "controls/QuickPaintDetail.h"
#include "controls/TouchTools.h"
#include "formlib/Application.h"
#include "formlib/Forms.h"
#include "base/Debug.h"
#include "text/AnimationTimer.h"
#include "text/QuickFont.h"

#include <shellapi.h>

#include <cmath>
#include <optional>

using namespace quickpaint;

namespace {

// The control that last took capture through SetQuickCapture. It is kept apart from the system's
// capture so that handlers can tell which control it was meant for.
TControl* CaptureHolder = nullptr;
// The control that took the last recorded right button press. A windowless control answers
// WM_CONTEXTMENU normally only while it is this one.
TControl* ContextTarget = nullptr;

// Clears both style bits before setting one, so a control is never marked opaque and transparent
// at once.
void ApplyTransparencyStyle(TControl* C, TQuickFlags Flags)
{
    C->ControlStyle &= ~(csOpaque | csQuickTransparent);
    C->ControlStyle |= (Flags & qfTransparent) ? csQuickTransparent : csOpaque;
}

// --- disabled fading, shared by both control kinds

template <class C>
void FadeTickThunk(void* Object, fontcache::AnimTimer*)
{
    // The timer calls this through a plain function pointer, so an exception is reported here
    // instead of unwinding through the timer's loop.
    try {
        static_cast<C*>(Object)->DisabledFadeTick();
    } catch (...) {
        ReportException(L"Disabled fade");
    }
}

// Function and object together identify a registration. Registering and unregistering both build
// the pair here, so they name the same entry.
template <class C>
fontcache::TickPair FadePair(C* Self)
{
    return fontcache::TickPair{&FadeTickThunk<C>, static_cast<void*>(Self)};
}

// The sign of Fade is only a direction, so the magnitude counts: 0 gives 256, -0.5 gives 256 - 78
// = 178, and 1 gives 100.
int32_t FadeAlpha(float Fade) { return 256 - int32_t(std::lrint(std::fabs(Fade) * 156)); }

// A fade is worth running only where it can be seen. When this returns false, the caller sets the
// end state at once.
bool CanAnimate(TControl* Self)
{
    if (Self->ComponentState() & csLoading) return false;
    if (!Self->Visible()) return false;
    TWinControl* P = Self->Parent();
    if (!P || !P->HandleAllocated()) return false;
    return P->Showing();
}

template <class C>
void SetShowDisabledOf(C* Self, bool Value)
{
    if (Value == (Self->DisabledFade > 0)) return;
    if (!CanAnimate(Self)) {
        Self->DisabledFade = Value ? 1.0f : 0.0f;
        // A fade begun while the control was visible may still be running, and its next tick would
        // move the value away from the end state just set.
        UnregisterAnimationTick(FadePair(Self));
        SetPaintAlpha(Self, FadeAlpha(Self->DisabledFade));
        return;
    }
    // Turning round in mid-fade keeps the magnitude and flips the sign. A control at 0.4 on its
    // way up goes to -0.4, so its alpha stays at 194 and the fade continues from there without a
    // jump.
    float A = std::fabs(Self->DisabledFade);
    Self->DisabledFade = Value ? A : -A;
    // A fade needs the timer; without one the control jumps to its end state.
    if (!RegisterAnimationTick(FadePair(Self), true)) {
        Self->DisabledFade = Value ? 1.0f : 0.0f;
        SetPaintAlpha(Self, FadeAlpha(Self->DisabledFade));
    }
}

// Moves the fade by an exponential step computed from the timer interval, so its duration does not
// depend on the tick rate. With K = ln 0.01, the remaining distance shrinks to one hundredth over
// 600 units of time going up and 300 going down. From 0, an interval of 60 gives 1 - exp(-0.46),
// about 0.37.
template <class C>
void FadeTickOf(C* Self)
{
    const double K = std::log(0.01);
    double T = AnimationTimer ? AnimationTimer->Ops->GetInterval(AnimationTimer) : AnimationInterval;
    float& F = Self->DisabledFade;
    if (F >= 0) {
        F = float((F - 1) * std::exp(K * T / 600) + 1);
        // The curve only approaches its end, so it is cut off here. The limit is 155/156, where
        // less than about one step of alpha remains.
        if (F >= 0.9935897435897436f) {
            F = 1;
            UnregisterAnimationTick(FadePair(Self));
        }
    } else {
        F = float(F * std::exp(K * T / 300));
        // The same limit at the other end, 1/156 from zero. Unregistering must go with setting 0,
        // because another tick would take the branch above and start fading up.
        if (F >= -0.00641025641025641f) {
            F = 0;
            UnregisterAnimationTick(FadePair(Self));
        }
    }
    SetPaintAlpha(Self, FadeAlpha(F));
}

// --- fonts of the parent

void QuickFontFromParent(TControl* Self, TQuickFont* Font)
{
    // Nothing is copied during loading. QuickFontLoaded makes up for it by sending
    // CM_PARENTFONTCHANGED once the control is complete.
    if (!Font || !Self->ParentFont() || (Self->ComponentState() & csLoading)) return;
    auto* P = dynamic_cast<TQuickWinControl*>(Self->Parent());
    // Asks whether the parent has a font before calling QuickFont, which would create one.
    if (!P || !P->HasQuickFont()) return;
    Font->AssignFont(*P->QuickFont());
}

void QuickFontLoaded(TControl* Self, TQuickFont* Font)
{
    if (!Font) return;
    if (Self->ParentFont()) Self->Perform(CM_PARENTFONTCHANGED);
    else Font->ParentFontChanged(Self->Font());
}

// A font that follows the parent is left out, since its size comes from there. Otherwise a height
// of 12 with M = 144 and D = 96 becomes 18, and the result is held between 1 and 1000.
void QuickFontScale(TControl* Self, TQuickFont* Font, int M, int D)
{
    if (!Font || Self->ParentFont() || D == 0) return;
    float H = std::fabs(Font->Height() * float(M) / float(D));
    H = std::clamp(H, 1.0f, 1000.0f);
    if (H != Font->Height()) Font->SetHeight(H);
}

TQuickFont* NewControlFont(TControl* Self)
{
    auto* F = new TQuickFont(Self);
    F->OwnerChange = TNotifyEvent{Self, [](void* D, TObject*) { static_cast<TControl*>(D)->Perform(CM_FONTCHANGED); }};
    return F;
}

}  // namespace

// --- capture, context menu, wheel -------------------------------------------

void SetQuickCapture(TControl* Control)
{
    if (!Control) return;
    // Set before the capture moves, because Windows sends WM_CAPTURECHANGED to the losing window
    // during the change, and the handler there compares itself with this pointer.
    CaptureHolder = Control;
    Control->SetMouseCapture(true);
}

void ReleaseQuickCapture(TControl* Control)
{
    // A control that has already lost capture to another cannot take it away from the new holder
    // by releasing late.
    if (!Control || CaptureHolder != Control) return;
    CaptureHolder = nullptr;
    Control->SetMouseCapture(false);
}

TControl* QuickCaptureControl() { return CaptureHolder; }
TControl* QuickContextControl() { return ContextTarget; }

void ForwardMouseWheel(TControl* Control, TMessage& Message, bool AsMessage)
{
    // Screen coordinates are negative on monitors left of or above the primary one. The cast
    // restores the sign: 0xFF9C is -100, not 65436.
    TPoint P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
    TControl* T = FindDragTarget(P, false);
    // Passing the message to the control that forwarded it would start the same forwarding again.
    if (!T || T == Control) return;
    if (AsMessage) {
        Message.Result = T->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    } else {
        TShiftState Shift = MouseKeysToShiftState(LOWORD(Message.WParam));
        if (T->DoMouseWheel(Shift, int16_t(HIWORD(Message.WParam)), P)) Message.Result = 1;
    }
}

TColor GetParentBackColor(TControl* Control)
{
    if (!Control || !Control->Parent()) return TColor(0xFF000000);
    return Control->Parent()->Color();
}

namespace {

void ForgetModuleReferences(TControl* C)
{
    if (CaptureHolder == C) CaptureHolder = nullptr;
    if (ContextTarget == C) ContextTarget = nullptr;
}

// A right button press from touch input carries this signature.
bool FromTouch()
{
    // The low seven bits are ignored. GetMessageExtraInfo describes the message last retrieved by
    // this thread, so the answer holds only while that press is being handled.
    return (GetMessageExtraInfo() & 0xFFFFFF80) == 0xFF515780;
}

void RecordContextTarget(TControl* C)
{
    // A touch press on such a control leaves the earlier target in place, so a WM_CONTEXTMENU that
    // follows is swallowed unless the control was already the target.
    if ((C->ControlStyle & csTouch) && FromTouch()) return;
    ContextTarget = C;
}

// The shell's drop handle, released however the drop ends.
class TDropHandle {
public:
    explicit TDropHandle(HDROP Drop) : FDrop(Drop) {}
    ~TDropHandle() { DragFinish(FDrop); }
    TDropHandle(const TDropHandle&) = delete;
    TDropHandle& operator=(const TDropHandle&) = delete;
    HDROP Get() const { return FDrop; }

private:
    HDROP FDrop;
};

}  // namespace

// --- TQuickGraphicControl -------------------------------------------------------

TQuickGraphicControl::TQuickGraphicControl(TComponent* AOwner) : TControl(AOwner)
{
    ControlStyle |= csOpaque;
    ReplaceCanvas(new TQuickControlCanvasEx(this));
    // TCanvasBinding reads the flags from the canvas, not from the control, so the copy has to be
    // right from the start.
    QuickCanvas()->QuickFlags = FQuickFlags;
    RecalcHotRect();
}

TQuickGraphicControl::~TQuickGraphicControl()
{
    delete FQuickFont;
    FQuickFont = nullptr;
    ReplaceCanvas(nullptr);
    // A running fade holds a bare pointer to this control, which the timer must not call once the
    // control is gone.
    UnregisterAnimationObject(this);
    ForgetModuleReferences(this);
}

void TQuickGraphicControl::SetQuickFlags(TQuickFlags Flags)
{
    FQuickFlags = Flags;
    ApplyTransparencyStyle(this, Flags);
    if (QuickCanvas()) QuickCanvas()->QuickFlags = Flags;
}

// Created on first use. Until then the pointer is null, which the font helpers above take to mean
// there is nothing to do.
TQuickFont* TQuickGraphicControl::QuickFont()
{
    if (!FQuickFont) FQuickFont = NewControlFont(this);
    return FQuickFont;
}

void TQuickGraphicControl::SetQuickFont(TQuickFont* Value)
{
    if (Value) QuickFont()->AssignFont(*Value);
}

void TQuickGraphicControl::SetSolid(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfSolid) : (FQuickFlags & ~qfSolid));
    if (Value) ControlStyle &= ~csNoStdEvents;
    else ControlStyle |= csNoStdEvents;
}

void TQuickGraphicControl::SetPreciseHitTest(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfPreciseHitTest) : (FQuickFlags & ~qfPreciseHitTest));
}

void TQuickGraphicControl::SetHotMargins(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfHotMargins) : (FQuickFlags & ~qfHotMargins));
    RecalcHotRect();
}

void TQuickGraphicControl::SetNoScroll(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfNoScroll) : (FQuickFlags & ~qfNoScroll));
}

void TQuickGraphicControl::SetNoFlicker(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfNoFlicker) : (FQuickFlags & ~qfNoFlicker));
}

void TQuickGraphicControl::SetTransparent(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfTransparent) : (FQuickFlags & ~qfTransparent));
}

void TQuickGraphicControl::SetShowDisabled(bool Value) { SetShowDisabledOf(this, Value); }
void TQuickGraphicControl::DisabledFadeTick() { FadeTickOf(this); }

// With margins of 3 on each side, a 100 by 20 control gets (-3, -3, 103, 23). GetClientRect
// returns this rectangle, so code using it must not assume that it starts at zero.
void TQuickGraphicControl::RecalcHotRect()
{
    if (FQuickFlags & qfHotMargins)
        HotRect = TRect{-Margins()->Left(), -Margins()->Top(), Width() + Margins()->Right(), Height() + Margins()->Bottom()};
    else
        HotRect = Bounds(0, 0, Width(), Height());
}

TRect TQuickGraphicControl::GetClientRect() { return HotRect; }

void TQuickGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    bool Sized = AWidth != Width() || AHeight != Height();
    // The old area has to be invalidated while the fields still describe it. The second call below
    // covers the new area, after HotRect has been brought up to date.
    if (Visible()) InvalidateOutside(this);
    UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
    WINDOWPOS WP{nullptr, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE};
    // A windowless control gets no such message from the system, so the control sends it to
    // itself.
    Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&WP));
    RecalcHotRect();
    MarkPaintListStale(Parent());
    if (Visible()) InvalidateOutside(this);
    UpdateAnchorRules();
    RequestAlign();
    if (Sized && !(ComponentState() & csLoading)) Resize();
}

void TQuickGraphicControl::Invalidate() { InvalidateRect(this, UnlimitedRect); }

void TQuickGraphicControl::InvalidateControl(bool IsVisible, bool)
{
    if (IsVisible) InvalidateOutside(this);
}

void TQuickGraphicControl::SetZOrderPosition(int Position)
{
    TControl::SetZOrderPosition(Position);
    MarkPaintListStale(Parent());
}

void TQuickGraphicControl::Loaded()
{
    TControl::Loaded();
    QuickFontLoaded(this, FQuickFont);
}

void TQuickGraphicControl::ChangeScale(int M, int D)
{
    QuickFontScale(this, FQuickFont, M, D);
    if (M == D || D == 0) {
        TControl::ChangeScale(M, D);
        return;
    }
    // The parts reaching beyond the control are measured before the base class changes its size,
    // then scaled and added to the new size. An overhang of 4 on the right at 144/96 becomes 6
    // beyond the new width.
    int L = HotRect.Left, T = HotRect.Top, R = HotRect.Right - Width(), B = HotRect.Bottom - Height();
    TControl::ChangeScale(M, D);
    HotRect = TRect{MulDiv(L, M, D), MulDiv(T, M, D), Width() + MulDiv(R, M, D), Height() + MulDiv(B, M, D)};
}

void TQuickGraphicControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_PARENTFONTCHANGED:
        TControl::Dispatch(Message);
        QuickFontFromParent(this, FQuickFont);
        return;
    case CM_HITTEST: Message.Result = Solid() ? 1 : 0; return;
    case CM_CURSORCHANGED: {
        TControl::Dispatch(Message);
        // During a capture the holder decides the cursor, even when the mouse is over another
        // control.
        bool Applies = CaptureHolder ? CaptureHolder == this : MouseControl() == this;
        if (Applies && Screen) ::SetCursor(Screen->Cursors(Cursor()));
        return;
    }
    case WM_PAINT: PaintMessage(Message); return;
    case WM_RBUTTONDOWN:
        RecordContextTarget(this);
        TControl::Dispatch(Message);
        return;
    case WM_CONTEXTMENU:
        // If the right button goes down on one control and comes up over another, the second
        // receives this message without being the target. The result of 1 marks it as handled and
        // no menu opens.
        if (ContextTarget != this) {
            Message.Result = 1;
            return;
        }
        TControl::Dispatch(Message);
        return;
    default: TControl::Dispatch(Message);
    }
}

// Without qfNoFlicker, Paint draws straight to what the message supplied. With it, drawing goes
// into the supplied bitmap or, if there is none, into a scratch bitmap that is copied to the DC at
// the end.
void TQuickGraphicControl::PaintMessage(TMessage& Message)
{
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    TDIB* Given = reinterpret_cast<TDIB*>(Message.LParam);
    if (!DC || (ComponentState() & csDestroying)) return;
    if (!(FQuickFlags & qfNoFlicker)) {
        TCanvasBinding Binding(this, Given, DC);
        Paint();
        return;
    }
    TRect Clip;
    TDIB* Target = Given;
    std::optional<TScratchDIB> Scratch;
    if (Given) {
        Clip = Bounds(0, 0, Width(), Height());
    } else {
        RECT B;
        GetClipBox(DC, &B);
        // The scratch bitmap covers only the part that needs painting. For a 200 by 100 control
        // with a clip box from (50, 20) to (90, 60), it is 40 by 40.
        Clip = Intersect(FromRECT(B), Bounds(0, 0, Width(), Height()));
        if (IsRectEmpty(Clip)) return;
        Scratch.emplace(Clip.Width(), Clip.Height(), false);
        Target = Scratch->Get();
        Target->SetClipRect(Bounds(0, 0, Clip.Width(), Clip.Height()), 1);
    }
    {
        TDIB* S = Scratch ? Scratch->Get() : nullptr;
        // With a supplied bitmap S is null and the origin stays as the caller placed it.
        TDIBOrigin Origin(S, -Clip.Left, -Clip.Top);
        if (S && Transparent() && Parent()) {
            // The parent's background lines up under the control.
            TDIBOrigin UnderParent(S, Left(), Top());
            if (TQuickControlCanvasEx* PC = QuickCanvasOf(Parent())) {
                // The parent's own surface only, as its PaintWindow draws it.
                TCanvasDIB ParentTarget(PC, S);
                if (!(PC->QuickFlags & qfNoSelfPaint)) Parent()->Paint();
            }
        }
        // Made after the origin guard and so undone before it, which restores the clip under the
        // same origin it was read with.
        TDIBClip SavedClip(Target);
        Target->IntersectClip(Clip, 1);
        if (!Target->ClipEmpty()) {
            TCanvasBinding Binding(this, Target, DC);
            if (FQuickFlags & qfPaintPerClipRect) {
                // Paint can run several times for one message here, so it must not rely on being
                // called once.
                ForEachClipRect(DC, *Target, [&] { Paint(); });
            } else {
                Paint();
            }
        }
    }
    // Done after the block above, when the guards have put the origin and clip back, because the
    // source rectangle starts at (0, 0) of the scratch bitmap.
    if (Scratch) (*Scratch)->CopyToDC(DC, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()));
}

// --- TQuickWinControl -----------------------------------------------------------

TQuickWinControl::TQuickWinControl(TComponent* AOwner) : TWinControl(AOwner) { ControlStyle |= csOpaque; }

TQuickWinControl::~TQuickWinControl()
{
    delete FQuickFont;
    FQuickFont = nullptr;
    ForgetModuleReferences(this);
}

void TQuickWinControl::SetQuickFlags(TQuickFlags Flags)
{
    FQuickFlags = Flags;
    ApplyTransparencyStyle(this, Flags);
    UpdateWindowStyle();
}

void TQuickWinControl::UpdateWindowStyle()
{
    if (!HandleAllocated()) return;
    HWND H = Handle();
    LONG_PTR Style = GetWindowLongPtrW(H, GWL_STYLE);
    LONG_PTR New = (FQuickFlags & qfPaintRoot) ? (Style & ~WS_CLIPCHILDREN) : (Style | WS_CLIPCHILDREN);
    if (New != Style) SetWindowLongPtrW(H, GWL_STYLE, New);
    // Controls that take touch, or hold light-weight ones that may, see
    // WM_TOUCH only while registered.
    FollowTouchAcceptance(H, (ControlStyle & (csTouch | csAcceptsControls)) != 0);
    if ((ControlStyle & csAcceptsControls) || (FQuickFlags & qfTouchHitTest)) RegisterForTouchHitTesting(H);
}

TQuickFont* TQuickWinControl::QuickFont()
{
    if (!FQuickFont) FQuickFont = NewControlFont(this);
    return FQuickFont;
}

void TQuickWinControl::SetQuickFont(TQuickFont* Value)
{
    if (Value) QuickFont()->AssignFont(*Value);
}

void TQuickWinControl::SetNoFlicker(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfNoFlicker) : (FQuickFlags & ~qfNoFlicker));
}

void TQuickWinControl::SetTransparent(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfTransparent) : (FQuickFlags & ~qfTransparent));
}

void TQuickWinControl::SetSolid(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfSolid) : (FQuickFlags & ~qfSolid));
    if (Value) ControlStyle &= ~csNoStdEvents;
    else ControlStyle |= csNoStdEvents;
}

void TQuickWinControl::SetNoScroll(bool Value)
{
    SetQuickFlags(Value ? (FQuickFlags | qfNoScroll) : (FQuickFlags & ~qfNoScroll));
}

void TQuickWinControl::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    // The control sets its cursor itself.
    Params.ClassCursor = nullptr;
}

void TQuickWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    // Made with the style UpdateWindowStyle keeps, so that it has nothing
    // to change (a change is a round trip to the window server).
    TCreateParams P = Params;
    P.Style = (FQuickFlags & qfPaintRoot) ? (P.Style & ~DWORD(WS_CLIPCHILDREN)) : (P.Style | WS_CLIPCHILDREN);
    TWinControl::CreateWindowHandle(P);
    UpdateWindowStyle();
}

void TQuickWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    {
        // Aligning can move many children, each of which may invalidate itself. The inner block
        // lifts the lock before the list is marked stale.
        TPaintListLock Lock(RootList(this));
        TWinControl::AlignControls(AControl, Rect);
    }
    MarkPaintListStale(this);
}

void TQuickWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    if (!HandleAllocated() || IsIconic(Handle())) {
        TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
        MarkPaintListStale(this);
        return;
    }
    bool Sized = AWidth != Width() || AHeight != Height();
    if (Sized && !CanResize(AWidth, AHeight)) {
        // A refused resize still lets the move through: the old size is put back and SWP_NOSIZE is
        // passed below.
        AWidth = Width();
        AHeight = Height();
        Sized = false;
    }
    if (Visible()) InvalidateOutside(this);
    // The pixels of a transparent control contain the background of its old place, so Windows must
    // not carry them along to the new one.
    UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE | (Sized ? 0 : SWP_NOSIZE) | (Transparent() ? SWP_NOCOPYBITS : 0);
    // SetWindowPos sends its messages before it returns, and their handlers have to find the new
    // bounds in the fields.
    UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
    SetWindowPos(Handle(), nullptr, ALeft, ATop, AWidth, AHeight, Flags);
    UpdateAnchorRules();
    RequestAlign();
    MarkPaintListStale(this);
    if (Sized) {
        Realign();
        if (!(ComponentState() & csLoading)) Resize();
    }
    if (Visible()) {
        TRect Outside;
        GetRect_Outside(Outside);
        if (Transparent() || !(Outside == GetClientRect())) InvalidateOutside(this);
    }
}

void TQuickWinControl::Invalidate() { InvalidateRect(this, UnlimitedRect); }

void TQuickWinControl::Update()
{
    TPoint Off{};
    TControl* Root = FindPaintRoot(this, Off);
    // The root calls the inherited method directly. Going through Root->Update() would enter this
    // method again without end.
    if (Root == this) TWinControl::Update();
    else Root->Update();
}

void TQuickWinControl::SetZOrderPosition(int Position)
{
    TWinControl::SetZOrderPosition(Position);
    MarkPaintListStale(this);
}

void TQuickWinControl::InvalidateControl(bool IsVisible, bool)
{
    if (IsVisible) InvalidateOutside(this);
}

void TQuickWinControl::Loaded()
{
    TWinControl::Loaded();
    QuickFontLoaded(this, FQuickFont);
}

void TQuickWinControl::ChangeScale(int M, int D)
{
    QuickFontScale(this, FQuickFont, M, D);
    TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_PARENTFONTCHANGED:
        TWinControl::Dispatch(Message);
        QuickFontFromParent(this, FQuickFont);
        return;
    case CM_VISIBLECHANGED:
        TWinControl::Dispatch(Message);
        MarkPaintListStale(this);
        // Done when hiding too, so that whatever lies behind the control is redrawn.
        InvalidateOutside(this);
        return;
    case CM_CONTROLCHANGE: {
        auto* C = reinterpret_cast<TControl*>(Message.WParam);
        if (C && Message.LParam) {
            // LParam is nonzero when a control is inserted. The new control and its children then
            // take over this window's metrics, except for a form, which keeps its own.
            if (!dynamic_cast<TCustomForm*>(C)) SetMetricsTree(C, MetricsOf(this));
            InvalidateOutside(C);
        }
        if (C) MarkPaintListStale(this);
        TWinControl::Dispatch(Message);
        return;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased without drawing it, which avoids a flash before the
        // actual paint.
        if (FQuickFlags & qfEraseBackground) TWinControl::Dispatch(Message);
        else Message.Result = 1;
        return;
    case WM_CAPTURECHANGED:
        // Capture went elsewhere, so the button release may never arrive. The one made up here
        // lies at (-1, -1), outside the client area, so a pressed control lets go without taking
        // it as a click.
        if (CaptureHolder != this) Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
        TWinControl::Dispatch(Message);
        return;
    case WM_TOUCH:
        // A control's reaction may free this window.
        if (TouchEngine && !TouchEngine->ProcessTouch(this, Message)) return;
        TWinControl::Dispatch(Message);
        return;
    case CM_PARENTTABLETOPTIONSCHANGED:
        TWinControl::Dispatch(Message);
        ApplyParentTabletOptions(Touch());
        return;
    case WM_GESTURENOTIFY:
        if (BlockGesturesForMenu(Handle(), GetParentForm(this))) Message.Result = 0;
        else TWinControl::Dispatch(Message);
        return;
    default: TWinControl::Dispatch(Message);
    }
}

// --- TQuickCustomControl --------------------------------------------------------

TQuickCustomControl::TQuickCustomControl(TComponent* AOwner) : TQuickWinControl(AOwner)
{
    ReplaceCanvas(new TQuickControlCanvasEx(this));
    QuickCanvas()->QuickFlags = FQuickFlags;
}

TQuickCustomControl::~TQuickCustomControl()
{
    UnregisterAnimationObject(this);
    // The window goes first, so no paint reaches a control without canvas.
    DestroyHandle();
    ReplaceCanvas(nullptr);
}

void TQuickCustomControl::SetQuickFlags(TQuickFlags Flags)
{
    TQuickWinControl::SetQuickFlags(Flags);
    if (QuickCanvas()) QuickCanvas()->QuickFlags = Flags;
}

void TQuickCustomControl::SetShowDisabled(bool Value) { SetShowDisabledOf(this, Value); }
void TQuickCustomControl::DisabledFadeTick() { FadeTickOf(this); }

void TQuickCustomControl::PaintWindow(HDC DC)
{
    if (FQuickFlags & qfNoSelfPaint) return;
    // The canvas has a DC only for the length of Paint, so nothing may draw on it afterwards.
    TCanvasDC Bound(QuickCanvas(), DC);
    Paint();
}

void TQuickCustomControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        PaintControlTree(this, reinterpret_cast<HDC>(Message.WParam), reinterpret_cast<TDIB*>(Message.LParam));
        Message.Result = 0;
        return;
    // HTTRANSPARENT makes Windows look for another window of the same thread under this one, so
    // the mouse passes through a control that is not solid.
    case WM_NCHITTEST: Message.Result = Solid() ? HTCLIENT : HTTRANSPARENT; return;
    default: TQuickWinControl::Dispatch(Message);
    }
}

// --- TExtraQuickCustomControl ---------------------------------------------------

TExtraQuickCustomControl::TExtraQuickCustomControl(TComponent* AOwner) : TQuickCustomControl(AOwner) {}

void TExtraQuickCustomControl::SetOnDropFiles(const TOnDropFilesEvent& Value)
{
    FOnDropFiles = Value;
    // The window accepts files only while a handler is set. Without a window yet,
    // CreateWindowHandle does this later.
    if (HandleAllocated()) DragAcceptFiles(Handle(), bool(Value) ? TRUE : FALSE);
}

void TExtraQuickCustomControl::CreateWindowHandle(const TCreateParams& Params)
{
    TQuickCustomControl::CreateWindowHandle(Params);
    // Acceptance belongs to the window, not to the control, so it has to be renewed for each
    // window created.
    if (FOnDropFiles && HandleAllocated()) DragAcceptFiles(Handle(), TRUE);
}

void TExtraQuickCustomControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_DROPFILES) {
        TQuickCustomControl::Dispatch(Message);
        return;
    }
    {
        TDropHandle Drop(reinterpret_cast<HDROP>(Message.WParam));
        // With the index 0xFFFFFFFF the call returns the number of files instead of a name.
        UINT Count = DragQueryFileA(Drop.Get(), 0xFFFFFFFF, nullptr, 0);
        if (Count > 0 && FOnDropFiles) {
            // The list lives only until the handler returns, so a handler that needs the names
            // later must copy them.
            TStringList List;
            for (UINT I = 0; I < Count; ++I) {
                char Name[261] = {};
                DragQueryFileA(Drop.Get(), I, Name, 261);
                wchar_t Wide[261] = {};
                MultiByteToWideChar(CP_ACP, 0, Name, -1, Wide, 261);
                List.Add(Wide);
            }
            POINT P{};
            DragQueryPoint(Drop.Get(), &P);
            FOnDropFiles(this, &List, FromPOINT(P));
        }
    }
    Message.Result = 0;
    TQuickCustomControl::Dispatch(Message);
}
