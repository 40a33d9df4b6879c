#include "forms/WPControl.h"

#include "forms/WPForms.h"
#include "graphics/DIBColors.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>

namespace {

// Not in every SDK's headers: the device context takes the window's
// clipping styles.
constexpr DWORD DcxUseStyle = 0x00010000;

// The form library's colour (red in the low byte) as an opaque pixel
// word; system colours are taken as they are, untranslated.
uint32_t PixelColor(TColor C)
{
    uint32_t V = uint32_t(C);
    // Swaps the red and blue bytes: 0x000000FF (red) becomes 0xFFFF0000. The top byte of the input
    // is dropped.
    return 0xFF000000u | ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

// Walks the tiles of a layout over (0, 0, W, H) up to the clip's right and
// bottom edge, calling Draw(X, Y, Source) with Source inside the bitmap.
// Bands that come out empty (insets that leave no middle band, an area
// narrower than its edge bands) are skipped, so every walk ends.
template <class TDraw>
void LayOutTiles(const TWallPaperLayout& L, int W, int H, const TRect& Clip, TDraw Draw)
{
    const int BW = L.Bitmap->Width(), BH = L.Bitmap->Height();
    const int BL = L.Border.Left, BT = L.Border.Top, BR = L.Border.Right, BB = L.Border.Bottom;
    const int XMax = std::min(Clip.Right, W), YMax = std::min(Clip.Bottom, H);
    const TRect Whole = Bounds(0, 0, BW, BH);

    // The first band takes the top edge and the first middle part in one piece, shifted by the
    // offset. The rows follow the same scheme as the columns below.
    int Y = 0, SY = -L.Offset.Y, TH = std::min(BH + L.Offset.Y, H) - BB;
    bool BottomBand = false;
    while (Y < YMax) {
        if (TH > 0) {
            // With a bitmap 100 wide, left and right insets of 10, no offset and W = 250, the
            // pieces are 90 wide from source 0, then 80 and 70 from source 10, then the right band
            // of 10 from source 90. They start at 0, 90, 170 and 240.
            int X = 0, SX = -L.Offset.X, TW = std::min(BW + L.Offset.X, W) - BR;
            bool RightBand = false;
            while (X < XMax) {
                if (TW > 0) {
                    // A source outside the bitmap (odd offsets or insets) is
                    // cut to it, moving the destination along.
                    TRect S = Bounds(SX, SY, TW, TH);
                    int DX = X, DY = Y;
                    if (S.Left < 0) { DX -= S.Left; S.Left = 0; }
                    if (S.Top < 0) { DY -= S.Top; S.Top = 0; }
                    S.Right = std::min(S.Right, Whole.Right);
                    S.Bottom = std::min(S.Bottom, Whole.Bottom);
                    if (!IsRectEmpty(S)) Draw(DX, DY, S);
                    // The step is the uncut width, so a source that was cut leaves the following
                    // tiles where they belong.
                    X += TW;
                }
                if (RightBand) break;
                if (X >= W - BR) {
                    SX = BW - BR;
                    TW = BR;
                    RightBand = true;
                } else {
                    SX = BL;
                    // The last middle tile is shortened to end where the right band starts.
                    TW = std::min(BW - BR - BL, (W - BR) - X);
                    if (TW <= 0) {
                        // No middle band: the right band still ends the row.
                        X = W - BR;
                        SX = BW - BR;
                        TW = BR;
                        RightBand = true;
                    }
                }
            }
            Y += TH;
        }
        if (BottomBand) break;
        if (Y >= H - BB) {
            SY = BH - BB;
            TH = BB;
            BottomBand = true;
        } else {
            SY = BT;
            TH = std::min(BH - BB - BT, (H - BB) - Y);
            if (TH <= 0) {
                Y = H - BB;
                SY = BH - BB;
                TH = BB;
                BottomBand = true;
            }
        }
    }
}

bool UsableBitmap(const TWallPaperLayout& L)
{
    return L.Bitmap && !L.Bitmap->GetEmpty() && L.Bitmap->Width() > 0 && L.Bitmap->Height() > 0;
}

}  // namespace

void DrawWallPaper(const TWallPaperLayout& Layout, HDC DC, int Width, int Height)
{
    if (!DC) return;
    RECT Box{};
    GetClipBox(DC, &Box);
    // Without a bitmap the clip box is filled with the owner's colour. With no owner either, the
    // device context is left as it was.
    if (!UsableBitmap(Layout)) {
        if (!Layout.Owner) return;
        if (auto* W = dynamic_cast<TWinControl*>(Layout.Owner)) {
            // A windowed owner lends its own brush, which must not be deleted here; the other
            // branch creates a brush and has to free it.
            W->Brush()->SetColor(W->Color());
            ::FillRect(DC, &Box, W->Brush()->Handle());
        } else {
            HBRUSH B = CreateSolidBrush(ColorToRGB(Layout.Owner->Color()));
            ::FillRect(DC, &Box, B);
            DeleteObject(B);
        }
        return;
    }
    TDIBmp* B = Layout.Bitmap;
    LayOutTiles(Layout, Width, Height, FromRECT(Box), [&](int X, int Y, const TRect& S) { B->DrawToDC(DC, X, Y, S); });
}

void DrawWallPaperDIB(const TWallPaperLayout& Layout, TDIB& Target, int Width, int Height, int FillAlpha)
{
    if (!UsableBitmap(Layout)) {
        // An alpha of 0 leaves the target's pixels alone, so whatever was drawn beneath stays
        // visible.
        if (FillAlpha > 0 && Layout.Owner) Target.FillRect(Target.ClipRect(), PixelColor(Layout.Owner->Color()), FillAlpha);
        return;
    }
    TDIBmp* B = Layout.Bitmap;
    LayOutTiles(Layout, Width, Height, Target.ClipRect(), [&](int X, int Y, const TRect& S) { B->DrawTo(Target, X, Y, S); });
}

void PaintWindowBorder(TWinControl* Control, HRGN UpdateRegion, const TWallPaperLayout& Layout, int FrameCount)
{
    if (!Control || !Control->HandleAllocated()) return;
    HWND H = Control->Handle();
    // A window device context has its origin at the window's outer corner and includes the
    // non-client area, so the rectangles below use window coordinates.
    HDC DC = GetDCEx(H, nullptr, DCX_WINDOW | DcxUseStyle);
    if (!DC) return;
    RECT Client, Win;
    GetClientRect(H, &Client);
    GetWindowRect(H, &Win);
    const POINT WinScreen{Win.left, Win.top};
    // Maps the window rectangle into client coordinates, which makes its left and top the negated
    // border. With a border of 5, Win.left is -5 and the client area starts at 5 in window
    // coordinates.
    MapWindowPoints(nullptr, H, reinterpret_cast<POINT*>(&Win), 2);
    // The client area in window coordinates, and the whole window.
    RECT C{-Win.left, -Win.top, -Win.left + Client.right, -Win.top + Client.bottom};
    RECT R{0, 0, Win.right - Win.left, Win.bottom - Win.top};

    // WM_NCPAINT passes 1 instead of a region when the whole frame needs painting; 0 is treated
    // the same way.
    if (reinterpret_cast<uintptr_t>(UpdateRegion) <= 1) {
        ExcludeClipRect(DC, C.left, C.top, C.right, C.bottom);
    } else {
        // The update region arrives in screen coordinates, so the client area is built in those
        // too before it is subtracted.
        HRGN ClientRgn = CreateRectRgn(WinScreen.x + C.left, WinScreen.y + C.top, WinScreen.x + C.right, WinScreen.y + C.bottom);
        HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
        int Kind = CombineRgn(Rgn, UpdateRegion, ClientRgn, RGN_DIFF);
        DeleteObject(ClientRgn);
        // The update touches nothing but the client area, or the regions could not be combined.
        // Both handles must still be released on this way out.
        if (Kind == NULLREGION || Kind == ERROR) {
            DeleteObject(Rgn);
            ReleaseDC(H, DC);
            return;
        }
        // Clipping needs window coordinates. The device context takes a copy of the region, so the
        // handle can be deleted right after.
        OffsetRgn(Rgn, -WinScreen.x, -WinScreen.y);
        ExtSelectClipRgn(DC, Rgn, RGN_AND);
        DeleteObject(Rgn);
    }

    if (Layout.Bitmap) {
        // The border shows the wallpaper from the window's outer corner.
        TWallPaperLayout L = Layout;
        // The stored offset serves the client area; kept here, it would shift the border's picture
        // against the client's.
        L.Offset = {0, 0};
        DrawWallPaper(L, DC, R.right, R.bottom);
    } else {
        for (int I = 0; I < FrameCount; ++I) {
            FrameRect(DC, &R, HBRUSH(GetStockObject(BLACK_BRUSH)));
            InflateRect(&R, -1, -1);
        }
        // Tests whether border is left inside the black frames. With one frame, a border of 1
        // stops here, while a border of 3 still gets its edges and fill.
        if (C.left > R.left) {
            uint32_t Base = uint32_t(Control->Color()), Dark = 0, Light = 0;
            ShadePair(Base, Dark, Light, 86);
            auto Fill = [DC](uint32_t Color, int L, int T, int Rt, int B) {
                RECT F{L, T, Rt, B};
                // An opaque text call without text fills the rectangle with the background colour,
                // so no brush has to be created.
                SetBkColor(DC, COLORREF(Color & 0xFFFFFF));
                ExtTextOutW(DC, 0, 0, ETO_OPAQUE, &F, nullptr, 0, nullptr);
            };
            // The light lines stop one pixel short, which leaves the top right and bottom left
            // corners to the dark lines.
            Fill(Light, R.left, R.top, R.right - 1, R.top + 1);
            Fill(Light, R.left, R.top, R.left + 1, R.bottom - 1);
            Fill(Dark, R.left, R.bottom - 1, R.right, R.bottom);
            Fill(Dark, R.right - 1, R.top, R.right, R.bottom);
            InflateRect(&R, -1, -1);
            // The client area is clipped out, so this fill colours just the rest of the border.
            Fill(Base, R.left, R.top, R.right, R.bottom);
        }
    }
    ReleaseDC(H, DC);
}

// --- TWPControl -----------------------------------------------------------------

namespace {

void WallPaperChanged(TDIB*, void* Data)
{
    static_cast<TWPControl*>(Data)->Invalidate();
}

}  // namespace

TWPControl::TWPControl(TComponent* AOwner) : TExtraQuickCustomControl(AOwner), FWallPaper(new TDIBmp)
{
    ControlStyle |= csAcceptsControls | csOpaque;
    // A change to the bitmap repaints the control through this callback. The layout shares the
    // pointer, but the control owns the bitmap.
    FWallPaper->OnChange = &WallPaperChanged;
    FWallPaper->OnChangeData = this;
    FLayout.Owner = this;
    FLayout.Bitmap = FWallPaper;
    FLayout.Border = {};
    FWindowBorder = {};
    SetParentShowHint(false);
    SetShowHint(true);
    FOptions = 0;
}

TWPControl::~TWPControl()
{
    // Unhooked before the deletion, so that no change notice can reach a control that is being
    // destroyed.
    FWallPaper->OnChange = nullptr;
    delete FWallPaper;
    FWallPaper = nullptr;
    FLayout.Bitmap = nullptr;
}

void TWPControl::SetWindowBorder(const TRect& Value)
{
    FWindowBorder = Value;
    // A left border of 5 gives an offset of -5, so the client area starts at bitmap column 5,
    // where the border's picture ends. The new border takes effect at the next WM_NCCALCSIZE;
    // nothing here requests one.
    FLayout.Offset = {-Value.Left, -Value.Top};
}

void TWPControl::SetWallPaper(const TDIB* Value)
{
    if (Value == FWallPaper) return;
    // Assigns into the existing bitmap object, which keeps the layout's pointer and the change
    // callback valid.
    FWallPaper->Assign(Value);
}

void TWPControl::Paint()
{
    // A handler replaces the wallpaper entirely.
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    TQuickControlCanvasEx* C = QuickCanvas();
    if (C && C->DIB) DrawWallPaperDIB(FLayout, *C->DIB, Width(), Height(), FillAlpha);
    else if (C) DrawWallPaper(FLayout, C->Handle(), Width(), Height());
}

void TWPControl::CreateParams(TCreateParams& Params)
{
    TExtraQuickCustomControl::CreateParams(Params);
    // With these class styles a resize would invalidate the whole client area.
    Params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TWPControl::ChangeScale(int M, int D)
{
    if (M != D) {
        if (FWallPaper) FWallPaper->SetPixelsPerInch(MetricsOf(this)->PPI);
        TRect& B = FLayout.Border;
        // Multiplies before dividing, and the division truncates: an inset of 5 scaled by 144/96
        // becomes 7.
        B = {B.Left * M / D, B.Top * M / D, B.Right * M / D, B.Bottom * M / D};
        FLayout.Offset = {FLayout.Offset.X * M / D, FLayout.Offset.Y * M / D};
    }
    TExtraQuickCustomControl::ChangeScale(M, D);
}

void TWPControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // Reports the background as erased, since painting covers it; a separate erase would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_MOVE:
        TExtraQuickCustomControl::Dispatch(Message);
        if (OnMove) OnMove(this);
        return;
    case WM_WINDOWPOSCHANGING:
        TExtraQuickCustomControl::Dispatch(Message);
        // Runs after the inherited handling, so the children follow the size as that handling left
        // it.
        if (Message.LParam) SnapChildren(*reinterpret_cast<WINDOWPOS*>(Message.LParam));
        return;
    case WM_NCCALCSIZE: {
        auto* R = reinterpret_cast<RECT*>(Message.LParam);
        // Both forms of this message begin with the proposed window rectangle, so shrinking it in
        // place yields the client area whatever WParam says.
        if (R) {
            R->left += FWindowBorder.Left;
            R->top += FWindowBorder.Top;
            R->right -= FWindowBorder.Right;
            R->bottom -= FWindowBorder.Bottom;
        }
        Message.Result = 0;
        return;
    }
    case WM_NCPAINT:
        if (FWindowBorder.Left || FWindowBorder.Top || FWindowBorder.Right || FWindowBorder.Bottom)
            PaintWindowBorder(this, reinterpret_cast<HRGN>(Message.WParam), FLayout, 1);
        Message.Result = 0;
        return;
    default: TExtraQuickCustomControl::Dispatch(Message); return;
    }
}

