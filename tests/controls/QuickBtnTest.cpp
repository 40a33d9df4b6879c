// The buttons on real windows under Wine: clicks, drags and hovers come
// from SendInput; the colour effect runs on the shared animation timer of
// the font cache engine linked into this program; looks are read from the
// paint root's picture.
#include "controls/MyTransBtn.h"
#include "controls/TouchTools.h"
#include "support/Input.h"
#include "support/PaintRootPanel.h"
#include "support/Pump.h"
#include "support/TextFixtures.h"
#include "support/TouchFake.h"
#include "system/OptionalFunctions.h"

#include "formlib/Application.h"
#include "formlib/FormReader.h"
#include "fontcache/FontCache.h"
#include "graphics/BmpLists.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickFont.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// Opaque ARGB fill of the panel. A pixel equal to it in a picture means that no button drew there,
// so the tests use it as the mark for "nothing drawn". Its strongest channel is blue, 0x40.
constexpr uint32_t PanelPixel = 0xFF203040;

// A menu that frees its opener while it is "open", as a menu item may.
class TFreeingMenu : public TPopupMenu {
public:
    explicit TFreeingMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
    TControl* Victim = nullptr;
    int Shown = 0;
    // Deletes the button while the button's own message handling is still further up the call
    // stack. Victim is cleared afterwards, so a second Popup deletes a null pointer, which does
    // nothing.
    void Popup(int, int) override
    {
        ++Shown;
        delete Victim;
        Victim = nullptr;
    }
};

// Each input with the time to arrive.
void MoveTo(int X, int Y)
{
    MoveMouseTo(X, Y);
    // SendInput only queues the event. Pumping here lets the window handle it before the caller
    // checks any state.
    PumpFor(10);
}

void Button(DWORD Flag)
{
    MouseButton(Flag);
    PumpFor(10);
}

// Moves first, so the button under the point is hovered before the press. Press and release are
// pumped separately, so the whole click has been handled when this returns.
void LeftClickAt(int X, int Y)
{
    MoveTo(X, Y);
    Button(MOUSEEVENTF_LEFTDOWN);
    Button(MOUSEEVENTF_LEFTUP);
}

// NewButton binds this counter to each button it makes, so Clicks is the sum over all buttons of a
// test. It lives in the fixture object, which GoogleTest builds anew for each test, so it starts
// at 0.
struct TClickCounter {
    int Clicks = 0;
    void Clicked(TObject*) { ++Clicks; }
};

// Gives each test a fresh host window with one panel in it and puts the process-wide settings it
// changes back afterwards. Tests place buttons on the panel, drive them by real input or by
// Perform, and then read their state or the panel's picture.
class QuickBtns : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FormLibStartup();
        CreateDispMetrics();
        DIBmpStartup();
        RegisterQuickBtnClasses();
        RegisterPaintRootPanel();
    }
    static void TearDownTestSuite() { FormLibShutdown(); }

    void SetUp() override
    {
        // The vector factory and FancyAnimations are globals shared with the other tests of the
        // program, so their old values are kept here and put back in TearDown.
        SavedFactory = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
        SavedFancy = FancyAnimations;
        // With 2 an effect runs over several ticks; with 0 it jumps to its end. Tests that want
        // the jump overwrite this value themselves and leave the restoring to TearDown.
        FancyAnimations = 2;
        // A borderless popup at the screen's origin, with the panel at its own origin, makes panel
        // and screen coordinates equal. That is why tests can pass button coordinates straight to
        // MoveTo: a button at Bounds(10, 10, 60, 24) is hit by the screen point (40, 22).
        Host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Host, nullptr);
        Panel = std::make_unique<TPaintRootPanel>(nullptr, PanelPixel);
        Panel->SetBounds(0, 0, 400, 200);
        Panel->SetParentWindow(Host);
        Panel->HandleNeeded();
        ShowWindow(Panel->Handle(), SW_SHOWNA);
        // Parks the pointer inside the panel but off the area where the tests put their buttons,
        // so that no button starts hovered because of where the last test left the mouse.
        MoveTo(390, 190);
    }
    void TearDown() override
    {
        // A failed assertion can end a test between press and release. Raising the mouse button
        // here keeps the held state from reaching the next test.
        Button(MOUSEEVENTF_LEFTUP);
        // The panel's window is a child of Host, and destroying Host would destroy it too. The
        // panel therefore goes first and takes its buttons along, and only then is the timer
        // released on which those buttons may still be registered.
        Panel.reset();
        DestroyWindow(Host);
        FontCache.AcquireSharedAnimTimer = nullptr;
        ReleaseAnimationTimer();
        FancyAnimations = SavedFancy;
        DIBVectorFactory = SavedFactory;
    }

    // The panel is both owner and parent, so the returned pointer is borrowed: it stays valid
    // until the panel is reset or the test deletes the button itself. Options are cleared so that
    // a test sees only the ones it sets.
    TQuickBtn* NewButton(TRect R, bool StayDown)
    {
        auto* B = new TQuickBtn(Panel.get());
        B->SetParent(Panel.get());
        B->SetOptions(0);
        B->SetStayDown(StayDown);
        B->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        B->OnClick = TNotifyEvent::Bind<&TClickCounter::Clicked>(&Counter);
        return B;
    }
    // Paints the panel anew into a fresh bitmap on each call, so a picture shows the state at the
    // time of the call. Two pictures taken around a change can be compared pixel by pixel.
    std::unique_ptr<TDIB> Picture()
    {
        auto D = std::make_unique<TDIB>(Panel->Width(), Panel->Height(), 32, false);
        // Gives the bitmap a known content before painting, so a place the panel fails to paint
        // reads as black and not as the panel colour.
        D->FillRect(Bounds(0, 0, D->Width(), D->Height()), 0xFF000000, 256);
        PaintControlToDIB(Panel.get(), *D, 0, 0);
        return D;
    }
    // Forces the alpha byte to 0xFF, so comparisons with opaque colours depend on red, green and
    // blue alone.
    static uint32_t At(TDIB& D, int X, int Y) { return D.GetPixel(X, Y) | 0xFF000000; }
    // A strip of three 8 x 8 cells: red, green, blue.
    static std::unique_ptr<TDIBmp> Strip()
    {
        auto S = std::make_unique<TDIBmp>(24, 8, 32, true);
        S->FillRect(Bounds(0, 0, 8, 8), 0xFFFF0000, 256);
        S->FillRect(Bounds(8, 0, 8, 8), 0xFF00FF00, 256);
        S->FillRect(Bounds(16, 0, 8, 8), 0xFF0000FF, 256);
        // Splits the 24 pixels of width into three cells of 8. With the matching options set, cell
        // 0 is the normal look, cell 1 the down look and cell 2 the hover look, so the colour read
        // back tells which cell was drawn.
        S->SetILCount(3);
        return S;
    }

    HWND Host = nullptr;
    std::unique_ptr<TPaintRootPanel> Panel;
    TClickCounter Counter;
    AggCreateInstanceProc SavedFactory = nullptr;
    int32_t SavedFancy = 0;
};

