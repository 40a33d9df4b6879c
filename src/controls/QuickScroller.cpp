/*
 * Runs a scroll bar control whose values, smoothing and inertia live in the model FValues, while
 * this code supplies geometry, child parts, painting and input. Input moves the model; the model
 * answers through the TValues hooks, which fire the host's events, register animation ticks and
 * call UpdateParts to place the knob and arrows. Layout divides the client area, and painting, hit
 * testing and dragging share its result. The parts take no mouse hits, so the scroller sets their
 * hover and pressed looks itself. FDrag and FArrowDown hold the running gesture, and must be reset
 * before capture or release calls that can lead back into the control.
 */
#include "controls/QuickScroller.h"

#include "base/Debug.h"
#include "controls/QuickPaint.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBText.h"
#include "graphics/DIBmp.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickFont.h"
#include "text/QuickTimers_win.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

// A COLORREF keeps red in its low byte, while the bitmap wants alpha, red, green, blue from the
// top byte down. Pure red, 0x000000FF, becomes 0xFFFF0000.
uint32_t ToPixelColor(TColor C)
{
    COLORREF R = ColorToRGB(C);
    return 0xFF000000u | (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

// Tries the control's own metrics, then the main display's, then a static default, so callers get
// a usable reference even before metrics are assigned.
const TDispMetrics& MetricsFor(const TControl* C)
{
    const TDispMetrics* M = MetricsOf(C);
    static TDispMetrics Fallback;
    return M ? *M : (MainDispMetrics ? *MainDispMetrics : Fallback);
}

// The system marks mouse messages it made from a pen or a finger with a
// signature in the message's extra information (bit 0x80: touch).
TShiftState PointerKind()
{
    const LPARAM Extra = GetMessageExtraInfo();
    // The low byte is masked off before the comparison because it carries the touch bit. A plain
    // mouse message yields 0, so MouseDown can simply OR the result into Shift.
    if ((uint32_t(Extra) & 0xFFFFFF00u) != 0xFF515700u) return 0;
    return (Extra & 0x80) ? ssTouch : ssPen;
}

// Ticks of this scroller's smoothing and inertia on the shared timer.
fontcache::TickPair SmoothingPair(TQuickScroller* S, void (*F)(void*, fontcache::AnimTimer*)) { return {F, S}; }

}  // namespace

// --- the model's hooks ---------------------------------------------------------------

double TQuickScroller::TValues::Now() { return double(GetTickCount64()); }

void TQuickScroller::TValues::DoChange()
{
    if (Owner->OnChange) Owner->OnChange(Owner);
}

void TQuickScroller::TValues::DoRelease()
{
    if (Owner->OnRelease) Owner->OnRelease(Owner);
}

// UpdateParts repositions the knob but leaves unchanged bounds alone. With a large range a new
// value may not shift the knob by a pixel, so a knob that shows its number is invalidated
// explicitly or the old number would stay.
void TQuickScroller::TValues::KnobChanged()
{
    Owner->UpdateParts();
    if ((Options() & nbShowNumber) && Owner->FKnob) Owner->FKnob->Invalidate();
}

void TQuickScroller::TValues::RepaintNow()
{
    if (Owner->HandleAllocated()) Owner->Update();
}

void TQuickScroller::TValues::EnabledChanged(bool E) { Owner->SetEnabled(E); }

// The environment is refreshed first, so smoothing starts with the current global settings. The
// flag goes up before registration because SmoothingThunk drops ticks while it is down; a refused
// registration lowers it again.
bool TQuickScroller::TValues::StartSmoothingTick()
{
    Owner->UpdateEnv();
    Owner->FSmoothTick = true;
    if (!RegisterAnimationTick(SmoothingPair(Owner, &SmoothingThunk), true)) {
        Owner->FSmoothTick = false;
        return false;
    }
    return true;
}

void TQuickScroller::TValues::StopSmoothingTick()
{
    // The pair must hold the same function and object as at registration, since that is what
    // identifies the tick. Calling this with no tick running does nothing.
    if (Owner->FSmoothTick) UnregisterAnimationTick(SmoothingPair(Owner, &SmoothingThunk));
    Owner->FSmoothTick = false;
}

bool TQuickScroller::TValues::StartInertiaTick()
{
    Owner->FInertiaTick = RegisterAnimationTick(SmoothingPair(Owner, &InertiaThunk), false);
    return Owner->FInertiaTick;
}

void TQuickScroller::TValues::StopInertiaTick()
{
    if (Owner->FInertiaTick) UnregisterAnimationTick(SmoothingPair(Owner, &InertiaThunk));
    Owner->FInertiaTick = false;
}

// Smoothing advances by step count: a timer that reports several elapsed steps makes the model
// catch up in one call. With no sender, or a count below 1, one step is taken. A tick arriving
// after the stop is ignored through the flag.
void TQuickScroller::SmoothingThunk(void* Object, fontcache::AnimTimer* Sender)
{
    GuardedVoid(L"scroller smoothing", [&] {
        auto* S = static_cast<TQuickScroller*>(Object);
        if (!S->FSmoothTick) return;
        int32_t Steps = Sender ? Sender->Ops->GetStepCount(Sender) : 1;
        S->FValues.SmoothingTick(std::max(Steps, 1));
    });
}

// Unlike smoothing, inertia is given the timer's interval rather than a number of steps, with the
// global interval standing in when there is no sender.
void TQuickScroller::InertiaThunk(void* Object, fontcache::AnimTimer* Sender)
{
    GuardedVoid(L"scroller inertia", [&] {
        auto* S = static_cast<TQuickScroller*>(Object);
        int32_t Interval = Sender ? Sender->Ops->GetInterval(Sender) : AnimationInterval;
        S->FValues.InertiaTick(Interval);
    });
}

// --- knob and arrows -----------------------------------------------------------------

TQuickScrollerHandle::TQuickScrollerHandle(TComponent* AOwner) : TQuickBtn(AOwner)
{
    // A plain push face: no glyph cells, no auto size, not stay-down.
    SetOptions(0);
    SetOptions2(0);
    SetFXType(FX_Color);
    SetFXWhen(FX_OnOver);
    // The knob shares the scroller's colour, so the grip shades derived from Color() in
    // PaintContent come from the same scheme as the track's.
    SetParentColor(true);
    // Presses reach the scroller, which knows what its parts mean.
    SetSolid(false);
    ClicksEnabled = false;
}

// Null while the part has no parent or sits in something other than a scroller; the paint methods
// test for that.
TQuickScroller* TQuickScrollerHandle::Scroller() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// Draws only while a bitmap is being painted and the host's paint options include the knob. An
// OnPaintKnob handler replaces the face, frame and content together, because the inherited Paint
// is then skipped.
void TQuickScrollerHandle::Paint()
{
    TQuickScroller* S = Scroller();
    TDIB* D = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!D || !S || !S->PaintsPart(nbPaint_Handle)) return;
    if (S->OnPaintKnob) {
        S->OnPaintKnob(this);
        return;
    }
    if (Style() == FS_VectorTransparent) {
        // A style without a frame: a faint face, stronger while hovered or pressed.
        const int32_t Lift = int32_t(std::lround(float(FXLevel()) / FXMax * 24));
        // The last argument is an opacity out of 256. An idle face gets 72 and a pressed one 112;
        // the hover effect at FXMax adds 24, giving 96 and 136.
        D->FillRect(TRect{0, 0, Width(), Height()}, 0xFFFFFFFFu, (Down() ? 112 : 72) + Lift);
    }
    TQuickBtn::Paint();
}

