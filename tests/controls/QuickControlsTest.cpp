// The paint pipeline of the control bases on real windows: what a paint
// root lists, what it paints, and what invalidation reaches.
#include "controls/QuickControls.h"
#include "graphics/DIBmp.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickFont.h"
#include "fontcache/FontCache.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Filled by the Paint methods of TBox and TPanel in call order, and emptied by SetUp. The entries
// are bare pointers and may outlive their controls, so compare them but don't follow them.
std::vector<TControl*> PaintOrder;

// A light-weight box that fills itself with one colour.
class TBox : public TQuickGraphicControl {
public:
    TBox(TWinControl* Parent, TRect R, uint32_t Fill) : TQuickGraphicControl(nullptr), Fill(Fill)
    {
        // The bounds come before the parent, so the box already has its final rectangle when it
        // joins the parent's children.
        SetBoundsRect(R);
        SetParent(Parent);
    }
    void Paint() override
    {
        // Counted before any drawing, so a derived Paint that throws after calling this one still
        // shows up as one paint.
        ++Paints;
        PaintOrder.push_back(this);
        // Without a bitmap on the canvas nothing is drawn, yet the call is still counted and
        // recorded. The rectangle starts at (0, 0), so whoever calls Paint must have moved the
        // bitmap's origin to the control first.
        if (TDIB* D = QuickCanvas()->DIB) D->FillRect(Bounds(0, 0, Width(), Height()), Fill, 256);
    }
    uint32_t Fill;
    int Paints = 0;
};

// A windowed toolkit control that fills itself.
class TPanel : public TQuickCustomControl {
public:
    TPanel(TRect R, uint32_t Fill) : TQuickCustomControl(nullptr), Fill(Fill)
    {
        // Lets the panel act as a parent: the tests put boxes and other panels into it.
        ControlStyle |= csAcceptsControls;
        SetBoundsRect(R);
    }
    void Paint() override
    {
        ++Paints;
        PaintOrder.push_back(this);
        if (TDIB* D = QuickCanvas()->DIB) D->FillRect(Bounds(0, 0, Width(), Height()), Fill, 256);
    }
    uint32_t Fill;
    int Paints = 0;
};

// Written as alpha, red, green, blue with alpha at FF, the form that Pixel and WindowPixel return,
// so the tests can compare for equality.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Grey = 0xFF404040;

// Works for 32-bit bitmaps only, at four bytes a pixel: X = 15 reads the bytes from offset 60. The
// top byte is forced to FF, so whatever painting left in the alpha byte does not matter. X and Y
// are not checked against the size.
uint32_t Pixel(TDIB& D, int X, int Y) { return *reinterpret_cast<uint32_t*>(D.ScanLine(Y) + X * 4) | 0xFF000000; }

class PaintPipeline : public ::testing::Test {
protected:
    // Runs once per suite, not once per test. LightweightPaint inherits it as a suite of its own,
    // so both startup calls must stand being made again in the same process.
    static void SetUpTestSuite()
    {
        CreateDispMetrics();
        DIBmpStartup();
    }

    void SetUp() override
    {
        PaintOrder.clear();
        // The host has to be visible, because Windows keeps no update region for windows inside a
        // hidden one, and PaintNow and RootInvalid depend on that region.
        Host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Host, nullptr);
        Root = std::make_unique<TPanel>(Bounds(0, 0, 100, 80), Grey);
        Root->SetParentWindow(Host);
        SetPaintRoot(Root.get(), true);
        // Creates the window now, as the update functions of the fixture work on its handle.
        Root->HandleNeeded();
    }

    void TearDown() override
    {
        // The root goes before the host: destroying the host first would take the root's window
        // with it while the control still held the handle.
        Root.reset();
        DestroyWindow(Host);
    }

    // The root's picture as PaintControlToDIB draws it.
    std::unique_ptr<TDIB> Picture()
    {
        // Each call paints afresh into a new bitmap, and so also adds to the Paints counters and
        // to PaintOrder.
        auto D = std::make_unique<TDIB>(Root->Width(), Root->Height(), 32, false);
        // Black is none of the test colours, so a spot that nobody painted cannot pass for the
        // root's grey.
        D->FillRect(Bounds(0, 0, D->Width(), D->Height()), 0xFF000000, 256);
        PaintControlToDIB(Root.get(), *D, 0, 0);
        return D;
    }

    // Paints what the system holds invalid, through the window procedure.
    void PaintNow() { UpdateWindow(Root->Handle()); }

    bool RootInvalid()
    {
        // Asking does not validate anything: the pending area is still there for the next
        // PaintNow.
        RECT R;
        return GetUpdateRect(Root->Handle(), &R, FALSE) != 0;
    }

    HWND Host = nullptr;
    std::unique_ptr<TPanel> Root;
};

