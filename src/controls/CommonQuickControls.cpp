#include "controls/CommonQuickControls.h"

#include "formlib/Graphics.h"
#include "graphics/BtnFrames_win.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBText.h"
#include "base/Debug.h"
#include "system/OptionalFunctions.h"
#include "system/QuickRegistry.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "display/SettingsChanged.h"
#include "text/AnimationTimer.h"
#include "text/QuickFont.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

// Far enough that no text reaches it: the edge a text may grow towards.
constexpr int32_t Far = 1048576;
// Moves fractional edges outwards before rounding, so that a partly covered pixel counts as
// covered: a right edge of 2.1 becomes 3, a left edge of 2.9 becomes 2.
constexpr double JustBelowHalf = 0.49999999999999994;

constexpr uint32_t TextNoPrefix = 0x8000;
// Isolates the vertical placement bits of the text flags, which SetOptions sets to 0x18 or 0x20 or
// leaves at 0.
constexpr uint32_t TextVMask = 0x38;

// True for either kind of automatic sizing: loAutoSize fits width and height, loAutoWidth the
// width alone.
bool AutoSizing(TQuickLabelOptions O)
{
    return O & (LabelOption(loAutoSize) | LabelOption(loAutoWidth));
}

// The cast relies on wchar_t having 16 bits on Windows. The pointer is valid only while the string
// lives unchanged.
const char16_t* Text16(const std::wstring& S) { return reinterpret_cast<const char16_t*>(S.c_str()); }

// The platform's colour order (red low) to a pixel colour word, opaque.
uint32_t PixelColor(uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

// A colour value of the form library as plain RGB: system colours resolved.
uint32_t PlainRGB(TColor C) { return uint32_t(ColorToRGB(C)) & 0xFFFFFF; }

// --- rounded fills: no rounded-rectangle fill exists among the bitmap
// primitives, so the label builds its shapes from one-row spans.

enum : uint8_t { CornerTL = 1, CornerTR = 2, CornerBL = 4, CornerBR = 8 };

// How much of the row band [Y0, Y0 + 1) lies right of the circle's left
// edge at column X, for a corner whose circle centre is (CX, CY), averaged
// over a few sample rows.
double CornerCoverage(double X, double Y0, double CX, double CY, double Radius, bool LeftSide)
{
    // For radius 4, centre (4, 4) and pixel (2, 0), the four rows cover 0, 0.69, 1 and 1 of the
    // pixel, so the result is about 0.67.
    constexpr int Samples = 4;
    double Sum = 0;
    for (int S = 0; S < Samples; ++S) {
        double Y = Y0 + (S + 0.5) / Samples;
        double DY = std::fabs(Y - CY);
        if (DY >= Radius) continue;
        double Half = std::sqrt(Radius * Radius - DY * DY);
        double Edge0 = LeftSide ? CX - Half : X;
        double Edge1 = LeftSide ? X + 1 : CX + Half;
        double Lo = LeftSide ? std::max(X, Edge0) : X;
        double Hi = LeftSide ? Edge1 : std::min(X + 1, Edge1);
        // A pixel wholly outside the circle makes Hi - Lo negative; the clamp counts it as 0.
        Sum += std::clamp(Hi - Lo, 0.0, 1.0);
    }
    return Sum / Samples;
}

// Works row by row: partly covered corner pixels are blended one at a time, and the rest of the
// row is filled as one solid span. A corner whose bit is clear in Corners stays square.
void FillRounded(TDIB& Dib, const TRect& R, int32_t Radius, uint8_t Corners, uint32_t C)
{
    // Half the shorter side is the limit, so opposite corners cannot overlap: a 10 by 6 rectangle
    // gets a radius of at most 3.
    Radius = std::min({Radius, R.Width() / 2, R.Height() / 2});
    if (Radius <= 0 || !Corners) {
        Dib.FillRect(R, C, 256);
        return;
    }
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
        const bool TopBand = Y < R.Top + Radius, BottomBand = Y >= R.Bottom - Radius;
        const bool RoundLeft = (TopBand && (Corners & CornerTL)) || (BottomBand && (Corners & CornerBL));
        const bool RoundRight = (TopBand && (Corners & CornerTR)) || (BottomBand && (Corners & CornerBR));
        // Between the two bands no corner is rounded, so the value chosen there is not used.
        const double CY = TopBand ? R.Top + Radius : R.Bottom - Radius;
        int32_t L = R.Left, Rt = R.Right;
        if (RoundLeft) {
            const double CX = R.Left + Radius;
            for (int32_t X = R.Left; X < R.Left + Radius; ++X) {
                double Cov = CornerCoverage(X, Y, CX, CY, Radius, true);
                // Coverage only grows towards the inside, so the first full pixel ends the scan. L
                // has then passed every blended or blank pixel, and the solid span does not paint
                // over them.
                if (Cov >= 1) break;
                if (Cov > 0) Dib.FillRect({X, Y, X + 1, Y + 1}, C, int32_t(std::lrint(Cov * 256)));
                L = X + 1;
            }
        }
        if (RoundRight) {
            const double CX = R.Right - Radius;
            for (int32_t X = R.Right - 1; X >= R.Right - Radius; --X) {
                double Cov = CornerCoverage(X, Y, CX, CY, Radius, false);
                if (Cov >= 1) break;
                if (Cov > 0) Dib.FillRect({X, Y, X + 1, Y + 1}, C, int32_t(std::lrint(Cov * 256)));
                Rt = X;
            }
        }
        if (L < Rt) Dib.FillRect({L, Y, Rt, Y + 1}, C, 256);
    }
}

