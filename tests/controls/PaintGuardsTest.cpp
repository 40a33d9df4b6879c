// The paint pipeline's scoped savers on a real memory DC, real bitmaps and
// a real toolkit canvas: each one, left normally and left by an exception,
// puts back exactly what it looks after.
#include "controls/PaintGuards.h"
#include "controls/QuickControls.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

// The destructors also run while an exception is passing through, where a second one would end the
// program, so they must not throw. A copy would put the same state back twice, so copying is ruled
// out as well.
template <class... G>
constexpr bool AllScoped = ((!std::is_copy_constructible_v<G> && !std::is_copy_assignable_v<G> &&
                             std::is_nothrow_destructible_v<G>) && ...);
static_assert(AllScoped<TSavedDC, TWindowOrigin, TDIBOrigin, TDIBClip, TCanvasBinding, TCanvasDC, TCanvasDIB,
                        TOverlayPhase, TScratchDIB, TOwnedRegion, TRegionOffset, TOwnedDC, TWindowPaint,
                        TPaintListLock>);

// The smallest control that can be created, there for its canvas; it paints nothing.
class TProbe : public TQuickGraphicControl {
public:
    TProbe() : TQuickGraphicControl(nullptr) {}
    void Paint() override {}
};

// What the savers work on.
struct TWorld {
    TWorld()
    {
        DC = CreateCompatibleDC(nullptr);
        BITMAPINFO BI{};
        BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        BI.bmiHeader.biWidth = 64;
        // A negative height makes the rows run from top to bottom.
        BI.bmiHeader.biHeight = -48;
        BI.bmiHeader.biPlanes = 1;
        BI.bmiHeader.biBitCount = 32;
        BI.bmiHeader.biCompression = BI_RGB;
        void* Bits = nullptr;
        Section = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
        // A new memory DC has a bitmap of one pixel. The 64 x 48 section gives the clipping
        // something to cut, and the old bitmap is kept so that it can be selected again.
        OldBitmap = SelectObject(DC, Section);
        Region = CreateRectRgn(2, 3, 20, 30);
    }
    ~TWorld()
    {
        // The section must be out of the DC before it can be deleted.
        SelectObject(DC, OldBitmap);
        DeleteObject(Section);
        DeleteDC(DC);
        if (Region) DeleteObject(Region);
    }
    // The handles are owned, so a copy would free them twice.
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;

    HDC DC = nullptr;
    HBITMAP Section = nullptr;
    HGDIOBJ OldBitmap = nullptr;
    HRGN Region = nullptr;
    TDIB Bitmap{40, 30, 32, false};
    TDIB Other{8, 8, 32, true};
    TProbe Control;
    TQuickPaintList List;
    // Handles a saver made and should have let go of.
    HRGN MadeRegion = nullptr;
    HDC MadeDC = nullptr;
    // Still read after the saver has gone, which works because the bitmap goes back to the pool
    // instead of being freed.
    TDIB* Scratch = nullptr;
};

using TState = std::vector<int64_t>;

// SaveDC returns the number of the new saved state, so one less is how many were there before: 0
// for a new DC, 1 inside one TSavedDC. The restore removes the probe's own state.
int SaveLevel(HDC DC)
{
    int L = SaveDC(DC);
    RestoreDC(DC, L);
    return L - 1;
}

// Includes the save level, so a state that is saved but not restored shows up even when all other
// values agree.
TState DCState(HDC DC)
{
    POINT Org{};
    GetWindowOrgEx(DC, &Org);
    POINT VOrg{};
    GetViewportOrgEx(DC, &VOrg);
    RECT Clip{};
    GetClipBox(DC, &Clip);
    return {SaveLevel(DC), Org.x, Org.y, VOrg.x, VOrg.y, Clip.left, Clip.top, Clip.right, Clip.bottom,
            int64_t(uintptr_t(GetCurrentObject(DC, OBJ_BRUSH)))};
}

TState DIBState(const TDIB& D)
{
    const TRect& C = D.ClipRect();
    return {D.OriginX(), D.OriginY(), C.Left, C.Top, C.Right, C.Bottom};
}

TState CanvasState(TControl& C)
{
    TQuickControlCanvasEx* Q = QuickCanvasOf(&C);
    // Asks whether the canvas has a handle, not which one. A change from one DC to another
    // therefore does not show here, but a changed bitmap does.
    return {int64_t(uintptr_t(Q->DIB)), Q->HandleAllocated(), Q->PaintPhase};
}