TEST_F(PaintPipeline, ControlCoveredByAnOpaqueSiblingIsNeitherListedNorPainted)
{
    auto* Behind = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    // The later child lies on top. It spans 5 to 45 both ways and so covers all of Behind, which
    // spans 10 to 30.
    auto* Front = new TBox(Root.get(), Bounds(5, 5, 40, 40), Green);
    auto D = Picture();
    TQuickPaintList* L = QuickCanvasOf(Root.get())->PaintList();
    // A negative index means the control is not in the list.
    EXPECT_LT(L->IndexOfControl(Behind), 0);
    EXPECT_GE(L->IndexOfControl(Front), 0);
    EXPECT_EQ(Behind->Paints, 0);
    EXPECT_EQ(Front->Paints, 1);
    EXPECT_EQ(Pixel(*D, 15, 15), Green);
    EXPECT_EQ(Pixel(*D, 60, 60), Grey);

    // Moving the front box uncovers the other one: the list is rebuilt.
    Front->SetLeft(50);
    D = Picture();
    // The count is one over both pictures, as the first left it at zero. The front box now spans
    // 50 to 90 across, so (15, 15) belongs to Behind alone.
    EXPECT_EQ(Behind->Paints, 1);
    EXPECT_EQ(Pixel(*D, 15, 15), Red);
}

TEST_F(PaintPipeline, TranslucentControlIsBlendedOverWhatLiesBehind)
{
    auto* Behind = new TBox(Root.get(), Bounds(0, 0, 50, 50), 0xFF000000);
    auto* Glass = new TBox(Root.get(), Bounds(0, 0, 50, 50), 0xFFFFFFFF);
    SetPaintAlpha(Glass, 128);
    auto D = Picture();
    // Glass covers Behind completely, but at less than full opacity it must not hide it from
    // painting.
    EXPECT_EQ(Behind->Paints, 1);
    EXPECT_EQ(Glass->Paints, 1);
    uint32_t P = Pixel(*D, 20, 20);
    for (int Shift : {0, 8, 16}) {
        int V = int((P >> Shift) & 0xFF);
        // White at 128 of 256 over black gives 255 * 128 / 256 = 127.5, so either rounding is
        // accepted.
        EXPECT_NEAR(V, 128, 1) << std::hex << P;
    }
}

TEST_F(PaintPipeline, InvisibleOpacityPaintsNothingAndCrossingItMarksTheListStale)
{
    auto* Box = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    SetPaintAlpha(Box, 0);
    auto D = Picture();
    EXPECT_EQ(Box->Paints, 0);
    EXPECT_EQ(Pixel(*D, 15, 15), Grey);
    TQuickPaintList* L = QuickCanvasOf(Root.get())->PaintList();
    // Checked first, so that the zero below can only come from the opacity change. Going from 0 to
    // 1 matters to the list because the box turns from unpainted to painted.
    ASSERT_EQ(L->Valid, 1);
    SetPaintAlpha(Box, 1);
    EXPECT_EQ(L->Valid, 0);
}

TEST_F(PaintPipeline, WindowedChildIsValidatedAndPaintedByItsRoot)
{
    auto* Child = new TPanel(Bounds(20, 20, 30, 30), Blue);
    Child->SetParent(Root.get());
    auto* OnChild = new TBox(Child, Bounds(5, 5, 10, 10), Red);
    Child->HandleNeeded();
    // Uses up the paint left over from creating the windows, so the counters read next are a
    // steady starting point.
    PaintNow();
    int RootPaints = Root->Paints, ChildPaints = Child->Paints;

    // A paint request of the child's own window is handed to the root.
    InvalidateRect(Child->Handle(), nullptr, FALSE);
    // Sends the paint message straight to the child. Its window ends up validated without a call
    // to its Paint, and the area turns up as invalid in the root instead, where the next PaintNow
    // picks it up.
    UpdateWindow(Child->Handle());
    RECT U;
    EXPECT_FALSE(GetUpdateRect(Child->Handle(), &U, FALSE));
    EXPECT_EQ(Child->Paints, ChildPaints);
    EXPECT_TRUE(RootInvalid());
    PaintNow();
    EXPECT_GT(Child->Paints, ChildPaints);
    EXPECT_GE(Root->Paints, RootPaints);

    auto D = Picture();
    // The child spans 20 to 50 in the root and the box 25 to 35, since its (5, 5) counts from the
    // child. So (22, 22) hits the child only, and (27, 27) the box.
    EXPECT_EQ(Pixel(*D, 22, 22), Blue);
    EXPECT_EQ(Pixel(*D, 27, 27), Red);
    EXPECT_EQ(Pixel(*D, 5, 5), Grey);
    (void)OnChild;
}