int32_t LineWidthOf(TQuickGraphicControl* C)
{
    // Without a canvas or metrics a line counts as one pixel, so the corner radii still have a
    // size.
    TQuickControlCanvasEx* Canvas = C->QuickCanvas();
    return Canvas && Canvas->Metrics ? Canvas->Metrics->LineWidth : 1;
}

} // namespace

// --- TQuickLabel ------------------------------------------------------------------

TQuickLabel::TQuickLabel(TComponent* AOwner) : TQuickGraphicControl(AOwner)
{
    QuickFont();
    SetNoFlicker(true);
    SetBounds(Left(), Top(), 64, 16);
    // Goes through the setter so that transparency, mouse solidity and text flags are derived from
    // the option; any fitting starts from the bounds just set.
    SetOptions(LabelOption(loAutoSize));
}

void TQuickLabel::SetStyle(TQuickLabelStyle Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    Invalidate();
}

void TQuickLabel::SetLayout(TTextLayout Value)
{
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

void TQuickLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    // The alignment is part of the text flags, so the options are applied again. While loHCenter
    // is set, this puts the alignment back to centre.
    SetOptions(FOptions);
}

void TQuickLabel::SetOptions(TQuickLabelOptions Value)
{
    // There is no early exit for an equal value: SetAlignment passes the current options just to
    // have the flags rebuilt.
    FOptions = Value;
    SetTransparent(HasOption(loTransparent));
    SetSolid(!HasOption(loNoClicks));
    if (HasOption(loHCenter)) FAlignment = taCenter;
    // The two lowest bits hold the alignment: 0 left, 1 right, 2 centre. A centred label with word
    // wrap and no other option ends up with 0x8000 + 2 + 0x800 = 0x8802.
    uint32_t F = TextNoPrefix + (FAlignment == taRightJustify ? 1 : FAlignment == taCenter ? 2 : 0);
    if (HasOption(loWordWrap)) F += 0x800;
    if (HasOption(loEndEllipsis)) F += 0x40;
    if (HasOption(loPathEllipsis)) F += 0x100;
    // The upper variant wins when both vertical centring options are set, so the two values are
    // never added together.
    if (HasOption(loVCenterUpper)) F += 0x20;
    else if (HasOption(loVCenter)) F += 0x18;
    if (HasOption(loKeepInside) && FAlignment != taCenter) F += 0x2000000;
    FTextFlags = F;
    if (HasQuickFont()) {
        Invalidate();
        AutoSizeLabel();
    }
}