// A caption takes the place of the grip. A caption that cannot be drawn for lack of a font still
// suppresses the grip, as the test after the text branch shows.
void TQuickScrollerHandle::PaintContent(const TRect& R)
{
    TQuickScroller* S = Scroller();
    TDIB* D = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!S || !D) return;
    std::wstring Caption = S->KnobCaption();
    if (!Caption.empty() && S->HasQuickFont()) {
        TQuickFont& Font = *S->QuickFont();
        TDoubleRect T{0, 0, double(Width()), double(Height())};
        // Centred both ways, cut with an ellipsis when the knob is short.
        DrawTextF(*D, Font, reinterpret_cast<const char16_t*>(Caption.c_str()), T, 0x8002 | 0x18 | 0x40,
                  Font.GetColorARGB(), 256);
        return;
    }
    if (!Caption.empty() || (S->Options() & nbNoGrip)) return;
    // The grip: three short ridges across the knob's middle, each a dark
    // line beside a light one, where the knob has room for them.
    const TDispMetrics& M = MetricsFor(this);
    const bool Vertical = S->Orientation() == trVertical;
    const int32_t LW = std::max(M.LineWidth, 1), Gap = M.ScaleInt(3);
    const int32_t Along = Vertical ? R.Height() : R.Width(), Across = Vertical ? R.Width() : R.Height();
    const int32_t Span = 2 * Gap + 2 * LW, Half = std::max(Across / 4, LW);
    // Along the knob the ridges need their own span plus two gaps of margin at each end. With a
    // line width of 1 and a gap of 3, Span is 8 and the knob must be at least 20 long; a knob 17
    // across gives Half = 4 and passes the second test, which asks for 11.
    if (Along < Span + 4 * Gap || Across < 3 * LW + 2 * Half) return;
    TColorScheme Scheme;
    SetScheme(Scheme, ColorToRGB(Color()), 86);
    // The shade's top byte is replaced by full alpha; the opacity passed to FillRect then decides
    // how strongly the line shows.
    const uint32_t Dark = 0xFF000000u | (SchemeShade(Scheme, -1) & 0xFFFFFF);
    const uint32_t Light = 0xFF000000u | (SchemeShade(Scheme, 1) & 0xFFFFFF);
    const int32_t Mid = Vertical ? (R.Top + R.Bottom) / 2 : (R.Left + R.Right) / 2;
    const int32_t CM = Vertical ? (R.Left + R.Right) / 2 : (R.Top + R.Bottom) / 2;
    for (int32_t K = -1; K <= 1; ++K) {
        // Each ridge is 2 * LW wide and the middle one straddles Mid. With LW 1, Gap 3 and Mid 50
        // the ridges start at 46, 49 and 52.
        const int32_t At = Mid - LW + K * Gap;
        if (Vertical) {
            D->FillRect(TRect{CM - Half, At, CM + Half, At + LW}, Dark, 200);
            D->FillRect(TRect{CM - Half, At + LW, CM + Half, At + 2 * LW}, Light, 200);
        } else {
            D->FillRect(TRect{At, CM - Half, At + LW, CM + Half}, Dark, 200);
            D->FillRect(TRect{At + LW, CM - Half, At + 2 * LW, CM + Half}, Light, 200);
        }
    }
}

void TQuickScrollerBtn::Paint()
{
    // The knob's own drawing event does not replace the arrows.
    TQuickScroller* S = Scroller();
    TDIB* D = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!D || !S || !S->PaintsPart(nbPaint_Arrows)) return;
    if (Style() == FS_VectorTransparent) {
        const int32_t Lift = int32_t(std::lround(float(FXLevel()) / FXMax * 24));
        D->FillRect(TRect{0, 0, Width(), Height()}, 0xFFFFFFFFu, (Down() ? 112 : 72) + Lift);
    }
    TQuickBtn::Paint();
}

