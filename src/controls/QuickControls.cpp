#include "controls/QuickControls.h"

#include "formlib/Application.h"
#include "formlib/Forms.h"
#include "formlib/FormReader.h"
#include "base/Debug.h"
#include "base/TextConv.h"
#include "text/AnimationTimer.h"
#include "text/QuickDispMetrics.h"
#include "text/QuickFont.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TPaintCounters PaintCounters;

namespace {

constexpr int32_t Unlimited = 2147483647;
const TRect UnlimitedRect{-Unlimited, -Unlimited, Unlimited, Unlimited};

TControl* CaptureHolder = nullptr;
TControl* ContextTarget = nullptr;

TRect Intersect(const TRect& A, const TRect& B)
{
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
}

TRect Moved(TRect R, int DX, int DY)
{
    // Saturating, so the unlimited rectangle survives a move.
    auto Add = [](int32_t V, int32_t D) {
        int64_t S = int64_t(V) + D;
        return int32_t(std::clamp<int64_t>(S, -Unlimited, Unlimited));
    };
    return TRect{Add(R.Left, DX), Add(R.Top, DY), Add(R.Right, DX), Add(R.Bottom, DY)};
}

bool IsWindowed(const TControl* C) { return dynamic_cast<const TWinControl*>(C) != nullptr; }

// A windowed control of the toolkit that its root paints.
bool IsQuickNonRoot(const TControl* C)
{
    return QuickCanvasOf(C) && !(CanvasFlagsOf(C) & qfPaintRoot);
}

void ApplyTransparencyStyle(TControl* C, TQuickFlags Flags)
{
    C->ControlStyle &= ~(csOpaque | csQuickTransparent);
    C->ControlStyle |= (Flags & qfTransparent) ? csQuickTransparent : csOpaque;
}

void InvalidateWindowRect(TWinControl* W, const TRect& R)
{
    if (!W || !W->HandleAllocated() || IsRectEmpty(R)) return;
    RECT WR = ToRECT(R);
    RedrawWindow(W->Handle(), &WR, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

TQuickPaintList* RootList(TControl* C)
{
    TPoint Off{};
    TControl* Root = FindPaintRoot(C, Off);
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(Root);
    return Canvas ? Canvas->PaintList() : nullptr;
}

void RebuildPaintList(TWinControl* C)
{
    HRGN Rgn = CreateRectRgn(0, 0, C->Width(), C->Height());
    try {
        BuildPaintList(C, nullptr, Rgn, Bounds(0, 0, C->Width(), C->Height()));
    } catch (...) {
        DeleteObject(Rgn);
        throw;
    }
    DeleteObject(Rgn);
}

// A list usable for invalidation: exists, not locked, current.
TQuickPaintList* UsableList(TControl* Root)
{
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(Root);
    if (!Canvas || !Canvas->HasPaintList()) return nullptr;
    TQuickPaintList* L = Canvas->PaintList();
    if (L->LockCount > 0) return nullptr;
    if (!L->Valid) {
        auto* W = dynamic_cast<TWinControl*>(Root);
        if (!W) return nullptr;
        RebuildPaintList(W);
    }
    return L;
}

// --- disabled fading, shared by both control kinds

template <class C>
void FadeTickThunk(void* Object, fontcache::AnimTimer*)
{
    try {
        static_cast<C*>(Object)->DisabledFadeTick();
    } catch (...) {
        ReportException(L"Disabled fade");
    }
}

template <class C>
fontcache::TickPair FadePair(C* Self)
{
    return fontcache::TickPair{&FadeTickThunk<C>, static_cast<void*>(Self)};
}

int32_t FadeAlpha(float Fade) { return 256 - int32_t(std::lrint(std::fabs(Fade) * 156)); }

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
        UnregisterAnimationTick(FadePair(Self));
        SetPaintAlpha(Self, FadeAlpha(Self->DisabledFade));
        return;
    }
    float A = std::fabs(Self->DisabledFade);
    Self->DisabledFade = Value ? A : -A;
    // A fade needs the timer; without one the control jumps to its end state.
    if (!RegisterAnimationTick(FadePair(Self), true)) {
        Self->DisabledFade = Value ? 1.0f : 0.0f;
        SetPaintAlpha(Self, FadeAlpha(Self->DisabledFade));
    }
}

template <class C>
void FadeTickOf(C* Self)
{
    const double K = std::log(0.01);
    double T = AnimationTimer ? AnimationTimer->Ops->GetInterval(AnimationTimer) : AnimationInterval;
    float& F = Self->DisabledFade;
    if (F >= 0) {
        F = float((F - 1) * std::exp(K * T / 600) + 1);
        if (F >= 0.9935897435897436f) {
            F = 1;
            UnregisterAnimationTick(FadePair(Self));
        }
    } else {
        F = float(F * std::exp(K * T / 300));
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
    if (!Font || !Self->ParentFont() || (Self->ComponentState() & csLoading)) return;
    auto* P = dynamic_cast<TQuickWinControl*>(Self->Parent());
    if (!P || !P->HasQuickFont()) return;
    Font->AssignFont(*P->QuickFont());
}

void QuickFontLoaded(TControl* Self, TQuickFont* Font)
{
    if (!Font) return;
    if (Self->ParentFont()) Self->Perform(CM_PARENTFONTCHANGED);
    else Font->ParentFontChanged(Self->Font());
}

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
    F->OnChange = TNotifyEvent{Self, [](void* D, TObject*) { static_cast<TControl*>(D)->Perform(CM_FONTCHANGED); }};
    return F;
}

}  // namespace

// --- paint list and canvas ------------------------------------------------------