void TQuickLabel::Paint()
{
    TDIB* Dib = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!Dib) return;
    TRect R = Bounds(0, 0, Width(), Height());
    const uint32_t C = PlainRGB(Color());

    if (!HasOption(loTransparent)) {
        const int32_t LW = LineWidthOf(this);
        switch (FStyle) {
        case QL_Rounded: FillRounded(*Dib, R, 4 * LW, CornerTL | CornerTR | CornerBL | CornerBR, PixelColor(C)); break;
        case QL_RoundedTop: FillRounded(*Dib, R, 4 * LW, CornerTL | CornerTR, PixelColor(C)); break;
        case QL_RoundedBottom: FillRounded(*Dib, R, 4 * LW, CornerBL | CornerBR, PixelColor(C)); break;
        case QL_RoundedSubtle:
            FillRounded(*Dib, R, 2 * LW, CornerTL | CornerTR | CornerBL | CornerBR, PixelColor(C));
            break;
        default: Dib->FillRect(R, PixelColor(C), 256);
        }
    }

    const std::wstring& Text = Caption();
    // Leaves only after the background is painted, so an opaque label without text still shows its
    // fill.
    if (Text.empty() || !HasQuickFont()) return;
    TQuickFont& Font = *QuickFont();

    // A growing text may run past the edge it grows towards.
    if (AutoSizing(FOptions)) {
        // Only the text box is stretched; the background above has already used the true bounds.
        if (FAlignment == taRightJustify) R.Left = -Far;
        else if (FAlignment == taLeftJustify) R.Right = Far;
    }
    // Keeps the bottom row free for the highlight, which is drawn one pixel lower than the text.
    if (HasOption(loShowDisabled)) R.Bottom -= 1;
    if (!HasOption(loNoMoveUp)) R.Top -= 1;

    TDoubleRect T{R.Left + double(TextShiftX), double(R.Top), R.Right + double(TextShiftX), double(R.Bottom)};
    uint32_t TextColour;
    const int32_t FontColor = Font.Color();
    // System colours are resolved; -1 (not set) is what the font reports.
    if (FontColor < 0 && FontColor != -1) TextColour = PixelColor(PlainRGB(FontColor));
    else TextColour = Font.GetColorARGB();

    if (HasOption(loShowDisabled)) {
        uint32_t Dark, Light;
        EngraveColors(C, 86, 60, Dark, Light);
        // The highlight goes first, shifted right and down, so that the dark text drawn after it
        // lies on top and leaves only a light rim.
        TDoubleRect Highlight{T.Left + 2.0 / 3, T.Top + 1, T.Right + 2.0 / 3, T.Bottom + 1};
        DrawTextF(*Dib, Font, Text16(Text), Highlight, FTextFlags, PixelColor(Light), 256);
        TextColour = PixelColor(Dark);
    }
    DrawTextF(*Dib, Font, Text16(Text), T, FTextFlags, TextColour, TextOpacity);
}