TEST_F(QuickBtns, PlainButtonClicksOnLeftReleaseOnlyWhenThePressStaysOnIt)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    LeftClickAt(40, 22);
    EXPECT_EQ(Counter.Clicks, 1);
    EXPECT_FALSE(B->Down()) << "a plain button is down only while pressed";

    // A right or middle click over a hovered button without a menu does not click.
    MoveTo(40, 22);
    Button(MOUSEEVENTF_RIGHTDOWN);
    Button(MOUSEEVENTF_RIGHTUP);
    Button(MOUSEEVENTF_MIDDLEDOWN);
    Button(MOUSEEVENTF_MIDDLEUP);
    EXPECT_EQ(Counter.Clicks, 1);

    // Pressed, dragged off (the look follows), released outside: raised, no click.
    Button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(B->Down());
    // The point (200, 150) is outside the button's 10..70 by 10..34 area. Leaving with the mouse
    // button held changes the look only; the press itself goes on, which is why returning shows it
    // down again.
    MoveTo(200, 150);
    EXPECT_FALSE(B->Down());
    MoveTo(30, 20);
    EXPECT_TRUE(B->Down()) << "back over the button while held looks pressed again";
    MoveTo(200, 150);
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(Counter.Clicks, 1);
    EXPECT_FALSE(B->Down());
    // Checked apart from Down, because Down is already false while the pointer is outside with the
    // mouse button still held. Only this shows that the release ended the press.
    EXPECT_EQ(B->PressState(), TCustomQuickBtn::PressIdle);
}

TEST_F(QuickBtns, StayDownTogglesAndAGroupReleasesTheOthers)
{
    TQuickBtn* A = NewButton(Bounds(10, 10, 40, 20), true);
    TQuickBtn* B = NewButton(Bounds(60, 10, 40, 20), true);
    TQuickBtn* Loose = NewButton(Bounds(110, 10, 40, 20), true);
    // A and B share index 1, while Loose keeps the index it was made with. Clicking B must
    // therefore raise A and leave Loose alone.
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    LeftClickAt(20, 20);
    EXPECT_TRUE(A->Down());
    EXPECT_EQ(A->Value, 1) << "the selector's value mirrors Down";
    LeftClickAt(120, 20);
    EXPECT_TRUE(Loose->Down());
    LeftClickAt(70, 20);
    EXPECT_TRUE(B->Down());
    EXPECT_FALSE(A->Down()) << "grouped buttons release each other";
    EXPECT_TRUE(Loose->Down()) << "a button outside the group keeps its state";
    LeftClickAt(70, 20);
    EXPECT_FALSE(B->Down()) << "the second click raises a stay-down button";
    // The four clicks are A, Loose, B down and B up. Raising a button by a second click counts,
    // but the release of A caused by its group does not.
    EXPECT_EQ(Counter.Clicks, 4);

    // A is up at this point, released by B. The first click lowers it, and the second is the one
    // that would raise it without this option.
    A->SetOptions(BtnOption(tbNoRelease));
    LeftClickAt(20, 20);
    LeftClickAt(20, 20);
    EXPECT_TRUE(A->Down()) << "tbNoRelease: clicking a down button does not raise it";
}

TEST_F(QuickBtns, EffectRunsOnRealTicksAndEnds)
{
    // The hook must be set before the timer is acquired, since the acquiring goes through it.
    // TearDown clears the hook again and releases the timer.
    FontCache.AcquireSharedAnimTimer = ::AcquireSharedAnimTimer;
    ASSERT_NE(AcquireAnimationTimer(), nullptr);
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->SetFXType(FX_Color);
    LeftClickAt(40, 22);
    ASSERT_TRUE(B->Down());
    EXPECT_TRUE(B->FXRunning());
    EXPECT_GT(B->FXLevel(), 0);
    // LeftClickAt pumps for only about 10 ms after each event, so the run is caught partway
    // between 0 and its maximum.
    EXPECT_LT(B->FXLevel(), TCustomQuickBtn::FXMax) << "the level rises over several ticks";
    // Pumps in short slices until the run ends, for at most 200 x 5 ms. An effect that does not
    // finish then fails the next check and does not hang the test.
    for (int I = 0; I < 200 && B->FXRunning(); ++I) PumpFor(5);
    EXPECT_FALSE(B->FXRunning());
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax);
    EXPECT_EQ(AnimationTimer->Ops->GetHandlerCount(AnimationTimer), 0) << "a finished run unregisters its tick";

    LeftClickAt(40, 22);
    EXPECT_FALSE(B->Down());
    for (int I = 0; I < 200 && B->FXRunning(); ++I) PumpFor(5);
    EXPECT_EQ(B->FXLevel(), 0);

    // Without animations the effect jumps to its end.
    FancyAnimations = 0;
    B->SetDown(true);
    EXPECT_FALSE(B->FXRunning());
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax);
}

TEST_F(QuickBtns, GlyphCellFollowsTheStateAndBadIndexesDrawNothing)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 20, 20), true);
    B->SetOptions(BtnOption(tbHasDownGlyph) | BtnOption(tbHasOnOverGlyph));
    auto S = Strip();
    B->SetGlyph(S.get());
    ASSERT_EQ(B->GlyphCellSize().X, 8);
    // The glyph is centred: cell (16, 16) .. (24, 24) of the panel.
    EXPECT_EQ(At(*Picture(), 20, 20), 0xFFFF0000u);
    MoveTo(20, 20);
    ASSERT_TRUE(B->Hovered());
    EXPECT_EQ(At(*Picture(), 20, 20), 0xFF0000FFu) << "hover cell";
    // The pointer still hovers over the button here, so the green cell also shows that down takes
    // precedence over hover.
    Button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(At(*Picture(), 20, 20), 0xFF00FF00u) << "down cell";
    Button(MOUSEEVENTF_LEFTUP);

    // A streamed index beyond the strip, or below it, draws no glyph and
    // reads nothing outside the pixels.
    for (int32_t Index : {3, 2, 1000000, -1, -2147483647}) {
        // The click above left this stay-down button down. Each round raises it, takes the pointer
        // away and performs the leave message directly, so neither the down cell nor the hover
        // cell can hide the one chosen by the index.
        B->SetDownQuiet(false);
        MoveTo(390, 190);
        B->Perform(CM_MOUSELEAVE, 0, 0);
        B->SetILIndex(Index);
        auto P = Picture();
        const bool Inside = Index >= 0 && Index < 3;
        // Of the listed values only 2 lies in the strip and gives the blue cell. The value 3 is
        // the first one past the end, and -2147483647 tests index arithmetic near the lower limit
        // of int32_t.
        if (!Inside) EXPECT_EQ(At(*P, 20, 20), PanelPixel) << Index;
        else EXPECT_EQ(At(*P, 20, 20), 0xFF0000FFu) << Index;
    }
}

TEST_F(QuickBtns, FreedBitmapListLeavesNoGlyphBehind)
{
    auto* List = new TDIBmpList(nullptr);
    auto S = Strip();
    List->SetGlyph(S.get());
    TQuickBtn* B = NewButton(Bounds(10, 10, 20, 20), true);
    B->SetBmpList(List);
    EXPECT_EQ(B->DrawnGlyph(), List->Glyph());
    EXPECT_EQ(At(*Picture(), 20, 20), 0xFFFF0000u);
    // The list has no owner, so the test frees it while the button still refers to it. The button
    // must drop both the list and the glyph it drew from it, and the next painting must leave the
    // bare panel colour.
    delete List;
    EXPECT_EQ(B->BmpList(), nullptr);
    EXPECT_EQ(B->DrawnGlyph(), nullptr);
    EXPECT_EQ(At(*Picture(), 20, 20), PanelPixel);
}