// Builds the arrow triangle from S one-pixel strips, the strip K being 2 * K + 1 pixels across, so
// no path or glyph is needed.
void TQuickScrollerBtn::PaintContent(const TRect& R)
{
    TDIB* D = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!D) return;
    const TDispMetrics& M = MetricsFor(this);
    int32_t CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2, S = M.ScaleInt(4);
    // The colour follows the parent's enabled state, not the button's own, because disabling the
    // scroller does not disable its parts here.
    uint32_t Ink = Parent() && Parent()->Enabled() ? 0xFF202020u : 0xFF808080u;
    for (int32_t K = 0; K < S; ++K) {
        // The tip is strip 0. With S = 4, arrow 0 puts strips at -2, -1, 0, 1 and so points to the
        // start of the bar; arrow 1 puts them at 2, 1, 0, -1 and points to the end.
        int32_t Far = Index == 0 ? -S / 2 + K : S / 2 - K;
        if (!Vertical)
            D->FillRect(TRect{CX + Far, CY - K, CX + Far + 1, CY + K + 1}, Ink, 256);
        else
            D->FillRect(TRect{CX - K, CY + Far, CX + K + 1, CY + Far + 1}, Ink, 256);
    }
}

// Brings the child parts in line with the scroller's state, so code that changes geometry, style
// or FDrag calls it afterwards. It returns early while the knob does not exist yet and during
// destruction, when the parts may not be touched.
void TQuickScroller::UpdateParts()
{
    if (!FKnob || (ComponentState() & csDestroying)) return;
    auto Place = [](TQuickScrollerHandle* P, const TRect& R) {
        // An empty rectangle means the part is absent: it is hidden and keeps its old bounds.
        // Bounds and visibility are set only when they differ, so calls on each value change cost
        // little when nothing moved.
        bool Room = R.Width() > 0 && R.Height() > 0;
        if (Room && P->BoundsRect() != R) P->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        if (P->Visible() != Room) P->SetVisible(Room);
    };
    const bool Vertical = FOrientation == trVertical;
    // The ends of the knob and the outer ends of the arrows follow the
    // scroller's style (the vector frames draw corners; the others ignore them).
    TBtnCornerStyle Ends = BC_Square;
    if (FStyle == ssRoundedEnds) Ends = BC_Rounded_Full;
    else if (FStyle == ssArrowEnds) Ends = Vertical ? BC_Arrow_Out_V : BC_Arrow_Out_H;
    Place(FKnob, KnobRect());
    FKnob->SetStyle(FBtnStyle);
    FKnob->SetAllCorners(Ends);
    // The pressed look is derived from FDrag and not stored separately, which is why a change of
    // FDrag needs an UpdateParts after it.
    FKnob->SetDown(FDrag != dmNone && !(Options() & nbNotPressed));
    for (int I = 0; I < 2; ++I) {
        TQuickScrollerBtn* A = FArrows[I];
        A->Vertical = Vertical;
        Place(A, ArrowRect(I));
        A->SetStyle(FBtnStyle);
        // Arrow 0 holds the start of the bar, arrow 1 its end: only the
        // outer corners take the style's ends.
        const bool Start = I == 0;
        // Horizontally, arrow 0 shapes its two left corners and arrow 1 its two right ones;
        // vertically, arrow 0 shapes the top pair and arrow 1 the bottom pair.
        const bool TL = Start, BR = !Start;
        const bool TR = Vertical ? Start : !Start, BL = Vertical ? !Start : Start;
        A->SetCorner(fcTopLeft, TL ? Ends : BC_Square);
        A->SetCorner(fcTopRight, TR ? Ends : BC_Square);
        A->SetCorner(fcBottomRight, BR ? Ends : BC_Square);
        A->SetCorner(fcBottomLeft, BL ? Ends : BC_Square);
    }
}

// An arrow that looks pressed without being the held one is flashing from the wheel. Returns its
// index, or -1 when neither flashes.
int TQuickScroller::ArrowFlashed() const
{
    for (int I = 0; I < 2; ++I)
        if (FArrows[I] && FArrows[I]->Down() && FArrowDown != I) return I;
    return -1;
}

// With none of the three paint options set, everything is painted. Setting one restricts painting
// to the chosen parts: nbPaint_Arrows alone leaves out the knob and the background.
bool TQuickScroller::PaintsPart(TNumBarOptions Part) const
{
    const TNumBarOptions Chosen = Options() & (nbPaint_Arrows | nbPaint_Handle | nbPaint_Background);
    return !Chosen || (Chosen & Part);
}

// The parts are not solid and get no hover of their own, so the part under the pointer is found
// here and the other two are cleared. Passing Inside as false clears all three, whatever P holds.
void TQuickScroller::UpdateHover(TPoint P, bool Inside)
{
    if (!FKnob) return;
    TScrollerPart Part = Inside ? PartAt(P) : spNone;
    FKnob->SetHover(Part == spKnob);
    FArrows[0]->SetHover(Part == spArrow1);
    FArrows[1]->SetHover(Part == spArrow2);
}

// --- life ------------------------------------------------------------------------------

TQuickScroller::TQuickScroller(TComponent* AOwner) : TQuickBorderedControl(AOwner), FValues(this)
{
    SetNoFlicker(true);
    SetPaintRoot(this, true);
    ControlStyle = (ControlStyle & ~(csAcceptsControls | csSetCaption)) | csDesignInteractive;
    // Touch hit testing finds the scroller, a narrow target, for a contact nearby.
    SetQuickFlags(GetQuickFlags() | qfTouchHitTest);
    SetColor(clSilver);
    SetBounds(0, 0, 150, 17);
    UpdateEnv();
    QuickFont();
    FKnob = new TQuickScrollerHandle(this);
    FKnob->SetParent(this);
    for (int I = 0; I < 2; ++I) {
        FArrows[I] = new TQuickScrollerBtn(this, I);
        FArrows[I]->SetParent(this);
    }
    FValues.SetRange(0, 100, 1.0 / 65536.0);
    // UpdateParts calls made before the knob existed returned early, so this one makes sure the
    // finished set of parts is placed and styled.
    UpdateParts();
}

