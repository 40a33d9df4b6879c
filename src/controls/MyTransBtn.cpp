// The buttons' state: the press, hover and down machine, the colour effect
// on the shared animation timer, the glyph cells and the popup.
#include "controls/MyTransBtn.h"

#include "base/Debug.h"
#include "controls/TouchTools.h"
#include "graphics/BmpLists.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBmp.h"
#include "text/AnimationTimer.h"
#include "text/QuickFont.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickTimers.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

// The component at the top of the owner chain: the form or root that
// holds the button.
TComponent* RootOf(TComponent* C)
{
    while (C && C->Owner()) C = C->Owner();
    // A null C comes back as null, and a component without an owner is its own root; ShowPopup
    // tests for that second case.
    return C;
}

// Each coordinate is cut to its low 16 bits, so -5 travels as 0xFFFB and a receiver that reads
// signed words gets -5 back.
LPARAM PointParam(POINT P) { return MAKELPARAM(int16_t(P.x), int16_t(P.y)); }

}   // namespace

TCustomQuickBtn::TCustomQuickBtn(TComponent* AOwner) : TCustomSelector(AOwner)
{
    SetRangeBound(true, 1);
    ClickValue = 0;
    SetNoFlicker(true);
    // MouseDown and MouseUp call Click themselves, so the inherited click generation is switched
    // off. Capture stays on because MouseMove must still hear of the pointer after it leaves the
    // face.
    ControlStyle &= ~(csClickEvents | csDoubleClicks);
    ControlStyle |= csCaptureMouse;
    SetBounds(0, 0, 32, 32);
    RemakeScheme();
    RefreshCells();
}

TCustomQuickBtn::~TCustomQuickBtn()
{
    Destroying();
    // The tick pair holds a bare pointer to this button, so it has to leave the timer before the
    // fields are torn down.
    UnregisterAnimationObject(this);
    FTickRegistered = false;
    if (FBmpList) FBmpList->RemoveFreeNotification(this);
    if (FSourceButton) FSourceButton->RemoveFreeNotification(this);
    // Just the own glyph is deleted; FSharedGlyph belongs to the bitmap list.
    delete FGlyph;
}

// --- properties ---------------------------------------------------------------

void TCustomQuickBtn::SetSpacing(int32_t Value)
{
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

void TCustomQuickBtn::SetExtraColor(TColor Value)
{
    if (FExtraColor == Value) return;
    FExtraColor = Value;
    Invalidate();
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    // Transparency follows from both the style and tbTransparent, so SetOptions repeats this same
    // expression; change the two together.
    SetTransparent(HasOption(tbTransparent) || FStyle == FS_Transparent || FStyle == FS_VectorTransparent);
    TQuickFlags F = GetQuickFlags();
    SetQuickFlags(IsVectorFrame(FStyle) || FStyle == FS_VectorTransparent ? F | qfNoCanvasBinding
                                                                             : F & ~qfNoCanvasBinding);
    Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign Value)
{
    if (FTextAlign == Value) return;
    FTextAlign = Value;
    Invalidate();
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions Value)
{
    if (FOptions == Value) return;
    FOptions = Value;
    SetTransparent(HasOption(tbTransparent) || FStyle == FS_Transparent || FStyle == FS_VectorTransparent);
    // The cell offsets and the automatic size both derive from the options, so they are recomputed
    // before the repaint.
    RefreshCells();
    AdjustSize();
    Invalidate();
}

void TCustomQuickBtn::SetOptions2(TTransBtnOptions2 Value)
{
    if (FOptions2 == Value) return;
    FOptions2 = Value;
    Invalidate();
}

void TCustomQuickBtn::SetStayDown(bool Value)
{
    SetOptions2(Value ? FOptions2 | BtnOption2(tbStayDown) : FOptions2 & ~BtnOption2(tbStayDown));
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleEx Value)
{
    if (FBorderStyleEx == Value) return;
    FBorderStyleEx = Value;
    Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle Value)
{
    if (Value == bsUnknown) return;
    SetBorderStyleEx(BorderStyleToEx(Value));
}

void TCustomQuickBtn::SetCorner(TFrameCornerIndex I, TBtnCornerStyle Value)
{
    if (FCorners[I] == Value) return;
    FCorners[I] = Value;
    Invalidate();
}

void TCustomQuickBtn::SetAllCorners(TBtnCornerStyle V)
{
    for (int I = 0; I < 4; ++I) SetCorner(TFrameCornerIndex(I), V);
}

void TCustomQuickBtn::SetFXType(TFXType Value)
{
    if (FFXType == Value) return;
    FFXType = Value;
    RefreshCells();
    Invalidate();
    // A button that is already down shows the new effect at full strength instead of ramping up
    // from an old level.
    if (FDown) FFXLevel = FXMax;
    if (::HighVisibility && TCustomSelector::HighVisibility() == HV_Always) StartFX(true, false);
}

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode Value)
{
    TCustomSelector::SetHighVisibility(Value);
    if (::HighVisibility && Value == HV_Always) StartFX(true, false);
}