// Works out, in the label's own coordinates, the area its painting may touch, and informs the
// parent only when that area has changed.
void TQuickLabel::UpdateOutsideRect()
{
    const TRect Old = FOutsideRect;
    const TRect R = Bounds(0, 0, Width(), Height());
    TRect O = R;
    const std::wstring& Text = Caption();
    if (AutoSizing(FOptions) && !Text.empty() && HasQuickFont()) {
        const uint32_t H = FTextFlags & 3, V = FTextFlags & TextVMask;
        // Starts from the bounds and opens only the sides towards which the text may grow. The
        // measuring call takes Box along, and the text's extent is read back from it.
        TDoubleRect Box{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
        if (H != 0) Box.Left -= Far;        // not to the left of a left-aligned text
        if (H != 1) Box.Right += Far;       // not to the right of a right-aligned one
        if (V != 0) Box.Top -= Far;         // upward only with vertical centring
        if (V != 0x10) Box.Bottom += Far;   // not downward for a bottom-aligned text
        const uint32_t Flags =
            FTextFlags + 0x80000 + (HasOption(loAutoSize) ? 0x300000u : 0x200000u);
        // A bitmap without pixels is measured in the label's coordinates.
        TDIB Measure;
        DrawTextF(Measure, *QuickFont(), Text16(Text), Box, Flags, 0, 256);
        O = TRect{RoundHalfEven(Box.Left - JustBelowHalf), RoundHalfEven(Box.Top - JustBelowHalf),
                  RoundHalfEven(Box.Right + JustBelowHalf), RoundHalfEven(Box.Bottom + JustBelowHalf)};
        if (HasOption(loShowDisabled)) O.Bottom += 1;
    } else {
        // A label that does not size itself, or has nothing to measure, claims its bounds plus one
        // column on either side.
        O = TRect{R.Left - 1, R.Top, R.Right + 1, R.Bottom};
    }
    // An opaque label fills its whole bounds, so the area must include them even where the text is
    // smaller.
    if (!HasOption(loTransparent)) {
        O.Left = std::min(O.Left, R.Left);
        O.Top = std::min(O.Top, R.Top);
        O.Right = std::max(O.Right, R.Right);
        O.Bottom = std::max(O.Bottom, R.Bottom);
    }
    if (O == Old) return;
    // The old area first, while GetRect_Outside still answers it.
    if (Parent() && Visible()) InvalidateOutside(this);
    FOutsideRect = O;
    if (Parent()) {
        // The parent's paint list is marked even while the label is hidden; only the repainting
        // depends on visibility.
        MarkPaintListStale(Parent());
        if (Visible()) InvalidateOutside(this);
    }
}

void TQuickLabel::AutoSizeLabel()
{
    // While a form description is being read, the properties arrive one by one; Loaded makes up
    // for the fitting skipped here.
    if (ComponentState() & (csLoading | csReading)) return;
    // Without a font name nothing can be measured, but the painted area
    // must still follow the bounds a form description gave.
    if (AutoSizing(FOptions) && HasQuickFont() && !QuickFont()->Name().empty()) {
        int32_t W = 0, H = 0;
        QuickFont()->TextExtent(Text16(Caption()), W, H, (FTextFlags & 0x2000000) + 0x308000);
        if (HasOption(loAutoSize)) {
            if (HasOption(loShowDisabled)) H += 1;
        } else {
            // With loAutoWidth alone the measured height is dropped and the present one kept.
            H = Height();
        }
        int32_t L = Left();
        // Keeps the aligned edge in place: at left 100 and width 50, a new width of 70 gives left
        // 80 when right-aligned (right edge still 150) and 90 when centred.
        if (FAlignment == taRightJustify) L = Left() + Width() - W;
        else if (FAlignment == taCenter) L = Left() - (W - Width()) / 2;
        SetBounds(L, Top(), W, H);
    }
    // Also needed when the bounds come out the same, since the text or its flags may have changed
    // the painted area.
    UpdateOutsideRect();
}

void TQuickLabel::Loaded()
{
    TQuickGraphicControl::Loaded();
    AutoSizeLabel();
}

void TQuickLabel::ChangeScale(int M, int D)
{
    const TQuickLabelOptions Saved = FOptions;
    // The sizing bits are off while the inherited scaling runs, so that a font change in it does
    // not refit the label halfway. FOptions is written directly to leave the flags alone, restored
    // even after an exception, and one fit follows at the end.
    FOptions &= TQuickLabelOptions(~(LabelOption(loAutoSize) | LabelOption(loAutoWidth)));
    try {
        TQuickGraphicControl::ChangeScale(M, D);
    } catch (...) {
        FOptions = Saved;
        throw;
    }
    FOptions = Saved;
    AutoSizeLabel();
}

void TQuickLabel::Resize()
{
    TQuickGraphicControl::Resize();
    // Only the area is updated here; refitting would set the bounds again from within a bounds
    // change.
    UpdateOutsideRect();
}

void TQuickLabel::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The inherited handling comes first, so the label is measured after the base class has
        // dealt with the new text or font.
        TQuickGraphicControl::Dispatch(Message);
        if (HasQuickFont()) {
            Invalidate();
            AutoSizeLabel();
        }
        return;
    default: TQuickGraphicControl::Dispatch(Message);
    }
}

// --- TCustomSelector --------------------------------------------------------------

