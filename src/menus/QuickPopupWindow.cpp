#include "menus/QuickPopup.h"

#include "menus/NewMenu.h"

#include "base/Debug.h"
#include "controls/Numb.h"
#include "controls/QuickPaint.h"
#include "formlib/Application.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBText.h"
#include "system/OptionalFunctions.h"
#include "forms/DesktopHelpers.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Ln001 = -4.605170185988091; // ln(0.01)

uint32_t PixelOf(uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

float AnimFactor(double Ms)
{
    const int32_t I = AnimationInterval > 0 ? AnimationInterval : 16;
    return float(std::exp(Ln001 * I / Ms));
}

const char16_t* U16(const std::wstring& S) { return reinterpret_cast<const char16_t*>(S.c_str()); }

uint8_t LineTypeOf(const TMenuItem* I)
{
    if (!I->IsLine()) return ltOrdinary;
    return I->Caption() == L"-" ? ltSeparator : ltTitle;
}

bool Selectable(const TMenuItem* I) { return I->Visible() && I->Enabled() && !I->IsLine(); }

void WindowTick(void* Object, fontcache::AnimTimer*)
{
    GuardedVoid(L"menu animation", [&] {
        const int32_t N = AnimationTimer ? AnimationTimer->Ops->GetStepCount(AnimationTimer) : 1;
        static_cast<TQuickPopupMenuWindow*>(Object)->MenuTick(N);
    });
}

} // namespace

// --- TQuickPopupMenuWindow ---------------------------------------------------

TQuickPopupMenuWindow::TQuickPopupMenuWindow(TComponent* AOwner) : TBaseGlassForm(AOwner)
{
    // The menu's own mouse handling moves nothing.
    SetOptions(Options() & ~TWPControlOptions(wpMovable));
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetFormStyle(fsStayOnTop);
    Scaled = false;
    DefaultMonitor = dmDesktop;
    SetColor(clMenu);
    SetPaintRoot(this, true);
    if (QuickCanvas()) QuickCanvas()->Metrics = PopupsDispMetrics ? PopupsDispMetrics : DefaultDispMetrics;
    FScrollBar = new TNumBar(this);
    FScrollBar->SetVisible(false);
    FScrollBar->SetOrientation(trHorizontal);
    FScrollBar->SetMin(0);
    FScrollBar->SetMax(100);
    FScrollBar->SetLineSize(50);
    FScrollBar->SetPageSize(100);
    FScrollBar->SetMoveMin(0);
    FScrollBar->SetMoveMax(5);
    FScrollBar->SetMoveSpeed(32.0f);
    FScrollBar->SetOptions(nbInteger | nbElastic | nbAutoElastic | nbSlideKnob | nbUpdateOnChange | nbPaint_Arrows |
                           nbPaint_Handle);
    FScrollBar->SetSmoothingTime(350);
    FScrollBar->SetInertiaTime(1500);
    FScrollBar->SetArrowsWidth(23);
    FScrollBar->SetBtnStyle(FS_VectorTransparent);
    FScrollBar->SetStyle(ssSimpleOpaque);
    FScrollBar->SetParentColor(true);
    FScrollBar->OnChange = TNotifyEvent::Bind<&TQuickPopupMenuWindow::ScrollBarChange>(this);
    FScrollBar->OnSetKnobWidth = TSetKnobWidthEvent::Bind<&TQuickPopupMenuWindow::ScrollBarSetKnobWidth>(this);
    FScrollBar->SetParent(this);
    FHoverRiseFactor = AnimFactor(750);
    FHoverFallFactor = AnimFactor(300);
    FOpenFactor = AnimFactor(200);
    FOpenLevel = FancyAnimations > 2 ? 1.0f : 0.0f;
}

TQuickPopupMenuWindow::~TQuickPopupMenuWindow()
{
    UnregisterTick();
    delete FFlyOutImage;
}

void TQuickPopupMenuWindow::CreateParams(TCreateParams& Params)
{
    TBaseGlassForm::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS;
    Params.ExStyle |= WS_EX_NOACTIVATE;
    if (!Application || !Application->MainForm()) Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
    Params.WindowClassStyle &= ~UINT(CS_DBLCLKS);
    Params.WindowClassStyle |= CS_DBLCLKS;
}

void TQuickPopupMenuWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    default:
        if (!TouchMessage(Message)) TBaseGlassForm::Dispatch(Message);
        return;
    }
}