// --- glyphs -------------------------------------------------------------------

TDIBmp* TCustomQuickBtn::Glyph()
{
    if (!FGlyph) {
        FGlyph = new TDIBmp();
        // The lambda captures nothing and gets the button through OnChangeData, so edits made
        // directly on the returned bitmap still update the cell size and repaint.
        FGlyph->OnChange = [](TDIB*, void* Data) { static_cast<TCustomQuickBtn*>(Data)->RefreshGlyph(); };
        FGlyph->OnChangeData = this;
    }
    return FGlyph;
}

TDIBmp* TCustomQuickBtn::DrawnGlyph() const
{
    // The list's bitmap wins over the own one, so a glyph set with SetGlyph stays hidden while a
    // shared one is present.
    if (FSharedGlyph) return FSharedGlyph;
    return FGlyph;
}

void TCustomQuickBtn::SetGlyph(const TDIB* Value)
{
    TDIBmp* G = Glyph();
    // Null empties the own glyph but keeps the object, so pointers obtained from Glyph() stay
    // valid.
    if (Value) G->Assign(Value);
    else G->Clear();
    RefreshGlyph();
}

void TCustomQuickBtn::SetBmpList(TDIBmpList* Value)
{
    if (FBmpList == Value) return;
    if (FBmpList) FBmpList->RemoveFreeNotification(this);
    FBmpList = Value;
    // The old list's bitmap is dropped before the new list is asked, so no path leaves a pointer
    // into the previous list.
    FSharedGlyph = nullptr;
    if (FBmpList) {
        FBmpList->FreeNotification(this);
        // At design time the shared bitmap is not taken, and DrawnGlyph falls back to the own
        // glyph.
        if (!(ComponentState() & csDesigning)) FSharedGlyph = FBmpList->Glyph();
    }
    RefreshGlyph();
}

int32_t TCustomQuickBtn::NumGlyphs()
{
    TDIBmp* G = DrawnGlyph();
    return G ? G->ILCount() : 1;
}

void TCustomQuickBtn::SetNumGlyphs(int32_t Value)
{
    Glyph()->SetILCount(Value);
    RefreshGlyph();
}

void TCustomQuickBtn::SetILIndex(int32_t Value)
{
    if (FILIndex == Value) return;
    FILIndex = Value;
    Invalidate();
}

void TCustomQuickBtn::SetSourceButton(TCustomQuickBtn* Value)
{
    // A button cannot be its own source. Longer loops are accepted here and bounded in
    // TakeSourceGlyph, which reads the link when the button is loaded.
    if (Value == this || FSourceButton == Value) return;
    if (FSourceButton) FSourceButton->RemoveFreeNotification(this);
    FSourceButton = Value;
    if (FSourceButton) FSourceButton->FreeNotification(this);
}

// Numbers the strip's extra cells in the fixed order down, disabled, hover, skipping absent ones;
// 0 means no such cell. With down and hover glyphs the offsets are 1, 0 and 2. With a hover glyph
// alone, hover is 1 and the down look borrows it.
void TCustomQuickBtn::RefreshCells()
{
    int32_t Next = 1;
    FDownCell = HasOption(tbHasDownGlyph) ? Next++ : 0;
    FDisabledCell = HasOption(tbHasDisabledGlyph) ? Next++ : 0;
    FHoverCell = HasOption(tbHasOnOverGlyph) ? Next++ : 0;
    if (!FDownCell) FDownCell = FHoverCell;
}

// Down outranks hover, and hover outranks disabled; a look without its own cell falls through to
// the next test. With FILIndex 4 and FDownCell 1, a pressed button draws cell 5.
int32_t TCustomQuickBtn::CurrentCell() const
{
    if (FDown && FDownCell) return FILIndex + FDownCell;
    if (FHovered && FHoverCell) return FILIndex + FHoverCell;
    if (!Enabled() && FDisabledCell) return FILIndex + FDisabledCell;
    return FILIndex;
}

void TCustomQuickBtn::RefreshGlyph()
{
    TDIBmp* G = DrawnGlyph();
    if (G && !G->GetEmpty()) {
        // The strip's cells at the screen's pixels per inch.
        const int64_t PPI = MainDispMetrics ? MainDispMetrics->PPI : 96;
        // A bitmap without a stated density counts as 96. A 32 pixel frame made for 96 gives a 48
        // pixel cell on a 144 screen; the product is formed in 64 bits before the division.
        const int64_t Own = G->PixelsPerInch > 0 ? G->PixelsPerInch : 96;
        FCellSize = {int32_t(G->FrameWidth() * PPI / Own), int32_t(G->Height() * PPI / Own)};
        // The blending effects get at least 24 bits per pixel. The test against FGlyph keeps a
        // list's shared bitmap unconverted, and a nested change report would find 32 bits and not
        // convert again.
        if ((FFXType == FX_Blend || FFXType == FX_HRasterBlend) && G == FGlyph && G->BitCount() < 24)
            G->SetBitCount(32);
    } else {
        FCellSize = {0, 0};
    }
    AdjustSize();
    Invalidate();
}