void TWPControl::SnapChildren(WINDOWPOS& Pos)
{
    if (!(FOptions & wpSnapChildren) || (Pos.flags & SWP_NOSIZE)) return;
    const int CX = Pos.cx, CY = Pos.cy;
    // The size before this change is the window's: the bounds fields may
    // already hold the new one.
    int OldW = Width(), OldH = Height();
    RECT WR;
    if (HandleAllocated() && GetWindowRect(Handle(), &WR)) {
        OldW = WR.right - WR.left;
        OldH = WR.bottom - WR.top;
    }
    if (CX == OldW && CY == OldH) return;
    bool Windowed = false;
    for (int I = 0; I < ControlCount() && !Windowed; ++I) Windowed = dynamic_cast<TWinControl*>(Controls(I)) != nullptr;
    if (!Windowed) return;
    bool Locked = false;
    bool LockTried = false;
    try {
        for (int I = ControlCount() - 1; I >= 0; --I) {
            auto* F = dynamic_cast<TCustomWPForm*>(Controls(I));
            if (!F || !F->ScreenSnap || F->Align() != alNone || F->Maximized()) continue;
            const bool Stretch = F->IsSizeable() && !F->GetCaptionized();
            const TRect B = F->BoundsRect();
            TRect R = B;
            // The left edge wins: a child that touches both sides stays at 0 and at most grows or
            // shrinks on its right.
            if (B.Left == 0) {
                if (Stretch && (F->Options() & wpSnapHResize)) R.Right += CX - OldW;
            } else if (B.Right == OldW) {
                if (Stretch && (F->Options() & wpSnapHResize)) {
                    R.Right = CX;
                    F->AdjustSizingRect(WMSZ_LEFT, R);
                }
                // Docks the child to the new right edge with the width it has now. When the panel
                // goes from 800 to 700, a child at 600..800 moves to 500..700; with horizontal
                // resizing it becomes 600..700, unless the sizing rules adjust the width.
                const int W = R.Width();
                R.Right = CX;
                R.Left = CX - W;
            }
            if (B.Top == 0) {
                if (Stretch && (F->Options() & wpSnapVResize)) R.Bottom += CY - OldH;
            } else if (B.Bottom == OldH) {
                if (Stretch && (F->Options() & wpSnapVResize)) {
                    R.Bottom = CY;
                    F->AdjustSizingRect(WMSZ_TOP, R);
                }
                const int H = R.Height();
                R.Bottom = CY;
                R.Top = CY - H;
            }
            if (R == B) continue;
            // The system locks one window at a time, so the lock is tried once, and not before a
            // child that asks for it really has to move.
            if (!LockTried && (F->Options() & wpNoFlickerSizing) && HandleAllocated()) {
                LockTried = true;
                Locked = LockWindowUpdate(Handle()) == TRUE;
            }
            const TRect& N = F->NCBorder();
            // Size snapping works on the client size, so the child's border is taken off first and
            // added back.
            int W = F->SnapWidth(R.Width() - N.Left - N.Right) + N.Left + N.Right;
            int H = F->SnapHeight(R.Height() - N.Top - N.Bottom) + N.Top + N.Bottom;
            F->SetBounds(R.Left, R.Top, W, H);
        }
    } catch (...) {
        // One child that cannot follow ends the snapping; the panel's own
        // resize goes on.
    }
    if (Locked) LockWindowUpdate(nullptr);
}