TQuickScroller::~TQuickScroller()
{
    // A drag still running would leave the host's pointer hidden.
    EndDrag(false);
    // The shared timer and the animation ticks hold a plain pointer to this scroller and would
    // call into freed memory if they outlived it.
    StopScrollerTimer(this);
    UnregisterAnimationObject(this);
    // With the flags down, a later stop request from the model finds nothing to unregister.
    FSmoothTick = FInertiaTick = false;
    if (HandleAllocated()) KillTimer(Handle(), FlashTimerId);
    // The parts go with the components the scroller owns.
    FKnob = nullptr;
}

// The model works from this snapshot of the global animation settings and does not read them
// itself. A change to the globals reaches it at the next call: construction, SetOptions or the
// start of smoothing.
void TQuickScroller::UpdateEnv()
{
    FValues.Env.FancyAnimations = FancyAnimations;
    FValues.Env.SmoothingFactor = SmoothingFactor;
    FValues.Env.AnimationInterval = AnimationInterval;
    FValues.Env.ElasticZone = MetricsFor(this).ScaleInt(300);
}

// --- properties --------------------------------------------------------------------------

void TQuickScroller::SetOptions(TNumBarOptions V)
{
    UpdateEnv();
    FValues.SetOptions(V);
    Invalidate();
    UpdateParts();
}

void TQuickScroller::SetText(const std::wstring& V)
{
    if (V == FKnobText) return;
    FKnobText = V;
    if (FKnob) FKnob->Invalidate();
}

// The number option takes precedence over the text: a value of 41.7 shows as 42.
std::wstring TQuickScroller::KnobCaption() const
{
    if (!(Options() & nbShowNumber)) return FKnobText;
    double V = std::nearbyint(ShownValue());
    // Converting a double outside the int64_t range is undefined, so the value is limited first.
    // The limit lies below 2^53, where whole numbers are still exact in a double.
    return std::to_wstring(int64_t(std::clamp(V, -9.0e15, 9.0e15)));
}

void TQuickScroller::SetOrientation(TTrackBarOrientation V)
{
    // This setter and the three after it return early on an unchanged value, because a change
    // repaints the scroller and places its parts again.
    if (V == FOrientation) return;
    FOrientation = V;
    Invalidate();
    UpdateParts();
}

void TQuickScroller::SetArrowsWidth(int32_t V)
{
    if (V == FArrowsWidth) return;
    // The width is stored as given and limited in Layout, so one too wide for the present size
    // takes full effect once the scroller grows.
    FArrowsWidth = V;
    Invalidate();
    UpdateParts();
}

void TQuickScroller::SetBtnStyle(TBtnFrameStyle V)
{
    if (V == FBtnStyle) return;
    FBtnStyle = V;
    Invalidate();
    UpdateParts();
}

void TQuickScroller::SetStyle(TQuickScrollerStyle V)
{
    if (V == FStyle) return;
    FStyle = V;
    Invalidate();
    UpdateParts();
}

void TQuickScroller::SetEnabled(bool Value)
{
    // Gestures end before the base class disables the control. A held arrow still reports a
    // release to the model through StopArrow, while a drag ends without one. The later UpdateParts
    // hides the knob, since KnobRect is empty for a disabled scroller.
    if (!Value) {
        StopArrow();
        EndDrag(false);
    }
    TQuickBorderedControl::SetEnabled(Value);
    Invalidate();
    UpdateParts();
}

void TQuickScroller::Resize()
{
    TQuickBorderedControl::Resize();
    Invalidate();
    UpdateParts();
}

void TQuickScroller::ChangeScale(int M, int D)
{
    TQuickBorderedControl::ChangeScale(M, D);
    if (M != D && D != 0) {
        int32_t LW = MetricsFor(this).LineWidth;
        // The line width is left out of the scaling and added back. A width of 17 with LW 1 scaled
        // by 3/2 gives 16 * 3 / 2 + 1 = 25. The product is formed in 64 bits so it cannot
        // overflow.
        FArrowsWidth = int32_t(int64_t(FArrowsWidth - LW) * M / D + LW);
    }
    Invalidate();
    UpdateParts();
}

// --- geometry --------------------------------------------------------------------------------

void TQuickScroller::Layout(int32_t& TrackStart, int32_t& TrackLength, int32_t& KnobLength)
{
    TRect C = GetClientRect();
    int32_t Length = FOrientation == trHorizontal ? C.Width() : C.Height();
    int32_t Across = FOrientation == trHorizontal ? C.Height() : C.Width();
    bool Arrows = !(Options() & nbHideArrows);
    // Each arrow gets at most half the length, so the two cannot overlap. At length 150 and width
    // 17 the track is 116 long; at length 20 both arrows shrink to 10 and the track is 0.
    int32_t AW = Arrows ? std::clamp(FArrowsWidth, 0, Length / 2) : 0;
    TrackStart = AW;
    TrackLength = std::max(Length - 2 * AW, 0);
    const TDispMetrics& M = MetricsFor(this);
    TKnobInput In;
    In.TrackLength = TrackLength;
    In.ClientHeight = Across;
    In.LineWidth = M.LineWidth;
    In.Scale22 = M.ScaleInt(22);
    In.Scale11 = M.ScaleInt(11);
    In.Scale16 = M.ScaleInt(16);
    In.Scale3 = M.ScaleInt(3);
    In.NumberWidth = 0;
    if ((Options() & nbShowNumber) && HasQuickFont()) {
        // The widest number the knob may show: the ends of the range.
        for (double V : {Min(), Max()}) {
            // Rounded and limited as in KnobCaption, so the measured text has the form that is
            // drawn. Using the range's ends instead of the current value keeps the knob's length
            // steady while it moves.
            std::wstring N = std::to_wstring(int64_t(std::clamp(std::nearbyint(V), -9.0e15, 9.0e15)));
            int32_t W = 0, H = 0;
            QuickFont()->TextExtent(N.c_str(), W, H);
            In.NumberWidth = std::max(In.NumberWidth, W);
        }
    }
    In.SnapStyle = FStyle == ssDefault;
    int32_t K = FValues.KnobLength(In);
    // The handler runs between the model's two steps, so FinishKnobLength still treats whatever
    // length it leaves. It is called on each Layout, including hit tests and painting; a handler
    // that alters the scroller's layout would come back here through UpdateParts.
    if (OnSetKnobWidth) OnSetKnobWidth(this, K);
    KnobLength = FValues.FinishKnobLength(K, In);
}