TQuickPaintList::TQuickPaintList() : TBufList(int32_t(sizeof(TPaintEntry)), true) {}

TQuickPaintList::~TQuickPaintList() { ClearEntries(); }

void TQuickPaintList::ClearEntries()
{
    for (int32_t I = 0; I < Count(); ++I) {
        TPaintEntry& E = Entry(I);
        if (E.Region) DeleteObject(E.Region);
        E.Region = nullptr;
    }
    SetCount(0);
    if (BaseClip) DeleteObject(BaseClip);
    BaseClip = nullptr;
}

int32_t TQuickPaintList::IndexOfControl(const TControl* C) const
{
    for (int32_t I = 0; I < Count(); ++I)
        if (Entry(I).Control == C) return I;
    return -1;
}

TQuickControlCanvasEx::TQuickControlCanvasEx(TControl* AControl)
    : TControlCanvas(AControl), Metrics(DefaultDispMetrics)
{
}

TQuickControlCanvasEx::~TQuickControlCanvasEx() { delete FPaintList; }

TQuickPaintList* TQuickControlCanvasEx::PaintList()
{
    if (!FPaintList) FPaintList = new TQuickPaintList;
    return FPaintList;
}

// --- flags ------------------------------------------------------------------------

TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control)
{
    return Control ? dynamic_cast<TQuickControlCanvasEx*>(Control->Canvas()) : nullptr;
}

TQuickFlags CanvasFlagsOf(const TControl* Control)
{
    TQuickControlCanvasEx* C = QuickCanvasOf(Control);
    return C ? C->QuickFlags : 0;
}

TQuickFlags GetQuickFlags(const TControl* Control)
{
    auto* Q = dynamic_cast<const IQuickFlags*>(Control);
    return Q ? Q->GetQuickFlags() : 0;
}

void SetQuickFlags(TControl* Control, TQuickFlags Flags)
{
    if (auto* Q = dynamic_cast<IQuickFlags*>(Control)) Q->SetQuickFlags(Flags);
}

void SetPaintRoot(TControl* Control, bool On)
{
    TQuickFlags Old = GetQuickFlags(Control);
    TQuickFlags New = On ? (Old | qfPaintRoot | qfNoFlicker) : (Old & ~qfPaintRoot);
    if (New == Old) return;
    MarkPaintListStale(Control);
    SetQuickFlags(Control, New);
    MarkPaintListStale(Control);
}

TControl* FindPaintRoot(TControl* Control, TPoint& Offset)
{
    TPoint Start = Offset;
    for (TControl* C = Control; C; C = C->Parent()) {
        if (CanvasFlagsOf(C) & qfPaintRoot) return C;
        Offset.X += C->Left();
        Offset.Y += C->Top();
    }
    Offset = Start;
    return Control;
}

void MarkPaintListStale(TControl* Control)
{
    if (!Control) return;
    TPoint Off{};
    TQuickControlCanvasEx* C = QuickCanvasOf(FindPaintRoot(Control, Off));
    if (C && C->HasPaintList()) C->PaintList()->Valid = 0;
}

void InvalidateOutside(TControl* Control)
{
    if (!Control) return;
    TRect R;
    Control->GetRect_Outside(R);
    TControl* W = Control;
    while (W && !IsWindowed(W)) {
        R = Moved(R, W->Left(), W->Top());
        W = W->Parent();
    }
    InvalidateWindowRect(static_cast<TWinControl*>(W), R);
}

void InvalidateRect(TControl* Control, TRect R)
{
    if (!Control) return;
    TRect Outside;
    Control->GetRect_Outside(Outside);
    if (auto* W = dynamic_cast<TWinControl*>(Control)) {
        if (!W->HandleAllocated()) return;
        R = Intersect(R, Outside);
        if (IsQuickNonRoot(W) && W->Parent()) {
            InvalidateChildRect(W->Parent(), W, Moved(R, W->Left(), W->Top()));
        } else {
            InvalidateWindowRect(W, R);
        }
        return;
    }
    if (!Control->Parent()) return;
    R = Moved(Intersect(R, Outside), Control->Left(), Control->Top());
    InvalidateChildRect(Control->Parent(), Control, R);
}

void InvalidateChildRect(TWinControl* Parent, TControl* Child, TRect R)
{
    if (!Parent || IsRectEmpty(R)) return;
    TPoint Off{};
    auto* Root = dynamic_cast<TWinControl*>(FindPaintRoot(Parent, Off));
    if (!Root || !Root->HandleAllocated() || !Root->Visible()) return;
    TQuickControlCanvasEx* PC = QuickCanvasOf(Parent);
    if (!(Root->ControlState & csPaintCopy) && PC && UsableList(Root) && PC->HasPaintList()) {
        TQuickPaintList* L = PC->PaintList();
        int32_t I = L->IndexOfControl(Child);
        if (I < 0) return;  // hidden
        const TPaintEntry& E = L->Entry(I);
        if (!E.Region) {
            R = Intersect(R, E.Box);
            if (IsRectEmpty(R)) return;
        } else {
            HRGN V = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
            if (CombineRgn(V, V, E.Region, RGN_AND) <= NULLREGION) {
                DeleteObject(V);
                return;
            }
            OffsetRgn(V, Off.X, Off.Y);
            RedrawWindow(Root->Handle(), nullptr, V, RDW_INVALIDATE | RDW_NOCHILDREN);
            DeleteObject(V);
            return;
        }
    }
    InvalidateWindowRect(Root, Moved(R, Off.X, Off.Y));
}