TEST_F(QuickBtns, DropDownArrowIsDrawn)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 80, 24), false);
    B->SetStyle(FS_Sober);
    B->SetColor(TColor(0x606060));
    auto Plain = Picture();
    B->SetOptions(BtnOption(tbDownArrow));
    auto Arrow = Picture();
    int Changed = 0, ChangedLeft = 0;
    // Both pictures differ only in the tbDownArrow option, so each differing pixel belongs to the
    // arrow. The face spans x 10..90; its last 20 columns are counted apart from the rest, which
    // has to stay unchanged.
    for (int Y = 10; Y < 34; ++Y)
        for (int X = 10; X < 90; ++X)
            if (At(*Plain, X, Y) != At(*Arrow, X, Y)) (X >= 70 ? Changed : ChangedLeft) += 1;
    EXPECT_GT(Changed, 10) << "the arrow sits at the right end of the face";
    EXPECT_EQ(ChangedLeft, 0);
}

TEST_F(QuickBtns, PreciseHitTestIgnoresTransparentCorners)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 30), false);
    B->SetStyle(FS_Sober);
    B->SetAllCorners(BC_Rounded_Full);
    B->SetPreciseHitTest(true);
    // Hit-test points are relative to the button. Thus (1, 1) is the panel point (11, 11), a
    // corner that the full rounding leaves transparent, and (30, 15) is the panel point (40, 25)
    // in the middle. The real clicks below use the same two points.
    EXPECT_EQ(B->Perform(CM_HITTEST, 0, MAKELPARAM(1, 1)), 0);
    EXPECT_EQ(B->Perform(CM_HITTEST, 0, MAKELPARAM(30, 15)), 1);
    LeftClickAt(11, 11);
    EXPECT_EQ(Counter.Clicks, 0) << "a click on a transparent corner misses";
    LeftClickAt(40, 25);
    EXPECT_EQ(Counter.Clicks, 1);
}

TEST_F(QuickBtns, SourceButtonChainIsBoundedAndForgetsFreedButtons)
{
    // The reader resolves names as it reads, so a description links a
    // button only to one before it; the links can still be closed into a
    // cycle, and loading then copies from the chain without hanging.
    ReadForm(Panel.get(), TFormDescription{R"(
Root: TPaintRootPanel {
  A: TQuickBtn {
    Options = [tbHasDownGlyph]
  }
  B: TQuickBtn {
    SourceButton = A
  }
  C: TQuickBtn {
    SourceButton = B
  }
}
)", {}});
    auto* A = dynamic_cast<TQuickBtn*>(Panel->FindComponent(L"A"));
    auto* B = dynamic_cast<TQuickBtn*>(Panel->FindComponent(L"B"));
    auto* C = dynamic_cast<TQuickBtn*>(Panel->FindComponent(L"C"));
    ASSERT_TRUE(A && B && C);
    auto S = Strip();
    A->SetGlyph(S.get());
    // C already points to B and B to A, so this link closes the ring A, C, B, A. A search for a
    // glyph that followed the links without a limit would not end.
    A->SetSourceButton(C);
    // Setting a button as its own source must be ignored and must not clear the link either, so C
    // stays.
    A->SetSourceButton(A);
    EXPECT_EQ(A->SourceButton(), C) << "a button is never its own source";
    // The glyph and the closing link were added after the reader had finished, so the end-of-load
    // step is run again by hand to make the buttons copy from the chain.
    C->Loaded();
    B->Loaded();
    EXPECT_EQ(B->GlyphCellSize().X, 8) << "the glyph came from the chain";
    // Only B had A as its source, so only B's link becomes null. The link from C to B has to
    // survive.
    delete A;
    EXPECT_EQ(B->SourceButton(), nullptr) << "a freed source button is forgotten";
    EXPECT_EQ(C->SourceButton(), B);
}

TEST_F(QuickBtns, ButtonFreedInsideItsPopupIsNotTouchedAfterwards)
{
    auto* Menu = new TFreeingMenu(Panel.get());
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    B->SetPopupMenu(Menu);
    B->SetPopupAlign(Popup_Bottom);
    B->SetOptions(BtnOption(tbFlatCornersOnPopup));
    Menu->Victim = B;
    MoveTo(40, 22);
    Button(MOUSEEVENTF_RIGHTDOWN);
    Button(MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(Menu->Shown, 1);
    // The button was the panel's only control; the menu is merely owned by the panel. A count of 0
    // shows that the deletion inside Popup also took the button out of its parent.
    EXPECT_EQ(Panel->ControlCount(), 0);
    EXPECT_EQ(Counter.Clicks, 0);
}

TEST_F(QuickBtns, ReleasedFormLeavesNoTimerRegistrationOrWindow)
{
    FontCache.AcquireSharedAnimTimer = ::AcquireSharedAnimTimer;
    ASSERT_NE(AcquireAnimationTimer(), nullptr);
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->SetFXType(FX_Blend);
    // The slowest rise used here. With a level gain of attack times milliseconds, an attack of 1
    // needs about 12288 ms to reach the top, so the effect is surely still running when the panel
    // is freed.
    B->SetFXAttack(1);
    LeftClickAt(40, 22);
    ASSERT_TRUE(B->FXRunning());
    ASSERT_GT(AnimationTimer->Ops->GetHandlerCount(AnimationTimer), 0);
    // The handle has to be read now, as there is no panel to ask for it after the reset.
    HWND W = Panel->Handle();
    Panel.reset();
    EXPECT_EQ(AnimationTimer->Ops->GetHandlerCount(AnimationTimer), 0);
    EXPECT_FALSE(IsWindow(W));
    // Gives a tick that was still on its way time to arrive. If the freed button were still
    // registered, it would be called during this wait.
    PumpFor(50);
}

}   // namespace

namespace {

// Touch: Wine's touch functions fail, so the optional-function slots get
// fakes and real WM_TOUCH messages with fake handles are posted.
TEST_F(QuickBtns, TouchDownAndUpClickThroughTheEngine)
{
    TFakeTouch::Reset();
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(TFakeTouch::Slots());
    TouchStartup();
    // The fakes are put in before TouchStartup and once more after it, so they are in the slots
    // whatever startup does to them. Only the first call's result is kept, because that is the set
    // to restore at the end.
    ReplaceOptionalFunctions(TFakeTouch::Slots());
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->ControlStyle |= csTouch;
    auto Touch = [&](DWORD Flags, int X, int Y) {
        TOUCHINPUT T{};
        // Touch coordinates come in hundredths of a pixel, so the pixel position is multiplied by
        // 100: x 40 becomes 4000.
        T.x = X * 100;
        T.y = Y * 100;
        // Down and up carry the same contact number, which makes them two events of one finger and
        // lets the pair form a tap.
        T.dwID = 5;
        T.dwFlags = Flags | TOUCHEVENTF_PRIMARY;
        TFakeTouch::Post(Panel->Handle(), {T});
        PumpFor(10);
    };
    Touch(TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, 40, 20);
    EXPECT_TRUE(B->Down());
    EXPECT_EQ(Counter.Clicks, 0);
    Touch(TOUCHEVENTF_UP, 40, 20);
    EXPECT_EQ(Counter.Clicks, 1) << "a tap clicks";
    EXPECT_TRUE(B->Down()) << "and toggles a stay-down button";
    EXPECT_FALSE(B->Hovered()) << "a touch release leaves no hover behind";

    // The system's mouse copy of a touch is ignored by a touch button.
    B->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    B->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Counter.Clicks, 2) << "a plain mouse press of a touch button still counts";
    // The panel goes first, while the touch layer still runs and the fakes are still in place;
    // then the layer is shut down, and only then do the former functions return. The reset in
    // TearDown finds an empty pointer and does nothing.
    Panel.reset();
    TouchShutdown();
    ReplaceOptionalFunctions(Saved);
}

}   // namespace

