/*
 * Composes a window's toolkit controls into one bitmap and copies the result to the window.
 * BuildPaintList walks the controls from front to back, takes opaque areas out of a shared region
 * and records what is still visible of each control; PaintControlTree plays such a list from back
 * to front through PaintEntry, which comes back to PaintControlTree for windowed children. The
 * invalidation functions read the same lists to leave out covered parts. A list is trusted as long
 * as Valid is set, so a change to what covers what has to go through MarkPaintListStale before the
 * next paint or invalidation.
 */
#include "controls/QuickPaint.h"

#include "controls/PaintGuards.h"
#include "controls/QuickPaintDetail.h"
#include "base/Debug.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <optional>

using namespace quickpaint;

// Nested controls count too: ListBuilds rises with each list BuildPaintList fills, RootPaints with
// each PaintControlTree call that has something to paint.
TPaintCounters PaintCounters;

namespace quickpaint {

// Gives the DC's clip in logical coordinates. Without a clip region, or with one of more
// rectangles than the buffer holds, the answer is the single bounding box, which may cover more
// than the real clip. An empty clip gives a Count of 0.
void GetClipRects(HDC DC, TClipRects& Out)
{
    Out.Count = 0;
    HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
    int Has = GetClipRgn(DC, Rgn);
    // One buffer per thread, overwritten by the next call; the rectangles are copied to Out before
    // returning.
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
            // With a window origin of -30 and a viewport origin of 0, device x 50 becomes logical
            // 20.
            Out.R[Out.Count++] = R;
        }
    } else {
        // GetClipBox already answers in logical coordinates, so this box is not shifted.
        RECT B;
        if (GetClipBox(DC, &B) > NULLREGION) Out.R[Out.Count++] = B;
    }
    DeleteObject(Rgn);
}

// Creates the list when the root's canvas has none yet; nullptr means the root has no toolkit
// canvas.
TQuickPaintList* RootList(TControl* C)
{
    TPoint Off{};
    TControl* Root = FindPaintRoot(C, Off);
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(Root);
    return Canvas ? Canvas->PaintList() : nullptr;
}

}  // namespace quickpaint