void SetMetricsTree(TControl* Control, TDispMetrics* Metrics)
{
    if (!Control) return;
    if (TQuickControlCanvasEx* C = QuickCanvasOf(Control)) C->Metrics = Metrics;
    if (auto* W = dynamic_cast<TWinControl*>(Control))
        for (int I = 0; I < W->ControlCount(); ++I) SetMetricsTree(W->Controls(I), Metrics);
}

TDispMetrics* MetricsOf(const TControl* Control)
{
    for (const TControl* C = Control; C; C = C->Parent())
        if (TQuickControlCanvasEx* Q = QuickCanvasOf(C)) return Q->Metrics;
    return DefaultDispMetrics;
}

void ScaleToMainMetrics(TWinControl* Form)
{
    if (!Form || !MainDispMetrics) return;
    TQuickControlCanvasEx* C = QuickCanvasOf(Form);
    if (C && C->Metrics == MainDispMetrics) return;
    SetMetricsTree(Form, MainDispMetrics);
    int32_t PPI = MainDispMetrics->PPI;
    if (PPI == 96) return;
    TQuickPaintList* L = RootList(Form);
    if (L) ++L->LockCount;
    Form->DisableAlign();
    try {
        Form->ScaleBy(PPI, 96);
    } catch (...) {
        Form->EnableAlign();
        if (L) --L->LockCount;
        throw;
    }
    Form->EnableAlign();
    if (L) --L->LockCount;
}

// --- building the list ----------------------------------------------------------

namespace {

void AddPaintEntry(TQuickPaintList* List, TControl* Control, TPoint Offset, const TRect& Box, HRGN Rgn, int32_t Mode)
{
    if (IsRectEmpty(Box)) return;
    RECT B = ToRECT(Box);
    if (!RectInRegion(Rgn, &B)) return;
    HRGN V = CreateRectRgn(Box.Left, Box.Top, Box.Right, Box.Bottom);
    int Kind = CombineRgn(V, V, Rgn, RGN_AND);
    if (Kind <= NULLREGION) {
        DeleteObject(V);
        return;
    }
    RECT VB;
    GetRgnBox(V, &VB);
    auto* E = static_cast<TPaintEntry*>(List->Add());
    E->Control = Control;
    E->OffsetX = Offset.X;
    E->OffsetY = Offset.Y;
    E->Box = FromRECT(VB);
    E->Mode = Mode;
    if (Kind == SIMPLEREGION) {
        DeleteObject(V);
        E->Region = nullptr;
    } else {
        E->Region = V;
    }
    if (!(Mode & (1 | 8))) {
        TRect O;
        Control->GetRect_Opacity(O);
        O = Intersect(Moved(O, Offset.X, Offset.Y), Box);
        if (!IsRectEmpty(O)) {
            HRGN Cut = CreateRectRgn(O.Left, O.Top, O.Right, O.Bottom);
            CombineRgn(Rgn, Rgn, Cut, RGN_DIFF);
            DeleteObject(Cut);
        }
    }
}

void ClearChildLists(TWinControl* C)
{
    for (int I = 0; I < C->ControlCount(); ++I) {
        auto* W = dynamic_cast<TWinControl*>(C->Controls(I));
        if (!W || !IsQuickNonRoot(W)) continue;
        TQuickPaintList* L = QuickCanvasOf(W)->PaintList();
        L->ClearEntries();
        L->Valid = 1;
    }
}

}  // namespace

void BuildPaintList(TWinControl* C, HRGN OpaqueRgn, HRGN Rgn, TRect R)
{
    if (C->ComponentState() & csDestroying) return;
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(C);
    if (!Canvas) return;
    ++PaintCounters.ListBuilds;
    TQuickPaintList* List = Canvas->PaintList();
    List->ClearEntries();
    List->Valid = 1;
    if (!C->Visible()) {
        ClearChildLists(C);
        return;
    }
    if (!OpaqueRgn && (Canvas->QuickFlags & qfPaintRoot)) {
        List->BaseClip = C->GetRgn_BaseClip();
        OpaqueRgn = List->BaseClip;
    }
    R = Intersect(R, Bounds(0, 0, C->Width(), C->Height()));
    TQuickFlags Flags = Canvas->QuickFlags;
    TRect Outside;
    if (Flags & qfPaintOverlay) {
        C->GetRect_Outside(Outside);
        AddPaintEntry(List, C, TPoint{}, Intersect(Outside, R), Rgn, pmOverlay);
    }
    for (int I = C->ControlCount() - 1; I >= 0; --I) {
        auto* W = dynamic_cast<TWinControl*>(C->Controls(I));
        if (!W) continue;
        W->GetRect_Outside(Outside);
        TRect B = Intersect(Moved(Outside, W->Left(), W->Top()), R);
        if (IsQuickNonRoot(W)) {
            if (W->HandleAllocated() && W->Visible()) AddPaintEntry(List, W, TPoint{W->Left(), W->Top()}, B, Rgn, pmWindowed);
            // A translucent child's own cuts must not hide what lies behind it.
            HRGN Area = Rgn;
            if (W->PaintAlpha <= 255) {
                Area = CreateRectRgn(0, 0, 0, 0);
                CombineRgn(Area, Rgn, nullptr, RGN_COPY);
            }
            OffsetRgn(Area, -W->Left(), -W->Top());
            if (OpaqueRgn) OffsetRgn(OpaqueRgn, -W->Left(), -W->Top());
            try {
                BuildPaintList(W, OpaqueRgn, Area, Moved(B, -W->Left(), -W->Top()));
            } catch (...) {
                if (OpaqueRgn) OffsetRgn(OpaqueRgn, W->Left(), W->Top());
                if (Area != Rgn) DeleteObject(Area);
                else OffsetRgn(Rgn, W->Left(), W->Top());
                throw;
            }
            if (OpaqueRgn) OffsetRgn(OpaqueRgn, W->Left(), W->Top());
            if (Area != Rgn) DeleteObject(Area);
            else OffsetRgn(Rgn, W->Left(), W->Top());
        } else if (W->Visible() && OpaqueRgn) {
            TRect Cut = Intersect(W->BoundsRect(), B);
            if (!IsRectEmpty(Cut)) {
                HRGN CR = CreateRectRgn(Cut.Left, Cut.Top, Cut.Right, Cut.Bottom);
                CombineRgn(Rgn, Rgn, CR, RGN_DIFF);
                if (OpaqueRgn != Rgn) CombineRgn(OpaqueRgn, OpaqueRgn, CR, RGN_DIFF);
                DeleteObject(CR);
            }
        }
    }
    for (int I = C->ControlCount() - 1; I >= 0; --I) {
        TControl* L = C->Controls(I);
        if (IsWindowed(L) || !L->Visible()) continue;
        if ((GetQuickFlags(L) | CanvasFlagsOf(L)) & qfNoSelfPaint) continue;
        L->GetRect_Outside(Outside);
        AddPaintEntry(List, L, TPoint{L->Left(), L->Top()}, Intersect(Moved(Outside, L->Left(), L->Top()), R), Rgn,
                      pmChild);
    }
    if (!(Flags & qfNoSelfPaint)) {
        C->GetRect_Outside(Outside);
        AddPaintEntry(List, C, TPoint{}, Intersect(Outside, R), Rgn, pmOwner);
    }
    if (List->BaseClip && OpaqueRgn == List->BaseClip) {
        HRGN RR = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
        if (EqualRgn(List->BaseClip, RR)) {
            DeleteObject(List->BaseClip);
            List->BaseClip = nullptr;
        }
        DeleteObject(RR);
    }
}