int TQuickPopupMenuWindow::IndexOf(const TMenuItem* Item) const
{
    if (!Item) return -1;
    for (size_t I = 0; I < FMenuItems.size(); ++I)
        if (FMenuItems[I] == Item) return int(I);
    return -1;
}

void TQuickPopupMenuWindow::RegisterTick()
{
    if (FTicking) return;
    FTicking = RegisterAnimationTick({&WindowTick, this}, false);
}

void TQuickPopupMenuWindow::UnregisterTick()
{
    UnregisterAnimationObject(this);
    FTicking = false;
}

void TQuickPopupMenuWindow::SetMenuOpacity(int A)
{
    A = std::clamp(A, 0, 255);
    if (A != Opacity()) SetOpacity(uint8_t(A));
}

void TQuickPopupMenuWindow::FadeTo(int A)
{
    FFadeCurrent = float(Opacity());
    FFadeTarget = A;
    if (MenuTransparencyMode > 1 && FTicking) {
        FadeFactor = AnimFactor(FFadeCurrent > float(A) ? 1800 : 400);
    } else {
        SetMenuOpacity(A);
        // The fade is over: a later SetOpacity(FadeCurrent) must not bring
        // back the opacity the window had before.
        FFadeCurrent = float(A);
    }
}

void TQuickPopupMenuWindow::MenuTick(int32_t N)
{
    if (N <= 0) return;
    if (FFlyOutImage) {
        FFlyOutSteps += N;
        const int32_t A = FlyOutAlpha(FFlyOutSteps, AnimationInterval > 0 ? AnimationInterval : 16, FFlyOutAlphaBase);
        if (A < 1) {
            UnregisterTick();
            SetVisible(false);
            Release();
        } else if (FFlyOutSteps % 2 == 0) {
            SetMenuOpacity(A);
        }
        return;
    }
    const float H = FProp.Scale * 1.75f;
    constexpr float Eps = 1.0f / 1024;
    for (size_t K = FAnimItems.size(); K-- > 0;) {
        const int I = FAnimItems[K];
        TMenuWindowItem& It = FItems[size_t(I)];
        It.Flash *= std::pow(FHoverRiseFactor, float(N));
        if (It.Flash < Eps) It.Flash = 0;
        if (FMenuItems[size_t(I)] == FHotItem && FHotItem->Enabled()) {
            It.Hover = H + (It.Hover - H) * FHoverRiseFactor;
            if (std::fabs(It.Hover - H) < Eps) It.Hover = H;
        } else {
            It.Hover *= FHoverFallFactor;
            if (It.Hover < Eps) It.Hover = 0;
        }
        InvalidateItem(I);
        if (It.Flash == 0 && (It.Hover == 0 || It.Hover == H)) FAnimItems.erase(FAnimItems.begin() + ptrdiff_t(K));
    }
    if (FOpenLevel > 0) {
        FOpenLevel *= std::pow(FOpenFactor, float(N));
        if (FOpenLevel < 1.0f / 65536) FOpenLevel = 0;
        const int BW = FProp.BorderWidth;
        InvalidateArea(TRect{BW, BW, Width() - BW, Height() - BW});
    }
    if (FFadeCurrent != float(FFadeTarget)) {
        FFadeCurrent = FadeStep(FFadeCurrent, float(FFadeTarget), FadeFactor, N);
        SetMenuOpacity(int(std::lround(FFadeCurrent)));
        if (Opacity() == FFadeTarget) FFadeCurrent = float(FFadeTarget);
    }
}

bool TQuickPopupMenuWindow::StartItemAnim(int I)
{
    if (I < 0 || FancyAnimations <= 1) return false;
    if (std::find(FAnimItems.begin(), FAnimItems.end(), I) == FAnimItems.end()) FAnimItems.push_back(I);
    return true;
}

void TQuickPopupMenuWindow::InvalidateItem(int I)
{
    if (I < 0 || !HandleAllocated()) return;
    const TMenuWindowItem& It = FItems[size_t(I)];
    InvalidateArea(TRect{It.Left - FScrollOffset, It.Top, It.Right - FScrollOffset, It.Bottom});
}