// Scratch bitmaps out of the pool, and the sum of the pool's origins.
TState PoolState()
{
    // All zeros when there is no pool yet. The origins of free bitmaps are added too, so one
    // returned with a shifted origin is noticed.
    TState S{0, 0, 0};
    if (TQuickList* P = ScratchDIBPool())
        for (int32_t I = 0; I < P->Count(); ++I) {
            auto* D = static_cast<TDIB*>((*P)[I]);
            S[0] += D->ClipRect().Left != TDIB::FreeMark;
            S[1] += D->OriginX();
            S[2] += D->OriginY();
        }
    return S;
}

// GetObjectType gives 0 for a handle that has been deleted, which tells a freed object from a
// living one.
bool Alive(HGDIOBJ H) { return H && GetObjectType(H) != 0; }

// One saver and how to test it. The test calls State before, during and after Use; Inside must be
// called while the saver is alive, and may throw.
struct TGuardCase {
    const char* Name;
    // What the saver looks after.
    std::function<TState(TWorld&)> State;
    // Makes the saver, changes state under it, then calls Inside.
    std::function<void(TWorld&, const std::function<void()>& Inside)> Use;
    // The state before, when the world's own is not the one to test from.
    std::function<void(TWorld&)> Prepare = nullptr;
};

// Found by the test library when it prints a parameter, which would otherwise come out as raw
// bytes.
void PrintTo(const TGuardCase& C, std::ostream* Out) { *Out << C.Name; }

// Gives the canvas a bitmap and a DC to begin with, for savers that must return to an earlier
// binding instead of to none.
void BindToBitmap(TWorld& W)
{
    QuickCanvasOf(&W.Control)->DIB = &W.Bitmap;
    QuickCanvasOf(&W.Control)->SetHandle(static_cast<HDC>(W.Bitmap.DC()));
}