namespace {

// Records what the button passes to its handler and replies with a preset answer through the
// reference parameter. The starting values, middle button and -1, differ from what the test
// expects, so a handler that was not called cannot pass by chance.
struct TActivateAnswer {
    TMouseActivate Answer = maNoActivate;
    int Calls = 0;
    TMouseButton Button = mbMiddle;
    int X = -1, Y = -1;
    void Asked(TObject*, TMouseButton B, TShiftState, int AX, int AY, int, TMouseActivate& A)
    {
        ++Calls;
        Button = B;
        X = AX;
        Y = AY;
        A = Answer;
    }
};

TEST_F(QuickBtns, MouseActivateAsksTheButtonUnderThePointer)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    TActivateAnswer Answer;
    B->OnMouseActivate = TMouseActivateEvent::Bind<&TActivateAnswer::Asked>(&Answer);
    MoveTo(40, 22);
    // The message carries a hit-test code and the mouse message, but no position, so the pointer
    // has to be on the button already. The right button comes from WM_RBUTTONDOWN, and the
    // expected point (30, 12) is (40, 22) less the button's origin (10, 10).
    LRESULT R = SendMessageW(Panel->Handle(), WM_MOUSEACTIVATE, WPARAM(Host), MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
    EXPECT_EQ(R, MA_NOACTIVATE);
    EXPECT_EQ(Answer.Calls, 1);
    EXPECT_EQ(Answer.Button, mbRight);
    EXPECT_EQ(Answer.X, 30);
    EXPECT_EQ(Answer.Y, 12);

    // Off the button, nobody answers and the window's default stands.
    MoveTo(200, 150);
    R = SendMessageW(Panel->Handle(), WM_MOUSEACTIVATE, WPARAM(Host), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(Answer.Calls, 1);
    EXPECT_NE(R, MA_NOACTIVATE);
    // maDefault from the button leaves the answer to its parent.
    MoveTo(40, 22);
    Answer.Answer = maDefault;
    R = SendMessageW(Panel->Handle(), WM_MOUSEACTIVATE, WPARAM(Host), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(Answer.Calls, 2);
    EXPECT_NE(R, MA_NOACTIVATE);
}

}   // namespace

namespace {

// A toolkit menu stand-in: its Popup opens one window and lets the
// handlers give it a look.
class TLookMenu : public TQuickPopupBase {
public:
    explicit TLookMenu(TComponent* AOwner) : TQuickPopupBase(AOwner) {}
    // A value of -1 marks a colour that was not set. The end of the test puts it back to show that
    // no handler sets the colour again.
    TColor Base = -1, Hot = -1;
    int Faded = 0, Previous = 0;
    TPopupAlign SeenAlign = Popup_Normal;
    TComponent* SeenOpener = nullptr;
    void SetWindowColorsFromBase(TObject*, TColor B, TColor H) override
    {
        Base = B;
        Hot = H;
    }
    void FadeWindowColors(TObject*, int T) override { Faded = T; }
    void PreviousHandler(TObject*, TObject*) { ++Previous; }
    // Notes alignment and opener during the call, since the button may set them just for this
    // opening. The handler is then given a local object as the window, which lives only until
    // Popup returns.
    void Popup(int, int) override
    {
        SeenAlign = PopupAlign();
        SeenOpener = PopupComponent();
        TObject Window;
        if (OnOpenWindow) OnOpenWindow(this, &Window);
    }
};

TEST_F(QuickBtns, OwnPopupLookComesFromTheButtonAndTheMenuGetsItsHandlerBack)
{
    auto* Menu = new TLookMenu(Panel.get());
    Menu->OnOpenWindow = TPopupWindowEvent::Bind<&TLookMenu::PreviousHandler>(Menu);
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    B->SetPopupMenu(Menu);
    B->SetPopupAlign(Popup_Bottom);
    // The expected menu colours are worked out channel by channel. For the base 0x10, 0x20 and
    // 0x30 each gain 0x80 and give 0x90, 0xA0 and 0xB0, with no channel reaching its limit. For
    // the hot colour 0x80 less 0x30 gives 0x50.
    B->SetColor(TColor(0x102030));
    B->QuickFont()->SetColor(TColor(0x808080));
    B->SetOptions(BtnOption(tbOwnPopupProp));
    MoveTo(40, 22);
    Button(MOUSEEVENTF_RIGHTDOWN);
    Button(MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(Menu->SeenAlign, Popup_Bottom);
    EXPECT_EQ(Menu->SeenOpener, B);
    EXPECT_EQ(Menu->Base, TColor(0x90A0B0)) << "the button's colour raised by 128 per channel";
    EXPECT_EQ(Menu->Hot, TColor(0x505050)) << "a grey font colour lowered by 48 keeps no saturation";
    EXPECT_EQ(Menu->Previous, 1) << "the menu's own handler still runs";
    EXPECT_EQ(Menu->Faded, 0);
    EXPECT_FALSE(B->Down()) << "the button went down for the menu and back up after it";
    EXPECT_EQ(Counter.Clicks, 0);
    // Afterwards the menu's handler is its own again.
    TObject W;
    // Fires the event by hand with no popup open. The menu's own handler must answer, raising the
    // count to 2, and the second firing after Base is reset shows that the button's colour handler
    // is no longer attached.
    Menu->OnOpenWindow(Menu, &W);
    EXPECT_EQ(Menu->Previous, 2);
    Menu->Base = -1;
    Menu->OnOpenWindow(Menu, &W);
    EXPECT_EQ(Menu->Base, TColor(-1));
}

}   // namespace

namespace {

// A timer whose ticks the test gives by hand, at a fixed interval.
struct TStepTimer {
    // Empties the registrations and becomes the shared animation timer the
    // buttons acquire; false when they do not get it.
    static bool Install();
    // The timer's functions are plain function pointers without an object of their own, so all
    // state is static and shared by the tests that use it. Install has to empty the registrations
    // before each use.
    static inline fontcache::AnimTimer Timer{};
    static inline std::vector<fontcache::TickPair> Pairs;
    static inline int32_t Interval = 16;
    static int32_t AddRef(fontcache::AnimTimer*) { return 1; }
    static int32_t Zero(fontcache::AnimTimer*) { return 0; }
    static int32_t GetInterval(fontcache::AnimTimer*) { return Interval; }
    static uint32_t TickCount(fontcache::AnimTimer*) { return 0; }
    static void SetInterval(fontcache::AnimTimer*, int32_t) {}
    static void Release(fontcache::AnimTimer*) {}
    static int32_t Count(fontcache::AnimTimer*) { return int32_t(Pairs.size()); }
    static void Resync(fontcache::AnimTimer*) {}
    // A registration is identified by handler and object together. A known pair returns 2 and
    // leaves the list as it is, so registering twice still gives one call per step; a new pair
    // returns 1.
    static int32_t Register(fontcache::AnimTimer*, const fontcache::TickPair* P)
    {
        for (auto& Q : Pairs)
            if (Q.Handler == P->Handler && Q.Object == P->Object) return 2;
        Pairs.push_back(*P);
        return 1;
    }
    // Removes the one matching pair and returns at once, so the index is not used after the erase
    // has shifted the list. An unknown pair gives false.
    static bool Unregister(fontcache::AnimTimer*, const fontcache::TickPair* P)
    {
        for (size_t I = 0; I < Pairs.size(); ++I)
            if (Pairs[I].Handler == P->Handler && Pairs[I].Object == P->Object) {
                Pairs.erase(Pairs.begin() + ptrdiff_t(I));
                return true;
            }
        return false;
    }
    // Drops the object's registrations whatever their handler, and reports whether there were any.
    static bool UnregisterObject(fontcache::AnimTimer*, void* O)
    {
        const size_t Before = Pairs.size();
        std::erase_if(Pairs, [&](const fontcache::TickPair& Q) { return Q.Object == O; });
        return Pairs.size() != Before;
    }
    // The table is filled by position, so its order must follow the fields of AnimTimerOps.
    // Several entries have the same signature, and the compiler would accept two of them swapped.
    static inline const fontcache::AnimTimerOps Ops{AddRef,   Zero,     GetInterval, TickCount,  SetInterval, Release,
                                                    Count,    Resync,   Register,    Unregister, UnregisterObject};
    static fontcache::AnimTimer* Acquire()
    {
        Timer.Ops = &Ops;
        return &Timer;
    }
    // One tick of every registered handler; the number of ticks given.
    static void Step()
    {
        // A handler may unregister itself when its run ends, which would change the list under the
        // loop. Walking a copy keeps the iteration valid.
        auto Copy = Pairs;
        for (auto& P : Copy) P.Handler(P.Object, &Timer);
    }
};

bool TStepTimer::Install()
{
    Pairs.clear();
    FontCache.AcquireSharedAnimTimer = Acquire;
    // The hook is set first, because this call is what takes the timer through it. A null result
    // means the buttons would have no timer to step, and the tests assert on it.
    return AcquireAnimationTimer() != nullptr;
}

TEST_F(QuickBtns, EffectStepsByAttackAndReleasePerMillisecond)
{
    ASSERT_TRUE(TStepTimer::Install());
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->SetFXType(FX_Color);
    // Attack 85 at 16 ms: 1360 per tick; the first step runs at once.
    B->SetDown(true);
    EXPECT_EQ(B->FXLevel(), 1360);
    // Starts at 1 because SetDown has already taken the first step. Nine ticks give 9 x 1360 =
    // 12240, just short of 12288, and the tenth would pass the top and is clamped. On the way back
    // 12288 / 1024 is exactly 12.
    int Ticks = 1;
    while (B->FXRunning() && Ticks < 100) {
        TStepTimer::Step();
        ++Ticks;
    }
    EXPECT_EQ(Ticks, 10) << "0 to 12288 in 10 ticks, the last one clamped";
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax);
    // Release 64: 1024 per tick, 12 ticks back.
    B->SetDown(false);
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax - 1024);
    Ticks = 1;
    while (B->FXRunning() && Ticks < 100) {
        TStepTimer::Step();
        ++Ticks;
    }
    EXPECT_EQ(Ticks, 12);
    EXPECT_EQ(B->FXLevel(), 0);

    // Blinking on press keeps running while down, and stops once raised.
    B->SetFXBlink(FX_BlinkOnPress);
    B->SetDown(true);
    // Forty ticks are more than one full rise and fall of 10 + 12 ticks, so an effect that did not
    // repeat would have stopped by now.
    for (int I = 0; I < 40; ++I) TStepTimer::Step();
    EXPECT_TRUE(B->FXRunning());
    B->SetDown(false);
    for (int I = 0; I < 40 && B->FXRunning(); ++I) TStepTimer::Step();
    EXPECT_FALSE(B->FXRunning());
    EXPECT_EQ(B->FXLevel(), 0);

    // A one-shot flash rises and returns to its start by itself.
    B->SetFXBlink(FX_NoBlink);
    B->FlashFX(true);
    for (int I = 0; I < 40 && B->FXRunning(); ++I) TStepTimer::Step();
    EXPECT_FALSE(B->FXRunning());
    EXPECT_EQ(B->FXLevel(), 0);
    EXPECT_FALSE(B->FXTarget());
    delete B;
    EXPECT_TRUE(TStepTimer::Pairs.empty()) << "a freed button leaves no registration";
}

TEST_F(QuickBtns, AcceleratorKeyTogglesOrClicks)
{
    TQuickBtn* Toggle = NewButton(Bounds(10, 10, 40, 20), true);
    TQuickBtn* Plain = NewButton(Bounds(60, 10, 40, 20), false);
    EXPECT_EQ(Toggle->Perform(CM_DIALOGCHAR, 'K', 0), 0) << "AccelKey 255: no accelerator";
    Toggle->SetAccelKey('K');
    Plain->SetAccelKey('P');
    EXPECT_EQ(Toggle->Perform(CM_DIALOGCHAR, 'K', 0), 1);
    EXPECT_TRUE(Toggle->Down());
    // Bit 30 of a key message's lParam says that the key was already down before it, which marks
    // an automatic repeat.
    EXPECT_EQ(Toggle->Perform(CM_DIALOGCHAR, 'K', LPARAM(1) << 30), 0) << "a repeat is ignored";
    EXPECT_TRUE(Toggle->Down());
    EXPECT_EQ(Plain->Perform(CM_DIALOGCHAR, 'P', 0), 1);
    EXPECT_FALSE(Plain->Down());
    // One click each from the two accepted keys. The calls that returned 0 up to here, one without
    // an accelerator and one for a repeat, added none.
    EXPECT_EQ(Counter.Clicks, 2);
    Plain->SetEnabled(false);
    EXPECT_EQ(Plain->Perform(CM_DIALOGCHAR, 'P', 0), 0) << "a disabled button takes no key";
}

TEST_F(QuickBtns, TransparentGlyphButtonShrinksToItsGlyphWhenLoaded)
{
    ReadForm(Panel.get(), TFormDescription{R"(
Root: TPaintRootPanel {
  G: TQuickBtn {
    Left = 10
    Top = 10
    Width = 40
    Height = 30
    Style = FS_Transparent
    Options = [tbTransparent]
  }
}
)", {}});
    auto* G = dynamic_cast<TQuickBtn*>(Panel->FindComponent(L"G"));
    ASSERT_NE(G, nullptr);
    auto S = Strip();
    G->SetGlyph(S.get());
    EXPECT_EQ(G->Width(), 40) << "no shrinking before loading ends";
    // The glyph is not part of the description and was set after reading, so the end-of-load step
    // is run by hand. It is the step that shrinks the button and changes its style.
    G->Loaded();
    EXPECT_EQ(G->Style(), FS_Bitmap);
    EXPECT_FALSE(G->HasOption(tbTransparent));
    // The 8 x 8 cell was centred in the 40 x 30 button at (10, 10): left is 10 + (40 - 8) / 2 = 26
    // and top is 10 + (30 - 8) / 2 = 21. The new bounds are exactly that cell.
    EXPECT_EQ((TRect{G->Left(), G->Top(), G->Left() + G->Width(), G->Top() + G->Height()}), (TRect{26, 21, 34, 29}))
        << "the glyph stays where it was";
    EXPECT_EQ(At(*Picture(), 26, 21), 0xFFFF0000u);
}

}   // namespace

namespace {

TEST_F(QuickBtns, ScalingRescalesSpacingAndGlyphToTheScreen)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 40, 40), true);
    auto S = Strip();
    B->SetGlyph(S.get());
    ASSERT_EQ(B->GlyphCellSize().X, 8);
    const int32_t Saved = MainDispMetrics->PPI;
    // The screen density must change before ChangeScale, because the glyph is brought to the
    // density of the screen. The value is process-wide and is restored below, before the second
    // scaling.
    MainDispMetrics->SetPPI(192);
    B->ChangeScale(2, 1);
    EXPECT_EQ(B->Spacing(), 4);
    EXPECT_EQ(B->Glyph()->PixelsPerInch, 192);
    EXPECT_EQ(B->GlyphCellSize().X, 16);
    EXPECT_EQ(B->GlyphCellSize().Y, 16);
    EXPECT_EQ(B->Glyph()->Width(), 48) << "the strip was resampled, not only its cell size";
    MainDispMetrics->SetPPI(Saved);
    // Half of -7 is -3.5. Truncation gives -3, whereas rounding down would give -4, so a negative
    // odd value tells the two apart.
    B->SetSpacing(-7);
    B->ChangeScale(1, 2);
    EXPECT_EQ(B->Spacing(), -3) << "the quotient is truncated toward zero";
}

}   // namespace