// --- painting -------------------------------------------------------------------

namespace {

void BindCanvas(TControl* Control, TDIB* DIB, HDC DC)
{
    TQuickControlCanvasEx* C = QuickCanvasOf(Control);
    if (!C) return;
    C->DIB = DIB;
    if (!(C->QuickFlags & qfNoCanvasBinding)) C->SetHandle(DC);
}

void UnbindCanvas(TControl* Control)
{
    TQuickControlCanvasEx* C = QuickCanvasOf(Control);
    if (!C) return;
    C->DIB = nullptr;
    if (!(C->QuickFlags & qfNoCanvasBinding)) C->SetHandle(nullptr);
}

void PaintOnce(TControl* Control, int32_t Mode, HDC DC, TDIB* DIB)
{
    if (Mode & 1) {
        PaintControlTree(static_cast<TWinControl*>(Control), DC, DIB);
    } else if (Mode & 4) {
        TQuickControlCanvasEx* C = QuickCanvasOf(Control);
        C->PaintPhase |= 1;
        try {
            Control->Paint();
        } catch (...) {
            C->PaintPhase &= ~1;
            throw;
        }
        C->PaintPhase &= ~1;
    } else {
        Control->Paint();
    }
}

void PaintEntryContent(TControl* Control, int32_t Mode, HDC DC, TDIB* DIB)
{
    if (Control->PaintAlpha > 255 || (Mode & 2)) {
        PaintOnce(Control, Mode, DC, DIB);
        return;
    }
    if (Control->PaintAlpha < 1 || !DIB) return;
    // Translucent: painted over a copy of the background, then blended.
    TRect Clip = DIB->ClipRect();
    if (IsRectEmpty(Clip)) return;
    TDIB* S = AcquireScratchDIB(Clip.Width(), Clip.Height(), false);
    try {
        DIB->CopyTo(*S, 0, 0, Clip);
        S->MoveOrigin(-Clip.Left, -Clip.Top);
        HDC SDC = static_cast<HDC>(S->DC());
        POINT OldOrg{};
        if (SDC) SetWindowOrgEx(SDC, Clip.Left, Clip.Top, &OldOrg);
        BindCanvas(Control, S, SDC);
        try {
            PaintOnce(Control, Mode, SDC ? SDC : DC, S);
        } catch (...) {
            BindCanvas(Control, DIB, DC);
            if (SDC) SetWindowOrgEx(SDC, OldOrg.x, OldOrg.y, nullptr);
            S->MoveOrigin(Clip.Left, Clip.Top);
            throw;
        }
        BindCanvas(Control, DIB, DC);
        if (SDC) SetWindowOrgEx(SDC, OldOrg.x, OldOrg.y, nullptr);
        S->MoveOrigin(Clip.Left, Clip.Top);
        S->BlendTo(*DIB, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()), -Control->PaintAlpha);
    } catch (...) {
        ReleaseScratchDIB(S);
        throw;
    }
    ReleaseScratchDIB(S);
}

// The rectangles of the DC's clip region in logical coordinates; a fixed
// buffer, so painting per clip rectangle allocates nothing.
struct TClipRects {
    static constexpr int Max = 64;
    RECT R[Max];
    int Count = 0;
};