TCustomSelector::TCustomSelector(TComponent* AOwner) : TQuickGraphicControl(AOwner)
{
    // Marks that no click is pending; CommitClick does nothing until SetClickValue replaces it.
    ClickValue = NoClickValue;
    FHighVisibility = HV_OnDown;
}

void TCustomSelector::SetClickValue(int32_t V) { ClickValue = V; }

int64_t TCustomSelector::SetRangeBound(bool IsMax, int32_t V)
{
    (IsMax ? RangeMax : RangeMin) = V;
    // Subtracting in 64 bits keeps the widest range exact: -2147483648 to 2147483647 gives
    // 4294967295.
    const int64_t D = int64_t(RangeMax) - RangeMin;
    // Holds the reciprocal of the range, 0.005 for 0 to 200. An empty or reversed range gives 0
    // instead of a division by zero.
    RangeScale = D > 0 ? 1.0 / double(D) : 0.0;
    return D;
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Value) { FHighVisibility = Value; }

void TCustomSelector::CommitClick()
{
    if (ClickValue == NoClickValue) return;
    // Selecting comes before the notification, so the handler runs once Select has been given the
    // value.
    Select(ClickValue, true);
    if (OnChange) OnChange(this);
}

// --- TQuickBorderedControl ----------------------------------------------------------

TQuickBorderedControl::TQuickBorderedControl(TComponent* AOwner) : TExtraQuickCustomControl(AOwner)
{
    FBorderStyle = bsNone;
    SetBevelDepth(86);
}

// True when another control is the paint root. The window then leaves its frame size and border
// painting to the inherited handling or to that root.
bool TQuickBorderedControl::PaintedByRoot()
{
    TPoint Offset{};
    return FindPaintRoot(this, Offset) != this;
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle Value)
{
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    if (!PaintedByRoot() && HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TQuickBorderedControl::SetBevelDepth(int32_t Value)
{
    FBevelDepth = Value;
    const TColor Back = GetParentBackColor(this);
    // Without a parent the "no colour" word stays as it is.
    const uint32_t Base = Parent() ? PlainRGB(Back) : uint32_t(Back);
    // The colours are kept for PaintBorder, which does not derive them again. They depend on the
    // parent's colour, so Dispatch calls this setter whenever that colour changes.
    FBevelColors.Base = Base;
    FBevelColors.Strength = float(Value);
    EngraveColors(Base, float(Value), float(Value), FBevelColors.Dark, FBevelColors.Light);
    Invalidate();
}

// Draws the frame through a window DC, whose origin is the window's top left corner, and clips the
// client area out so that its content is not overdrawn.
void TQuickBorderedControl::PaintBorder(HRGN Update)
{
    HWND W = Handle();
    RECT WR{}, CR{};
    GetWindowRect(W, &WR);
    ::GetClientRect(W, &CR);
    POINT Origin{0, 0};
    ::ClientToScreen(W, &Origin);
    // The client area's offset inside the window: with the window at (100, 100) and the client
    // origin at (102, 102), both values are 2.
    const int32_t CX = Origin.x - WR.left, CY = Origin.y - WR.top;
    HDC DC = GetWindowDC(W);
    if (!DC) return;
    bool Empty = false;
    // WM_NCPAINT passes 1 for the whole frame, otherwise a region in screen coordinates. That
    // region is copied, because it is not ours to change, then moved to window coordinates and
    // reduced by the client area.
    if (Update && Update != reinterpret_cast<HRGN>(1)) {
        HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
        HRGN Client = CreateRectRgn(CX, CY, CX + CR.right, CY + CR.bottom);
        CombineRgn(Rgn, Update, nullptr, RGN_COPY);
        OffsetRgn(Rgn, -WR.left, -WR.top);
        const int Kind = CombineRgn(Rgn, Rgn, Client, RGN_DIFF);
        Empty = Kind == NULLREGION || Kind == ERROR;
        // The DC takes a copy of the clip region, so both regions can be deleted straight
        // afterwards.
        if (!Empty) ExtSelectClipRgn(DC, Rgn, RGN_AND);
        DeleteObject(Client);
        DeleteObject(Rgn);
    } else {
        ExcludeClipRect(DC, CX, CY, CX + CR.right, CY + CR.bottom);
    }
    if (!Empty) {
        TColorScheme S;
        SetScheme(S, FBevelColors.Base, FBevelColors.Strength);
        // The edge colours computed by SetBevelDepth replace those SetScheme has put in.
        S.Dark = FBevelColors.Dark;
        S.Light = FBevelColors.Light;
        TCanvas Canvas;
        Canvas.SetHandle(DC);
        DrawBorderDC(FBorderStyle, Canvas, TRect{0, 0, WR.right - WR.left, WR.bottom - WR.top}, S);
        // The canvas only borrows the DC; it is detached before going out of scope, which leaves
        // the release to ReleaseDC.
        Canvas.SetHandle(nullptr);
    }
    ReleaseDC(W, DC);
}

void TQuickBorderedControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        if (PaintedByRoot()) {
            TExtraQuickCustomControl::Dispatch(Message);
            return;
        }
        const int32_t B = BorderWidthOf(FBorderStyle);
        // With a nonzero WParam the message carries a parameter block whose first rectangle is the
        // proposed window; otherwise it carries a single rectangle. Both are shrunk in place.
        RECT* R = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                 : reinterpret_cast<RECT*>(Message.LParam);
        if (R) {
            R->left += B;
            R->top += B;
            // Keeps a tiny window from turning inside out: with width 3 and border 2 the left edge
            // is 2, and the right edge becomes 2 instead of 1.
            R->right = std::max(R->left, R->right - B);
            R->bottom = std::max(R->top, R->bottom - B);
        }
        Message.Result = 0;
        return;
    }
    // The whole window counts as client area, the border included, so the mouse gets client
    // messages everywhere.
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    case WM_NCPAINT:
        Message.Result = 0;
        if (FBorderStyle != bsNone && !PaintedByRoot()) PaintBorder(reinterpret_cast<HRGN>(Message.WParam));
        return;
    case CM_PARENTCOLORCHANGED:
        TExtraQuickCustomControl::Dispatch(Message);
        // The depth is unchanged; the call recomputes the bevel colours from the parent's new
        // colour.
        SetBevelDepth(FBevelDepth);
        return;
    default: TExtraQuickCustomControl::Dispatch(Message);
    }
}