TEST_F(PaintPipeline, RootPaintsItselfOnceAndBeforeItsChildren)
{
    auto* A = new TBox(Root.get(), Bounds(0, 0, 10, 10), Red);
    auto* B = new TBox(Root.get(), Bounds(20, 0, 10, 10), Green);
    PaintNow();
    // The first paint already filled the record and the counter. Both are reset so that the next
    // full paint must yield exactly three entries.
    PaintOrder.clear();
    Root->Paints = 0;
    ::InvalidateRect(Root->Handle(), nullptr, FALSE);
    PaintNow();
    EXPECT_EQ(Root->Paints, 1);
    ASSERT_EQ(PaintOrder.size(), 3u);
    EXPECT_EQ(PaintOrder[0], Root.get());
    // Back to front: the lower child first.
    EXPECT_EQ(PaintOrder[1], A);
    EXPECT_EQ(PaintOrder[2], B);
}

TEST_F(PaintPipeline, InvalidatingAHiddenChildInvalidatesNothing)
{
    auto* Behind = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    new TBox(Root.get(), Bounds(0, 0, 60, 60), Green);
    PaintNow();
    // The first paint must have left nothing pending, or the final check could not tell an old
    // invalid area from one made by Behind.
    ASSERT_FALSE(RootInvalid());
    Behind->Invalidate();
    EXPECT_FALSE(RootInvalid());
}

TEST_F(PaintPipeline, InvalidatingAVisibleChildInvalidatesOnlyItsVisiblePart)
{
    auto* Box = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    PaintNow();
    Box->Invalidate();
    RECT U;
    ASSERT_TRUE(GetUpdateRect(Root->Handle(), &U, FALSE));
    // The update rectangle is in the root's client coordinates, the same ones the box's bounds
    // use. Nothing covers the box, so its visible part is all of it.
    EXPECT_EQ(FromRECT(U), Bounds(10, 10, 20, 20));
}

TEST_F(PaintPipeline, ShowDisabledOnAHiddenControlJumpsToTheFadedOpacity)
{
    auto* Box = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    // A hidden control has no fade to show, so both changes of the opacity are complete when the
    // call returns, with no timer running.
    Box->SetVisible(false);
    Box->SetShowDisabled(true);
    EXPECT_EQ(Box->PaintAlpha, 100);
    EXPECT_TRUE(Box->ShowDisabled());
    Box->SetShowDisabled(false);
    EXPECT_EQ(Box->PaintAlpha, 256);
}

TEST_F(PaintPipeline, OverlayPassComesAfterTheChildren)
{
    auto* A = new TBox(Root.get(), Bounds(0, 0, 10, 10), Red);
    // The flag is added to the ones already set, so the root keeps its other settings.
    SetQuickFlags(Root.get(), GetQuickFlags(Root.get()) | qfPaintOverlay);
    // Makes the next picture build the list again with the new flag in force.
    MarkPaintListStale(Root.get());
    Picture();
    ASSERT_EQ(PaintOrder.size(), 3u);
    EXPECT_EQ(PaintOrder[0], Root.get());
    EXPECT_EQ(PaintOrder[1], A);
    // The root paints twice in one picture: first as the background, then once more on top of its
    // children.
    EXPECT_EQ(PaintOrder[2], Root.get());
}

TEST_F(PaintPipeline, MemoryOnlyBitmapReceivesThePicture)
{
    new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    TDIB D(100, 80, 32, true);
    D.FillRect(Bounds(0, 0, 100, 80), 0xFF000000, 256);
    PaintControlToDIB(Root.get(), D, 0, 0);
    EXPECT_EQ(Pixel(D, 15, 15), Red);
    EXPECT_EQ(Pixel(D, 50, 50), Grey);
}