void TCustomQuickBtn::AdjustSize()
{
    // FAutoShrunk comes first because Loaded has then already fixed the size, and a later glyph
    // refresh must not undo it.
    if (FAutoShrunk || FStyle != FS_Bitmap || !HasOption(tbAutoSize)) return;
    if (FCellSize.X > 0 && FCellSize.Y > 0 && (Width() != FCellSize.X || Height() != FCellSize.Y))
        SetBounds(Left(), Top(), FCellSize.X, FCellSize.Y);
}

void TCustomQuickBtn::TakeSourceGlyph()
{
    // A description may make the chain a cycle: walk a bounded number of
    // links and stop at the first button seen twice.
    TCustomQuickBtn* Last = nullptr;
    TCustomQuickBtn* B = FSourceButton;
    // A link back to this button ends the walk at once. A loop among other buttons runs until the
    // 64 steps are used up, and Last is then the button where the count ended.
    for (int32_t Steps = 0; B && B != this && Steps < MaxSourceChain; ++Steps) {
        Last = B;
        B = B->FSourceButton;
    }
    if (!Last) return;
    if (TDIBmp* G = Last->DrawnGlyph()) {
        // A source that draws from a list passes on the list itself, so both buttons share one
        // bitmap; otherwise the pixels are copied into the own glyph.
        if (G == Last->FSharedGlyph && Last->FBmpList) SetBmpList(Last->FBmpList);
        else SetGlyph(G);
    }
    if (Last->FILIndex == FILIndex) {
        FDownCell = Last->FDownCell;
        FDisabledCell = Last->FDisabledCell;
        FHoverCell = Last->FHoverCell;
    }
    FCellSize = Last->FCellSize;
}

void TCustomQuickBtn::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomSelector::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FBmpList) {
        // Both pointers are cleared before the refresh, because DrawnGlyph would otherwise hand
        // out a bitmap of the list that is going away. During this button's own destruction the
        // refresh is skipped.
        FBmpList = nullptr;
        FSharedGlyph = nullptr;
        if (!(ComponentState() & csDestroying)) RefreshGlyph();
    }
    if (AComponent == FSourceButton) FSourceButton = nullptr;
}

// --- down state ---------------------------------------------------------------

void TCustomQuickBtn::SetDown(bool Value)
{
    if (FDown == Value) return;
    FDown = Value;
    // The bounce starts at 1 and Tick lets it decay. It registers the tick itself, since it can
    // run with no colour effect set.
    if (FDown && HasOption(tbDownArrow) && FancyAnimations >= 2) {
        FArrowBounce = 1.0f;
        RegisterFX();
    }
    // The siblings are raised through SetDown(false), which does not come back to this line, so
    // the recursion ends after one level.
    if (FDown) RaiseGroup();
    const THighVisibilityMode HV = TCustomSelector::HighVisibility();
    if (FFXType != FX_None && (FFXWhen == FX_OnPress || (::HighVisibility && HV != HV_Off))) {
        // A release fades from the full level even when the press was too short for the attack to
        // finish.
        if (!FDown) FFXLevel = FXMax;
        StartFX(FDown, false);
    } else {
        Invalidate();
    }
}

// Group 0 means ungrouped. Only direct children of the same parent are searched, and SetDown is
// virtual, so a TQuickBtn sibling updates its mirrored value as well.
void TCustomQuickBtn::RaiseGroup()
{
    if (!FGroupIndex || !Parent()) return;
    TWinControl* P = Parent();
    for (int I = 0; I < P->ControlCount(); ++I) {
        auto* B = dynamic_cast<TCustomQuickBtn*>(P->Controls(I));
        if (B && B != this && B->FGroupIndex == FGroupIndex && B->FDown) B->SetDown(false);
    }
}

// Click fires only on a real change of state, so repeating the current value does not notify.
void TCustomQuickBtn::SetDownEx(bool Value, bool Notify)
{
    if (Value == FDown) return;
    SetDown(Value);
    if (Notify) Click();
}

void TCustomQuickBtn::SetDownQuiet(bool Value)
{
    // With a tick already running the change takes the normal route, so the running animation is
    // not cut off.
    if (FTickRegistered) {
        SetDown(Value);
        return;
    }
    const TFXType Saved = FFXType;
    // Hiding the effect type for the length of the call sends SetDown down its plain repaint path.
    // The level and target are then set straight to their end values: 12288 for down, 0 for up.
    FFXType = FX_None;
    SetDown(Value);
    FFXType = Saved;
    FFXTarget = Value;
    FFXLevel = Value ? FXMax : 0;
    Invalidate();
}

// --- effects ------------------------------------------------------------------

bool TCustomQuickBtn::CanAnimate()
{
    // While a description is being read the effect jumps to its end state, because StartFX sees
    // false here.
    if (ComponentState() & (csReading | csLoading)) return false;
    TWinControl* P = Parent();
    if (!P || !P->HandleAllocated()) return false;
    // tbHiddenAnim waives the visibility tests but not the need for a parent window handle.
    if (HasOption(tbHiddenAnim)) return true;
    return Visible() && IsWindowVisible(P->Handle());
}