// Returns an empty rectangle when no knob is to be shown, which hides it in UpdateParts and makes
// it unreachable in PartAt.
TRect TQuickScroller::KnobRect()
{
    int32_t Start, Track, Knob;
    Layout(Start, Track, Knob);
    TRect C = GetClientRect();
    // The minimum knob does not fit, or the scroller is off: no knob.
    if (!Enabled() || Knob <= 0 || Knob > Track || (Options() & nbArrowsOnly)) return TRect{};
    double V = ShownValue();
    // Mirrors the value within the movable range: with limits 0 and 90, a value of 20 is placed
    // where 70 would be. MouseMove applies the same mirror when it turns a position back into a
    // value.
    if (Options() & nbReversed) V = MoveMax() - (V - MoveMin());
    int32_t At = Start + FValues.KnobOffset(Track, Knob, V);
    // In the elastic zone the knob runs against the track's end and is
    // squeezed there instead of leaving the track.
    int32_t From = At, To = At + Knob;
    if (To > Start + Track) {
        To = Start + Track;
        // The part beyond the track is taken off the knob, down to a third of its length. With the
        // track ending at 133, Knob 30 and At 113, 10 pixels stick out and the knob covers 113 to
        // 133. At 128 would leave 5, so the minimum of 10 applies and it covers 123 to 133.
        From = To - std::max(Knob - (At + Knob - To), Knob / 3);
    } else if (From < Start) {
        From = Start;
        To = From + std::max(Knob - (Start - At), Knob / 3);
    }
    if (FOrientation == trHorizontal) return TRect{From, 0, To, C.Height()};
    return TRect{0, From, C.Width(), To};
}

// Start serves as the arrows' width too, as the track begins where arrow 0 ends. At length 150 and
// Start 17, arrow 1 covers 133 to 150.
TRect TQuickScroller::ArrowRect(int Index)
{
    if (Options() & nbHideArrows) return TRect{};
    int32_t Start, Track, Knob;
    Layout(Start, Track, Knob);
    TRect C = GetClientRect();
    int32_t Length = FOrientation == trHorizontal ? C.Width() : C.Height();
    int32_t From = Index == 0 ? 0 : Length - Start;
    if (FOrientation == trHorizontal) return TRect{From, 0, From + Start, C.Height()};
    return TRect{0, From, C.Width(), From + Start};
}

TScrollerPart TQuickScroller::PartAt(TPoint P)
{
    // Left and top edges count as inside, right and bottom do not, so adjoining parts never both
    // claim a pixel and an empty rectangle matches no point.
    auto In = [&](const TRect& R) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; };
    if (In(ArrowRect(0))) return spArrow1;
    if (In(ArrowRect(1))) return spArrow2;
    if (In(KnobRect())) return spKnob;
    TRect C = GetClientRect();
    return In(C) ? spTrack : spNone;
}

// --- painting ------------------------------------------------------------------------------------

void TQuickScroller::Paint()
{
    TDIB* D = QuickCanvas()->DIB;
    if (!D || !PaintsPart(nbPaint_Background)) return;
    TRect C = GetClientRect();
    uint32_t Back = ToPixelColor(Color());
    if (FStyle != ssSimpleTransparent) D->FillRect(C, Back, 256);
    TColorScheme Scheme;
    SetScheme(Scheme, ColorToRGB(Color()), 86);
    // The track runs between the arrows; the knob and the arrows paint
    // themselves over it.
    int32_t Start, Track, Knob;
    Layout(Start, Track, Knob);
    TRect T = FOrientation == trHorizontal ? TRect{C.Left + Start, C.Top, C.Left + Start + Track, C.Bottom}
                                           : TRect{C.Left, C.Top + Start, C.Right, C.Top + Start + Track};
    if (T.Width() > 0 && T.Height() > 0) PaintTrack(*D, T, Scheme);
}