TRect TQuickPopupMenuWindow::ItemScreenRect(const TMenuItem* Item)
{
    const int I = IndexOf(Item);
    if (I < 0 || !HandleAllocated()) return {};
    POINT O{0, 0};
    ::ClientToScreen(Handle(), &O);
    const TMenuWindowItem& It = FItems[size_t(I)];
    return TRect{O.x + It.Left - FScrollOffset, O.y + It.Top, O.x + It.Right - FScrollOffset, O.y + It.Bottom};
}

TMenuItem* TQuickPopupMenuWindow::ItemAt(int X, int Y)
{
    const int I = MenuItemAt(FItems, FLayout.Columns, X, Y, FScrollOffset, FProp.BorderWidth, Width());
    return I < 0 ? nullptr : FMenuItems[size_t(I)];
}

void TQuickPopupMenuWindow::MeasureItem(int I, int32_t& W, int32_t& H)
{
    TMenuItem* Item = FMenuItems[size_t(I)];
    const TMenuWindowItem& Rec = FItems[size_t(I)];
    TQuickMenuProp& P = FProp;
    int32_t TW = 0, TH = 0;
    if (Rec.LineType == ltSeparator) {
        W = 0;
        H = 2 * P.SeparatorMargin + P.SeparatorThickness;
    } else if (Rec.LineType == ltTitle) {
        if (Rec.Flags & (qmfStartEllipsis | qmfEndEllipsis)) {
            W = 0;
        } else {
            const std::wstring Text = Item->Caption().substr(1);
            P.TitleFont().TextExtent(U16(Text), TW, TH, 0x8000);
            W = 2 * P.TextMargin + TW + 1 - (FShowSubArrows ? P.SubArrowWidth : P.NoSubArrowIndent);
            W += P.TitleIndent <= 0 ? P.TextMargin
                                    : 2 * P.TitleIndent - (FShowGutter ? P.GutterWidth : P.NoGutterIndent);
        }
        H = P.TitleHeight;
    } else {
        TQuickFont& F = Item->Default() ? P.DefaultItemFont() : P.ItemFont();
        F.TextExtent(U16(Item->Caption()), TW, TH, (Rec.Flags & qmfNormalCaption) ? 0x8000 : 0);
        int32_t T = TW;
        const uint32_t Image = uint32_t(Item->ImageIndex());
        if ((Image >> 16) != 0xFFFF) {
            const char16_t Ch[2] = {char16_t(Image >> 16), 0};
            int32_t GW = 0, GH = 0;
            P.GlyphFont().TextExtent(Ch, GW, GH, 0x8000);
            P.ImageColumnWidth = std::max(P.ImageColumnWidth, GW + P.ImageGap);
        }
        if (Item->ShortCut()) {
            const std::wstring S = ShortCutToText(Item->ShortCut());
            int32_t SW = 0, SH = 0;
            P.ShortCutFont().TextExtent(U16(S), SW, SH, 0x8000);
            T += SW + P.ShortCutGap;
        }
        W = 2 * P.TextMargin + T + 1;
        H = P.ItemHeight;
    }
    if (Item->OnMeasureItem) Item->OnMeasureItem(Item, Canvas(), W, H);
}