namespace {

// Captions drawn with the real fonts of a prepared font layout.
class QuickBtnCaptions : public QuickBtns {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base fixture, so the base startup has to be
        // called explicitly, and before the font layout is made. The teardown runs in the opposite
        // order.
        QuickBtns::SetUpTestSuite();
        Layout = std::make_unique<texttest::FontLayout>(true, "buttons");
        FontCache = {};
        // Set once for the whole suite. The base TearDown clears only the timer hook between
        // tests, so font acquiring stays in place until the suite ends.
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        Layout->BuildPresets();
    }
    static void TearDownTestSuite()
    {
        Layout.reset();
        FontCache = {};
        QuickBtns::TearDownTestSuite();
    }
    // The brightest channel and the count of pixels unlike the panel in R.
    static std::pair<int, int> Ink(TDIB& D, const TRect& R)
    {
        int Max = 0, Count = 0;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X) {
                const uint32_t P = D.GetPixel(X, Y) | 0xFF000000;
                // Pixels in the panel colour are not ink. An area with nothing drawn therefore
                // gives {0, 0}, and the tests check the count before they rely on the brightness.
                if (P == PanelPixel) continue;
                ++Count;
                Max = std::max({Max, int((P >> 16) & 0xFF), int((P >> 8) & 0xFF), int(P & 0xFF)});
            }
        return {Max, Count};
    }
    static inline std::unique_ptr<texttest::FontLayout> Layout;
};