// --- relative dragging --------------------------------------------------------------

TRelativeDragState RelativeDrag;

namespace {

// Lets start-up run once; shutdown clears it, so the module can be started again.
bool Started = false;

TRect Shrunk(TRect R, int32_t By) { return TRect{R.Left + By, R.Top + By, R.Right - By, R.Bottom - By}; }

TRect CursorClip()
{
    RECT R{};
    if (!GetClipCursor(&R)) return TRect{};
    return TRect{R.left, R.top, R.right, R.bottom};
}

} // namespace

bool BeginRelativeDrag(TControl*, TPoint P, TShiftState Shift)
{
    // One drag at a time: a second begin returns false and leaves the running one untouched.
    if (RelativeDrag.Active) return false;
    // ShowCursor keeps a count, so this call needs exactly one ShowCursor(TRUE) in return;
    // EndRelativeDrag makes it, guarded by Active.
    ShowCursor(FALSE);
    RelativeDrag.Active = true;
    RelativeDrag.Start = RelativeDrag.Last = P;
    RelativeDrag.Mouse = !(Shift & (ssTouch | ssPen));
    // Touch and pen movement counts threefold: 10 pixels give a delta of 30.
    RelativeDrag.Speed = RelativeDrag.Mouse ? 1 : 3;
    RelativeDrag.Delta = {};
    TRect Limit{};
    MONITORINFO MI{};
    // GetMonitorInfoW fails unless the structure's size is filled in.
    MI.cbSize = sizeof(MI);
    if (GetMonitorInfoW(MonitorFromPoint(POINT{P.X, P.Y}, MONITOR_DEFAULTTONEAREST), &MI))
        Limit = TRect{MI.rcMonitor.left, MI.rcMonitor.top, MI.rcMonitor.right, MI.rcMonitor.bottom};
    RECT Clip{};
    if (GetClipCursor(&Clip)) {
        Limit.Left = std::max<int32_t>(Limit.Left, Clip.left);
        Limit.Top = std::max<int32_t>(Limit.Top, Clip.top);
        Limit.Right = std::min<int32_t>(Limit.Right, Clip.right);
        Limit.Bottom = std::min<int32_t>(Limit.Bottom, Clip.bottom);
    }
    // The margin makes the cursor wrap before it is stopped at an edge, where movement could no
    // longer be measured: a monitor from 0 to 1920 gives 32 to 1888.
    RelativeDrag.Limit = Shrunk(Limit, 32);
    return true;
}