void TQuickPopupMenuWindow::LayoutWindow(int X, int Y, int Alignment)
{
    TQuickPopupMenu* M = FMenu;
    const TQuickPopupOptions Opt = M ? M->Options() : 0;
    const int32_t SBH = RoundEven(double(FProp.Scale) * 17) | 1;
    FShowGutter = !(Opt & poHideGutter);
    FShowSubArrows = !(Opt & poHideSubArrows);
    FProp.ImageColumnWidth = 0;

    const TPoint PP = M ? M->PopupPoint() : TPoint{X, Y};
    TRect Work{};
    MONITORINFO MI{};
    MI.cbSize = sizeof(MI);
    if (GetMonitorInfoW(MonitorFromPoint(POINT{PP.X, PP.Y}, MONITOR_DEFAULTTONEAREST), &MI))
        Work = TRect{MI.rcWork.left, MI.rcWork.top, MI.rcWork.right, MI.rcWork.bottom};
    else {
        RECT R{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0);
        Work = TRect{R.left, R.top, R.right, R.bottom};
    }
    TMenuPlacementArea Area = MenuPlacementArea(Work, FProp.BorderWidth);
    // A bar's menu keeps clear of the bar.
    if (auto* Bar = M ? dynamic_cast<TNewMenu*>(M->PopupComponent()) : nullptr) {
        Area.AvailH -= Bar->Height();
        auto* BarMenu = dynamic_cast<TQuickPopupMenu*>(Bar->MirrorMenu());
        if (!BarMenu || BarMenu->PopupAlign() != Popup_Top) Area.MinY += Bar->Height();
    }

    TMenuItem* Parent = FParentItem;
    const int N = Parent ? Parent->Count() : 0;
    FMenuItems.resize(size_t(N));
    FItems.assign(size_t(N), TMenuWindowItem{});
    FAnimItems.clear();
    FAnimItems.reserve(size_t(N));
    for (int I = 0; I < N; ++I) FMenuItems[size_t(I)] = Parent->Items(I);
    if (!FShowGutter || !FShowSubArrows)
        for (TMenuItem* It : FMenuItems) {
            if (It->Checked() || It->RadioItem() || It->AutoCheck() || (uint32_t(It->ImageIndex()) & 0xFFFF) != 0xFFFF)
                FShowGutter = true;
            if (It->Count() > 0) FShowSubArrows = true;
        }

    TMenuItem* DefaultHot = nullptr;
    TMenuItem* CheckedRadio = nullptr;
    int Radios = 0, Visibles = 0;
    for (int I = 0; I < N; ++I) {
        TMenuItem* It = FMenuItems[size_t(I)];
        TMenuWindowItem& R = FItems[size_t(I)];
        R.Flags = MenuItemFlags(It);
        if (R.Flags & qmfHideIfChild) It->SetVisible(FLevel == 0);
        R.Visible = It->Visible();
        R.Enabled = It->Enabled();
        R.Selectable = Selectable(It);
        R.LineType = LineTypeOf(It);
        R.Break = uint8_t(It->Break());
        R.Caption = It->Caption().c_str();
        if (!R.Visible) continue;
        ++Visibles;
        if (It->Default() && R.Selectable && !DefaultHot) DefaultHot = It;
        if (It->RadioItem()) {
            ++Radios;
            if (It->Checked()) CheckedRadio = It;
        }
        MeasureItem(I, R.MeasuredW, R.MeasuredH);
    }
    TMenuLayoutInput In;
    In.AvailW = Area.AvailW;
    In.AvailH = Area.AvailH;
    In.ScrollBarHeight = SBH;
    In.ShowGutter = FShowGutter;
    In.ShowSubArrows = FShowSubArrows;
    In.SingleColumn = FLevel == 0 && (Opt & poSingleColumn);
    In.ColumnWidth = FLevel == 0 && M ? M->ColumnWidth : 0;
    LayoutColumns(FProp, FItems, In, FLayout);
    FScrollOffset = 0;
    FScrollBar->SetVisible(false);
    FScrollBar->SetHeight(SBH);
    FScrollBar->SetArrowsWidth(RoundEven(double(FProp.Scale) * 23) | 1);
    if (FLayout.ScrollBarShown) {
        FScrollBar->SetMin(0);
        FScrollBar->SetMax(FLayout.ScrollMax);
        FScrollBar->SetPosition(0);
        FScrollBar->SetLineSize(FLayout.LineSize);
        FScrollBar->SetPageSize(4 * FLayout.LineSize);
    }

    const int PopupAlign = FLevel == 0 && M ? int(M->PopupAlign()) : -1;
    const TPoint At = PlaceMenuWindow(X, Y, Alignment, PopupAlign, FLayout.WinW, FLayout.WinH, Area);
    SetBounds(At.X, At.Y, FLayout.WinW, FLayout.WinH);
    if (FLayout.ScrollBarShown) {
        const int BW = FProp.BorderWidth;
        FScrollBar->SetBounds(BW, FLayout.WinH - SBH - BW, FLayout.WinW - 2 * BW, SBH);
        FScrollBar->SetColor(TColor(ColorLerp(FProp.TitleColor, FProp.BackColor, 128)));
        FScrollBar->SetVisible(true);
    }
    AcceptGestures(FLayout.ScrollBarShown);

    TMenuItem* First = DefaultHot;
    if (!First && Radios > 0 && Radios == Visibles) First = CheckedRadio;
    FHotItem = nullptr;
    SetHotItem(First, true, false);
}