void TCustomQuickBtn::RegisterFX()
{
    if (FTickRegistered) return;
    fontcache::TickPair Pair{&TCustomQuickBtn::FXTick, this};
    // The result is stored, so a refused registration leaves the flag false and StartFX falls back
    // to the end state. UnregisterFX must build the same function and object pair to be matched.
    FTickRegistered = RegisterAnimationTick(Pair, false);
}

void TCustomQuickBtn::UnregisterFX()
{
    if (!FTickRegistered) return;
    fontcache::TickPair Pair{&TCustomQuickBtn::FXTick, this};
    UnregisterAnimationTick(Pair);
    FTickRegistered = false;
}

void TCustomQuickBtn::StartFX(bool Target, bool OneShot)
{
    if (FFXType == FX_None) return;
    // A flash in progress ignores requests for the opposite target, so an ordinary hover or press
    // change cannot cut it short.
    if (FOneShot && FTickRegistered && Target != FFXTarget) return;
    FOneShot = OneShot;
    const THighVisibilityMode HV = TCustomSelector::HighVisibility();
    // With high visibility on, a request to fade out is overridden while the mode is HV_Always, or
    // HV_OnDown with the button down. A flash keeps its own target.
    if (::HighVisibility && !OneShot) Target = Target || HV == HV_Always || (FDown && HV == HV_OnDown);
    FFXTarget = Target;
    if (FancyAnimations > 0 && CanAnimate()) {
        const bool Was = FTickRegistered;
        RegisterFX();
        if (FTickRegistered) {
            // A fresh registration takes its first step at once rather than waiting for the timer;
            // a running one keeps its rhythm.
            if (!Was) Tick(AnimationTimer ? AnimationTimer->Ops->GetInterval(AnimationTimer) : AnimationInterval);
            return;
        }
    }
    // Without a timer a flash cannot go out and return, so it lands where it would have ended:
    // FlashFX(true) leaves the level at 0.
    if (FOneShot) {
        FFXTarget = !FFXTarget;
        FOneShot = false;
    }
    FFXLevel = FFXTarget ? FXMax : 0;
    Invalidate();
}

// The timer calls a plain function with an object pointer, hence the static member. A null Sender
// falls back to the nominal AnimationInterval.
void TCustomQuickBtn::FXTick(void* Object, fontcache::AnimTimer* Sender)
{
    auto* B = static_cast<TCustomQuickBtn*>(Object);
    GuardedVoid(L"TCustomQuickBtn tick", [&] {
        B->Tick(Sender ? Sender->Ops->GetInterval(Sender) : AnimationInterval);
    });
}

void TCustomQuickBtn::Tick(int32_t E)
{
    // An interval of zero or less counts as one millisecond, so the level can still move.
    if (E <= 0) E = 1;
    bool Finished = false;
    if (FFXType != FX_None) {
        bool AtEnd = false;
        if (FFXTarget) {
            // Rates are level units per millisecond. With the default attack of 85 and a 16 ms
            // interval, each tick adds 1360 and the tenth reaches 12288; the default release of 64
            // takes off 1024 a tick and needs twelve.
            FFXLevel += E * FFXAttack;
            if (FFXLevel >= FXMax) {
                FFXLevel = FXMax;
                AtEnd = true;
            }
        } else {
            FFXLevel -= E * FFXRelease;
            if (FFXLevel <= 0) {
                FFXLevel = 0;
                AtEnd = true;
            }
        }
        if (AtEnd) {
            // A blink turns round at both ends for as long as its condition holds. A flash turns
            // round once, because the flag is cleared here.
            const bool Again = (FFXBlink == FX_BlinkOnPress && FDown) || (FFXBlink == FX_BlinkOnOver && FHovered) ||
                               FOneShot;
            if (Again) {
                FOneShot = false;
                FFXTarget = !FFXTarget;
            } else {
                Finished = true;
            }
        }
    } else {
        Finished = true;
    }
    if (FArrowBounce > 0) {
        FArrowBounce = float(FArrowBounce * StepFactorAt(650, E));
        // The decay only approaches zero, so it is cut off at 1/4096. Until then the bounce keeps
        // the tick registered even when the colour effect has finished.
        if (FArrowBounce <= 1.0f / 4096) FArrowBounce = 0;
        else Finished = false;
    }
    Invalidate();
    if (Finished) UnregisterFX();
}

// --- hover and mouse ------------------------------------------------------------

void TCustomQuickBtn::SetHover(bool Value)
{
    HWND Capture = GetCapture();
    HWND Own = Parent() && Parent()->HandleAllocated() ? Parent()->Handle() : nullptr;
    // Hover is refused while disabled or while another window holds the mouse capture. The
    // parent's handle is the one compared, since the button draws in its parent's window; a false
    // Value gets through in every case.
    const bool H = Value && Enabled() && (!Capture || Capture == Own);
    if (H == FHovered) return;
    FHovered = H;
    if (FFXWhen == FX_OnOver) StartFX(FHovered, false);
    if (HasOption(tbOnOver)) Invalidate();
}

void TCustomQuickBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomSelector::MouseDown(Button, Shift, X, Y);
    if (!ClicksEnabled) return;
    // The system's own mouse copy of a touch; the touch engine's calls carry ssCommand.
    if ((ControlStyle & csTouch) && (Shift & ssTouch) && !(Shift & ssCommand) && Button == mbLeft) return;
    // When the left button opens the popup, either X button opens it too; with any other setting
    // just the matching button does.
    const bool PopupPress = Button == FPopupButton || ((Button == mbX1 || Button == mbX2) && FPopupButton == mbLeft);
    if (PopupPress && (TControl::GetPopupMenu() || BeforePopup)) {
        // Popup_Normal opens nothing here, but the press is still consumed; GetPopupMenu then
        // offers the menu to the inherited context handling.
        if (FPopupAlign != Popup_Normal) ShowPopup(TControl::GetPopupMenu(), FPopupAlign);
        return;
    }
    if (Button != mbLeft) return;
    if (HasOption(tbFocusParent) && Parent() && Parent()->CanFocus()) Parent()->SetFocus();
    // Remembers the state the press began in, 1 for down and 0 for up, so that MouseMove can go
    // back to it. A press already under way keeps its first record.
    if (FPressState == PressIdle) FPressState = FDown ? 1 : 0;
    // A down button that may not be released ignores the press; the idle state makes the following
    // moves and release do nothing to it.
    if (HasOption(tbNoRelease) && FDown) {
        FPressState = PressIdle;
        SetMouseCapture(false);
        return;
    }
    // A press flips the look: from up it goes down, from down it goes up.
    SetDown(FPressState != 1);
    SetHover(true);
    if (HasOption(tbDirectClick)) {
        // A stay-down button has finished its work on the press, so going idle keeps later moves
        // and the release from changing it again.
        if (StayDown()) FPressState = PressIdle;
        else if ((Shift & ssTouch) && FFXWhen == FX_OnOver) FlashFX(true);
        // The click handler may free this button, so no member may be touched afterwards until the
        // watch has been asked.
        TFreeWatch Watch(this);
        Click();
        if (Watch.Gone()) return;
    }
    if (Shift & ssTouch) SetHover(true);
}

void TCustomQuickBtn::DoTouch()
{
    TCustomSelector::DoTouch();
    // Just the first contact drives the button, and only when its state is new, so an unchanged
    // contact does not repeat a mouse call.
    if (!TouchEngine || TouchEngine->ContactCount() == 0) return;
    const TTouchContact& C = TouchEngine->Contact(0);
    if (!(C.State & tcNew)) return;
    const int X = int(std::lround(C.X)), Y = int(std::lround(C.Y));
    const TShiftState Shift = TouchShiftState();
    if (C.State & TOUCHEVENTF_DOWN) MouseDown(mbLeft, Shift, X, Y);
    else if (C.State & TOUCHEVENTF_UP) MouseUp(mbLeft, Shift, X, Y);
    else MouseMove(Shift, X, Y);
}

void TCustomQuickBtn::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomSelector::MouseMove(Shift, X, Y);
    if ((ControlStyle & csTouch) && (Shift & ssTouch) && !(Shift & ssCommand) && (Shift & ssLeft)) return;
    // tbNoLostFocus keeps the pressed look and the hover when the pointer strays, so a release
    // outside still clicks.
    if (HasOption(tbNoLostFocus) || FPressState == PressIdle) return;
    const bool Inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
    // Inside shows the toggled state, outside the original one. From up (0) that is down inside
    // and up outside; from down (1) it is up inside and down outside.
    SetDown((FPressState == 1) != Inside);
    SetHover(Inside);
}

void TCustomQuickBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if ((ControlStyle & csTouch) && (Shift & ssTouch) && !(Shift & ssCommand) && Button == mbLeft) return;
    // Only the release of a left press that began here clicks; a right or
    // middle release over a hovered button does not.
    const bool Pressed = Button == mbLeft && FPressState != PressIdle;
    // Click runs before the press state is reset and before a momentary button rises, so its
    // handler sees the button still in its pressed state.
    if (!HasOption(tbDirectClick) && Pressed && FHovered) {
        if (!StayDown() && (Shift & ssTouch) && FFXWhen == FX_OnOver) FlashFX(true);
        TFreeWatch Watch(this);
        Click();
        if (Watch.Gone()) return;
    }
    TCustomSelector::MouseUp(Button, Shift, X, Y);
    if (!Enabled() || (Button != mbLeft && FPressState == PressIdle)) return;
    if (Button != mbLeft) return;
    FPressState = PressIdle;
    // Stay-down buttons keep the toggled state; the others rise again here, except with tbOnOver.
    if (!StayDown() && !HasOption(tbOnOver)) SetDown(false);
    // A lifted finger leaves no pointer over the button, so hover ends with the touch.
    if (Shift & ssTouch) SetHover(false);
    if (MouseCapture()) SetMouseCapture(false);
}