TEST_F(PaintPipeline, PictureOfAChildLandsAtTheGivenPoint)
{
    auto* Box = new TBox(Root.get(), Bounds(30, 20, 10, 10), Red);
    TDIB D(20, 20, 32, false);
    D.FillRect(Bounds(0, 0, 20, 20), 0xFF000000, 256);
    // The point given is where the child's own top-left lands, whatever its place in the parent:
    // the box at (30, 20) covers 5 to 14 both ways.
    PaintControlToDIB(Box, D, 5, 5);
    EXPECT_EQ(Pixel(D, 5, 5), Red);
    EXPECT_EQ(Pixel(D, 14, 14), Red);
    // Grey and not the black fill: the parent's surface is painted around the child as well.
    EXPECT_EQ(Pixel(D, 4, 4), Grey);
    EXPECT_EQ(Pixel(D, 15, 15), Grey);
}

// --- a paint that throws leaves the drawing state as it found it ---------

// A box whose Paint fails while Fails is set, after drawing.
class TFailingBox : public TBox {
public:
    using TBox::TBox;
    void Paint() override
    {
        // Draws and counts first, so the exception strikes while the canvas is bound and in use.
        TBox::Paint();
        if (Fails) throw std::runtime_error("paint failed");
    }
    // Armed from the start, so even the first paint after creation throws until a test clears it.
    bool Fails = true;
};

// A panel whose Paint fails only when it paints into a bitmap: for a
// transparent child that borrows its parent's surface.
class TFailingUnderChildPanel : public TPanel {
public:
    using TPanel::TPanel;
    void Paint() override
    {
        TPanel::Paint();
        if (QuickCanvas()->DIB) throw std::runtime_error("parent paint failed");
    }
};

// The DC's save level: SaveDC answers the new one.
int SaveLevel(HDC DC)
{
    // Saving and restoring at once leaves the DC unchanged. On a fresh DC SaveDC gives 1, so the
    // result is 0; a save that was never restored would make it one higher.
    int L = SaveDC(DC);
    RestoreDC(DC, L);
    return L - 1;
}

POINT WindowOrigin(HDC DC)
{
    POINT P{};
    GetWindowOrgEx(DC, &P);
    return P;
}

TRect ClipBox(HDC DC)
{
    RECT R{};
    // The box comes in logical coordinates, so a window origin left shifted shows here too, not
    // only a changed clip.
    GetClipBox(DC, &R);
    return FromRECT(R);
}

// Every pooled scratch bitmap is back in the pool, untouched: free, origin
// at (0, 0), its DC's window origin at (0, 0).
::testing::AssertionResult ScratchPoolIsClean()
{
    // A pool that is null or empty also passes, so this shows that nothing was left behind, not
    // that a scratch bitmap was used.
    TQuickList* Pool = ScratchDIBPool();
    if (!Pool) return ::testing::AssertionSuccess();
    for (int32_t I = 0; I < Pool->Count(); ++I) {
        auto* D = static_cast<TDIB*>((*Pool)[I]);
        if (D->ClipRect().Left != TDIB::FreeMark) return ::testing::AssertionFailure() << "scratch " << I << " not returned";
        if (D->OriginX() != 0 || D->OriginY() != 0)
            return ::testing::AssertionFailure() << "scratch " << I << " origin " << D->OriginX() << ", " << D->OriginY();
        if (HDC DC = static_cast<HDC>(D->DC())) {
            POINT P = WindowOrigin(DC);
            if (P.x != 0 || P.y != 0)
                return ::testing::AssertionFailure() << "scratch " << I << " window origin " << P.x << ", " << P.y;
        }
    }
    return ::testing::AssertionSuccess();
}

bool Unbound(TControl* C)
{
    TQuickControlCanvasEx* Q = QuickCanvasOf(C);
    // A control counts as unbound when its canvas exists but has no bitmap, no DC and no overlay
    // bit left in PaintPhase. A control without a canvas gives false.
    return Q && !Q->DIB && !Q->HandleAllocated() && !(Q->PaintPhase & 1);
}