const TGuardCase Cases[] = {
    {"SavedDC", [](TWorld& W) { return DCState(W.DC); },
     [](TWorld& W, auto& Inside) {
         // Origins, clipping and brush are all changed by hand after the save, and the saver has
         // to undo them together.
         TSavedDC Saved(W.DC);
         SetWindowOrgEx(W.DC, 5, 7, nullptr);
         SetViewportOrgEx(W.DC, 1, 2, nullptr);
         IntersectClipRect(W.DC, 10, 10, 20, 20);
         SelectObject(W.DC, GetStockObject(BLACK_BRUSH));
         Inside();
     }},
    {"WindowOrigin", [](TWorld& W) { return DCState(W.DC); },
     [](TWorld& W, auto& Inside) {
         TWindowOrigin Origin(W.DC, -12, 9);
         Inside();
     }},
    {"WindowOriginOfNoDC", [](TWorld&) { return TState{}; },
     [](TWorld&, auto& Inside) {
         // The state is empty on purpose: a saver without a DC has nothing to change, and the case
         // checks that it can be made and destroyed.
         TWindowOrigin Origin(nullptr, 3, 4);
         Inside();
     }},
    {"DIBOrigin", [](TWorld& W) { return DIBState(W.Bitmap); },
     [](TWorld& W, auto& Inside) {
         TDIBOrigin Origin(&W.Bitmap, 7, -3);
         Inside();
     }},
    {"DIBOriginNested", [](TWorld& W) { return DIBState(W.Bitmap); },
     [](TWorld& W, auto& Inside) {
         // Locals are destroyed in reverse order, so the inner origin is undone first, then the
         // clip, then the outer origin.
         TDIBOrigin Outer(&W.Bitmap, -10, -4);
         TDIBClip Clip(&W.Bitmap);
         W.Bitmap.IntersectClip(Bounds(12, 6, 5, 5));
         TDIBOrigin Inner(&W.Bitmap, 3, 2);
         Inside();
     }},
    {"DIBClip", [](TWorld& W) { return DIBState(W.Bitmap); },
     [](TWorld& W, auto& Inside) {
         TDIBClip Clip(&W.Bitmap);
         W.Bitmap.IntersectClip(Bounds(4, 4, 10, 10));
         Inside();
     }},
    {"CanvasBinding", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         TCanvasBinding Binding(&W.Control, &W.Bitmap, W.DC);
         Inside();
     }},
    {"CanvasBindingBack", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         // Bound to the bitmap and its DC before; bound back to them after.
         TCanvasBinding Binding(&W.Control, &W.Other, W.DC, &W.Bitmap, static_cast<HDC>(W.Bitmap.DC()));
         Inside();
     },
     BindToBitmap},
    {"CanvasBindingWithoutDC", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         // qfNoCanvasBinding: the bitmap only; the DC the canvas has stays.
         SetQuickFlags(&W.Control, GetQuickFlags(&W.Control) | qfNoCanvasBinding);
         TCanvasBinding Binding(&W.Control, &W.Other, W.DC, &W.Bitmap, W.DC);
         Inside();
     },
     BindToBitmap},
    {"CanvasDC", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         TCanvasDC Bound(W.Control.Canvas(), W.DC);
         Inside();
     }},
    {"CanvasDIB", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         TCanvasDIB Target(W.Control.QuickCanvas(), &W.Other);
         Inside();
     },
     BindToBitmap},
    {"OverlayPhase", [](TWorld& W) { return CanvasState(W.Control); },
     [](TWorld& W, auto& Inside) {
         TOverlayPhase Phase(W.Control.QuickCanvas());
         Inside();
     }},
    {"ScratchDIB", [](TWorld&) { return PoolState(); },
     [](TWorld& W, auto& Inside) {
         TScratchDIB S(30, 20, false);
         W.Scratch = S.Get();
         // Declared after the scratch bitmap, so the origin is put back before the bitmap returns
         // to the pool.
         TDIBOrigin Origin(S.Get(), -4, -6);
         Inside();
     }},
    {"OwnedRegion", [](TWorld& W) { return TState{Alive(W.MadeRegion)}; },
     [](TWorld& W, auto& Inside) {
         TOwnedRegion R(CreateRectRgn(0, 0, 5, 5));
         W.MadeRegion = R.Get();
         Inside();
     }},
    {"RegionOffset",
     [](TWorld& W) {
         RECT B{};
         GetRgnBox(W.Region, &B);
         return TState{B.left, B.top, B.right, B.bottom};
     },
     [](TWorld& W, auto& Inside) {
         // Moves the region's box from 2, 3, 20, 30 to 0, 14, 18, 41.
         TRegionOffset Moved(W.Region, -2, 11);
         Inside();
     }},
    {"OwnedDC", [](TWorld& W) { return TState{Alive(W.MadeDC)}; },
     [](TWorld& W, auto& Inside) {
         TOwnedDC D(CreateCompatibleDC(nullptr));
         W.MadeDC = D.Get();
         Inside();
     }},
    {"PaintListLock", [](TWorld& W) { return TState{W.List.LockCount}; },
     [](TWorld& W, auto& Inside) {
         // Locks on one list may nest, and the count must be back where it was once both are gone.
         // The one on null locks nothing.
         TPaintListLock Outer(&W.List);
         TPaintListLock Inner(&W.List);
         TPaintListLock None(nullptr);
         Inside();
     }},
};

class PaintGuard : public ::testing::TestWithParam<TGuardCase> {
protected:
    static void SetUpTestSuite()
    {
        CreateDispMetrics();
        DIBmpStartup();
    }
};

TEST_P(PaintGuard, PutsBackWhatItChangedOnANormalExitAndWhenAPaintThrows)
{
    const TGuardCase& C = GetParam();
    for (bool Throws : {false, true}) {
        SCOPED_TRACE(Throws ? "left by an exception" : "left normally");
        // A new world for each way out, so the first run cannot affect the second.
        TWorld W;
        if (C.Prepare) C.Prepare(W);
        const TState Before = C.State(W);
        TState During;
        auto Inside = [&] {
            // Recorded before the throw, so the state under the saver is known in both runs.
            During = C.State(W);
            if (Throws) throw std::runtime_error("paint failed");
        };
        if (Throws) {
            EXPECT_THROW(C.Use(W, Inside), std::runtime_error);
        } else {
            C.Use(W, Inside);
        }
        // A saver of nothing changes nothing; every other one did change
        // what it looks after.
        if (!Before.empty()) {
            // Without this check a saver that does nothing at all would pass the comparison below.
            EXPECT_NE(During, Before) << "the saver changed nothing to put back";
        }
        EXPECT_EQ(C.State(W), Before);
        if (W.Scratch) {
            EXPECT_EQ(W.Scratch->ClipRect().Left, TDIB::FreeMark);
        }
        // The canvas lets go of its DC here, because the world's destructor deletes that DC before
        // the control itself is destroyed.
        QuickCanvasOf(&W.Control)->SetHandle(nullptr);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Savers, PaintGuard, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