void TCustomQuickBtn::Click() { TCustomSelector::Click(); }

// --- popup ----------------------------------------------------------------------

TPopupMenu* TCustomQuickBtn::GetPopupMenu()
{
    // The menu is hidden from inherited context handling for any side alignment, so it does not
    // open a second way. Code here that needs the real menu asks TControl::GetPopupMenu().
    return FPopupAlign == Popup_Normal ? TControl::GetPopupMenu() : nullptr;
}

void TCustomQuickBtn::DoContextPopup(TPoint MousePos, bool& Handled)
{
    if (TControl::GetPopupMenu()) SetHover(false);
    TCustomSelector::DoContextPopup(MousePos, Handled);
}

void TCustomQuickBtn::ShowPopup(TPopupMenu* Menu, TPopupAlign Alignment)
{
    TBtnCornerStyle SavedCorners[4];
    std::copy(FCorners, FCorners + 4, SavedCorners);
    bool CornersChanged = false;
    if (HasOption(tbFlatCornersOnPopup) && (Alignment == Popup_Right || Alignment == Popup_Bottom)) {
        // These are the two corners on the edge the menu touches: bottom right with top right for
        // a right popup, bottom right with bottom left for one below.
        const TFrameCornerIndex Near[2] = {fcBottomRight, Alignment == Popup_Right ? fcTopRight : fcBottomLeft};
        for (TFrameCornerIndex I : Near) {
            TBtnCornerStyle C = FCorners[I];
            if (C != BC_Square && C != BC_Bulge_H && C != BC_Arrow_Out_H) {
                FCorners[I] = BC_Square;
                CornersChanged = true;
            }
        }
        if (CornersChanged) Invalidate();
    }
    const bool WasDown = FDown;
    // The button looks pressed while the menu is open; WasDown is put back as the very last step.
    if (!(FOptions2 & BtnOption2(tbKeepStateOnPopup))) SetDown(true);

    // The point beside the face.
    const int32_t Scale = MainDispMetrics ? MainDispMetrics->WholeScale : 1;
    int32_t Border = 0;
    if (HasOption(tbBorder)) {
        Border = BorderWidthOf(BorderStyle());
        if (FStyle >= FS_VectorTransparent) Border *= Scale;
    }
    int32_t Face;
    if (FStyle <= FS_VectorTransparent) {
        Face = std::max(Border - 1, 0);
    } else {
        TFrameDesc D = FrameDescription(float(Width()), float(Height()));
        float Start = 0, Stop = 0;
        FaceSpan(D, Alignment == Popup_Bottom ? faHorizontal : faVertical, Start, Stop);
        const int32_t B = Border ? Border : Scale;
        // Subtracting just under one half before rounding to even works as rounding down: 3.7
        // gives 3, and a whole 3.0 becomes 2.50000003 and stays 3 rather than tying down to 2.
        // With no border, B equals Scale and the two cancel.
        Face = B + RoundEven(double(Start) - 0.4999999701976776) - Scale;
    }
    TPoint P;
    if (Alignment == Popup_Right) {
        P = {Width() - Border, Face};
    } else {
        P.X = Face;
        // The anchor follows the menu's own alignment: on an 80 pixel wide button it is x 79 for
        // paRight and 40 for paCenter.
        if (Menu && Menu->Alignment() == paRight) P.X = Width() - 1;
        else if (Menu && Menu->Alignment() == paCenter) P.X = Width() / 2;
        P.Y = Alignment == Popup_Top ? Border : Height() - Border;
    }

    const TFXWhen SavedWhen = FFXWhen;
    const TFXBlink SavedBlink = FFXBlink;
    // Hover is lost when the menu takes the mouse. Switching the trigger to FX_OnPress and the
    // blink off holds the effect lit until the menu closes.
    const bool HoldHover = FFXWhen == FX_OnOver;
    if (HoldHover) {
        FFXWhen = FX_OnPress;
        FFXBlink = FX_NoBlink;
        StartFX(true, false);
    }

    // The host or a menu item may free the button or its form inside the
    // menu's loop: nothing below touches them unless they are still there.
    TFreeWatch Self(this);
    TFreeWatch Root(RootOf(this) != this ? RootOf(this) : nullptr);
    TFreeWatch MenuWatch(Menu);
    // The handler gets P by reference and may move it; it is called even when there is no menu to
    // show.
    if (BeforePopup) BeforePopup(this, P);
    if (Self.Gone() || Root.Gone()) return;
    const TPoint Screen = ClientToScreen(P);
    if (Menu && !MenuWatch.Gone()) {
        auto* Quick = dynamic_cast<TQuickPopupBase*>(Menu);
        const bool OwnLook = Quick && HasOption(tbOwnPopupProp);
        if (Quick) Quick->SetPopupAlign(FPopupAlign);
        if (OwnLook) {
            // Held in a field because OwnPopupWindow calls it while the menu opens. If the button
            // dies during the menu, the field dies too, and the menu's handler is left empty
            // instead.
            FSavedOpenWindow = Quick->OnOpenWindow;
            Quick->OnOpenWindow = TPopupWindowEvent::Bind<&TCustomQuickBtn::OwnPopupWindow>(this);
        }
        Menu->SetPopupComponent(this);
        // While tracking, items are picked with the same button that opened the menu; the menu may
        // serve others, so its setting is restored.
        const TTrackButton SavedTrack = Menu->TrackButton;
        Menu->TrackButton = FPopupButton == mbLeft ? tbLeftButton : tbRightButton;
        Menu->Popup(Screen.X, Screen.Y);
        if (!MenuWatch.Gone()) {
            Menu->TrackButton = SavedTrack;
            // The handler points at this button: put the previous one back
            // even when the button is gone.
            if (OwnLook) Quick->OnOpenWindow = Self.Gone() ? TPopupWindowEvent{} : FSavedOpenWindow;
        }
    }
    if (Self.Gone() || Root.Gone()) return;

    if (HoldHover) {
        FFXWhen = SavedWhen;
        FFXBlink = SavedBlink;
    }
    StartFX(false, false);
    if (Parent() && Parent()->HandleAllocated()) {
        POINT C{};
        GetCursorPos(&C);
        ::ScreenToClient(Parent()->Handle(), &C);
        // The pointer may have moved during the menu's loop, so the parent is sent its present
        // position to work out hover again. The send is synchronous and can run handlers, hence
        // the further check.
        SendMessageW(Parent()->Handle(), WM_MOUSEMOVE, 0, PointParam(C));
        if (Self.Gone() || Root.Gone()) return;
    }
    if (CornersChanged) {
        std::copy(SavedCorners, SavedCorners + 4, FCorners);
        Invalidate();
    }
    SetDown(WasDown);
}