void GetClipRects(HDC DC, TClipRects& Out)
{
    Out.Count = 0;
    HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
    int Has = GetClipRgn(DC, Rgn);
    alignas(RGNDATA) static thread_local uint8_t Buffer[sizeof(RGNDATAHEADER) + sizeof(RECT) * TClipRects::Max];
    DWORD Size = Has == 1 ? GetRegionData(Rgn, 0, nullptr) : 0;
    POINT Org{};
    GetWindowOrgEx(DC, &Org);
    POINT VOrg{};
    GetViewportOrgEx(DC, &VOrg);
    if (Has == 1 && Size && Size <= sizeof(Buffer) && GetRegionData(Rgn, Size, reinterpret_cast<RGNDATA*>(Buffer))) {
        auto* D = reinterpret_cast<RGNDATA*>(Buffer);
        auto* Rs = reinterpret_cast<RECT*>(D->Buffer);
        for (DWORD I = 0; I < D->rdh.nCount && Out.Count < TClipRects::Max; ++I) {
            RECT R = Rs[I];
            // The clip region is in device coordinates.
            OffsetRect(&R, Org.x - VOrg.x, Org.y - VOrg.y);
            Out.R[Out.Count++] = R;
        }
    } else {
        RECT B;
        if (GetClipBox(DC, &B) > NULLREGION) Out.R[Out.Count++] = B;
    }
    DeleteObject(Rgn);
}

// Runs Body once per rectangle of the DC's clip region that meets the
// bitmap's clip, with the bitmap clipped to it; the caller restores the clip.
template <class F>
void ForEachClipRect(HDC DC, TDIB& DIB, F&& Body)
{
    TClipRects Rects;
    GetClipRects(DC, Rects);
    const TRect Inner = DIB.ClipRect();
    for (int I = 0; I < Rects.Count; ++I) {
        TRect Part = Intersect(Inner, FromRECT(Rects.R[I]));
        if (IsRectEmpty(Part)) continue;
        DIB.SetClipRect(Part);
        Body();
    }
}

void PaintEntry(const TPaintEntry& E, HDC DC, TDIB* DIB, const TRect& Clip)
{
    int Saved = SaveDC(DC);
    POINT Org;
    GetWindowOrgEx(DC, &Org);
    POINT VOrg;
    GetViewportOrgEx(DC, &VOrg);
    // The region is in the owner's coordinates; the clip wants device ones.
    if (E.Region) {
        OffsetRgn(E.Region, VOrg.x - Org.x, VOrg.y - Org.y);
        ExtSelectClipRgn(DC, E.Region, RGN_AND);
        OffsetRgn(E.Region, Org.x - VOrg.x, Org.y - VOrg.y);
    }
    SetWindowOrgEx(DC, Org.x - E.OffsetX, Org.y - E.OffsetY, nullptr);
    TRect Box = Moved(Intersect(E.Box, Clip), -E.OffsetX, -E.OffsetY);
    IntersectClipRect(DC, Box.Left, Box.Top, Box.Right, Box.Bottom);
    // Into a bitmap the entry's box decides (a memory DC behind a
    // memory-only bitmap clips to nothing); onto a DC its clip does.
    RECT Visible = ToRECT(Box);
    bool Any = DIB ? !IsRectEmpty(Box) : GetClipBox(DC, &Visible) > NULLREGION;
    if (Any && QuickCanvasOf(E.Control)) {
        TRect SavedClip{};
        if (DIB) {
            DIB->MoveOrigin(E.OffsetX, E.OffsetY);
            SavedClip = DIB->ClipRect();
            DIB->IntersectClip(FromRECT(Visible));
        }
        BindCanvas(E.Control, DIB, DC);
        try {
            if (!DIB || !DIB->ClipEmpty()) {
                if ((CanvasFlagsOf(E.Control) & qfPaintPerClipRect) && DIB && !(E.Mode & 1)) {
                    ForEachClipRect(DC, *DIB, [&] { PaintEntryContent(E.Control, 0, DC, DIB); });
                } else {
                    PaintEntryContent(E.Control, E.Mode, DC, DIB);
                }
            }
        } catch (...) {
            UnbindCanvas(E.Control);
            if (DIB) {
                DIB->SetClipRect(SavedClip);
                DIB->MoveOrigin(-E.OffsetX, -E.OffsetY);
            }
            RestoreDC(DC, Saved);
            throw;
        }
        UnbindCanvas(E.Control);
        if (DIB) {
            DIB->SetClipRect(SavedClip);
            DIB->MoveOrigin(-E.OffsetX, -E.OffsetY);
        }
    }
    RestoreDC(DC, Saved);
}

// Without a list: the control's own surface, then each light-weight child.
void PaintWithoutList(TWinControl* C, HDC DC, TDIB* DIB, const TRect& Clip)
{
    int Saved = SaveDC(DC);
    int Left = SIMPLEREGION;
    auto Touches = [&](TControl* L) {
        return !IsWindowed(L) && L->Visible() && !IsRectEmpty(Intersect(L->BoundsRect(), Clip));
    };
    for (int I = 0; I < C->ControlCount(); ++I) {
        TControl* L = C->Controls(I);
        if (!Touches(L)) continue;
        TRect B = Intersect(L->BoundsRect(), Clip);
        bool Hides = (L->ControlStyle & csOpaque) || (!DIB && (L->ControlStyle & csQuickTransparent));
        if (Hides) Left = ExcludeClipRect(DC, B.Left, B.Top, B.Right, B.Bottom);
    }
    if (Left != NULLREGION) {
        BindCanvas(C, DIB, DC);
        try {
            C->Paint();
        } catch (...) {
            UnbindCanvas(C);
            RestoreDC(DC, Saved);
            throw;
        }
        UnbindCanvas(C);
    }
    RestoreDC(DC, Saved);
    for (int I = 0; I < C->ControlCount(); ++I) {
        TControl* L = C->Controls(I);
        if (!Touches(L)) continue;
        int S2 = SaveDC(DC);
        POINT Org;
        GetWindowOrgEx(DC, &Org);
        SetWindowOrgEx(DC, Org.x - L->Left(), Org.y - L->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, L->Width(), L->Height());
        TRect SavedClip{};
        if (DIB) {
            DIB->MoveOrigin(L->Left(), L->Top());
            SavedClip = DIB->ClipRect();
            DIB->IntersectClip(Bounds(0, 0, L->Width(), L->Height()));
        }
        try {
            L->Perform(WM_PAINT, WPARAM(DC), LPARAM(DIB));
        } catch (...) {
            if (DIB) {
                DIB->SetClipRect(SavedClip);
                DIB->MoveOrigin(-L->Left(), -L->Top());
            }
            RestoreDC(DC, S2);
            throw;
        }
        if (DIB) {
            DIB->SetClipRect(SavedClip);
            DIB->MoveOrigin(-L->Left(), -L->Top());
        }
        RestoreDC(DC, S2);
    }
}

}  // namespace