void TQuickScroller::PaintTrack(TDIB& D, const TRect& T, const TColorScheme& Scheme)
{
    const TDispMetrics& M = MetricsFor(this);
    const int32_t LW = std::max(M.LineWidth, 1);
    const bool H = FOrientation == trHorizontal;
    const uint32_t Shade = 0xFF000000u | (SchemeShade(Scheme, -1) & 0xFFFFFF);
    const uint32_t Light = 0xFF000000u | (SchemeShade(Scheme, 1) & 0xFFFFFF);
    switch (FStyle) {
    case ssDefault: {
        // A groove one line wide each side of the middle.
        TRect G = H ? TRect{T.Left, (T.Top + T.Bottom) / 2 - LW, T.Right, (T.Top + T.Bottom) / 2 + LW}
                    : TRect{(T.Left + T.Right) / 2 - LW, T.Top, (T.Left + T.Right) / 2 + LW, T.Bottom};
        D.FillRect(G, Shade, 160);
        break;
    }
    case ssSimple:
    case ssSimpleTransparent:
        // A flat trough over the whole track, translucent so a transparent
        // scroller shows what lies below.
        D.FillRect(T, Shade, 72);
        break;
    case ssSimpleOpaque:
        D.FillRect(T, Shade, 256);
        break;
    case ssSober:
    case ssSoberOpaque: {
        // The sober frames' family: a one-line outline round the track,
        // with a light inner face when opaque.
        if (FStyle == ssSoberOpaque) D.FillRect(T, Light, 112);
        // The four strips overlap at the corners. At full opacity that does not show; translucent
        // strips would come out darker there.
        D.FillRect(TRect{T.Left, T.Top, T.Right, T.Top + LW}, Shade, 256);
        D.FillRect(TRect{T.Left, T.Bottom - LW, T.Right, T.Bottom}, Shade, 256);
        D.FillRect(TRect{T.Left, T.Top, T.Left + LW, T.Bottom}, Shade, 256);
        D.FillRect(TRect{T.Right - LW, T.Top, T.Right, T.Bottom}, Shade, 256);
        break;
    }
    case ssArrowEnds:
    case ssRoundedEnds: {
        // A bar across the middle half whose ends point outwards or are
        // round, drawn as one path.
        const double L = H ? T.Left : T.Top, R = H ? T.Right : T.Bottom;
        const double Mid = H ? (T.Top + T.Bottom) / 2.0 : (T.Left + T.Right) / 2.0;
        const double Half = std::max((H ? T.Height() : T.Width()) / 4.0, double(LW));
        // The ends may take no more than half the track each, or they would cross on a short one:
        // a track 6 long gets E = 3 however thick the bar is.
        const double E = std::min(Half, (R - L) / 2);
        // The path is written once in along and across coordinates; for a vertical scroller the
        // pair is swapped here.
        auto Pt = [&](double A, double B) { return H ? std::pair{A, B} : std::pair{B, A}; };
        auto Move = [&](double A, double B) { auto [X, Y] = Pt(A, B); D.MoveTo(X, Y); };
        auto Line = [&](double A, double B) { auto [X, Y] = Pt(A, B); D.LineTo(X, Y); };
        auto Curve = [&](double A1, double B1, double A2, double B2, double A3, double B3) {
            auto [X1, Y1] = Pt(A1, B1);
            auto [X2, Y2] = Pt(A2, B2);
            auto [X3, Y3] = Pt(A3, B3);
            D.CurveTo(X1, Y1, X2, Y2, X3, Y3);
        };
        D.NewPath();
        Move(L + E, Mid - Half);
        Line(R - E, Mid - Half);
        if (FStyle == ssArrowEnds) {
            Line(R, Mid);
            Line(R - E, Mid + Half);
            Line(L + E, Mid + Half);
            Line(L, Mid);
        } else {
            // Quarter circles by the usual cubic constant.
            const double K = 0.5522847498 * E, KH = 0.5522847498 * Half;
            Curve(R - E + K, Mid - Half, R, Mid - KH, R, Mid);
            Curve(R, Mid + KH, R - E + K, Mid + Half, R - E, Mid + Half);
            Line(L + E, Mid + Half);
            Curve(L + E - K, Mid + Half, L, Mid + KH, L, Mid);
            Curve(L, Mid - KH, L + E - K, Mid - Half, L + E, Mid - Half);
        }
        D.ClosePath();
        D.FillPath(Shade, 120);
        break;
    }
    }
}

// --- arrows ------------------------------------------------------------------------------------------

void TQuickScroller::ArrowStep()
{
    if (FArrowDown < 0) return;
    // Arrow 0 leads to the minimum unless the scroller is reversed; the comparison flips the
    // answer for arrow 1 and for nbReversed, and two flips cancel out.
    bool TowardsMin = (FArrowDown == 0) != ((Options() & nbReversed) != 0);
    // The sign is dropped because the arrow alone decides the direction.
    double Step = std::fabs(LineSize());
    MoveTo(Position() + (TowardsMin ? -Step : Step), true, mfSmooth);
}

void TQuickScroller::ArrowTimer(TObject*)
{
    GuardedVoid(L"scroller arrow", [&] {
        // The arrow may have been let go between ticks, or by a change handler before the timer
        // was started; the timer then stops itself.
        if (FArrowDown < 0) {
            StopScrollerTimer(this);
            return;
        }
        // The first tick comes after the longer delay set in MouseDown, and from then on the step
        // repeats every 30 ms.
        if (ScrollerTimer && ScrollerTimer->Interval() != 30) ScrollerTimer->SetInterval(30);
        ArrowStep();
    });
}

void TQuickScroller::StopArrow()
{
    if (FArrowDown < 0) return;
    FArrows[FArrowDown]->SetDown(false);
    // The index is cleared after its last use and before the calls below, so a nested or second
    // StopArrow returns at once and the release is reported once.
    FArrowDown = -1;
    StopScrollerTimer(this);
    UpdateParts();
    FValues.ReleaseScroller();
}

// The form library may hold the capture for the press already; taking it
// again would report a capture change to ourselves.
void TQuickScroller::TakeCapture()
{
    if (GetCapture() != Handle()) SetCapture(Handle());
}

// --- mouse -------------------------------------------------------------------------------------------