void TCustomQuickBtn::OwnPopupWindow(TObject* Menu, TObject* Window)
{
    auto* Quick = dynamic_cast<TQuickPopupBase*>(Menu);
    if (Quick) {
        const uint32_t Base = ChannelAdd(uint32_t(ColorToRGB(Color())) & 0xFFFFFF, 128);
        // Without a font of its own the button supplies black, 0, as the starting colour.
        const uint32_t Font = HasQuickFont() ? uint32_t(ColorToRGB(QuickFont()->Color())) & 0xFFFFFF : 0;
        double H = 0, L = 0, S = 0;
        ColorToHSL(ChannelAdd(Font, -48), H, L, S);
        // Doubling the saturation is capped at full: 0.3 becomes 0.6, while 0.7 becomes 1.0.
        const uint32_t Hot = HSLToColor(H, L, std::min(1.0, S * 2));
        Quick->SetWindowColorsFromBase(Window, TColor(Base), TColor(Hot));
        if (ShowDisabled()) Quick->FadeWindowColors(Window, 160);
    }
    // The menu's previous handler runs last, so it can still override the colours set above.
    if (FSavedOpenWindow) FSavedOpenWindow(Menu, Window);
}

// --- loading and scaling ----------------------------------------------------------

void TCustomQuickBtn::Loaded()
{
    TCustomSelector::Loaded();
    if (ComponentState() & csDesigning) {
        FOptions &= ~BtnOption(tbTrashGlyph);
        // A vector style draws without a glyph: an empty strip counts as
        // one cell, whatever cell count was stored with it.
        if (IsVectorFrame(FStyle) && FGlyph && FGlyph->GetEmpty() && FGlyph->ILCount() != 1) FGlyph->SetILCount(1);
        return;
    }
    // The source's glyph is taken before the cell and size steps below, which work from whatever
    // bitmap is then drawn.
    TakeSourceGlyph();
    // A drop-down arrow without an effect gets a hover colour fade. tbOnOver is cleared along with
    // it, which also lets MouseUp raise the button normally.
    if (HasOption(tbDownArrow) && FFXType == FX_None) {
        SetFXType(FX_Color);
        FFXWhen = FX_OnOver;
        FFXAttack = 85;
        FFXRelease = 64;
        FOptions &= ~BtnOption(tbOnOver);
    }
    if (IsVectorFrame(FStyle) && FGlyph && FSharedGlyph) {
        delete FGlyph;
        // The pointer must be nulled, or the destructor would delete the bitmap a second time.
        FGlyph = nullptr;
    }
    RefreshCells();
    RefreshGlyph();
    // Auto-shrink to the glyph.
    if (HasOption(tbTransparent) && !HasOption(tbShowPressed) && !HasOption(tbBorder) &&
        (FStyle == FS_Bitmap || FStyle == FS_Transparent || FStyle == FS_VectorTransparent) && Caption().empty() &&
        FCellSize.X > 0) {
        TRect G = GlyphRect(Bounds(0, 0, Width(), Height()));
        // A glyph larger than the button is clipped to the button, so shrinking never makes it
        // bigger.
        G = TRect{std::max(G.Left, 0), std::max(G.Top, 0), std::min(G.Right, Width()), std::min(G.Bottom, Height())};
        if (G.Right > G.Left && G.Bottom > G.Top) {
            FOptions &= ~BtnOption(tbTransparent);
            // Set before the style and bounds change, so AdjustSize cannot replace the clipped
            // size with the full cell.
            FAutoShrunk = true;
            SetAutoSize(false);
            SetStyle(FS_Bitmap);
            // The offset keeps the glyph where it was: a 16 pixel wide glyph at 12 inside a button
            // at Left 10 gives Left 22 and width 16.
            SetBounds(Left() + G.Left, Top() + G.Top, G.Width(), G.Height());
        }
    }
}