void TQuickPopupMenuWindow::SetHotItem(TMenuItem* Item, bool ScrollIntoView, bool Notify)
{
    if (Item == FHotItem) return;
    TQuickPopupMenu::ForgetDragPress();
    const int Old = IndexOf(FHotItem);
    StartItemAnim(Old);
    InvalidateItem(Old);
    FHotItem = Item;
    const int New = IndexOf(Item);
    InvalidateItem(New);
    if (ScrollIntoView && New >= 0 && FScrollBar->Visible()) {
        const TMenuWindowItem& It = FItems[size_t(New)];
        const int BW = FProp.BorderWidth, ML = FProp.ItemMargins.Left;
        if (FScrollOffset >= It.Left + ML - BW) {
            FScrollBar->SetPosition(It.Left + ML - BW);
            ScrollBarChange(FScrollBar);
        } else if (It.Right + 2 * ML - BW >= Width() - 2 * BW + FScrollOffset) {
            FScrollBar->SetPosition((It.Right + 2 * ML - BW) - (Width() - 2 * BW));
            ScrollBarChange(FScrollBar);
        }
    }
    if (FMenu) {
        if (Notify) FMenu->SetCurrentWindow(this);
        if (HandleAllocated() && Visible()) Update();
        if (FMenu->OnSelectItem) FMenu->OnSelectItem(FMenu, FHotItem);
    }
    StartItemAnim(New);
    // The window's hint is the long part of the hot item's; the
    // application shows it (assigning into the kept strings allocates
    // nothing once they are long enough).
    const std::wstring& H = Item ? Item->Hint() : Hint();
    if (!Item) return;
    const size_t Bar = H.find(L'|');
    const wchar_t* Long = Bar == std::wstring::npos ? H.c_str() : H.c_str() + Bar + 1;
    const size_t Len = Bar == std::wstring::npos ? H.size() : H.size() - Bar - 1;
    if (Hint().size() == Len && Hint().compare(0, Len, Long, Len) == 0) return;
    FHintScratch.assign(Long, Len);
    SetHint(FHintScratch);
    if (Visible() && Application) {
        if (FMenu) {
            TControl* C = dynamic_cast<TControl*>(FMenu->PopupComponent());
            if (C) Application->HintControl = C;
        }
        Application->SetHint(Hint());
    }
}

void TQuickPopupMenuWindow::Paint()
{
    TQuickControlCanvasEx* C = QuickCanvas();
    if (!C || !C->DIB) return;
    TDIB& B = *C->DIB;
    TQuickMenuProp& P = FProp;
    if (FFlyOutImage) {
        FFlyOutImage->CopyTo(B, FFlyOutRect.Left, FFlyOutRect.Top,
                             TRect{0, 0, FFlyOutImage->Width(), FFlyOutImage->Height()});
        B.MultiplyRect(FFlyOutRect, float(Opacity()) / 255.0f);
        return;
    }
    const int BW = P.BorderWidth;
    const TRect Whole{0, 0, Width(), Height()};
    B.FillFrame(Whole, PixelOf(P.BorderColor), 256, BW);
    TRect Inner{BW, BW, Width() - BW, Height() - BW};
    if (FLayout.ScrollBarShown) Inner.Bottom -= RoundEven(double(P.Scale) * 17) | 1;
    const TRect Saved = B.ClipRect();
    const TRect Clip{std::max(Saved.Left, Inner.Left), std::max(Saved.Top, Inner.Top),
                     std::min(Saved.Right, Inner.Right), std::min(Saved.Bottom, Inner.Bottom)};
    B.SetClipRect(Clip);
    if (!B.ClipEmpty()) {
        B.FillRect(Inner, PixelOf(P.BackColor), 256);
        int32_t X = P.ItemMargins.Left + BW - FScrollOffset;
        int32_t Col = 0;
        for (size_t I = 0; I < FItems.size(); ++I) {
            const TMenuWindowItem& It = FItems[I];
            if (!It.Visible) continue;
            if (It.Column != Col) {
                const TMenuColumn& K = FLayout.Columns[size_t(Col)];
                X += K.Width;
                const TRect Bar{X + P.ItemMargins.Right, Clip.Top, X + K.Gap - P.ItemMargins.Left, Clip.Bottom};
                if (Bar.Right > Bar.Left) B.FillRect(Bar, PixelOf(P.BorderColor), 256);
                X += K.Gap;
                if (X > Clip.Right) break;
                Col = It.Column;
            }
            const TRect R{It.Left - FScrollOffset, It.Top, It.Right - FScrollOffset, It.Bottom};
            if (R.Right > Clip.Left && R.Left < Clip.Right && R.Bottom > Clip.Top && R.Top < Clip.Bottom)
                PaintMenuItem(B, int(I), R);
        }
    }
    B.SetClipRect(Saved);
    // Translucent only where the desktop composes windows, as for every
    // glass form: otherwise a lower alpha would only darken the menu.
    if (Opacity() < 255 && IsCompositionEnabled()) B.MultiplyRect(Whole, float(Opacity()) / 255.0f);
}