namespace {

bool IsWindowed(const TControl* C) { return dynamic_cast<const TWinControl*>(C) != nullptr; }

// A windowed control of the toolkit that its root paints.
bool IsQuickNonRoot(const TControl* C)
{
    return QuickCanvasOf(C) && !(CanvasFlagsOf(C) & qfPaintRoot);
}

void InvalidateWindowRect(TWinControl* W, const TRect& R)
{
    if (!W || !W->HandleAllocated() || IsRectEmpty(R)) return;
    RECT WR = ToRECT(R);
    // RDW_NOCHILDREN leaves child windows alone; the rectangle is in the client coordinates of W.
    RedrawWindow(W->Handle(), &WR, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Starts with the whole control as uncovered area. The null opaque region makes BuildPaintList
// take a fresh BaseClip when C is a paint root.
void RebuildPaintList(TWinControl* C)
{
    TOwnedRegion Rgn(CreateRectRgn(0, 0, C->Width(), C->Height()));
    BuildPaintList(C, nullptr, Rgn.Get(), Bounds(0, 0, C->Width(), C->Height()));
}

// Alignment held off; Release lets a pending realignment run (and fail)
// on the normal path. Passed by an exception, the destructor lets it run
// too, but what it throws then would end the program, so that is dropped
// for the exception already on its way.
class TAlignHeld {
public:
    explicit TAlignHeld(TWinControl* Control) : FControl(Control) { FControl->DisableAlign(); }
    ~TAlignHeld()
    {
        if (!FControl) return;
        try {
            FControl->EnableAlign();
        } catch (...) {
            ReportException(L"Realign after a failed rescale");
        }
    }
    TAlignHeld(const TAlignHeld&) = delete;
    TAlignHeld& operator=(const TAlignHeld&) = delete;
    void Release()
    {
        TWinControl* C = FControl;
        // Cleared before the call, so that when EnableAlign throws the destructor does not enable
        // alignment a second time.
        FControl = nullptr;
        C->EnableAlign();
    }

private:
    TWinControl* FControl;
};

// A list usable for invalidation: exists, not locked, current.
TQuickPaintList* UsableList(TControl* Root)
{
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(Root);
    // Asks HasPaintList first, because PaintList would create a list, and its mere presence makes
    // PaintControlTree paint buffered.
    if (!Canvas || !Canvas->HasPaintList()) return nullptr;
    TQuickPaintList* L = Canvas->PaintList();
    // A locked list is neither read nor rebuilt; the caller then invalidates the plain rectangle.
    if (L->LockCount > 0) return nullptr;
    if (!L->Valid) {
        auto* W = dynamic_cast<TWinControl*>(Root);
        if (!W) return nullptr;
        RebuildPaintList(W);
    }
    return L;
}

}  // namespace

// --- paint list and canvas ------------------------------------------------------

TQuickPaintList::TQuickPaintList() : TBufList(int32_t(sizeof(TPaintEntry)), true) {}

TQuickPaintList::~TQuickPaintList() { ClearEntries(); }

// The list owns its regions, so they are deleted before the count drops and the handles are lost.
// Valid is left as it is, for the caller to set.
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

// Returns the first match. A control with an overlay has two entries in its own list, the overlay
// in front and the surface at the end, and this finds the overlay.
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
    // Gives nullptr for a null control, a control without a canvas and one with another kind of
    // canvas, so callers test only the result.
    return Control ? dynamic_cast<TQuickControlCanvasEx*>(Control->Canvas()) : nullptr;
}

// Reads the flags held by the canvas, where GetQuickFlags asks the control itself. Finding the
// root and building lists go by the canvas flags.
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

// Turning a root on also sets qfNoFlicker; turning it off leaves that flag set.
void SetPaintRoot(TControl* Control, bool On)
{
    TQuickFlags Old = GetQuickFlags(Control);
    TQuickFlags New = On ? (Old | qfPaintRoot | qfNoFlicker) : (Old & ~qfPaintRoot);
    if (New == Old) return;
    // The flag decides which root FindPaintRoot reaches, so the list is marked on both sides of
    // the change. For a control becoming a root, the first call reaches the outer root that listed
    // it and the second its own list.
    MarkPaintListStale(Control);
    SetQuickFlags(Control, New);
    MarkPaintListStale(Control);
}

// Adds to Offset the position of Control inside the root: a button at (5, 6) on a panel at (10,
// 20) in the root adds (15, 26). The root's own position is not added. When no ancestor is a root,
// Control itself comes back with Offset as it was, so a caller that needs a real root must test
// qfPaintRoot.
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

// Marks only the root's list, since rebuilding that one rebuilds the lists of the nested controls
// with it. Nothing is redrawn by this alone.
void MarkPaintListStale(TControl* Control)
{
    if (!Control) return;
    TPoint Off{};
    TQuickControlCanvasEx* C = QuickCanvasOf(FindPaintRoot(Control, Off));
    if (C && C->HasPaintList()) C->PaintList()->Valid = 0;
}

// Invalidates without asking a paint list, so it works while the list is stale or the control is
// missing from it. The rectangle goes to the nearest window; if a root paints that window,
// PaintControlTree passes the update on to the root.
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

// R is in the control's own coordinates and is cut to its outside rectangle. A window that paints
// itself is invalidated directly; a windowed control painted by a root and a light-weight control
// go through the parent, whose list knows how much of them is visible.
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

// R is in the coordinates of Parent. With a usable list only the visible part of Child is
// invalidated, and nothing if it has no entry; otherwise the whole rectangle is.
void InvalidateChildRect(TWinControl* Parent, TControl* Child, TRect R)
{
    if (!Parent || IsRectEmpty(R)) return;
    TPoint Off{};
    auto* Root = dynamic_cast<TWinControl*>(FindPaintRoot(Parent, Off));
    if (!Root || !Root->HandleAllocated() || !Root->Visible()) return;
    TQuickControlCanvasEx* PC = QuickCanvasOf(Parent);
    // UsableList must run before the parent is asked for its list, because rebuilding the root's
    // list can create or refresh the parent's. During csPaintCopy the lists are not used for
    // painting, so they do not decide here either.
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
            // The entry's region is in the parent's coordinates, so the cut comes first and the
            // move into the root's coordinates after it.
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

// Takes the metrics of the nearest control, itself included, that has a toolkit canvas.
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
    // The metrics also record that scaling has been done: a second call finds them equal and
    // returns, where it would otherwise scale the form again.
    if (C && C->Metrics == MainDispMetrics) return;
    SetMetricsTree(Form, MainDispMetrics);
    int32_t PPI = MainDispMetrics->PPI;
    if (PPI == 96) return;
    // While the list is locked, UsableList turns it down, so the many moves during scaling do not
    // each rebuild it. Held is declared after Lock and released before the end, so realignment
    // also runs under the lock.
    TPaintListLock Lock(RootList(Form));
    TAlignHeld Held(Form);
    // At a PPI of 144 the ratio is 144 / 96, one and a half times the size.
    Form->ScaleBy(PPI, 96);
    Held.Release();
}

// --- building the list ----------------------------------------------------------

namespace {

// Rgn is the area that nothing in front has covered yet, in the coordinates of the list's owner.
// The entry gets the part of Box inside it, and the control's opaque area is then taken out of Rgn
// for those behind. A control with nothing visible gets no entry.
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
    // Box shrinks to the visible bounds. If a control 100 wide has its left 40 columns covered
    // over the full height, Box runs from 40 to 100 and needs no region; a covered corner leaves a
    // shape that does, and the entry then owns V.
    E->Box = FromRECT(VB);
    E->Mode = Mode;
    if (Kind == SIMPLEREGION) {
        DeleteObject(V);
        E->Region = nullptr;
    } else {
        E->Region = V;
    }
    // A windowed child takes out its own opaque parts when its nested list is built, so its entry
    // cuts nothing here.
    if (!(Mode & (pmWindowed | pmCutsNothing))) {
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
        // Empty but marked current: an invalidation inside such a child finds no entry and stops,
        // and no rebuild is asked for.
        L->ClearEntries();
        L->Valid = 1;
    }
}

}  // namespace