// --- key and wheel routing --------------------------------------------------------

bool KeyEventsInCN(TWinControl* Control, TMessage& Message, TMessage& Done)
{
    Done = TMessage{};
    // Already handled: the events do not run, and the cleared mark carries nothing over to the WM_
    // pass.
    if (Message.Result != 0) return true;
    const WPARAM Original = Message.WParam;
    TMessage Key{Message.Msg - CN_BASE, Message.WParam, Message.LParam, 0};
    bool Consumed = Key.Msg == WM_KEYDOWN || Key.Msg == WM_SYSKEYDOWN ? Control->DoKeyDown(Key) : Control->DoKeyUp(Key);
    // A handler may have changed or zeroed the key, and the caller has to see that.
    Message.WParam = Key.WParam;
    Message.Result = Consumed ? 1 : 0;
    // The window procedure sends the same key as WM_ next; its events ran.
    if (!Consumed) Done = TMessage{Key.Msg, Original, Key.LParam, 1};
    return true;
}

bool KeyEventsInWM(TWinControl* Control, TMessage& Message, TMessage& Done)
{
    // The mark counts only for an identical message and is cleared at once, so a key that arrives
    // without a CN_ pass still gets its events here.
    const bool Ran = Done.Result == 1 && Done.Msg == Message.Msg && Done.WParam == Message.WParam && Done.LParam == Message.LParam;
    Done = TMessage{};
    bool Consumed = false;
    if (!Ran) {
        bool Down = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
        Consumed = Down ? Control->DoKeyDown(Message) : Control->DoKeyUp(Message);
    }
    if (!Consumed) Control->DefaultHandler(Message);
    // True means the key is still unused and may be passed on. A handler that zeroed the key has
    // swallowed it.
    return !Consumed && WORD(Message.WParam) != 0;
}