void TCustomQuickBtn::ChangeScale(int M, int D)
{
    TCustomSelector::ChangeScale(M, D);
    if (M == D || D == 0) return;
    // The division truncates: a spacing of 5 scaled by 3/2 becomes 7.
    FSpacing = int32_t(int64_t(FSpacing) * M / D);
    const int32_t PPI = MainDispMetrics ? MainDispMetrics->PPI : 96;
    // The bitmaps are given the screen's absolute density rather than M / D, so several buttons
    // sharing a list ask for the same value instead of compounding the factor.
    if (FBmpList) FBmpList->ChangePixelsPerInch(PPI);
    else if (FGlyph && !FGlyph->GetEmpty()) FGlyph->SetPixelsPerInch(PPI);
    RefreshGlyph();
}

void TCustomQuickBtn::RemakeScheme()
{
    // ColorToRGB turns a system colour into a real one, and the mask leaves its 24 colour bits.
    const uint32_t C = uint32_t(ColorToRGB(Color())) & 0xFFFFFF;
    SetScheme(FScheme, C, 86);
}

// --- messages ---------------------------------------------------------------------

void TCustomQuickBtn::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        SetHover(true);
        break;
    case CM_MOUSELEAVE:
        SetHover(false);
        break;
    case CM_ENABLEDCHANGED:
        if (!Enabled()) {
            // Disabling drops the press without starting a fade, and hover is cleared directly
            // because SetHover could start one.
            SetDownQuiet(false);
            FHovered = false;
        }
        Invalidate();
        break;
    case CM_COLORCHANGED:
        RemakeScheme();
        break;
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case CM_DIALOGCHAR: {
        const WPARAM Key = Message.WParam;
        // Bit 30 is set when the key was already down, so holding the accelerator does not click
        // repeatedly.
        const bool Repeat = (Message.LParam >> 30) & 1;
        // 255 stands for no accelerator. Keys are ignored while any window of the thread has the
        // mouse capture, and letters match in either case.
        if (FAccelKey != 255 && !Repeat && !GetCapture() && Key != 0 && Enabled() &&
            (Key == FAccelKey || towupper(wchar_t(Key)) == towupper(wchar_t(FAccelKey)))) {
            if (StayDown()) SetDownEx(!FDown, true);
            else Click();
            Message.Result = 1;
            return;
        }
        break;
    }
    case CM_HITTEST:
        // Framed styles past FS_VectorTransparent are tested against their drawn shape at the
        // pixel's centre, hence the added 0.5; the rest fall through to the inherited test. The
        // scratch bitmap has to be released before returning.
        if (PreciseHitTest() && FStyle > FS_VectorTransparent) {
            TDIB* Scratch = AcquireScratchDIB(std::max(Width(), 1), std::max(Height(), 1), true);
            TFrameDesc D = FrameDescription(float(Width()), float(Height()));
            Message.Result = FrameHitTest(D, *Scratch, Message.XPos() + 0.5, Message.YPos() + 0.5) ? 1 : 0;
            ReleaseScratchDIB(Scratch);
            return;
        }
        break;
    case WM_CONTEXTMENU:
        TCustomSelector::Dispatch(Message);
        // Set after the inherited handling, so the message counts as handled whatever that
        // returned.
        Message.Result = 1;
        return;
    case 1613:
        // Answers 1 when a menu is assigned and a button other than the right one opens it.
        Message.Result = TControl::GetPopupMenu() && FPopupButton != mbRight ? 1 : 0;
        return;
    default: break;
    }
    TCustomSelector::Dispatch(Message);
}

// --- TQuickBtn ---------------------------------------------------------------------

void TQuickBtn::SetDown(bool V)
{
    TCustomQuickBtn::SetDown(V);
    // Reads the state back from the base rather than trusting V. The comparison below keeps
    // OnGetText from firing when the mirrored value is already right.
    const int32_t D = Down() ? 1 : 0;
    if (Value != D) {
        Value = D;
        if (OnGetText) {
            std::wstring Text = Caption();
            OnGetText(this, Value, Text);
            SetCaption(Text);
        }
    }
}

void TQuickBtn::Loaded()
{
    TCustomQuickBtn::Loaded();
    // Loading may finish without any change of state, so the handler is asked once here for the
    // starting caption.
    if (OnGetText) {
        std::wstring Text = Caption();
        OnGetText(this, Value, Text);
        SetCaption(Text);
    }
}