// Fills the list of C and, by recursion, those of the toolkit windows it paints. All arguments are
// in the coordinates of C. Rgn is used up on the way: on return it lacks what C and its children
// cover. OpaqueRgn loses only the windows that paint themselves. Entries run from front to back:
// overlay, windowed children, light-weight children, own surface.
void BuildPaintList(TWinControl* C, HRGN OpaqueRgn, HRGN Rgn, TRect R)
{
    if (C->ComponentState() & csDestroying) return;
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(C);
    if (!Canvas) return;
    ++PaintCounters.ListBuilds;
    TQuickPaintList* List = Canvas->PaintList();
    List->ClearEntries();
    // Set before the test for visibility, so a hidden control counts as current and is not rebuilt
    // at each paint.
    List->Valid = 1;
    if (!C->Visible()) {
        ClearChildLists(C);
        return;
    }
    // Only the outermost call for a root comes with a null OpaqueRgn; nested calls work on the
    // same region, so their cuts end up in the root's BaseClip.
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
    // Child windows lie above light-weight controls, so they take their share of Rgn first.
    // Counting down visits the frontmost child first.
    for (int I = C->ControlCount() - 1; I >= 0; --I) {
        auto* W = dynamic_cast<TWinControl*>(C->Controls(I));
        if (!W) continue;
        W->GetRect_Outside(Outside);
        TRect B = Intersect(Moved(Outside, W->Left(), W->Top()), R);
        if (IsQuickNonRoot(W)) {
            if (W->HandleAllocated() && W->Visible()) AddPaintEntry(List, W, TPoint{W->Left(), W->Top()}, B, Rgn, pmWindowed);
            // A translucent child's own cuts must not hide what lies behind
            // it: it gets a copy, moved into its coordinates and dropped;
            // an opaque one cuts Rgn itself, moved there and back.
            TOwnedRegion Copy(W->PaintAlpha <= 255 ? CreateRectRgn(0, 0, 0, 0) : nullptr);
            if (Copy) {
                CombineRgn(Copy.Get(), Rgn, nullptr, RGN_COPY);
                OffsetRgn(Copy.Get(), -W->Left(), -W->Top());
            }
            TRegionOffset Shifted(Copy ? nullptr : Rgn, -W->Left(), -W->Top());
            TRegionOffset OpaqueShifted(OpaqueRgn, -W->Left(), -W->Top());
            BuildPaintList(W, OpaqueRgn, Copy ? Copy.Get() : Rgn, Moved(B, -W->Left(), -W->Top()));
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
    // Last in the list and so painted first: the surface shows only where no opaque child has
    // taken the area.
    if (!(Flags & qfNoSelfPaint)) {
        C->GetRect_Outside(Outside);
        AddPaintEntry(List, C, TPoint{}, Intersect(Outside, R), Rgn, pmOwner);
    }
    if (List->BaseClip && OpaqueRgn == List->BaseClip) {
        HRGN RR = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
        // A base clip equal to the full rectangle would restrict nothing, so it is dropped and
        // painting skips selecting it.
        if (EqualRgn(List->BaseClip, RR)) {
            DeleteObject(List->BaseClip);
            List->BaseClip = nullptr;
        }
        DeleteObject(RR);
    }
}

// --- painting -------------------------------------------------------------------

namespace {

void PaintOnce(TControl* Control, int32_t Mode, HDC DC, TDIB* DIB)
{
    if (Mode & pmWindowed) {
        // The cast holds because BuildPaintList gives pmWindowed to windowed children only.
        PaintControlTree(static_cast<TWinControl*>(Control), DC, DIB);
    } else if (Mode & pmOverlayPhase) {
        TOverlayPhase Overlay(QuickCanvasOf(Control));
        Control->Paint();
    } else {
        Control->Paint();
    }
}

void PaintEntryContent(TControl* Control, int32_t Mode, HDC DC, TDIB* DIB)
{
    // The owner's surface is painted plainly whatever its alpha, since the parent's entry for the
    // whole control already blends it. At 128 of 256, blending twice would leave a quarter instead
    // of a half.
    if (Control->PaintAlpha > 255 || (Mode & pmOwner)) {
        PaintOnce(Control, Mode, DC, DIB);
        return;
    }
    // Without a bitmap there is no background to copy and blend with, so a translucent control is
    // left out.
    if (Control->PaintAlpha < 1 || !DIB) return;
    // Translucent: painted over a copy of the background, then blended.
    TRect Clip = DIB->ClipRect();
    if (IsRectEmpty(Clip)) return;
    TScratchDIB S(Clip.Width(), Clip.Height(), false);
    DIB->CopyTo(*S, 0, 0, Clip);
    {
        // Moves both origins so the control keeps its coordinates: with Clip.Left at 30, its x 30
        // falls on column 0 of the copy.
        TDIBOrigin Origin(S.Get(), -Clip.Left, -Clip.Top);
        HDC SDC = static_cast<HDC>(S->DC());
        TWindowOrigin WindowOrigin(SDC, Clip.Left, Clip.Top);
        // Bound to the copy while it paints, then back to the bitmap and DC
        // the entry was bound to.
        TCanvasBinding Binding(Control, S.Get(), SDC, DIB, DC);
        PaintOnce(Control, Mode, SDC ? SDC : DC, S.Get());
    }
    // Runs after the block has put the origins back, so the source rectangle starts at 0, 0.
    S->BlendTo(*DIB, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()), -Control->PaintAlpha);
}

void PaintEntry(const TPaintEntry& E, HDC DC, TDIB* DIB, const TRect& Clip)
{
    TSavedDC Saved(DC);
    POINT Org;
    GetWindowOrgEx(DC, &Org);
    POINT VOrg;
    GetViewportOrgEx(DC, &VOrg);
    // The region is in the owner's coordinates; the clip wants device ones.
    if (E.Region) {
        OffsetRgn(E.Region, VOrg.x - Org.x, VOrg.y - Org.y);
        ExtSelectClipRgn(DC, E.Region, RGN_AND);
        // ExtSelectClipRgn uses a copy of the region, so the entry's own can be moved back and
        // serve the next paint.
        OffsetRgn(E.Region, Org.x - VOrg.x, Org.y - VOrg.y);
    }
    SetWindowOrgEx(DC, Org.x - E.OffsetX, Org.y - E.OffsetY, nullptr);
    TRect Box = Moved(Intersect(E.Box, Clip), -E.OffsetX, -E.OffsetY);
    IntersectClipRect(DC, Box.Left, Box.Top, Box.Right, Box.Bottom);
    // Into a bitmap the entry's box decides (a memory DC behind a
    // memory-only bitmap clips to nothing); onto a DC its clip does.
    RECT Visible = ToRECT(Box);
    bool Any = DIB ? !IsRectEmpty(Box) : GetClipBox(DC, &Visible) > NULLREGION;
    if (!Any || !QuickCanvasOf(E.Control)) return;
    TDIBOrigin Origin(DIB, E.OffsetX, E.OffsetY);
    TDIBClip SavedClip(DIB);
    if (DIB) DIB->IntersectClip(FromRECT(Visible), 1);
    TCanvasBinding Binding(E.Control, DIB, DC);
    if (DIB && DIB->ClipEmpty()) return;
    if ((CanvasFlagsOf(E.Control) & qfPaintPerClipRect) && DIB && !(E.Mode & pmWindowed)) {
        // Each part as a plain paint, whatever the entry's mode.
        ForEachClipRect(DC, *DIB, [&] { PaintEntryContent(E.Control, pmChild, DC, DIB); });
    } else {
        PaintEntryContent(E.Control, E.Mode, DC, DIB);
    }
}

// Without a list: the control's own surface, then each light-weight child.
void PaintWithoutList(TWinControl* C, HDC DC, TDIB* DIB, const TRect& Clip)
{
    auto Touches = [&](TControl* L) {
        return !IsWindowed(L) && L->Visible() && !IsRectEmpty(Intersect(L->BoundsRect(), Clip));
    };
    {
        TSavedDC Saved(DC);
        // Starts as non-empty so that the surface is painted when no child hides anything. If the
        // exclusions leave nothing, Paint is skipped.
        int Left = SIMPLEREGION;
        for (int I = 0; I < C->ControlCount(); ++I) {
            TControl* L = C->Controls(I);
            if (!Touches(L)) continue;
            TRect B = Intersect(L->BoundsRect(), Clip);
            // On a bare DC, children with csQuickTransparent are left out of the surface as well;
            // with a bitmap only opaque ones are.
            bool Hides = (L->ControlStyle & csOpaque) || (!DIB && (L->ControlStyle & csQuickTransparent));
            if (Hides) Left = ExcludeClipRect(DC, B.Left, B.Top, B.Right, B.Bottom);
        }
        if (Left != NULLREGION) {
            TCanvasBinding Binding(C, DIB, DC);
            C->Paint();
        }
    }
    // Counting up paints later children over earlier ones, the reverse of the order in which the
    // list is built.
    for (int I = 0; I < C->ControlCount(); ++I) {
        TControl* L = C->Controls(I);
        if (!Touches(L)) continue;
        TSavedDC Saved(DC);
        POINT Org;
        GetWindowOrgEx(DC, &Org);
        SetWindowOrgEx(DC, Org.x - L->Left(), Org.y - L->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, L->Width(), L->Height());
        TDIBOrigin Origin(DIB, L->Left(), L->Top());
        TDIBClip SavedClip(DIB);
        if (DIB) DIB->IntersectClip(Bounds(0, 0, L->Width(), L->Height()), 1);
        L->Perform(WM_PAINT, WPARAM(DC), LPARAM(DIB));
    }
}

}  // namespace

// Entered in two ways. Without a DC it answers a window's own paint request; with one it draws
// into the caller's DC and, if given, bitmap, as nested controls and PaintControlToDIB need. A
// buffered control without a target bitmap draws into a scratch one and copies that out in one
// step.
void PaintControlTree(TWinControl* C, HDC DC, TDIB* DIB)
{
    TQuickControlCanvasEx* Canvas = QuickCanvasOf(C);
    if (!Canvas) return;
    bool Buffered = (Canvas->QuickFlags & qfNoFlicker) || Canvas->HasPaintList();
    std::optional<TWindowPaint> Painting;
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
            // This window never enters a paint of its own here, so without validation the system
            // would keep asking for one.
            ValidateRect(H, nullptr);
            return;
        }
        Painting.emplace(H);
        DC = Painting->DC();
        Clip = Painting->Rect();
    }
    if (IsRectEmpty(Clip) || (C->ComponentState() & csDestroying)) return;
    ++PaintCounters.RootPaints;
    TDIB* Target = DIB;
    // Undone in reverse order: the DC's state comes back before the scratch
    // bitmap returns to the pool, and painting ends last.
    std::optional<TScratchDIB> Scratch;
    std::optional<TSavedDC> SavedDC;
    if (!Target && Buffered) {
        // PaintList creates a missing list, so from here on a buffered control is painted from its
        // list. Only this branch refreshes a stale one; a caller that passes a bitmap has to see
        // to that first.
        if (!Canvas->PaintList()->Valid) RebuildPaintList(C);
        SavedDC.emplace(DC);
        // Keeps the final copy off child windows that paint themselves.
        if (HRGN Base = Canvas->PaintList()->BaseClip) ExtSelectClipRgn(DC, Base, RGN_AND);
        // The bitmap is only as large as the clip. For a clip from (200, 50) to (300, 90) it is
        // 100 by 40, and the origin of (-200, -50) set below puts the clip's corner on its first
        // pixel.
        Scratch.emplace(Clip.Width(), Clip.Height(), false);
        (*Scratch)->SetClipRect(Bounds(0, 0, Clip.Width(), Clip.Height()), 1);
        Target = Scratch->Get();
    }
    {
        TDIBOrigin Origin(Scratch ? Scratch->Get() : nullptr, -Clip.Left, -Clip.Top);
        TCanvasDIB CanvasTarget(Canvas, Target);
        if (!Canvas->HasPaintList() || (C->ControlState & csPaintCopy)) {
            PaintWithoutList(C, DC, Target, Clip);
        } else {
            TQuickPaintList* L = Canvas->PaintList();
            // The list runs from front to back, so counting down paints the rear first.
            for (int32_t I = L->Count() - 1; I >= 0; --I) {
                const TPaintEntry& E = L->Entry(I);
                RECT A = ToRECT(E.Box), B = ToRECT(Clip), X;
                if (!IntersectRect(&X, &A, &B)) continue;
                PaintEntry(E, DC, Target, Clip);
            }
        }
    }
    // The origin guard has ended by now, so the bitmap is read from 0, 0 and lands at the clip's
    // place in the window.
    if (Scratch) (*Scratch)->CopyToDC(DC, Clip.Left, Clip.Top, Bounds(0, 0, Clip.Width(), Clip.Height()));
}