void TQuickScroller::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TQuickBorderedControl::MouseDown(Button, Shift, X, Y);
    if (!Enabled() || Button != mbLeft) return;
    if (CanFocus() && TabStop()) SetFocus();
    // A press ends the wheel's flash at once.
    if (HandleAllocated()) KillTimer(Handle(), FlashTimerId);
    for (TQuickScrollerBtn* A : FArrows) A->SetDown(false);
    Shift |= PointerKind();
    TScrollerPart Part = PartAt(TPoint{X, Y});
    if (Part == spArrow1 || Part == spArrow2) {
        FArrowDown = Part == spArrow1 ? 0 : 1;
        FArrows[FArrowDown]->SetDown(true);
        TakeCapture();
        UpdateParts();
        ArrowStep();
        // ArrowStep has already moved once, so a short click scrolls a single step; holding for
        // 240 ms starts the repetition in ArrowTimer.
        StartScrollerTimer(240, TNotifyEvent::Bind<&TQuickScroller::ArrowTimer>(this));
        return;
    }
    if (Part == spNone) return;
    // Speed samples of an earlier gesture must not count towards this one.
    FValues.ResetSpeedSamples();
    if (Part == spKnob && (Options() & nbCanSelect)) {
        // A press on one end of a selection's knob moves that end alone.
        TRect KR = KnobRect();
        int32_t A = Along(TPoint{X, Y});
        int32_t KStart = FOrientation == trHorizontal ? KR.Left : KR.Top;
        int32_t KEnd = FOrientation == trHorizontal ? KR.Right : KR.Bottom;
        int32_t Grip = std::max(MetricsFor(this).ScaleInt(4), 2);
        bool AtStart = A < KStart + Grip, AtEnd = A >= KEnd - Grip;
        // The end zones are honoured only on a knob longer than both together, so a middle remains
        // for sliding. With a Grip of 4 the knob must be longer than 8 pixels.
        if ((AtStart || AtEnd) && KEnd - KStart > 2 * Grip) {
            int32_t Start, Track, Knob;
            Layout(Start, Track, Knob);
            double Range = MoveMax() - MoveMin() + SelLength();
            // Value per pixel for the dragged edge. The whole track stands for the movable range
            // plus the selection: limits 0 and 80 with a selection of 20 on a 100-pixel track give
            // 1 per pixel. An empty track or range gives 0.
            FEdgeScale = Track > 0 && Range > 0 ? Range / Track : 0;
            // FDragValue holds the end that stays put: the selection's end when its start is
            // pressed, and the other way round. FGrab then keeps the pointer's distance from the
            // pressed edge, so the edge does not jump.
            FDragValue = AtStart ? Position() + SelLength() : Position();
            FGrab = A - (AtStart ? KStart : KEnd);
            FDrag = dmEdge;
            TakeCapture();
            UpdateParts();
            return;
        }
    }
    // A finger or a pen covers what it would slide and has no fine aim:
    // it drags relatively at the touch speed, unless sliding is all the
    // scroller allows.
    const bool Touch = (Shift & (ssTouch | ssPen)) && !(Options() & nbSlideKnobOnly);
    if (!Touch && (Part == spKnob || (Options() & (nbSlideKnob | nbSlideKnobOnly)))) {
        int32_t Start, Track, Knob;
        Layout(Start, Track, Knob);
        TRect KR = KnobRect();
        int32_t KStart = FOrientation == trHorizontal ? KR.Left : KR.Top;
        // A press on the track first brings the knob's middle under the pointer.
        FGrab = Part == spKnob ? Along(TPoint{X, Y}) - KStart : Knob / 2;
        FDrag = dmAbsolute;
        TakeCapture();
        // Runs the drag step at once, so a press on the track moves the knob without waiting for
        // the pointer to move. FDrag has to be set already, since MouseMove chooses its branch by
        // it.
        MouseMove(Shift, X, Y);
    } else {
        POINT P{X, Y};
        ::ClientToScreen(Handle(), &P);
        // The relative drag works in screen coordinates. If it cannot begin, FDrag is still dmNone
        // and the capture has not been taken, so nothing needs undoing.
        if (!BeginRelativeDrag(this, TPoint{P.x, P.y}, Shift)) return;
        FDrag = dmRelative;
        // With a linked scroller the drag moves that one, so the starting value must come from its
        // model.
        TScrollerModel& Target = FLinked ? FLinked->FValues : FValues;
        FDragValue = Target.Position();
        TakeCapture();
    }
    UpdateParts();
}

void TQuickScroller::MouseMove(TShiftState Shift, int X, int Y)
{
    TQuickBorderedControl::MouseMove(Shift, X, Y);
    TRect C = GetClientRect();
    UpdateHover(TPoint{X, Y}, X >= C.Left && X < C.Right && Y >= C.Top && Y < C.Bottom);
    if (FDrag == dmAbsolute) {
        int32_t Start, Track, Knob;
        Layout(Start, Track, Knob);
        // Taking off the track's start and the grab distance leaves the knob's own offset in the
        // track, which is what the model converts.
        double V = FValues.ValueAtOffset(Track, Knob, Along(TPoint{X, Y}) - Start - FGrab);
        if (Options() & nbReversed) V = MoveMax() - (V - MoveMin());
        FValues.MoveTo(V, true, mfSmooth | mfSpeedSample);
    } else if (FDrag == dmEdge) {
        int32_t Start, Track, Knob;
        Layout(Start, Track, Knob);
        // With Start 17, FGrab 2, a scale of 1 and MoveMin 0, a pointer at 69 puts the edge at the
        // value 50.
        double V = MoveMin() + (Along(TPoint{X, Y}) - FGrab - Start) * FEdgeScale;
        FValues.ApplySelection(FDragValue, V, true, mfSmooth | mfSpeedSample);
    } else if (FDrag == dmRelative) {
        TPoint D = RelativeDragStep();
        int32_t Delta = FOrientation == trHorizontal ? D.X : D.Y;
        if (Delta == 0) return;
        TQuickScroller* Target = FLinked ? FLinked : this;
        // The value runs against the pointer, as if the content itself were dragged: 5 pixels
        // right at a speed of 2 lowers it by 10. The sum is kept in FDragValue, so smoothing that
        // lags behind does not distort it.
        FDragValue -= Delta * double(FMoveSpeed);
        // Without the limit, travel past an end would pile up and have to be undone before a
        // reversed drag showed any effect.
        FDragValue = std::clamp(FDragValue, Target->Min(), Target->Max());
        Target->FValues.MoveTo(FDragValue, true, mfSmooth | mfSpeedSample);
    }
}