TPoint RelativeDragStep()
{
    TRelativeDragState& D = RelativeDrag;
    D.Delta = {};
    if (!D.Active) return D.Delta;
    try {
        POINT Now{};
        // On failure Last is kept, so the next successful step includes the movement missed here.
        if (!GetPhysicalCursor(Now)) return D.Delta;
        TPoint Cur{Now.x, Now.y};
        // Old minus new, so moving left or up is positive: from (500, 400) to (490, 405) a mouse
        // gives (10, -5).
        D.Delta = TPoint{(D.Last.X - Cur.X) * D.Speed, (D.Last.Y - Cur.Y) * D.Speed};
        if (D.Mouse) {
            const TRect& L = D.Limit;
            TPoint W = Cur;
            // Wraps to the opposite side and keeps the overshoot: with limits 32 and 1888, X 30
            // becomes 1886 and X 1890 becomes 34. The delta is already taken, so the jump does not
            // count as movement.
            if (W.X < L.Left) W.X = L.Right + W.X - L.Left;
            else if (W.X > L.Right) W.X = W.X + L.Left - L.Right;
            if (W.Y < L.Top) W.Y = L.Bottom + W.Y - L.Top;
            else if (W.Y > L.Bottom) W.Y = W.Y + L.Top - L.Bottom;
            // The next step measures from where the cursor now is.
            if (!(W == Cur)) SetPhysicalCursor(W.X, W.Y);
            Cur = W;
        }
        D.Last = Cur;
    } catch (...) {
        ReportException(L"RelativeDragStep");
        D.Delta = {};
    }
    return D.Delta;
}

void EndRelativeDrag()
{
    // Without a running drag nothing happens, which lets shutdown call this unconditionally.
    if (!RelativeDrag.Active) return;
    // The cursor goes back to its starting point while still hidden, so the user does not see it
    // jump.
    if (RelativeDrag.Mouse) SetPhysicalCursor(RelativeDrag.Start.X, RelativeDrag.Start.Y);
    ShowCursor(TRUE);
    RelativeDrag.Active = false;
}

// --- module start-up ----------------------------------------------------------------

double SmoothingCoefficient = 1;

double SmoothingCoefficientFor(int32_t Factor, double PeriodMs)
{
    if (Factor <= 0) return 1;
    return 1 - std::exp(std::log(0.01) * PeriodMs / (Factor * 1.07421875));
}

namespace {

void UpdateSmoothingCoefficient() { SmoothingCoefficient = SmoothingCoefficientFor(SmoothingFactor, AnimationInterval); }

void SmoothingSettingsChanged(uint32_t Changes)
{
    if (Changes & scSmoothing) UpdateSmoothingCoefficient();
}

} // namespace

void ReadHighVisibilitySetting()
{
    try {
        HighVisibility = ReadHighVisibility(false, GUISettingsKey);
    } catch (...) {
        ReportException(L"reading High Visibility");
        HighVisibility = false;
    }
}

void CommonControlsStartup()
{
    if (Started) return;
    Started = true;
    // The display metrics' settings read passes this value by; the common
    // controls own it and read it here.
    ReadHighVisibilitySetting();
    RelativeDrag = TRelativeDragState{};
    RelativeDrag.Limit = Shrunk(CursorClip(), 32);
    SubscribeSettingsChanged(SmoothingSettingsChanged);
    UpdateSmoothingCoefficient();
}

void CommonControlsShutdown()
{
    UnsubscribeSettingsChanged(SmoothingSettingsChanged);
    EndRelativeDrag();
    Started = false;
}