// Paints the root's tree into DIB so that the top left of Control lands on X, Y; whatever else of
// the root falls within the bitmap is painted too. Nothing happens without a real paint root above
// the control.
void PaintControlToDIB(TControl* Control, TDIB& DIB, int X, int Y)
{
    if (!Control) return;
    // For a control at (30, 40) in the root and X, Y of (5, 5), Offset ends as (25, 35). The root
    // is then drawn from (-25, -35), which puts the control at (5, 5).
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
    // PaintControlTree does not refresh a stale list when it is handed a bitmap, so it is done
    // here.
    if (!Canvas->PaintList()->Valid) RebuildPaintList(Root);
    // A memory-only bitmap has no DC; the tree still wants one for its
    // origin and clip.
    TOwnedDC Own(DIB.DC() ? nullptr : CreateCompatibleDC(nullptr));
    HDC DC = Own.Get() ? Own.Get() : static_cast<HDC>(DIB.DC());
    TDIBOrigin Origin(&DIB, -Offset.X, -Offset.Y);
    TWindowOrigin WindowOrigin(DC, Offset.X, Offset.Y);
    PaintControlTree(Root, DC, &DIB);
}

void SetPaintAlpha(TControl* Control, int32_t A)
{
    if (!Control || Control->PaintAlpha == A) return;
    int32_t Old = Control->PaintAlpha;
    Control->PaintAlpha = A;
    // The list depends on two limits only: below 256 a control no longer hides what is behind it,
    // and at 0 or less it is not painted. Going from 256 to 200 crosses one, from 200 to 100 none.
    bool Crossed = ((Old < 256) != (A < 256)) || ((Old <= 0) != (A <= 0));
    if (Crossed && (Control->ControlStyle & (csOpaque | csAcceptsControls))) MarkPaintListStale(Control->Parent());
    // Goes past the lists, since the parent's may just have been marked stale.
    InvalidateOutside(Control);
}