TEST_F(QuickBtnCaptions, CaptionColourFollowsHighlightAndDisabledRules)
{
    TQuickBtn* B = NewButton(Bounds(10, 10, 80, 24), true);
    B->SetColor(TColor(0x606060));
    B->QuickFont()->SetName("P_Normal");
    B->QuickFont()->SetColor(TColor(0xC0C0C0));
    B->SetCaption(L"Wg Wg");
    const TRect Area = Bounds(10, 10, 80, 24);
    auto [Normal, NormalInk] = Ink(*Picture(), Area);
    ASSERT_GT(NormalInk, 20) << "the caption is drawn";
    EXPECT_LE(Normal, 0xC0);
    EXPECT_GE(Normal, 0xB0) << "in the font colour";

    B->SetOptions(BtnOption(tbHighlight));
    B->SetDown(true);
    // The comparison is multiplied out to stay in integers and allows a sixteenth of tolerance. If
    // the normal caption reached 0xC0, the highlighted one would need more than 0x40 + 164 x 15 /
    // 16, which is at least 0xDA.
    auto [High, HighInk] = Ink(*Picture(), Area);
    // 0x60 + (0xC0 - 0x60) x 352 / 256 = 0xE4 at full coverage; the
    // strongest pixel of the text is partly covered, so compare the rise
    // over the panel's blue (0x40) with the normal caption's.
    EXPECT_GT((High - 0x40) * (0xC0 - 0x40), (Normal - 0x40) * (0xE4 - 0x40) * 15 / 16)
        << "highlighted away from the button colour: " << High << " against " << Normal;
    EXPECT_GT(HighInk, 20);
    B->SetDown(false);

    B->SetEnabled(false);
    auto [Off, OffInk] = Ink(*Picture(), Area);
    EXPECT_GT(OffInk, 20) << "a disabled caption is still drawn";
    // The limit 0x90 lies between the button colour 0x60 and 0xB0, the lowest brightness accepted
    // for the normal caption, so text still in the font colour would fail.
    EXPECT_LT(Off, 0x90) << "embossed in shades of the button colour, not the font colour";
}

}   // namespace

namespace {

TEST_F(QuickBtns, SmoothingCoefficientFollowsTheFactor)
{
    // The expected value is 1 - 0.01 ^ (Period / (Factor x 1.07421875)). For 128 and 16 the
    // exponent is 16 / 137.5, which gives about 0.415. Zero and negative factors must give 1 and
    // not reach the division.
    struct TCase {
        int32_t Factor;
        double Period, Expected;
    };
    const TCase Cases[] = {
        {128, 16, 1 - std::exp(std::log(0.01) * 16 / (128 * 1.07421875))},
        {1, 16, 1 - std::exp(std::log(0.01) * 16 / 1.07421875)},
        {0, 16, 1},
        {-5, 16, 1},
    };
    for (const TCase& C : Cases) EXPECT_DOUBLE_EQ(SmoothingCoefficientFor(C.Factor, C.Period), C.Expected) << C.Factor;

    const int32_t Saved = SmoothingFactor;
    CommonControlsStartup();
    SetSmoothingFactor(64);
    EXPECT_DOUBLE_EQ(SmoothingCoefficient, SmoothingCoefficientFor(64, AnimationInterval)) << "recomputed on change";
    SetSmoothingFactor(0);
    EXPECT_EQ(SmoothingCoefficient, 1.0);
    CommonControlsShutdown();
    SetSmoothingFactor(Saved);
}

}   // namespace