void PaintControlTree(TWinControl* C, HDC DC, TDIB* DIB)
{
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(C);
    if (!Canvas) return;
    bool Buffered = (Canvas->QuickFlags & qfNoFlicker) || Canvas->HasPaintList();
    PAINTSTRUCT PS{};
    bool Began = false;
    TRect Clip{};
    HWND H = C->HandleAllocated() ? C->Handle() : nullptr;
    if (DC) {
        if (DIB) {
            Clip = DIB->ClipRect();
        } else {
            RECT B;
            GetClipBox(DC, &B);
            Clip = FromRECT(B);
        }
    } else {
        if (!H) return;
        TPoint Off{};
        TControl* Root = FindPaintRoot(C, Off);
        if (Root != C) {
            // The root paints this window; hand it what the system found
            // invalid here, so nothing stays stale.
            RECT U;
            if (GetUpdateRect(H, &U, FALSE)) {
                TRect R = Moved(FromRECT(U), Off.X, Off.Y);
                InvalidateWindowRect(dynamic_cast<TWinControl*>(Root), R);
            }
            ValidateRect(H, nullptr);
            return;
        }
        DC = BeginPaint(H, &PS);
        Began = true;
        Clip = FromRECT(PS.rcPaint);
    }
    TDIB* Scratch = nullptr;
    try {
        if (!IsRectEmpty(Clip) && !(C->ComponentState() & csDestroying)) {
            ++PaintCounters.RootPaints;
            TDIB* Target = DIB;
            int SavedDC = 0;
            if (!Target && Buffered) {
                if (!Canvas->PaintList()->Valid) RebuildPaintList(C);
                SavedDC = SaveDC(DC);
                if (HRGN Base = Canvas->PaintList()->BaseClip) ExtSelectClipRgn(DC, Base, RGN_AND);
                Scratch = AcquireScratchDIB(Clip.Width(), Clip.Height(), false);
                Scratch->SetClipRect(Bounds(0, 0, Clip.Width(), Clip.Height()));
                Scratch->MoveOrigin(-Clip.Left, -Clip.Top);
                Target = Scratch;
            }
            TDIB* OldDIB = Canvas->DIB;
            Canvas->DIB = Target;
            try {
                if (!Canvas->HasPaintList() || (C->ControlState & csPaintCopy)) {
                    PaintWithoutList(C, DC, Target, Clip);
                } else {
                    TQuickPaintList* L = Canvas->PaintList();
                    for (int32_t I = L->Count() - 1; I >= 0; --I) {
                        const TPaintEntry& E = L->Entry(I);
                        RECT A = ToRECT(E.Box), B = ToRECT(Clip), X;
                        if (!IntersectRect(&X, &A, &B)) continue;
                        PaintEntry(E, DC, Target, Clip);
                    }
                }
            } catch (...) {
                Canvas->DIB = OldDIB;
                if (SavedDC) RestoreDC(DC, SavedDC);
                throw;
            }
            Canvas->DIB = OldDIB;
            if (Scratch) {
                Scratch->MoveOrigin(Clip.Left, Clip.Top);
                Scratch->CopyToDC(DC, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()));
            }
            if (SavedDC) RestoreDC(DC, SavedDC);
        }
    } catch (...) {
        if (Scratch) ReleaseScratchDIB(Scratch);
        if (Began) EndPaint(H, &PS);
        throw;
    }
    if (Scratch) ReleaseScratchDIB(Scratch);
    if (Began) EndPaint(H, &PS);
}

void PaintControlToDIB(TControl* Control, TDIB& DIB, int X, int Y)
{
    if (!Control) return;
    TPoint Offset{-X, -Y};
    TControl* From = Control;
    if (!IsWindowed(Control)) {
        if (!Control->Parent()) return;
        Offset.X += Control->Left();
        Offset.Y += Control->Top();
        From = Control->Parent();
    }
    auto* Root = dynamic_cast<TWinControl*>(FindPaintRoot(From, Offset));
    if (!Root || !(CanvasFlagsOf(Root) & qfPaintRoot)) return;
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(Root);
    if (!Canvas->PaintList()->Valid) RebuildPaintList(Root);
    HDC DC = static_cast<HDC>(DIB.DC());
    HDC Own = nullptr;
    if (!DC) DC = Own = CreateCompatibleDC(nullptr);
    DIB.MoveOrigin(-Offset.X, -Offset.Y);
    POINT OldOrg;
    SetWindowOrgEx(DC, Offset.X, Offset.Y, &OldOrg);
    try {
        PaintControlTree(Root, DC, &DIB);
    } catch (...) {
        SetWindowOrgEx(DC, OldOrg.x, OldOrg.y, nullptr);
        DIB.MoveOrigin(Offset.X, Offset.Y);
        if (Own) DeleteDC(Own);
        throw;
    }
    SetWindowOrgEx(DC, OldOrg.x, OldOrg.y, nullptr);
    DIB.MoveOrigin(Offset.X, Offset.Y);
    if (Own) DeleteDC(Own);
}