void TQuickScroller::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (FArrowDown >= 0) {
        // Windows sends WM_CAPTURECHANGED from within ReleaseCapture, so Dispatch may already have
        // stopped the arrow; the StopArrow below then returns at once.
        if (GetCapture() == Handle()) ReleaseCapture();
        StopArrow();
        return;
    }
    EndDrag(true);
}

void TQuickScroller::EndDrag(bool Release)
{
    if (FDrag == dmNone) return;
    TDragMode Was = FDrag;
    // Cleared before the capture is released, because the resulting WM_CAPTURECHANGED calls
    // EndDrag(true). With FDrag still set, that nested call would report a release even when
    // Release is false.
    FDrag = dmNone;
    if (Was == dmRelative) EndRelativeDrag();
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    if (Release) {
        // The release goes to the scroller whose model the drag moved.
        TQuickScroller* Target = (Was == dmRelative && FLinked) ? FLinked : this;
        Target->FValues.ReleaseScroller();
    }
    UpdateParts();
}

bool TQuickScroller::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TQuickBorderedControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (!Enabled()) return false;
    UINT Lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0)) Lines = 3;
    double D = FValues.WheelDistance(WheelDelta, Lines, (Shift & ssDouble) != 0);
    // A wheel message that yields no distance still counts as handled.
    if (D == 0) return true;
    // A positive distance lowers the position, which is why TowardsMin below starts from D > 0. In
    // a reversed scroller the same movement flashes arrow 1 instead of arrow 0.
    FValues.MoveTo(Position() - D, true, mfSmooth);
    // The arrow in the direction of travel flashes pressed.
    bool TowardsMin = (D > 0) != ((Options() & nbReversed) != 0);
    TQuickScrollerBtn* Flash = FArrows[TowardsMin ? 0 : 1];
    // A held arrow keeps its pressed look; the flash is left out while one is down.
    if (FArrowDown < 0) {
        FArrows[TowardsMin ? 1 : 0]->SetDown(false);
        Flash->SetDown(true);
        Flash->FlashFX(true);
        // The flash ends by itself; the window's own timer keeps the shared
        // scroller timer free for a held arrow.
        if (HandleAllocated()) SetTimer(Handle(), FlashTimerId, 150, nullptr);
    }
    UpdateParts();
    // A wheel step is a gesture of its own, so the release follows at once instead of waiting for
    // a button or key.
    FValues.ReleaseScroller();
    return true;
}

// --- keys ---------------------------------------------------------------------------------------------

namespace {
// KeyDown and KeyUp share this list, so a key that scrolls also reports its release. A key added
// to the switch in KeyDown has to be added here as well.
bool ScrollerKey(WORD Key)
{
    switch (Key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_RIGHT:
    case VK_UP: case VK_DOWN: case VK_INSERT:
        return true;
    default:
        return false;
    }
}
}  // namespace

void TQuickScroller::KeyDown(WORD& Key, TShiftState Shift)
{
    TQuickBorderedControl::KeyDown(Key, Shift);
    // A key the base class has consumed by setting it to 0 is not in the list and ends here.
    if (!ScrollerKey(Key) || !Enabled()) return;
    double P = Position(), Line = std::fabs(LineSize());
    // The keys act on values, not on screen directions, so Left and Up do the same in either
    // orientation. The target is not limited here and may lie outside the range when it reaches
    // the model.
    switch (Key) {
    case VK_PRIOR: P -= PageSize(); break;
    case VK_NEXT: P += PageSize(); break;
    case VK_END: P = Max(); break;
    case VK_HOME: P = Min(); break;
    case VK_LEFT: case VK_UP: P -= Line; break;
    case VK_RIGHT: case VK_DOWN: P += Line; break;
    case VK_INSERT: P = (Min() + Max()) / 2; break;
    }
    FValues.MoveTo(P, true, mfSmooth);
    Key = 0;
}

void TQuickScroller::KeyUp(WORD& Key, TShiftState Shift)
{
    TQuickBorderedControl::KeyUp(Key, Shift);
    if (ScrollerKey(Key)) {
        // Held keys repeat KeyDown without a KeyUp between, so reporting the release here makes
        // one gesture of the whole repetition.
        FValues.ReleaseScroller();
        Key = 0;
    }
}

// --- messages -----------------------------------------------------------------------------------------

void TQuickScroller::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // The reply 1 is DLGC_WANTARROWS: without it a dialog would use the arrow keys to move the
        // focus.
        Message.Result = 1;
        return;
    case WM_TIMER:
        if (Message.WParam == FlashTimerId) {
            // A window timer repeats until it is killed, and one tick is enough to end the flash.
            // An arrow held down in the meantime stays pressed.
            KillTimer(Handle(), FlashTimerId);
            for (int I = 0; I < 2; ++I)
                if (FArrowDown != I) FArrows[I]->SetDown(false);
            Message.Result = 0;
            return;
        }
        break;
    case CM_MOUSELEAVE:
        UpdateHover(TPoint{}, false);
        break;
    case WM_CAPTURECHANGED:
        // Whoever took the capture ends the gesture: the pointer shows again.
        if (HWND(Message.LParam) != Handle()) {
            if (FArrowDown >= 0) StopArrow();
            EndDrag(true);
        }
        break;
    default:
        break;
    }
    TQuickBorderedControl::Dispatch(Message);
}