namespace {

class TCountingMenu : public TPopupMenu {
public:
    explicit TCountingMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
    int Shown = 0;
    bool OpenerDown = false;
    TQuickBtn* Opener = nullptr;
    void Popup(int, int) override
    {
        ++Shown;
        // Read inside Popup, because the button is raised again before control returns to the
        // test.
        if (Opener) OpenerDown = Opener->Down();
    }
};

TEST_F(QuickBtns, PopupOpensBesideTheButtonOrThroughTheContextMenu)
{
    auto* Menu = new TCountingMenu(Panel.get());
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    B->SetPopupMenu(Menu);
    Menu->Opener = B;
    MoveTo(40, 22);
    Button(MOUSEEVENTF_RIGHTDOWN);
    EXPECT_EQ(Menu->Shown, 1) << "Popup_Right opens on the press";
    EXPECT_TRUE(Menu->OpenerDown) << "the button is down while its menu is open";
    Button(MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(Menu->Shown, 1) << "and not a second time through the context menu";
    EXPECT_FALSE(B->Down());

    B->SetPopupAlign(Popup_Normal);
    // The pointer has not moved and is still over the button. On the following release the default
    // window procedure turns the right button-up into a context menu message, which is why the
    // menu opens only then.
    Button(MOUSEEVENTF_RIGHTDOWN);
    EXPECT_EQ(Menu->Shown, 1) << "Popup_Normal does not open on the press";
    Button(MOUSEEVENTF_RIGHTUP);
    EXPECT_EQ(Menu->Shown, 2) << "but through the platform's context menu";
    EXPECT_EQ(Counter.Clicks, 0);
    EXPECT_EQ(B->Perform(1613, 0, 0), 0) << "PopupButton is mbRight";
    B->SetPopupButton(mbLeft);
    EXPECT_EQ(B->Perform(1613, 0, 0), 1);
}

TEST_F(QuickBtns, HighVisibilityHoldsTheEffectOn)
{
    const bool Saved = ::HighVisibility;
    // Without animations each StartFX reaches its end at once, so the level can be checked right
    // after the call, with no timer or pumping.
    FancyAnimations = 0;
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->SetFXType(FX_Color);
    ::HighVisibility = true;
    B->SetHighVisibility(HV_Always);
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax);
    B->StartFX(false, false);
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax) << "HV_Always keeps the look on";
    B->SetHighVisibility(HV_OnDown);
    B->StartFX(false, false);
    EXPECT_EQ(B->FXLevel(), 0);
    B->SetDown(true);
    B->StartFX(false, false);
    EXPECT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax) << "HV_OnDown keeps it on while down";
    ::HighVisibility = false;
    // The button is still down and still set to HV_OnDown. The level drops all the same, because
    // the button's setting takes effect only while the global switch is on.
    B->StartFX(false, false);
    EXPECT_EQ(B->FXLevel(), 0);
    ::HighVisibility = Saved;
}

}   // namespace

namespace {

TEST_F(QuickBtns, BlendEffectCrossFadesGlyphsWithTheirOwnAlpha)
{
    FancyAnimations = 0;
    // Cell 0 opaque blue, cell 1 (down) fully transparent.
    TDIBmp S(16, 8, 32, true);
    S.FillRect(Bounds(0, 0, 16, 8), 0x00000000, 256);
    S.FillRect(Bounds(0, 0, 8, 8), 0xFF0000FF, 256);
    S.SetILCount(2);
    S.DrawMode = dmAlphaBlend;
    TQuickBtn* B = NewButton(Bounds(10, 10, 20, 20), true);
    B->SetOptions(BtnOption(tbHasDownGlyph));
    B->SetFXType(FX_Blend);
    B->SetGlyph(&S);
    B->Glyph()->DrawMode = dmAlphaBlend;
    // Transparency per pixel needs a 32-bit glyph. With less depth the transparent cell would not
    // exist and the final check would mean nothing.
    ASSERT_EQ(B->Glyph()->BitCount(), 32);
    EXPECT_EQ(At(*Picture(), 20, 20), 0xFF0000FFu);
    B->SetDown(true);
    ASSERT_EQ(B->FXLevel(), TCustomQuickBtn::FXMax);
    EXPECT_EQ(At(*Picture(), 20, 20), PanelPixel) << "fully faded to the transparent cell, not drawn over the normal one";
}

}   // namespace

namespace {

// The bounding box of the pixels of one colour in a picture.
TRect BoxOf(TDIB& D, uint32_t Color)
{
    // Starts inverted, so the first matching pixel sets all four sides. Right and bottom are one
    // past the last pixel, which makes the width a pixel count. A colour that does not occur
    // leaves the inverted box, which equals no real one.
    TRect R{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int Y = 0; Y < D.Height(); ++Y)
        for (int X = 0; X < D.Width(); ++X)
            if ((D.GetPixel(X, Y) | 0xFF000000u) == Color)
                R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
    return R;
}

TEST_F(QuickBtns, BlinkOnOverKeepsTheEffectRisingAndFallingWhileHovered)
{
    ASSERT_TRUE(TStepTimer::Install());
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
    B->SetFXType(FX_Color);
    B->SetFXWhen(FX_OnOver);
    B->SetFXBlink(FX_BlinkOnOver);
    MoveTo(40, 22);
    ASSERT_TRUE(B->Hovered());
    // 10 ticks up, 12 down: two whole rounds and more in 60 ticks.
    int Tops = 0, Bottoms = 0;
    int32_t Was = B->FXLevel();
    bool Rising = true;
    // Counts turning points and not levels. With about 22 ticks per round the turns fall near
    // ticks 10, 22, 32, 44 and 54, so 60 ticks hold at least two tops and two bottoms even if the
    // ends shift slightly.
    for (int I = 0; I < 60; ++I) {
        TStepTimer::Step();
        const int32_t L = B->FXLevel();
        if (Rising && L < Was) {
            ++Tops;
            Rising = false;
        } else if (!Rising && L > Was) {
            ++Bottoms;
            Rising = true;
        }
        Was = L;
    }
    EXPECT_GE(Tops, 2) << "the effect did not come down again while hovered";
    EXPECT_GE(Bottoms, 2) << "the effect did not rise again while hovered";
    EXPECT_TRUE(B->FXRunning());
    MoveTo(390, 190);
    B->Perform(CM_MOUSELEAVE, 0, 0);
    for (int I = 0; I < 60 && B->FXRunning(); ++I) TStepTimer::Step();
    EXPECT_FALSE(B->FXRunning()) << "without the mouse the blinking ends";
    EXPECT_EQ(B->FXLevel(), 0);
    delete B;
}

TEST_F(QuickBtns, HRasterBlendSweepsTheDownCellDownTheGlyphRowByRow)
{
    ASSERT_TRUE(TStepTimer::Install());
    TQuickBtn* B = NewButton(Bounds(10, 10, 20, 20), true);
    B->SetOptions(BtnOption(tbHasDownGlyph));
    B->SetFXType(FX_HRasterBlend);
    auto S = Strip();   // normal cell red, down cell green
    B->SetGlyph(S.get());
    // The glyph sits at (16, 16) .. (24, 24); level 0 shows the normal cell.
    for (int Y = 16; Y < 24; ++Y) EXPECT_EQ(At(*Picture(), 20, Y), 0xFFFF0000u) << "row " << Y;
    // All three counts stay below the 10 ticks of a full rise, so the level is not clamped and is
    // exactly 4080, 6800 or 10880. Each round first runs the effect back to 0, so they all start
    // alike.
    for (const int Ticks : {3, 5, 8}) {
        B->SetDown(false);
        for (int I = 0; I < 40 && B->FXRunning(); ++I) TStepTimer::Step();
        ASSERT_EQ(B->FXLevel(), 0);
        B->SetDown(true);   // the first step runs at once
        for (int I = 1; I < Ticks; ++I) TStepTimer::Step();
        const int32_t Level = B->FXLevel();
        ASSERT_EQ(Level, 1360 * Ticks);
        auto P = Picture();
        const double F = double(Level) / TCustomQuickBtn::FXMax;
        for (int I = 0; I < 8; ++I) {
            const double Pi = 3.14159265358979323846;
            // V is the row's phase in the sweep, held to 0..pi so that rows outside the band get
            // no opacity. After 8 ticks F is about 0.885; row 3 has V = 0.547 pi and an opacity
            // near 222, so green is about 222 and red about 33. After 3 ticks row 0 falls below 0
            // and stays red.
            const double V = std::clamp((I * 5.0 / 32 - (1 - F) * 1.5 + 0.25) * Pi, 0.0, Pi);
            const int Op = std::clamp(int(std::lround((std::pow(3.0, std::sin(V)) - 1) * F / 2 * 255)), 0, 255);
            const uint32_t Px = At(*P, 20, 16 + I);
            const int G = int((Px >> 8) & 0xFF), R = int((Px >> 16) & 0xFF);
            EXPECT_NEAR(G, Op, 2) << Ticks << " ticks, row " << I;
            EXPECT_NEAR(R, 255 - Op, 2) << Ticks << " ticks, row " << I;
        }
    }
    delete B;
}

TEST_F(QuickBtns, ShowPressedMovesTheContentWhileDown)
{
    struct Case {
        TBtnFrameStyle Style;
        TPoint Offset;
    } Cases[] = {{FS_Transparent, {1, 1}}, {FS_VectorTransparent, {0, 1}}};   // FS_Bitmap draws only its content
    auto S = Strip();
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(K.Style));
        TQuickBtn* B = NewButton(Bounds(10, 10, 20, 20), true);
        B->SetStyle(K.Style);
        // The option for a down glyph is left out on purpose of the comparison: the down button
        // still draws the red cell, so the same colour can be searched before and after and only
        // its position differs.
        B->SetOptions(BtnOption(tbShowPressed));
        B->SetGlyph(S.get());
        const TRect Up = BoxOf(*Picture(), 0xFFFF0000u);
        ASSERT_EQ(Up.Width(), 8);
        B->SetDown(true);
        const TRect Down = BoxOf(*Picture(), 0xFFFF0000u);
        EXPECT_EQ(Down, OffsetRect(Up, K.Offset.X, K.Offset.Y));
        B->SetOptions(0);
        EXPECT_EQ(BoxOf(*Picture(), 0xFFFF0000u), Up) << "without tbShowPressed the content stays";
        delete B;
    }
}