void TQuickPopupMenuWindow::PaintMenuItem(TDIB& B, int I, const TRect& R)
{
    TQuickMenuProp& P = FProp;
    TMenuItem* Item = FMenuItems[size_t(I)];
    const TMenuWindowItem& Rec = FItems[size_t(I)];
    uint32_t Text = P.TextColor, Back = P.BackColor;
    if (Item == FHotItem && Rec.Selectable) {
        Text = P.HotTextColor;
        Back = P.HotColor;
        if (FancyAnimations > 2)
            Back = ColorLerp(P.HotColor, P.BackColor, int32_t(std::lround(Rec.Hover * 80 / (P.Scale * 1.75f))) + 176);
    }
    if (!Item->Enabled()) Text = P.DisabledTextColor;
    if (Rec.LineType == ltTitle) {
        Text = P.TitleTextColor;
        Back = P.TitleColor;
    }
    if (Back != P.BackColor) B.FillRect(R, PixelOf(Back), 256);
    TRect T = R;
    T.Left += FShowGutter ? P.GutterWidth : P.NoGutterIndent;
    T.Right -= FShowSubArrows ? P.SubArrowWidth : P.NoSubArrowIndent;
    const uint32_t TextPx = PixelOf(Text);

    if (PaintOwnerDrawn(B, Item, R, T)) {
    } else if (Rec.LineType == ltTitle) {
        const std::wstring Caption = Item->Caption().substr(1);
        TDoubleRect D = P.TitleIndent < 0 ? TDoubleRect{double(T.Left + P.TextMargin), double(T.Top), double(T.Right),
                                                        double(T.Bottom)}
                                          : TDoubleRect{double(R.Left + P.TitleIndent), double(R.Top), double(R.Right),
                                                        double(R.Bottom)};
        uint32_t Flags = (Rec.Flags & qmfStartEllipsis) ? 0xD8 : 0x18;
        if (Rec.Flags & qmfEndEllipsis) Flags |= 0x40;
        if (Rec.Flags & qmfNormalCaption) Flags |= 0x8000;
        DrawTextF(B, P.TitleFont(), U16(Caption), D, Flags, TextPx, 272);
    } else if (Rec.LineType == ltSeparator) {
        B.FillRect(TRect{R.Left, R.Top + P.SeparatorMargin, R.Right, R.Top + P.SeparatorMargin + P.SeparatorThickness},
                   PixelOf(P.TitleColor), 256);
    } else {
        const double E = T.Bottom * 4.0 / std::max(double(Height()), double(P.Scale) * 256);
        const double F = std::clamp(double(FOpenLevel) * 0.4 * E * E, 0.0, 1.0);
        const double G = Rec.Hover - (F > 0 ? std::sqrt(F) * 5 * P.Scale : 0);
        TRect TT = T;
        TT.Left += P.TextMargin + P.ImageColumnWidth;
        TDoubleRect D{TT.Left + G, double(TT.Top), double(TT.Right) + G, double(TT.Bottom)};
        TQuickFont& Font = Item->Default() ? P.DefaultItemFont() : P.ItemFont();
        const int32_t Op = int32_t(std::lround((1 - F) * (1 - F) * 272));
        DrawTextF(B, Font, U16(Item->Caption()), D, (Rec.Flags & qmfNormalCaption) ? 0x8018 : 0x18, TextPx, Op);
        if (Item->ShortCut()) {
            const std::wstring S = ShortCutToText(Item->ShortCut());
            TDoubleRect SD{double(TT.Left), double(TT.Top), double(TT.Right - P.TextMargin), double(TT.Bottom)};
            DrawTextF(B, P.ShortCutFont(), U16(S), SD, 0x8019, TextPx, 188);
        }
    }

    if (FShowGutter) {
        const uint32_t Image = uint32_t(Item->ImageIndex());
        int S = -1;
        if (Rec.Flags & qmfDraggable) S = 3;
        else if (Item->ImageIndex() >= 0) S = 12;
        else if (Item->Checked() || Item->AutoCheck()) S = Item->RadioItem() ? 9 : 1;
        else if ((Image & 0xFFFF) != 0xFFFF) S = (Image & 0xFFFF) <= 12 ? int(Image & 0xFFFF) : 12;
        if (S >= 0) {
            int32_t Op = 256;
            bool Draw = true;
            if ((S == 1 || S == 2 || S == 9) && !Item->Checked()) {
                Draw = Item->Enabled();
                Op = 72;
                if (S == 1) S = 2;
            }
            if (S == 12 && Item->AutoCheck() && !Item->Checked()) Op = 112;
            if (Draw) {
                const double Shift = FOpenLevel > 0 ? std::sqrt(FOpenLevel) * 1.5 * P.Scale : 0;
                TDoubleRect D{R.Left - 1 - Shift, double(R.Top), T.Left - Shift, double(R.Bottom)};
                char16_t Ch[2] = {char16_t(S == 12 ? (Image & 0xFFFF) : uint32_t('a' + S)), 0};
                TQuickFont& F = S == 12 ? P.SmallGlyphFont() : P.GlyphFont();
                DrawTextF(B, F, Ch, D, 0x1A, TextPx, Op);
                if (S == 9 && Item->Checked()) {
                    TDoubleRect D2 = D;
                    const char16_t Dot[2] = {u'l', 0};
                    DrawTextF(B, P.GlyphFont(), Dot, D2, 0x1A, TextPx, 256);
                }
            }
        }
    }
    if (FShowSubArrows && Item->Count() > 0) {
        TDoubleRect D{T.Right - std::fabs(Rec.Flash * 6 - 3) * P.Scale, double(R.Top), double(R.Right),
                      double(R.Bottom)};
        const char16_t Arrow[2] = {u'a', 0};
        DrawTextF(B, P.GlyphFont(), Arrow, D, 0x1A, TextPx, 256);
    }
}