uint32_t WindowPixel(HWND H, int X, int Y)
{
    HDC DC = GetDC(H);
    COLORREF C = GetPixel(DC, X, Y);
    ReleaseDC(H, DC);
    // COLORREF keeps red in the lowest byte, so the channels are put in the order of the colour
    // constants: 0x000000FF becomes 0xFFFF0000. A failed GetPixel comes out as white, which
    // matches none of them.
    return 0xFF000000 | (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
}

TEST_F(PaintPipeline, PaintThatThrowsIntoABitmapLeavesTheBitmapAndItsDCAsTheyWere)
{
    new TBox(Root.get(), Bounds(0, 0, 30, 30), Green);
    auto* Failing = new TFailingBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    TDIB D(100, 80, 32, false);
    HDC DC = static_cast<HDC>(D.DC());
    ASSERT_NE(DC, nullptr);
    // The state is recorded before the paint and compared afterwards, so the test does not assume
    // what a fresh DC looks like.
    const int Level = SaveLevel(DC);
    const POINT Org = WindowOrigin(DC);
    const TRect Clip = D.ClipRect();
    // The target point is not (0, 0), so the paint has to shift the origin, and a shift that was
    // not undone would show.
    EXPECT_ANY_THROW(PaintControlToDIB(Root.get(), D, 3, 4));
    EXPECT_EQ(Failing->Paints, 1);
    EXPECT_EQ(SaveLevel(DC), Level);
    EXPECT_EQ(WindowOrigin(DC).x, Org.x);
    EXPECT_EQ(WindowOrigin(DC).y, Org.y);
    EXPECT_EQ(D.OriginX(), 0);
    EXPECT_EQ(D.OriginY(), 0);
    EXPECT_EQ(D.ClipRect(), Clip);
    EXPECT_TRUE(Unbound(Failing));
    EXPECT_TRUE(Unbound(Root.get()));
}

TEST_F(PaintPipeline, OverlayPaintThatThrowsClearsThePaintPhase)
{
    class TFailingOverlay : public TPanel {
    public:
        using TPanel::TPanel;
        void Paint() override
        {
            TPanel::Paint();
            // The lowest bit of PaintPhase is set during the overlay pass only, so the first Paint
            // succeeds and the second throws. That is why two paints are expected.
            if (QuickCanvas()->PaintPhase & 1) throw std::runtime_error("overlay failed");
        }
    };
    auto Panel = std::make_unique<TFailingOverlay>(Bounds(0, 0, 40, 40), Blue);
    Panel->SetParentWindow(Host);
    SetPaintRoot(Panel.get(), true);
    SetQuickFlags(Panel.get(), GetQuickFlags(Panel.get()) | qfPaintOverlay);
    Panel->HandleNeeded();
    TDIB D(40, 40, 32, false);
    EXPECT_ANY_THROW(PaintControlToDIB(Panel.get(), D, 0, 0));
    EXPECT_EQ(Panel->Paints, 2);
    EXPECT_TRUE(Unbound(Panel.get()));
    EXPECT_EQ(D.OriginX(), 0);
    EXPECT_EQ(D.ClipRect(), Bounds(0, 0, 40, 40));
}

TEST_F(PaintPipeline, TranslucentPaintThatThrowsReturnsItsScratchBitmapAsItWas)
{
    auto* Failing = new TFailingBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    // Partial opacity sends the box through a scratch bitmap that is then blended, and this is the
    // bitmap that must come back.
    SetPaintAlpha(Failing, 128);
    TDIB D(100, 80, 32, false);
    const TRect Clip = D.ClipRect();
    EXPECT_ANY_THROW(PaintControlToDIB(Root.get(), D, 0, 0));
    EXPECT_EQ(Failing->Paints, 1);
    EXPECT_TRUE(ScratchPoolIsClean());
    EXPECT_TRUE(Unbound(Failing));
    EXPECT_EQ(D.OriginX(), 0);
    EXPECT_EQ(D.ClipRect(), Clip);
}

TEST_F(PaintPipeline, WindowPaintThatThrowsReturnsTheScratchBitmapAtItsOrigin)
{
    PaintNow();
    auto* Failing = new TFailingBox(Root.get(), Bounds(30, 20, 20, 20), Red);
    // A paint whose clip does not start at (0, 0) moves the scratch origin.
    RECT Part{30, 20, 50, 40};
    ::InvalidateRect(Root->Handle(), &Part, FALSE);
    PaintNow();  // the window procedure reports the failure and goes on
    EXPECT_EQ(Failing->Paints, 1);
    EXPECT_FALSE(RootInvalid()) << "a failed paint leaves nothing to paint again and again";
    // Fatal on failure, because the rest of the test paints again with the same pool.
    ASSERT_TRUE(ScratchPoolIsClean());
    EXPECT_TRUE(Unbound(Failing));
    EXPECT_TRUE(Unbound(Root.get()));

    // The pool's bitmap serves the next paint unharmed.
    Failing->Fails = false;
    ::InvalidateRect(Root->Handle(), nullptr, FALSE);
    PaintNow();
    EXPECT_EQ(WindowPixel(Root->Handle(), 35, 25), Red);
    EXPECT_EQ(WindowPixel(Root->Handle(), 5, 5), Grey);
    EXPECT_TRUE(ScratchPoolIsClean());
}

TEST_F(PaintPipeline, PaintThatThrowsIntoAGivenDCLeavesTheDCAsItWas)
{
    auto* Failing = new TFailingBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    // The box is armed here too and may already have painted, which is why the count is taken
    // afresh below.
    PaintNow();  // builds the list: the root paints buffered
    HDC DC = CreateCompatibleDC(nullptr);
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    BI.bmiHeader.biWidth = 100;
    // A negative height makes the bitmap top-down, with row 0 at the top.
    BI.bmiHeader.biHeight = -80;
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 32;
    BI.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HBITMAP Bmp = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
    ASSERT_NE(Bmp, nullptr);
    HGDIOBJ Old = SelectObject(DC, Bmp);
    // A clip that starts away from (0, 0) makes the buffered paint shift its origin, and gives a
    // distinctive clip to compare afterwards.
    IntersectClipRect(DC, 5, 5, 60, 60);
    const int Level = SaveLevel(DC);
    const TRect Clip = ClipBox(DC);
    int Before = Failing->Paints;
    // Perform calls the control directly with the DC in wParam, so here the exception reaches the
    // caller, unlike a paint that arrives through the window procedure.
    EXPECT_ANY_THROW(Root->Perform(WM_PAINT, WPARAM(DC), 0));
    EXPECT_EQ(Failing->Paints, Before + 1);
    EXPECT_EQ(SaveLevel(DC), Level);
    EXPECT_EQ(ClipBox(DC), Clip);
    EXPECT_EQ(WindowOrigin(DC).x, 0);
    EXPECT_EQ(WindowOrigin(DC).y, 0);
    EXPECT_TRUE(ScratchPoolIsClean());
    EXPECT_TRUE(Unbound(Failing));
    EXPECT_TRUE(Unbound(Root.get()));
    // The old bitmap goes back first, as a bitmap still selected into a DC cannot be deleted.
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
}

// A panel whose alignment fails while armed, after the toolkit's own.
class TFailingAlignPanel : public TPanel {
public:
    using TPanel::TPanel;
    bool FailAlign = false;
    int Aligns = 0;

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override
    {
        TPanel::AlignControls(AControl, Rect);
        // Counted before the throw, so the test can tell that the realignment was reached.
        ++Aligns;
        if (FailAlign) throw std::runtime_error("align failed");
    }
};

// A rescale that fails, in the scaling itself or in the realignment it let
// wait, leaves the root's list unlocked, so invalidation goes on using it.
TEST_F(PaintPipeline, RescaleThatFailsLeavesThePaintListUnlocked)
{
    ASSERT_NE(MainDispMetrics, nullptr);
    // The metrics are shared by the whole program, so the old value is put back at the end for the
    // tests that follow.
    const int32_t OldPPI = MainDispMetrics->PPI;
    MainDispMetrics->SetPPI(192);
    for (bool InRealign : {false, true}) {
        SCOPED_TRACE(InRealign ? "realignment fails" : "scaling fails");
        auto Form = std::make_unique<TFailingAlignPanel>(Bounds(0, 0, 60, 40), Grey);
        Form->SetParentWindow(Host);
        SetPaintRoot(Form.get(), true);
        Form->HandleNeeded();
        auto* Box = new TFailingBox(Form.get(), Bounds(5, 5, 10, 10), Red);
        TQuickPaintList* L = QuickCanvasOf(Form.get())->PaintList();
        class TFailingScale : public TBox {
        public:
            using TBox::TBox;
            void ChangeScale(int M, int D) override
            {
                TBox::ChangeScale(M, D);
                if (Fails) throw std::runtime_error("scale failed");
            }
            bool Fails = false;
        };
        auto* Scaled = new TFailingScale(Form.get(), Bounds(20, 5, 10, 10), Green);
        // Just one of the two failures is armed in each pass, so the exception has a known source.
        Scaled->Fails = !InRealign;
        Form->FailAlign = InRealign;
        int Aligns = Form->Aligns;
        EXPECT_ANY_THROW(ScaleToMainMetrics(Form.get()));
        if (InRealign) {
            EXPECT_GT(Form->Aligns, Aligns) << "the realignment ran";
        }
        EXPECT_EQ(L->LockCount, 0);
        // Both are disarmed before the form is destroyed at the end of the pass, so no realignment
        // or scaling can throw during that.
        Form->FailAlign = false;
        Scaled->Fails = false;
        (void)Box;
    }
    MainDispMetrics->SetPPI(OldPPI);
}

// A window of the form library's own (not the toolkit's) hands its
// light-weight children its DC only; a child with NoFlicker then paints
// through a scratch bitmap of its own.
class LightweightPaint : public PaintPipeline {
protected:
    void SetUp() override
    {
        PaintPipeline::SetUp();
        Plain = std::make_unique<TCustomControl>(nullptr);
        // Lies below the root, which ends at 80, so the two windows do not overlap and cannot clip
        // each other.
        Plain->SetBounds(0, 100, 80, 60);
        Plain->SetParentWindow(Host);
        Plain->HandleNeeded();
        UpdateWindow(Plain->Handle());
    }
    void TearDown() override
    {
        // The window must go before the base class destroys the host it lives in.
        Plain.reset();
        PaintPipeline::TearDown();
    }
    void PaintPart(RECT Part)
    {
        ::InvalidateRect(Plain->Handle(), &Part, FALSE);
        UpdateWindow(Plain->Handle());
    }
    std::unique_ptr<TCustomControl> Plain;
};

TEST_F(LightweightPaint, BufferedPaintThatThrowsReturnsItsScratchBitmapAtItsOrigin)
{
    auto* Failing = new TFailingBox(Plain.get(), Bounds(10, 10, 30, 30), Red);
    Failing->SetNoFlicker(true);
    UpdateWindow(Plain->Handle());
    // The paint pending from creation may have run the armed box already, so counting starts over
    // here. The part painted next begins at (10, 15) within the box.
    Failing->Paints = 0;
    // A clip that does not start at the control's top-left moves the
    // scratch origin.
    PaintPart(RECT{20, 25, 40, 40});
    EXPECT_EQ(Failing->Paints, 1);
    ASSERT_TRUE(ScratchPoolIsClean());
    EXPECT_TRUE(Unbound(Failing));
    Failing->Fails = false;
    PaintPart(RECT{0, 0, 80, 60});
    EXPECT_EQ(WindowPixel(Plain->Handle(), 25, 30), Red);
    EXPECT_TRUE(ScratchPoolIsClean());
}

TEST_F(LightweightPaint, ParentSurfaceThatThrowsUnderATransparentChildGivesBackBitmapAndScratch)
{
    auto Parent = std::make_unique<TFailingUnderChildPanel>(Bounds(100, 0, 80, 60), Grey);
    Parent->SetParentWindow(Host);
    Parent->HandleNeeded();
    auto* Glass = new TBox(Parent.get(), Bounds(10, 10, 30, 30), Red);
    Glass->SetNoFlicker(true);
    Glass->SetTransparent(true);
    // The DC as a parent hands it to a light-weight child: origin at the
    // child, clipped to it, and here to a part that does not start at its
    // top-left.
    HDC DC = GetDC(Parent->Handle());
    const int Level = SaveLevel(DC);
    // With the origin at (-10, -10), logical (0, 0) falls on device point (10, 10), the child's
    // top-left. The clip set next therefore covers 15 to 40 across and 18 to 40 down in the
    // window.
    SetWindowOrgEx(DC, -Glass->Left(), -Glass->Top(), nullptr);
    IntersectClipRect(DC, 5, 8, 30, 30);
    const TRect Clip = ClipBox(DC);
    int Before = Parent->Paints;
    EXPECT_ANY_THROW(Glass->Perform(WM_PAINT, WPARAM(DC), 0));
    EXPECT_EQ(Parent->Paints, Before + 1);
    // The parent's surface is painted first and throws, so the child's own Paint is never reached.
    EXPECT_EQ(Glass->Paints, 0);
    // The parent's canvas must have let go of the bitmap it was lent for the child.
    EXPECT_EQ(QuickCanvasOf(Parent.get())->DIB, nullptr);
    EXPECT_TRUE(Unbound(Glass));
    EXPECT_TRUE(ScratchPoolIsClean());
    EXPECT_EQ(SaveLevel(DC), Level);
    EXPECT_EQ(WindowOrigin(DC).x, -Glass->Left());
    EXPECT_EQ(ClipBox(DC), Clip);
    ReleaseDC(Parent->Handle(), DC);
}

// A windowed control that takes dropped files.
class TDropTarget : public TExtraQuickCustomControl {
public:
    TDropTarget() : TExtraQuickCustomControl(nullptr) {}
    void Dropped(TObject*, TStrings* Files, TPoint P)
    {
        for (int I = 0; I < Files->Count(); ++I) Names.push_back(Files->Get(I));
        Point = P;
    }
    std::vector<std::wstring> Names;
    TPoint Point{};
};

// A drop handle as the shell makes it: the point and the names, ANSI.
HGLOBAL MakeDrop(POINT P, const std::vector<std::string>& Names)
{
    // Every name takes its length plus a null, and one more null ends the list. The two names used
    // below, of 8 and 10 characters, need 9 + 11 + 1 = 21 bytes after the header.
    size_t Size = sizeof(DROPFILES) + 1;
    for (auto& N : Names) Size += N.size() + 1;
    // GHND zeroes the memory. The null that ends the list is never written below and relies on
    // this.
    HGLOBAL G = GlobalAlloc(GHND, Size);
    auto* D = static_cast<DROPFILES*>(GlobalLock(G));
    // The offset from the start of the block to the first name, which follows the header directly.
    D->pFiles = sizeof(DROPFILES);
    D->pt = P;
    D->fWide = FALSE;
    char* Out = reinterpret_cast<char*>(D + 1);
    for (auto& N : Names) {
        memcpy(Out, N.c_str(), N.size() + 1);
        Out += N.size() + 1;
    }
    GlobalUnlock(G);
    // Nothing here frees the handle: by the convention of WM_DROPFILES the receiver releases it
    // with DragFinish.
    return G;
}

TEST_F(PaintPipeline, DroppedFilesReachTheEventWithTheirPoint)
{
    TDropTarget T;
    T.SetBounds(0, 0, 50, 50);
    T.SetParentWindow(Host);
    T.HandleNeeded();
    EXPECT_FALSE(GetWindowLongPtrW(T.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The window already exists at this point, so setting the event must change the style of a
    // live window, and clearing it must take the style away again.
    T.SetOnDropFiles(TOnDropFilesEvent::Bind<&TDropTarget::Dropped>(&T));
    EXPECT_TRUE(GetWindowLongPtrW(T.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // SendMessageW returns only after the message is handled, so the names can be checked at once.
    SendMessageW(T.Handle(), WM_DROPFILES, WPARAM(MakeDrop({7, 9}, {"C:\\a.wav", "C:\\b c.mid"})), 0);
    ASSERT_EQ(T.Names.size(), 2u);
    EXPECT_EQ(T.Names[0], L"C:\\a.wav");
    EXPECT_EQ(T.Names[1], L"C:\\b c.mid");
    EXPECT_EQ(T.Point, (TPoint{7, 9}));
    T.SetOnDropFiles({});
    EXPECT_FALSE(GetWindowLongPtrW(T.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(PaintPipeline, ShowDisabledFadesOnTheTimerAndBack)
{
    auto* Box = new TBox(Root.get(), Bounds(10, 10, 20, 20), Red);
    // SW_SHOWNA shows the window without activating it. The fade needs a control that is showing;
    // a hidden one jumps.
    ShowWindow(Root->Handle(), SW_SHOWNA);
    ASSERT_TRUE(Root->Showing());
    // The shared timer of the font cache engine linked into this program.
    FontCache.AcquireSharedAnimTimer = ::AcquireSharedAnimTimer;
    ASSERT_NE(AcquireAnimationTimer(), nullptr);
    Box->SetShowDisabled(true);
    EXPECT_TRUE(Box->ShowDisabled());
    // Read before any message is pumped: ShowDisabled answers true at once while the opacity is
    // still on its way to 100.
    EXPECT_GT(Box->PaintAlpha, 100) << "a visible control fades, it does not jump";
    int Seen = Box->PaintAlpha;
    PumpUntil([&] { return Box->PaintAlpha == 100; }, 1500);
    // The pump may also end at its time limit, so this check decides whether the fade arrived.
    EXPECT_EQ(Box->PaintAlpha, 100);
    EXPECT_LT(100, Seen);
    Box->SetShowDisabled(false);
    PumpUntil([&] { return Box->PaintAlpha == 256; }, 1500);
    EXPECT_EQ(Box->PaintAlpha, 256);
    EXPECT_FALSE(Box->ShowDisabled());
    ReleaseAnimationTimer();
    // Cleared after the release, so later tests find no timer hook left over from this one.
    FontCache.AcquireSharedAnimTimer = nullptr;
}

}  // namespace