// Notes each value it is asked about, in order, so the test can check both the texts and how often
// the button asked.
struct TValueTexts {
    std::vector<int32_t> Values;
    void GetText(TObject*, int32_t Value, std::wstring& Text)
    {
        Values.push_back(Value);
        Text = Value ? L"On" : L"Off";
    }
};

TEST_F(QuickBtns, OnGetTextGivesTheCaptionForEachValue)
{
    TValueTexts Texts;
    TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), true);
    B->SetCaption(L"stored");
    B->OnGetText = TOnVectorDigiGetText::Bind<&TValueTexts::GetText>(&Texts);
    B->Loaded();
    EXPECT_EQ(B->Caption(), L"Off") << "loading refreshes the caption from the value";
    LeftClickAt(40, 22);
    ASSERT_TRUE(B->Down());
    EXPECT_EQ(B->Value, 1);
    EXPECT_EQ(B->Caption(), L"On");
    LeftClickAt(40, 22);
    EXPECT_EQ(B->Caption(), L"Off");
    B->SetDown(false);   // unchanged: no call
    // Loading asks for 0, the first click for 1 and the second for 0. The last SetDown changes
    // nothing and must not add a fourth entry.
    EXPECT_EQ(Texts.Values, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(QuickBtns, FocusParentFocusesTheParentOnALeftPress)
{
    for (const bool Option : {false, true}) {
        SCOPED_TRACE(Option ? "tbFocusParent" : "no tbFocusParent");
        TQuickBtn* B = NewButton(Bounds(10, 10, 60, 24), false);
        if (Option) B->SetOptions(BtnOption(tbFocusParent));
        // Each pass starts with the focus on Host, a window other than the panel. Otherwise the
        // focus left by one pass could decide the result of the next.
        SetForegroundWindow(Host);
        ::SetFocus(Host);
        ASSERT_EQ(GetFocus(), Host);
        LeftClickAt(40, 22);
        if (Option) EXPECT_EQ(GetFocus(), Panel->Handle());
        else EXPECT_EQ(GetFocus(), Host);
        delete B;
    }
}

TEST_F(QuickBtns, AButtonShrunkToItsGlyphKeepsItsSizeWhenTheGlyphChanges)
{
    ReadForm(Panel.get(), TFormDescription{R"(
Root: TPaintRootPanel {
  G: TQuickBtn {
    Left = 10
    Top = 10
    Width = 40
    Height = 6
    Style = FS_Transparent
    Options = [tbTransparent, tbAutoSize]
  }
}
)", {}});
    auto* G = dynamic_cast<TQuickBtn*>(Panel->FindComponent(L"G"));
    ASSERT_NE(G, nullptr);
    auto S = Strip();
    G->SetGlyph(S.get());
    G->Loaded();
    ASSERT_EQ(G->Style(), FS_Bitmap);
    // The centred 8 x 8 cell would span x 26..34 and y 9..17, but the button covers only y 10..16.
    // The cut leaves top 10 and height 6.
    ASSERT_EQ(G->BoundsRect(), Bounds(26, 10, 8, 6)) << "shrunk to the part of the glyph inside the button";
    EXPECT_FALSE(G->AutoSize());
    G->SetNumGlyphs(3);   // the glyph is refreshed and the size adjusted
    G->AdjustSize();
    EXPECT_EQ(G->BoundsRect(), Bounds(26, 10, 8, 6)) << "automatic sizing ran on a shrunk button";
}

TEST_F(QuickBtns, DesigningResetsAnEmptyVectorGlyphToOneCell)
{
    struct Case {
        TBtnFrameStyle Style;
        bool Designing;
        // Expected count after loading, starting from 4. Only the case with a drawn frame style in
        // a designing button falls back to 1; the bitmap style and the running program keep the 4.
        int32_t Cells;
    } Cases[] = {{FS_Sober, true, 1}, {FS_Bitmap, true, 4}, {FS_Sober, false, 4}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(K.Style) << (K.Designing ? ", designing" : ""));
        TQuickBtn* B = NewButton(Bounds(10, 10, 40, 20), false);
        B->SetStyle(K.Style);
        B->SetNumGlyphs(4);
        ASSERT_TRUE(B->Glyph()->GetEmpty());
        ASSERT_EQ(B->NumGlyphs(), 4);
        // Has to come before Loaded, since the reset happens at the end of loading and depends on
        // the designing state.
        B->SetDesigning(K.Designing);
        B->Loaded();
        EXPECT_EQ(B->Glyph()->ILCount(), K.Cells);
        delete B;
    }
}

}   // namespace