void RouteWheelMessage(TWinControl* Control, TMessage& Message)
{
    // The panning flag guards against re-entry: if the target hands the wheel back to this
    // control, the nested call returns with the result unchanged.
    if (Message.Result != 0 || (Control->ControlState & csPanning)) return;
    // While a window of this thread holds the mouse capture, the wheel is swallowed.
    if (GetCapture()) {
        Message.Result = 1;
        return;
    }
    // The coordinates are signed; on a monitor left of the primary one, X is negative.
    const TPoint P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
    Control->ControlState |= csPanning;
    try {
        TControl* T = FindDragTarget(P, false);
        if (T && T != Control) Message.Result = T->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        // The high word is the signed wheel distance, so one notch towards the user reads as -120.
        if (Message.Result == 0) Control->DoMouseWheel(TShiftState(LOWORD(Message.WParam)), int16_t(HIWORD(Message.WParam)), P);
    } catch (...) {
        // Left set, the flag would make this control ignore later wheel messages.
        Control->ControlState &= ~csPanning;
        throw;
    }
    Control->ControlState &= ~csPanning;
    Message.Result = 1;
}

// Unlike RouteWheelMessage, this calls the target's wheel method directly and leaves the result at
// 0 when the target declines, so the caller can still fall back.
void RouteWheelToTarget(TWinControl* Control, TMessage& Message)
{
    const TPoint P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
    TControl* T = FindDragTarget(P, false);
    if (T && T != Control && T->DoMouseWheel(TShiftState(LOWORD(Message.WParam)), int16_t(HIWORD(Message.WParam)), P))
        Message.Result = 1;
}