void SetPaintAlpha(TControl* Control, int32_t A)
{
    if (!Control || Control->PaintAlpha == A) return;
    int32_t Old = Control->PaintAlpha;
    Control->PaintAlpha = A;
    bool Crossed = ((Old < 256) != (A < 256)) || ((Old <= 0) != (A <= 0));
    if (Crossed && (Control->ControlStyle & (csOpaque | csAcceptsControls))) MarkPaintListStale(Control->Parent());
    InvalidateOutside(Control);
}

// --- capture, context menu, wheel -------------------------------------------

void SetQuickCapture(TControl* Control)
{
    if (!Control) return;
    CaptureHolder = Control;
    Control->SetMouseCapture(true);
}

void ReleaseQuickCapture(TControl* Control)
{
    if (!Control || CaptureHolder != Control) return;
    CaptureHolder = nullptr;
    Control->SetMouseCapture(false);
}

TControl* QuickCaptureControl() { return CaptureHolder; }
TControl* QuickContextControl() { return ContextTarget; }

void ForwardMouseWheel(TControl* Control, TMessage& Message, bool AsMessage)
{
    TPoint P{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))};
    TControl* T = FindDragTarget(P, false);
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
    return (GetMessageExtraInfo() & 0xFFFFFF80) == 0xFF515780;
}

void RecordContextTarget(TControl* C)
{
    if ((C->ControlStyle & csTouch) && FromTouch()) return;
    ContextTarget = C;
}

}  // namespace

// --- TQuickGraphicControl -------------------------------------------------------

TQuickGraphicControl::TQuickGraphicControl(TComponent* AOwner) : TControl(AOwner)
{
    ControlStyle |= csOpaque;
    ReplaceCanvas(new TQuickControlCanvasEx(this));
    QuickCanvas()->QuickFlags = FQuickFlags;
    RecalcHotRect();
}

TQuickGraphicControl::~TQuickGraphicControl()
{
    delete FQuickFont;
    FQuickFont = nullptr;
    ReplaceCanvas(nullptr);
    UnregisterAnimationObject(this);
    ForgetModuleReferences(this);
}

void TQuickGraphicControl::SetQuickFlags(TQuickFlags Flags)
{
    FQuickFlags = Flags;
    ApplyTransparencyStyle(this, Flags);
    if (QuickCanvas()) QuickCanvas()->QuickFlags = Flags;
}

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
    if (Visible()) InvalidateOutside(this);
    UpdateBoundsFields(ALeft, ATop, AWidth, AHeight);
    WINDOWPOS WP{nullptr, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE};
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
        if (ContextTarget != this) {
            Message.Result = 1;
            return;
        }
        TControl::Dispatch(Message);
        return;
    default: TControl::Dispatch(Message);
    }
}

void TQuickGraphicControl::PaintMessage(TMessage& Message)
{
    HDC DC = reinterpret_cast<HDC>(Message.WParam);
    TDIB* Given = reinterpret_cast<TDIB*>(Message.LParam);
    if (!DC || (ComponentState() & csDestroying)) return;
    TQuickControlCanvasEx* Canvas = QuickCanvas();
    if (!(FQuickFlags & qfNoFlicker)) {
        BindCanvas(this, Given, DC);
        try {
            Paint();
        } catch (...) {
            UnbindCanvas(this);
            throw;
        }
        UnbindCanvas(this);
        return;
    }
    TRect Clip;
    TDIB* Target = Given;
    TDIB* Scratch = nullptr;
    if (Given) {
        Clip = Bounds(0, 0, Width(), Height());
    } else {
        RECT B;
        GetClipBox(DC, &B);
        Clip = Intersect(FromRECT(B), Bounds(0, 0, Width(), Height()));
        if (IsRectEmpty(Clip)) return;
        Scratch = Target = AcquireScratchDIB(Clip.Width(), Clip.Height(), false);
        Scratch->SetClipRect(Bounds(0, 0, Clip.Width(), Clip.Height()));
    }
    try {
        if (Scratch) {
            Scratch->MoveOrigin(-Clip.Left, -Clip.Top);
            if (Transparent() && Parent()) {
                // The parent's background lines up under the control.
                Scratch->MoveOrigin(Left(), Top());
                if (TQuickControlCanvasEx* PC = QuickCanvasOf(Parent())) {
                    // The parent's own surface only, as its PaintWindow draws it.
                    TDIB* Old = PC->DIB;
                    PC->DIB = Scratch;
                    try {
                        if (!(PC->QuickFlags & qfNoSelfPaint)) Parent()->Paint();
                    } catch (...) {
                        PC->DIB = Old;
                        throw;
                    }
                    PC->DIB = Old;
                }
                Scratch->MoveOrigin(-Left(), -Top());
            }
        }
        TRect SavedClip = Target->ClipRect();
        Target->IntersectClip(Clip);
        if (!Target->ClipEmpty()) {
            BindCanvas(this, Target, DC);
            try {
                if (FQuickFlags & qfPaintPerClipRect) {
                    ForEachClipRect(DC, *Target, [&] { Paint(); });
                } else {
                    Paint();
                }
            } catch (...) {
                UnbindCanvas(this);
                Target->SetClipRect(SavedClip);
                throw;
            }
            UnbindCanvas(this);
        }
        Target->SetClipRect(SavedClip);
        if (Scratch) {
            Scratch->MoveOrigin(Clip.Left, Clip.Top);
            Scratch->CopyToDC(DC, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()));
        }
    } catch (...) {
        if (Scratch) ReleaseScratchDIB(Scratch);
        throw;
    }
    if (Scratch) ReleaseScratchDIB(Scratch);
    (void)Canvas;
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
    // FIXME: register for touch hit testing (csAcceptsControls or
    // qfTouchHitTest, system 6.2 and later) once touch input exists.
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
    TWinControl::CreateWindowHandle(Params);
    UpdateWindowStyle();
}

void TQuickWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    TQuickPaintList* L = RootList(this);
    if (L) ++L->LockCount;
    try {
        TWinControl::AlignControls(AControl, Rect);
    } catch (...) {
        if (L) --L->LockCount;
        throw;
    }
    if (L) --L->LockCount;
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
        AWidth = Width();
        AHeight = Height();
        Sized = false;
    }
    if (Visible()) InvalidateOutside(this);
    UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE | (Sized ? 0 : SWP_NOSIZE) | (Transparent() ? SWP_NOCOPYBITS : 0);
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
        InvalidateOutside(this);
        return;
    case CM_CONTROLCHANGE: {
        auto* C = reinterpret_cast<TControl*>(Message.WParam);
        if (C && Message.LParam) {
            if (!dynamic_cast<TCustomForm*>(C)) SetMetricsTree(C, MetricsOf(this));
            InvalidateOutside(C);
        }
        if (C) MarkPaintListStale(this);
        TWinControl::Dispatch(Message);
        return;
    }
    case WM_ERASEBKGND:
        if (FQuickFlags & qfEraseBackground) TWinControl::Dispatch(Message);
        else Message.Result = 1;
        return;
    case WM_CAPTURECHANGED:
        if (CaptureHolder != this) Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
        TWinControl::Dispatch(Message);
        return;
    // FIXME: WM_TOUCH, the tablet-options notification (0xB058) and
    // WM_GESTURENOTIFY go to touch input once it exists.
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
    TQuickControlCanvasEx* C = QuickCanvas();
    C->SetHandle(DC);
    try {
        Paint();
    } catch (...) {
        C->SetHandle(nullptr);
        throw;
    }
    C->SetHandle(nullptr);
}

void TQuickCustomControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        PaintControlTree(this, reinterpret_cast<HDC>(Message.WParam), reinterpret_cast<TDIB*>(Message.LParam));
        Message.Result = 0;
        return;
    case WM_NCHITTEST: Message.Result = Solid() ? HTCLIENT : HTTRANSPARENT; return;
    default: TQuickWinControl::Dispatch(Message);
    }
}

// --- TExtraQuickCustomControl ---------------------------------------------------

TExtraQuickCustomControl::TExtraQuickCustomControl(TComponent* AOwner) : TQuickCustomControl(AOwner) {}

void TExtraQuickCustomControl::SetOnDropFiles(const TOnDropFilesEvent& Value)
{
    FOnDropFiles = Value;
    if (HandleAllocated()) DragAcceptFiles(Handle(), bool(Value) ? TRUE : FALSE);
}

void TExtraQuickCustomControl::CreateWindowHandle(const TCreateParams& Params)
{
    TQuickCustomControl::CreateWindowHandle(Params);
    if (FOnDropFiles && HandleAllocated()) DragAcceptFiles(Handle(), TRUE);
}

void TExtraQuickCustomControl::Dispatch(TMessage& Message)
{
    if (Message.Msg != WM_DROPFILES) {
        TQuickCustomControl::Dispatch(Message);
        return;
    }
    auto Drop = reinterpret_cast<HDROP>(Message.WParam);
    try {
        UINT Count = DragQueryFileA(Drop, 0xFFFFFFFF, nullptr, 0);
        if (Count > 0 && FOnDropFiles) {
            TStringList List;
            for (UINT I = 0; I < Count; ++I) {
                char Name[261] = {};
                DragQueryFileA(Drop, I, Name, 261);
                wchar_t Wide[261] = {};
                MultiByteToWideChar(CP_ACP, 0, Name, -1, Wide, 261);
                List.Add(Wide);
            }
            POINT P{};
            DragQueryPoint(Drop, &P);
            FOnDropFiles(this, &List, FromPOINT(P));
        }
    } catch (...) {
        DragFinish(Drop);
        throw;
    }
    DragFinish(Drop);
    Message.Result = 0;
    TQuickCustomControl::Dispatch(Message);
}

// --- form descriptions ----------------------------------------------------------

namespace {

template <class T>
T* As(TComponent* C)
{
    auto* P = dynamic_cast<T*>(C);
    if (!P) throw EReadError("Invalid property value");
    return P;
}

}  // namespace

void RegisterQuickControlClasses()
{
    if (IsComponentClassRegistered("TQuickGraphicControl")) return;
    RegisterComponentClass("TQuickGraphicControl", "TControl", nullptr);
    RegisterComponentClass("TQuickWinControl", "TWinControl", nullptr);
    RegisterComponentClass("TQuickCustomControl", "TQuickWinControl", nullptr);
    RegisterComponentClass("TExtraQuickCustomControl", "TQuickCustomControl", nullptr);
    RegisterComponentProperty("TQuickGraphicControl", "NoScroll", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickGraphicControl>(C)->SetNoScroll(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "NoScroll", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetNoScroll(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "NoFlicker", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetNoFlicker(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "Transparent", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetTransparent(V.AsBool());
    });
    RegisterComponentProperty("TExtraQuickCustomControl", "FillAlpha", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TExtraQuickCustomControl>(C)->FillAlpha = V.AsInt();
    });
}