void TQuickPopupMenuWindow::ScrollBarChange(TObject*)
{
    if (FMenu) FMenu->CloseSubmenusOf(this);
    const int32_t P = FScrollBar->Position();
    if (P == FScrollOffset) return;
    const int32_t Delta = P - FScrollOffset;
    FScrollOffset = P;
    ScrollInner(Delta);
}

void TQuickPopupMenuWindow::ScrollBarSetKnobWidth(TQuickScroller* Sender, int32_t& Length)
{
    const int32_t Track = Sender->Width() - 2 * Sender->ArrowsWidth();
    Length = std::min(Track / 4 + 2, 128);
}

bool TQuickPopupMenuWindow::CanFlyOut(const TMenuItem* Item) const
{
    return FancyAnimations > 0 && IsCompositionEnabled() && UpdateLayeredWindowFunc && FTicking && FMenu &&
           !FFlyOutImage && !(MenuItemFlags(Item) & qmfNoAnim);
}

void TQuickPopupMenuWindow::FlyOut(TMenuItem* Item)
{
    const int I = IndexOf(Item);
    if (I < 0 || !CanFlyOut(Item)) return;
    const TMenuWindowItem& It = FItems[size_t(I)];
    FFlyOutAlphaBase = Opacity();
    FFlyOutSteps = 0;
    FFlyOutRect = TRect{It.Left - FScrollOffset, It.Top, It.Right - FScrollOffset, It.Bottom};
    auto* Image = new TDIB();
    POINT Screen{};
    PaintItemToImage(Item, *Image, Screen);
    delete FFlyOutImage;
    FFlyOutImage = Image;
    FOpenLevel = 0;
    SetBounds(Left(), Top(), FFlyOutRect.Right, FFlyOutRect.Bottom);
    UpdateGlass(true);
    if (HandleAllocated()) {
        SetWindowLongPtrW(Handle(), GWL_EXSTYLE, GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        SetWindowRgn(Handle(), CreateRectRgn(FFlyOutRect.Left, FFlyOutRect.Top, FFlyOutRect.Right, FFlyOutRect.Bottom),
                     TRUE);
    }
    FAnimItems.clear();
    // Closing the menu leaves the window alone: its own tick releases it.
    FMenu = nullptr;
    if (Owner()) Owner()->RemoveComponent(this);
    if (Application) Application->InsertComponent(this);
    InvalidateAll();
}