// --- TWPControlForm -------------------------------------------------------------

TWPControlForm::TWPControlForm(TComponent* AOwner) : TWPControl(AOwner)
{
    SetPaintRoot(this, true);
}

void TWPControlForm::AttachToWindow(HWND ParentWnd, TWinControl* ParentControl)
{
    SetParent(nullptr);
    // A given control takes precedence over the raw window handle.
    SetParentWindow(ParentControl ? ParentControl->Handle() : ParentWnd);
}

void TWPControlForm::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // What the editor does not use goes to the window it lives in (the
        // host's, inside a plug-in); the answer there is not ours.
        if (KeyEventsInWM(this, Message, FKeyDoneInCN) && HandleAllocated())
            if (HWND P = GetParent(Handle())) SendMessageW(P, Message.Msg, Message.WParam, Message.LParam);
        return;
    case CN_KEYDOWN:
    case CN_KEYUP:
        // The inherited handling goes first; if it sets a result, the key events are skipped.
        TWPControl::Dispatch(Message);
        KeyEventsInCN(this, Message, FKeyDoneInCN);
        return;
    case CM_MOUSEWHEEL: RouteWheelMessage(this, Message); return;
    default: TWPControl::Dispatch(Message); return;
    }
}

void TWPControlForm::MouseWheelHandler(TMessage& Message)
{
    if (Message.Result != 0) return;
    if (GetCapture()) {
        Message.Result = 1;
        return;
    }
    // The control under the cursor gets the first try, then the inherited handler. The message
    // counts as handled either way.
    RouteWheelToTarget(this, Message);
    if (Message.Result == 0) TWPControl::MouseWheelHandler(Message);
    Message.Result = 1;
}
