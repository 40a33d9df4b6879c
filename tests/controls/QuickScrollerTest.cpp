// Scrollers on real windows under Wine: the real wheel, an arrow held down
// with the system's input, smoothing and inertia on the shared animation
// timer until nothing is registered, the elastic zone's spring-back, a
// relative drag that loses its capture or its control, and number bars read
// from a form description.
#include "controls/MyTransBtn.h"
#include "controls/Numb.h"
#include "controls/QuickPaint.h"
#include "controls/TouchTools.h"
#include "controls/QuickScroller.h"

#include "support/Input.h"
#include "support/Pump.h"
#include "support/TouchFake.h"
#include "support/TextFixtures.h"
#include "fontcache/FontCache.h"
#include "formlib/Application.h"
#include "formlib/FormReader.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "system/OptionalFunctions.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/QuickFont.h"
#include "text/QuickTimers_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The scroller rendered into a picture first filled with Fill.
struct TShot {
    // The picture has the scroller's own size at 32 bits a pixel. Because the fill is laid down
    // before painting, a pixel still equal to Fill after it was either left alone or painted in
    // that very colour, so tests that look for unpainted parts pass a colour of their own.
    explicit TShot(TQuickScroller* S, uint32_t Fill = 0xFF000000) : D(S->Width(), S->Height(), 32, false)
    {
        D.FillRect(TRect{0, 0, D.Width(), D.Height()}, Fill, 256);
        PaintControlToDIB(S, D, 0, 0);
    }
    // ScanLine is called on a const picture, hence the const_cast; nothing is written through it.
    // A pixel takes 4 bytes, so column X starts X * 4 bytes into the row. X and Y are not checked
    // and must lie inside the picture.
    uint32_t At(int X, int Y) const { return *reinterpret_cast<const uint32_t*>(const_cast<TDIB&>(D).ScanLine(Y) + X * 4); }
    // Right and Bottom are exclusive, as in the rectangles the scroller reports, and all 32 bits
    // of a pixel are compared. R must fit in both pictures; an empty R counts as equal.
    bool SameIn(const TShot& O, const TRect& R) const
    {
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                if (At(X, Y) != O.At(X, Y)) return false;
        return true;
    }
    // The size comes from this picture alone, so O must be at least as large.
    bool Same(const TShot& O) const { return SameIn(O, TRect{0, 0, D.Width(), D.Height()}); }
    TDIB D;
};
// Integer division: an arrow from 277 to 300 gives 288, a height from 0 to 23 gives 11.
TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

// The thread's cursor display counter: below 0 the pointer is hidden.
int CursorCount()
{
    // ShowCursor can only report the counter after changing it. With a counter of 0 the first call
    // returns 1, the second puts it back to 0, and C - 1 gives the 0 that was there before.
    int C = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return C - 1;
}

// A timer that was never created counts as having no handlers, so a test that needs it to exist
// must check AnimationTimer itself.
int32_t HandlerCount()
{
    return AnimationTimer ? AnimationTimer->Ops->GetHandlerCount(AnimationTimer) : 0;
}

// Records every OnChange with its time.
struct TChanges {
    // Times and Values grow together, so one index names the same event in both. A value is
    // Position() at the moment of the event, which during smoothing is the target and not the
    // value shown.
    std::vector<ULONGLONG> Times;
    std::vector<double> Values;
    // The sender is cast without a check, so this handler may be bound only to a TQuickScroller.
    void Changed(TObject* Sender)
    {
        Times.push_back(GetTickCount64());
        Values.push_back(static_cast<TQuickScroller*>(Sender)->Position());
    }
};

// The libraries, the timer hook and the vector renderer are set up once for the suite; a host
// window and one scroller belong to the single test. Tests steer the scroller with real input at
// screen positions, then pump messages until it reacts, so the host has to be visible and on top.
class Scrollers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FormLibStartup();
        CreateDispMetrics();
        DIBmpStartup();
        RegisterNumBarClasses();
        // Clearing the table leaves the font slot empty as well. A test that needs text drawn
        // fills that slot itself and empties it again.
        FontCache = {};
        FontCache.AcquireSharedAnimTimer = ::AcquireSharedAnimTimer;
        // The vector frames and paths need the renderer.
        SavedFactory = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
    }
    static void TearDownTestSuite()
    {
        // The factory is a global shared with other suites, so it goes back first. The timers are
        // then shut down before the form library.
        DIBVectorFactory = SavedFactory;
        QuickTimersShutdown();
        ReleaseAnimationTimer();
        FontCache = {};
        FormLibShutdown();
    }

    void SetUp() override
    {
        // A topmost popup keeps other windows from taking the mouse input. It has no border, so
        // its client area starts at HostX, HostY, and the scroller at 10, 10 begins at screen
        // position 110, 110.
        Host = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, HostX, HostY, 400, 120,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Host, nullptr);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test at once, perhaps with the button still down. Letting go
        // here, and pumping while the scroller still exists, keeps a held button from leaking into
        // the next test.
        MouseInput(MOUSEEVENTF_LEFTUP);
        PumpFor(20);
        // The scroller's window is a child of Host, so the scroller goes first; destroying Host
        // would otherwise take the child window away beneath it.
        S.reset();
        DestroyWindow(Host);
        // The relative drag is global state, so it is ended here too, for a test that stopped
        // halfway.
        EndRelativeDrag();
    }

    // A second call in one test destroys the scroller before it, so pointers from an earlier call
    // are dead, as are pointers to its knob and arrows. The recorded changes are kept; a test that
    // counts them clears Changes after its own setup.
    TQuickScroller* Make(TNumBarOptions Options, int W = 300, int H = 23)
    {
        S = std::make_unique<TQuickScroller>(nullptr);
        S->SetParentWindow(Host);
        S->SetBounds(10, 10, W, H);
        S->SetOptions(Options);
        S->OnChange = TNotifyEvent::Bind<&TChanges::Changed>(&Changes);
        // The window must exist before ShowWindow and before ScreenOf can translate points.
        // SW_SHOWNA shows it without activating it.
        S->HandleNeeded();
        ShowWindow(S->Handle(), SW_SHOWNA);
        UpdateWindow(Host);
        PumpFor(20);
        return S.get();
    }
    // A client point of the scroller on the screen.
    POINT ScreenOf(int X, int Y)
    {
        POINT P{X, Y};
        ClientToScreen(S->Handle(), &P);
        return P;
    }

    static inline AggCreateInstanceProc SavedFactory = nullptr;
    static constexpr int HostX = 100, HostY = 100;
    HWND Host = nullptr;
    std::unique_ptr<TQuickScroller> S;
    // The scroller's OnChange points into this member. TearDown destroys the scroller before the
    // fixture's members go, which keeps that binding valid.
    TChanges Changes;
};

TEST_F(Scrollers, RealWheelMovesOneLineSizePerNotch)
{
    // LineSize 10 and a start at 50 make the expected steps plain: one notch gives 60, the notch
    // back gives 50 again.
    Make(nbHideArrows);
    S->SetLineSize(10);
    S->SetPosition(50);
    // Forgets whatever the setup above may have reported, so that later checks see changes caused
    // by the wheel alone.
    Changes = {};
    POINT P = ScreenOf(150, 11);
    MoveMouseTo(P.x, P.y);
    PumpFor(30);
    // A turn towards the user moves towards Max.
    MouseInput(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA));
    // Injected input travels through the system's queue and arrives some time later, so the test
    // polls for the effect instead of reading the position straight away.
    ASSERT_TRUE(PumpUntil([&] { return S->Position() != 50; }, 1000)) << "the wheel never arrived";
    EXPECT_EQ(S->Position(), 60);
    MouseInput(MOUSEEVENTF_WHEEL, 0, 0, DWORD(WHEEL_DELTA));
    ASSERT_TRUE(PumpUntil([&] { return S->Position() == 50; }, 1000));
    EXPECT_FALSE(Changes.Times.empty());
    // The arrow towards Min flashed, and the flash ends by itself.
    EXPECT_EQ(S->ArrowFlashed(), 0);
    // ArrowFlashed holds the index of the flashing arrow, 0 towards Min and 1 towards Max, and -1
    // when none flashes.
    EXPECT_TRUE(PumpUntil([&] { return S->ArrowFlashed() == -1; }, 1000));
}

TEST_F(Scrollers, WheelFlashesTheArrowButtonPressedAndItsEffect)
{
    const int32_t SavedFancy = FancyAnimations;
    // Turns the button effects on for this test. It is a global, so the results below are gathered
    // in locals and asserted only after it is restored: a failing ASSERT would otherwise leave the
    // changed value behind for other tests.
    FancyAnimations = 2;
    Make(nbSlideKnob);
    S->SetPosition(50);
    POINT P = ScreenOf(150, 11);
    MoveMouseTo(P.x, P.y);
    PumpFor(30);
    MouseInput(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA));
    bool Moved = PumpUntil([&] { return S->Position() != 50; }, 1000);
    // Read directly after the move arrives, without pumping in between, because the flash lasts
    // only a short while.
    const bool Down1 = S->Arrow(1)->Down(), Down0 = S->Arrow(0)->Down();
    const int32_t Level = S->Arrow(1)->FXLevel();
    // The effect may have started without a tick yet, so its level can still be 0. The check
    // further down therefore accepts either a running effect or a raised level.
    const bool Running = S->Arrow(1)->FXRunning();
    // The flash ends by itself and its effect falls back.
    bool Raised = PumpUntil([&] { return !S->Arrow(1)->Down(); }, 1000);
    // The button comes up first and the effect fades after it, so this second wait is separate and
    // longer.
    bool Settled = PumpUntil([&] { return !S->Arrow(1)->FXRunning() && S->Arrow(1)->FXLevel() == 0; }, 2000);
    FancyAnimations = SavedFancy;
    ASSERT_TRUE(Moved);
    EXPECT_TRUE(Down1) << "the arrow towards Max did not look pressed";
    EXPECT_FALSE(Down0);
    EXPECT_TRUE(Running || Level > 0) << "no effect ran on the flashed arrow";
    EXPECT_TRUE(Raised);
    EXPECT_TRUE(Settled);
    EXPECT_EQ(S->ArrowFlashed(), -1);
}

TEST_F(Scrollers, WheelSetToWholePagesMovesOnePage)
{
    // The wheel setting belongs to the whole system, not to this process. The 3 is a fallback for
    // the case that the read fails, and the old value is written back before the first assertion
    // that could end the test.
    UINT Saved = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &Saved, 0);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0));
    Make(nbHideArrows);
    // Line and page differ widely so the result tells them apart: a page takes 10 to 35, while a
    // single line would give 11.
    S->SetLineSize(1);
    S->SetPageSize(25);
    S->SetPosition(10);
    POINT P = ScreenOf(150, 11);
    MoveMouseTo(P.x, P.y);
    PumpFor(30);
    MouseInput(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA));
    bool Moved = PumpUntil([&] { return S->Position() != 10; }, 1000);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, Saved, nullptr, 0);
    ASSERT_TRUE(Moved);
    EXPECT_EQ(S->Position(), 35);
}

TEST_F(Scrollers, HoldingAnArrowRepeatsAfter240AndThenEvery30Ms)
{
    Make(0);
    S->SetLineSize(1);
    // Room enough for the whole hold: from 100, some fourteen steps of 1 stay far from the end, so
    // no step is lost to clamping.
    S->SetMax(1000);
    S->SetPosition(100);
    TRect A = S->ArrowRect(1);
    // An arrow without width would put the press on some other part, and the timing below would
    // measure the wrong thing.
    ASSERT_GT(A.Width(), 0);
    Changes = {};
    POINT P = ScreenOf((A.Left + A.Right) / 2, (A.Top + A.Bottom) / 2);
    MoveMouseTo(P.x, P.y);
    PumpFor(30);
    ULONGLONG Down = GetTickCount64();
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    // 300 ms is past the 240 ms delay, so the arrow is checked while it is already repeating.
    PumpFor(300);
    EXPECT_TRUE(S->Arrow(1)->Down());
    EXPECT_FALSE(S->Arrow(0)->Down());
    PumpFor(300);
    MouseInput(MOUSEEVENTF_LEFTUP);
    PumpFor(50);
    // Taken 50 ms after the button went up, so the release has been handled by then. Any change in
    // the following 150 ms would be a repeat that outlived it, since several 30 ms periods fit in
    // there.
    size_t AtRelease = Changes.Times.size();
    PumpFor(150);
    EXPECT_EQ(Changes.Times.size(), AtRelease) << "the arrow repeats after its release";
    EXPECT_EQ(S->ArrowPressed(), -1);
    EXPECT_FALSE(S->Arrow(1)->Down());
    // The repeat timer is created by the control's code and may be null; both no timer and a
    // stopped one are fine here.
    EXPECT_FALSE(ScrollerTimer && ScrollerTimer->Enabled());

    // Guards the indexing below: five changes give at least three gaps from index 2 on, so Gaps is
    // never empty when its middle is read.
    ASSERT_GE(Changes.Times.size(), 5u);
    // One step at once (the input's own latency aside).
    EXPECT_LT(Changes.Times[0] - Down, 100u);
    EXPECT_EQ(Changes.Values[0], 101);
    // The second after 240 ms.
    ULONGLONG Second = Changes.Times[1] - Changes.Times[0];
    // The limits around 240 ms are wide because the tick counter is coarse and the machine may be
    // busy.
    EXPECT_GE(Second, 200u);
    EXPECT_LE(Second, 330u);
    // Then every 30 ms: the median gap of the rest.
    std::vector<ULONGLONG> Gaps;
    for (size_t I = 2; I < Changes.Times.size(); ++I) Gaps.push_back(Changes.Times[I] - Changes.Times[I - 1]);
    std::sort(Gaps.begin(), Gaps.end());
    // A median, unlike a mean, is not pulled off by one or two late ticks.
    ULONGLONG Median = Gaps[Gaps.size() / 2];
    EXPECT_GE(Median, 20u);
    EXPECT_LE(Median, 50u);
    // About (600 - 240) / 30 repeats, each one LineSize.
    EXPECT_GE(Changes.Times.size(), 8u);
    // Counting from the press: one step at once, one at 240 ms, then 12 more up to 600 ms, about
    // 14 in all. Between 8 and 18 leaves room for slow or bunched ticks.
    EXPECT_LE(Changes.Times.size(), 18u);
    // Each event must be exactly one LineSize further than the one before: 101, 102, 103 and so
    // on, with none skipped or reported twice.
    for (size_t I = 0; I < Changes.Values.size(); ++I) EXPECT_EQ(Changes.Values[I], 101 + double(I));
}

TEST_F(Scrollers, FirstArrowMovesTowardsMinAndReversedTheOtherWay)
{
    // Make runs once for each option set, so both rounds start from a fresh scroller at 50.
    for (TNumBarOptions O : {0u, uint32_t(nbReversed)}) {
        Make(O);
        S->SetPosition(50);
        TRect A = S->ArrowRect(0);
        POINT P = ScreenOf((A.Left + A.Right) / 2, (A.Top + A.Bottom) / 2);
        MoveMouseTo(P.x, P.y);
        PumpFor(20);
        MouseInput(MOUSEEVENTF_LEFTDOWN);
        // 60 ms is well under the 240 ms repeat delay, so the press gives one step: 49 normally,
        // 51 when reversed.
        PumpFor(60);
        MouseInput(MOUSEEVENTF_LEFTUP);
        PumpFor(30);
        EXPECT_EQ(S->Position(), O ? 51 : 49) << O;
    }
}

TEST_F(Scrollers, SmoothingConvergesAndLeavesNoTick)
{
    Make(nbHideArrows);
    S->SetSmoothingTime(350);
    // With mfSmooth the position jumps to its target at once and only the shown value travels
    // there, tick by tick. That is why Position() reads 80 straight away while ShownValue() is
    // still below it.
    S->MoveTo(80, true, mfSmooth);
    ASSERT_NE(AnimationTimer, nullptr) << "no shared animation timer";
    EXPECT_TRUE(S->SmoothingRegistered());
    EXPECT_EQ(S->Position(), 80);
    EXPECT_LT(S->ShownValue(), 80);
    double Seen = S->ShownValue();
    // The handler must take itself off the shared timer when the value arrives; one left behind
    // would keep the timer busy for nothing.
    ASSERT_TRUE(PumpUntil([&] { return !S->SmoothingRegistered(); }, 3000)) << "smoothing never stopped";
    EXPECT_GT(Changes.Times.size(), 3u);   // the ticks reported the way
    EXPECT_EQ(S->ShownValue(), 80);
    EXPECT_GT(80, Seen);
    // Checks the shared timer's own count and not just the scroller's flag, so a handler forgotten
    // on either side shows up.
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(Scrollers, InertiaRunsOnAfterAThrowAndStops)
{
    Make(nbHideArrows);
    // A far end, so that the run after the throw is not cut short by the limit.
    S->SetMax(10000);
    S->SetInertiaTime(300);
    // Starts the measurement afresh, so that nothing sampled before the throw enters the speed.
    S->Values().ResetSpeedSamples();
    // Six moves of 20 units, 30 ms apart, end at 120 and amount to roughly 20 / 0.03, some 670
    // units a second. The pauses are needed because speed is distance over time; without them the
    // samples would lie too close together.
    for (int I = 1; I <= 6; ++I) {
        Sleep(30);
        S->MoveTo(I * 20.0, true, mfSpeedSample);
    }
    // Letting go turns the sampled speed into inertia, so the registration is checked directly
    // after it.
    S->ReleaseScroller();
    ASSERT_TRUE(S->InertiaRegistered()) << "velocity " << S->Values().InertiaVelocity();
    double Released = S->Position();
    ASSERT_TRUE(PumpUntil([&] { return !S->InertiaRegistered(); }, 5000)) << "inertia never stopped";
    EXPECT_GT(S->Position(), Released);
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(Scrollers, ElasticZoneSpringsBack)
{
    Make(nbHideArrows | nbElastic);
    // The whole range is -60 to 160, but the value may rest only between 0 and 100. The 60 units
    // on either side are the elastic zone.
    S->SetRange(-60, 160, 0);
    S->SetMoveMin(0);
    S->SetMoveMax(100);
    S->SetSmoothingTime(200);
    S->MoveTo(-60, true, 0);
    // The zone resists: 60 units past the start are shown as not quite 10. The tolerance is there
    // because the shown value is a computed fraction.
    EXPECT_NEAR(S->ShownValue(), -9.94, 0.01);
    S->ReleaseScroller();
    // On release the position returns to the nearest resting limit at once, while the shown value
    // follows by smoothing; hence the wait before the shown value is compared.
    EXPECT_EQ(S->Position(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !S->SmoothingRegistered(); }, 3000));
    EXPECT_EQ(S->ShownValue(), 0);
    EXPECT_EQ(HandlerCount(), 0);
}

// A press on the track away from the knob of a scroller that does not
// slide its knob starts a relative drag.
void StartRelativeDrag(Scrollers* T, TQuickScroller* Sc, POINT P)
{
    (void)T;
    (void)Sc;
    MoveMouseTo(P.x, P.y);
    PumpFor(20);
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    // The result of the wait is dropped, since a helper cannot stop its caller's test. Callers
    // assert RelativeDragging() themselves before going on.
    PumpUntil([&] { return Sc->RelativeDragging(); }, 500);
}

TEST_F(Scrollers, RelativeDragMovesByTheDeltaTimesMoveSpeed)
{
    Make(nbHideArrows);
    // At 0 the knob sits at the left end, which leaves x = 250 on the open track, where a press
    // starts a relative drag.
    S->SetPosition(0);
    S->SetMoveSpeed(2);
    int Before = CursorCount();
    StartRelativeDrag(this, S.get(), ScreenOf(250, 11));
    ASSERT_TRUE(S->RelativeDragging());
    // The drag hides the pointer, so the display counter must be lower than before, and equal
    // again after the release.
    EXPECT_LT(CursorCount(), Before);
    POINT P = ScreenOf(250, 11);
    MoveMouseTo(P.x - 10, P.y);
    // The value is expected not to change, so in a passing run this wait simply uses up its 500
    // ms, time enough for the move to arrive.
    PumpUntil([&] { return S->Position() != 0; }, 500);
    EXPECT_EQ(S->Position(), 0);   // clamped: moving left lowers the value...
    MoveMouseTo(P.x - 10, P.y);
    MoveMouseTo(P.x, P.y);   // ...and moving right raises it
    PumpUntil([&] { return S->Position() != 0; }, 500);
    EXPECT_GT(S->Position(), 0);
    // The drag ends through the button message, so the test waits for it before comparing the
    // pointer counter.
    MouseInput(MOUSEEVENTF_LEFTUP);
    PumpUntil([&] { return !S->RelativeDragging(); }, 500);
    EXPECT_FALSE(S->RelativeDragging());
    EXPECT_EQ(CursorCount(), Before);
}

// Counts a scroller's OnRelease.
struct TReleases {
    int N = 0;
    // Only the number of calls matters, so the sender is ignored. A binding stores the object's
    // address; the counter must live as long as events may come.
    void Released(TObject*) { ++N; }
};

TEST_F(Scrollers, RelativeDragOfALinkedScrollerMovesAndReleasesTheLinkedOne)
{
    Make(nbHideArrows);
    S->SetPosition(0);
    S->SetMoveSpeed(2);
    // A second scroller below the first in the same host. It starts at 50 while S stays at 0, so
    // the two values can never be confused in the checks.
    TQuickScroller Linked(nullptr);
    Linked.SetParentWindow(Host);
    Linked.SetBounds(10, 60, 300, 23);
    Linked.SetOptions(nbHideArrows | nbSnapToPage);
    Linked.SetPosition(50);
    Linked.HandleNeeded();
    S->SetLinkedScroller(&Linked);
    TReleases Own, Other;
    S->OnRelease = TNotifyEvent::Bind<&TReleases::Released>(&Own);
    Linked.OnRelease = TNotifyEvent::Bind<&TReleases::Released>(&Other);

    StartRelativeDrag(this, S.get(), ScreenOf(250, 11));
    ASSERT_TRUE(S->RelativeDragging());
    POINT P = ScreenOf(250, 11);
    MoveMouseTo(P.x + 3, P.y);
    PumpUntil([&] { return Linked.Position() != 50; }, 500);
    // The drag starts from the linked scroller's value, not this one's.
    EXPECT_EQ(Linked.Position(), 56);
    EXPECT_EQ(S->Position(), 0);
    MouseInput(MOUSEEVENTF_LEFTUP);
    PumpUntil([&] { return !S->RelativeDragging(); }, 500);
    // The gesture ends on the linked scroller: it snaps to its page.
    EXPECT_EQ(Other.N, 1);
    EXPECT_EQ(Own.N, 0);
    // 56 snaps to the nearest page of 10, which is 60. S has no part in it: its own OnRelease
    // stays silent and its value stays at 0.
    EXPECT_EQ(Linked.Position(), 60);
    EXPECT_EQ(S->Position(), 0);
    // S outlives this test body while Linked does not, so the link has to be cut before Linked is
    // destroyed.
    S->SetLinkedScroller(nullptr);
}

TEST_F(Scrollers, RelativeDragThatLosesTheCaptureShowsThePointer)
{
    Make(nbHideArrows);
    int Before = CursorCount();
    int Releases = 0;
    struct TCount {
        int* N;
        void Released(TObject*) { ++*N; }
    } Counter{&Releases};
    S->OnRelease = TNotifyEvent::Bind<&TCount::Released>(&Counter);
    StartRelativeDrag(this, S.get(), ScreenOf(250, 11));
    ASSERT_TRUE(S->RelativeDragging());
    // The drag lives in two places, the scroller's own state and the global RelativeDrag, and it
    // relies on the mouse capture. All three are checked first, so that the later checks prove
    // they really were undone.
    ASSERT_TRUE(RelativeDrag.Active);
    ASSERT_EQ(GetCapture(), S->Handle());
    EXPECT_EQ(CursorCount(), Before - 1);
    // Another window takes the capture (a menu, a dialog).
    SetCapture(Host);
    PumpFor(20);
    EXPECT_FALSE(S->RelativeDragging());
    EXPECT_FALSE(RelativeDrag.Active);
    EXPECT_EQ(CursorCount(), Before);
    // Losing the capture ends the gesture like a release does, and it must be reported once, not
    // once for each piece of state taken down.
    EXPECT_EQ(Releases, 1);
    // Host still holds the capture here; keeping it would steer the next test's mouse input to the
    // wrong window.
    ReleaseCapture();
}

TEST_F(Scrollers, DestroyingTheScrollerMidDragShowsThePointer)
{
    Make(nbHideArrows);
    int Before = CursorCount();
    StartRelativeDrag(this, S.get(), ScreenOf(250, 11));
    ASSERT_TRUE(S->RelativeDragging());
    EXPECT_EQ(CursorCount(), Before - 1);
    // The button is still down and no release arrives, so the destructor's path alone has to end
    // the global drag and bring the pointer back.
    S.reset();
    EXPECT_FALSE(RelativeDrag.Active);
    EXPECT_EQ(CursorCount(), Before);
}

TEST_F(Scrollers, DestroyingTheScrollerStopsItsTimers)
{
    Make(0);
    // Two seconds, so that smoothing is certain to be running still when the scroller is
    // destroyed.
    S->SetSmoothingTime(2000);
    S->MoveTo(90, true, mfSmooth);
    ASSERT_TRUE(S->SmoothingRegistered());
    TRect A = S->ArrowRect(1);
    POINT P = ScreenOf((A.Left + A.Right) / 2, (A.Top + A.Bottom) / 2);
    MoveMouseTo(P.x, P.y);
    PumpFor(20);
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    // Now both clocks are at work for one scroller: its handler on the shared animation timer and
    // the repeat timer of the pressed arrow. The destructor has to stop both.
    ASSERT_TRUE(PumpUntil([&] { return S->ArrowPressed() == 1; }, 500));
    ASSERT_TRUE(ScrollerTimer && ScrollerTimer->Enabled());
    S.reset();
    // The repeat timer is a global that outlives the scroller, which is why it can still be asked
    // after the reset.
    EXPECT_FALSE(ScrollerTimer->Enabled());
    EXPECT_EQ(HandlerCount(), 0);
    PumpFor(100);   // a late tick would reach a freed scroller
}

TEST_F(Scrollers, KnobFollowsTheValueAndSurvivesAnEmptyMovementRange)
{
    Make(nbHideArrows);
    // Taken at position 0. Together with the rectangle at 100 it checks that the knob touches both
    // ends of the track exactly, with no gap or overhang.
    TRect K0 = S->KnobRect();
    S->SetPosition(100);
    TRect K1 = S->KnobRect();
    EXPECT_EQ(K0.Left, 0);
    EXPECT_EQ(K1.Right, S->ClientWidth());
    // The knob control sits where the geometry says and paints a face
    // unlike the track around it.
    EXPECT_EQ(S->Knob()->BoundsRect(), K1);
    EXPECT_TRUE(S->Knob()->Visible());
    EXPECT_FALSE(S->Arrow(0)->Visible());
    TDIB D(S->Width(), S->Height(), 32, false);
    D.FillRect(TRect{0, 0, D.Width(), D.Height()}, 0xFF000000, 256);
    PaintControlToDIB(S.get(), D, 0, 0);
    auto Pixel = [&](int X, int Y) { return *reinterpret_cast<const uint32_t*>(D.ScanLine(Y) + X * 4); };
    // The knob now stands at the right end, so the columns 20 and 40 pixels past its old place are
    // bare track. They must match each other and differ from the knob's face.
    EXPECT_NE(Pixel((K1.Left + K1.Right) / 2, 3), Pixel(K0.Right + 20, 3));
    EXPECT_EQ(Pixel(K0.Right + 20, 3), Pixel(K0.Right + 40, 3));
    // With both limits at 40 the movement range has no length, so there is nothing to divide the
    // position by. The knob must still get a place and a width, and painting must survive it.
    S->SetMoveMin(40);
    S->SetMoveMax(40);
    TRect K = S->KnobRect();
    EXPECT_EQ(K.Left, 0);
    EXPECT_GT(K.Width(), 0);
    S->Repaint();
    PumpFor(20);
}

TEST_F(Scrollers, DraggingAnEndOfTheSelectionMovesThatEndAlone)
{
    Make(nbHideArrows | nbCanSelect);
    // The selection runs from 40 to 60: Position() is its start and SelLength() its length, so the
    // end is always their sum.
    S->Values().ApplySelection(40, 60);
    ASSERT_EQ(S->SelLength(), 20);
    TRect K = S->KnobRect();
    // The end: the start stays.
    POINT P = ScreenOf(K.Right - 1, 11);
    MoveMouseTo(P.x, P.y);
    PumpFor(20);
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return S->EdgeDragging(); }, 500));
    MoveMouseTo(P.x + 40, P.y);
    PumpUntil([&] { return S->SelLength() > 20; }, 500);
    MouseInput(MOUSEEVENTF_LEFTUP);
    PumpUntil([&] { return !S->Dragging(); }, 500);
    EXPECT_EQ(S->Position(), 40);
    // 40 pixels on a track of about 300 are roughly 13 units of 100, so the length grows from 20
    // to more than 30.
    EXPECT_GT(S->SelLength(), 30);
    // The start: the end stays where it was.
    double End = S->Position() + S->SelLength();
    // The first drag made the knob longer, so its rectangle has to be read again before the left
    // edge is grabbed.
    K = S->KnobRect();
    P = ScreenOf(K.Left, 11);
    MoveMouseTo(P.x, P.y);
    PumpFor(20);
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return S->EdgeDragging(); }, 500));
    MoveMouseTo(P.x - 30, P.y);
    PumpUntil([&] { return S->Position() < 40; }, 500);
    MouseInput(MOUSEEVENTF_LEFTUP);
    PumpUntil([&] { return !S->Dragging(); }, 500);
    EXPECT_LT(S->Position(), 40);
    // The start moves down and the length grows by the same amount. Their sum may differ in the
    // last bits, hence the comparison made for doubles.
    EXPECT_DOUBLE_EQ(S->Position() + S->SelLength(), End);
}

TEST_F(Scrollers, KnobShowsTheRoundedPositionInItsFont)
{
    auto Layout = std::make_unique<texttest::FontLayout>(true, "scroller");
    // The suite leaves this slot empty; without it the knob's number could not get a font. The
    // presets are built afterwards, before the scroller looks up its font by name.
    FontCache.AcquireFont = ::FontCache_AcquireFont;
    Layout->BuildPresets();
    Make(nbHideArrows | nbShowNumber);
    S->QuickFont()->SetName("P_Normal");
    S->QuickFont()->SetColor(0xFFFFFF);
    S->SetMax(100000);
    S->SetPosition(41.6);
    EXPECT_EQ(S->KnobCaption(), L"42");
    // Long enough for the widest number, plus its margin.
    int32_t W = 0, H = 0;
    S->QuickFont()->TextExtent(L"100000", W, H);
    ASSERT_GT(W, 0);
    TRect K = S->KnobRect();
    // The knob must hold the longest number of the range, not just the current one, or it would
    // change its length while moving.
    EXPECT_GE(K.Width(), W + 16);
    TDIB D(S->Width(), S->Height(), 32, false);
    D.FillRect(TRect{0, 0, D.Width(), D.Height()}, 0xFF000000, 256);
    PaintControlToDIB(S.get(), D, 0, 0);
    int Inside = 0, Outside = 0;
    for (int Y = 0; Y < D.Height(); ++Y)
        for (int X = 0; X < D.Width(); ++X) {
            const uint8_t* P = D.ScanLine(Y) + X * 4;
            // The text is white, but its edges are blended with the knob below. Accepting channels
            // above 200 counts the body of the glyphs and ignores the soft edges.
            bool White = P[0] > 200 && P[1] > 200 && P[2] > 200;
            (X >= K.Left && X < K.Right ? Inside : Outside) += White;
        }
    EXPECT_GT(Inside, 5) << "no number on the knob";
    EXPECT_EQ(Outside, 0);
    // A caption of its own without nbShowNumber.
    S->SetOptions(nbHideArrows);
    S->SetText(L"pan");
    EXPECT_EQ(S->KnobCaption(), L"pan");
    // The scroller uses the layout's font, so it goes first, then the layout, and last the slot is
    // emptied as the suite expects it.
    S.reset();
    Layout.reset();
    FontCache.AcquireFont = nullptr;
}

TEST_F(Scrollers, KeysMoveByPageLineAndToTheEnds)
{
    Make(nbHideArrows);
    S->SetPosition(50);
    struct {
        WPARAM Key;
        double Position;
    } Cases[] = {{VK_NEXT, 60}, {VK_PRIOR, 50}, {VK_RIGHT, 51}, {VK_LEFT, 50}, {VK_END, 100},
                 {VK_HOME, 0}, {VK_INSERT, 50}};
    for (auto& C : Cases) {
        // SendMessage returns only after the window has handled the key, so the position can be
        // read without pumping.
        SendMessageW(S->Handle(), WM_KEYDOWN, C.Key, 0);
        EXPECT_EQ(S->Position(), C.Position) << C.Key;
    }
    // 1 is DLGC_WANTARROWS: without it a dialog would keep the arrow keys for moving between its
    // controls.
    EXPECT_EQ(SendMessageW(S->Handle(), WM_GETDLGCODE, 0, 0), 1);
}

TEST_F(Scrollers, ReleasingAScrollerKeyEndsTheGesture)
{
    struct TCase {
        const char* Name;
        TNumBarOptions Options;
        WPARAM Key;
        int Presses;
        WPARAM Released;
        double Down, Up;   // the position after the presses and after the release
        int Releases;
    };
    // Six presses take 50 to 56 and the release snaps to 60. Home on an elastic scroller goes to
    // Min, -60, and the release springs back to MoveMin, 0. Letting go of a key that does not
    // scroll changes nothing.
    const TCase Cases[] = {
        {"snaps to a page", nbHideArrows | nbSnapToPage, VK_RIGHT, 6, VK_RIGHT, 56, 60, 1},
        {"springs back", nbHideArrows | nbElastic, VK_HOME, 1, VK_HOME, -60, 0, 1},
        {"other keys end nothing", nbHideArrows | nbSnapToPage, VK_RIGHT, 6, 'A', 56, 56, 0},
    };
    for (const TCase& C : Cases) {
        Make(C.Options);
        S->SetRange(-60, 160, 0);
        S->SetMoveMin(0);
        S->SetMoveMax(100);
        S->SetPosition(50);
        TReleases Count;
        S->OnRelease = TNotifyEvent::Bind<&TReleases::Released>(&Count);
        // Key-downs without a key-up between them, as a held key sends them. The gesture stays
        // open throughout, so OnRelease must not fire yet.
        for (int I = 0; I < C.Presses; ++I) SendMessageW(S->Handle(), WM_KEYDOWN, C.Key, 0);
        EXPECT_EQ(S->Position(), C.Down) << C.Name;
        EXPECT_EQ(Count.N, 0) << C.Name << ": a press alone ends no gesture";
        SendMessageW(S->Handle(), WM_KEYUP, C.Released, 0);
        EXPECT_EQ(S->Position(), C.Up) << C.Name;
        EXPECT_EQ(Count.N, C.Releases) << C.Name;
    }
}

TEST_F(Scrollers, KnobAndArrowsAreButtonsDrawnWithTheScrollersFrameStyle)
{
    for (TBtnFrameStyle Style : {FS_GolFlat2, FS_Gol3D, FS_Sober, FS_SoberFlat}) {
        // The plain button used for comparison has no grip, so the knob is drawn without one.
        Make(nbHideArrows | nbNoGrip);
        S->SetBtnStyle(Style);
        S->SetPosition(40);
        auto* Knob = dynamic_cast<TQuickBtn*>(S->Knob());
        ASSERT_NE(Knob, nullptr);
        ASSERT_NE(dynamic_cast<TQuickBtn*>(S->Arrow(0)), nullptr);
        EXPECT_EQ(Knob->Style(), Style);
        EXPECT_EQ(S->Arrow(1)->Style(), Style);
        const TRect K = S->KnobRect();
        TShot WithKnob(S.get());
        // A plain button of the same style in the knob's place paints the same face.
        auto* B = new TQuickBtn(S.get());
        B->SetOptions(0);
        B->SetOptions2(0);
        B->SetParentColor(true);
        B->SetStyle(Style);
        B->SetParent(S.get());
        B->SetBounds(K.Left, K.Top, K.Width(), K.Height());
        // With the knob hidden, the only face painted in that rectangle is the new button's.
        S->Knob()->SetVisible(false);
        TShot WithButton(S.get());
        EXPECT_TRUE(WithKnob.SameIn(WithButton, K)) << Style;
        // The scroller is the button's owner and parent, and the next round replaces the scroller.
        // Deleting the button first keeps it from being touched after that.
        delete B;
    }
}

TEST_F(Scrollers, KnobLooksPressedWhileDraggedAndNotWithNotPressed)
{
    for (TNumBarOptions O : {0u, uint32_t(nbNotPressed)}) {
        Make(nbHideArrows | nbSlideKnob | O);
        S->SetPosition(30);
        const TRect K = S->KnobRect();
        // Taken before the pointer gets near the knob, as the reference for both the pressed and
        // the released look.
        TShot Idle(S.get());
        POINT P = ScreenOf(Centre(K).X, Centre(K).Y);
        MoveMouseTo(P.x, P.y);
        PumpFor(20);
        MouseInput(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(PumpUntil([&] { return S->Dragging(); }, 500)) << O;
        const bool Down = S->Knob()->Down();
        // State and picture are taken while the button is held, and it is let go before the checks
        // on them.
        TShot Pressed(S.get());
        MouseInput(MOUSEEVENTF_LEFTUP);
        PumpUntil([&] { return !S->Dragging(); }, 500);
        EXPECT_EQ(Down, O == 0) << O;
        // With nbNotPressed the dragged knob must look exactly like the idle one; without it, it
        // must differ.
        EXPECT_EQ(Idle.SameIn(Pressed, K), O != 0) << O;
        EXPECT_FALSE(S->Knob()->Down());
        EXPECT_TRUE(Idle.Same(TShot(S.get()))) << "the knob did not come back up " << O;
    }
}

TEST_F(Scrollers, HoverRunsTheButtonsEffectOnThePartUnderThePointer)
{
    const int32_t SavedFancy = FancyAnimations;
    FancyAnimations = 2;
    Make(nbSlideKnob);
    S->SetBtnStyle(FS_Sober);
    S->SetPosition(50);
    const TRect K = S->KnobRect(), A = S->ArrowRect(1);
    TShot Before(S.get());
    POINT P = ScreenOf(Centre(K).X, Centre(K).Y);
    MoveMouseTo(P.x, P.y);
    // Waits for the effect's full level, since a picture taken halfway could still look like the
    // idle one.
    bool Lit = PumpUntil([&] { return S->Knob()->FXLevel() == TCustomQuickBtn::FXMax; }, 2000);
    const bool KnobHovered = S->Knob()->Hovered();
    TShot Hovered(S.get());
    P = ScreenOf(Centre(A).X, Centre(A).Y);
    MoveMouseTo(P.x, P.y);
    bool Moved = PumpUntil([&] { return S->Arrow(1)->Hovered() && !S->Knob()->Hovered(); }, 1000);
    // The system does not report the pointer leaving; the window is told.
    SendMessageW(S->Handle(), WM_MOUSELEAVE, 0, 0);
    // SendMessage has been handled on return, so all hover states must be off already; only the
    // effects still need time to fade.
    const bool Left = !S->Arrow(1)->Hovered() && !S->Knob()->Hovered() && !S->Arrow(0)->Hovered();
    bool Dark = PumpUntil([&] { return S->Knob()->FXLevel() == 0 && S->Arrow(1)->FXLevel() == 0; }, 2000);
    FancyAnimations = SavedFancy;
    EXPECT_TRUE(KnobHovered);
    EXPECT_TRUE(Lit) << "the knob's hover effect never reached its end";
    EXPECT_FALSE(Before.SameIn(Hovered, K)) << "hovering does not change the knob's look";
    EXPECT_TRUE(Moved);
    EXPECT_TRUE(Left);
    EXPECT_TRUE(Dark);
    // Once the level is back at 0, no trace of the highlight may remain in the knob's area.
    EXPECT_TRUE(Before.SameIn(TShot(S.get()), K));
}

TEST_F(Scrollers, ScrollerTakesTouchHitTestingAtCreation)
{
    // Static because the fake below becomes a plain function pointer and so cannot capture. It is
    // cleared first, for a test that is run repeatedly in one process.
    static std::vector<HWND> Registered;
    Registered.clear();
    const auto SavedSlot = OptionalFunctions.RegisterTouchHitTestingWindow;
    const uint32_t SavedVersion = TouchSystemVersion;
    OptionalFunctions.RegisterTouchHitTestingWindow = [](HWND W, ULONG) -> BOOL {
        Registered.push_back(W);
        return TRUE;
    };
    TouchSystemVersion = 0x602;
    Make(nbHideArrows);
    // Both globals are replaced just around the creation of the scroller and restored before any
    // check, so a failure cannot leave the fake in place.
    OptionalFunctions.RegisterTouchHitTestingWindow = SavedSlot;
    TouchSystemVersion = SavedVersion;
    EXPECT_TRUE(S->GetQuickFlags() & qfTouchHitTest);
    EXPECT_NE(std::find(Registered.begin(), Registered.end(), S->Handle()), Registered.end());
}

TEST_F(Scrollers, TouchAndPenPressesDragRelativelyAtTheTouchSpeed)
{
    struct TCase {
        ULONG_PTR Extra;
        TNumBarOptions Options;
        bool Relative;
        double After;   // the position after the pointer moved 5 pixels towards Max
    };
    // Without a signature the press slides the knob. With the touch or pen signature it drags
    // relatively, even with nbSlideKnob; nbSlideKnobOnly rules that out. Five pixels at a speed of
    // 3 are 15 units, so 50 becomes 65. The -1 is not read, as After counts only for relative
    // drags.
    const TCase Cases[] = {
        {0, nbHideArrows | nbSlideKnob, false, -1},
        {TouchSignature, nbHideArrows | nbSlideKnob, true, 65},
        {PenSignature, nbHideArrows | nbSlideKnob, true, 65},
        {TouchSignature, nbHideArrows, true, 65},
        {TouchSignature, nbHideArrows | nbSlideKnobOnly, false, -1},
    };
    for (const TCase& C : Cases) {
        Make(C.Options);
        S->SetPosition(50);
        const int Before = CursorCount();
        POINT P = ScreenOf(250, 11);
        // Extra travels with the injected event as its extra information, which is how the
        // scroller can tell a finger or pen from a mouse. The move and the press must both carry
        // it.
        MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, P.x, P.y, 0, C.Extra);
        PumpFor(20);
        MouseInput(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, C.Extra);
        ASSERT_TRUE(PumpUntil([&] { return S->Dragging(); }, 500)) << std::hex << C.Extra;
        EXPECT_EQ(S->RelativeDragging(), C.Relative) << std::hex << C.Extra << " " << C.Options;
        if (C.Relative) {
            EXPECT_EQ(RelativeDrag.Speed, 3);
            EXPECT_FALSE(RelativeDrag.Mouse);
            MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, P.x + 5, P.y, 0, C.Extra);
            PumpUntil([&] { return S->Position() != 50; }, 500);
            EXPECT_EQ(S->Position(), C.After);
        } else {
            // The value follows the pointer through the knob geometry.
            EXPECT_NE(S->Position(), 50);
        }
        MouseInput(MOUSEEVENTF_LEFTUP, 0, 0, 0, C.Extra);
        PumpUntil([&] { return !S->Dragging(); }, 500);
        EXPECT_FALSE(S->Dragging());
        EXPECT_EQ(CursorCount(), Before);
    }
}

// A finger on a scroller, as the system delivers it: the scroller takes no
// contacts of its own, so its window is never registered for WM_TOUCH and
// the finger arrives as the system's marked mouse copy. A stray WM_TOUCH
// (the fakes deliver one anyway) must be consumed without a contact and
// without moving anything, and the mouse copy then drags once, not twice.
TEST_F(Scrollers, AFingerReachesAScrollerOnlyAsTheSystemsMouseCopy)
{
    TFakeTouch::Reset();
    // The first exchange returns the real table, kept for the end. The fakes go in once more after
    // TouchStartup, so the test runs on them whatever startup left there.
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(TFakeTouch::Slots());
    TouchStartup();
    ReplaceOptionalFunctions(TFakeTouch::Slots());
    Make(nbHideArrows | nbSlideKnob);
    S->SetPosition(50);
    EXPECT_EQ(std::count(TFakeTouch::Registered.begin(), TFakeTouch::Registered.end(), S->Handle()), 0)
        << "a scroller asks for no raw touch";

    auto Touch = [&](DWORD Flags, int X) {
        TOUCHINPUT T{};
        POINT P = ScreenOf(X, 11);
        // Touch messages give positions in hundredths of a pixel, so screen pixels are multiplied
        // by 100.
        T.x = P.x * 100;
        T.y = P.y * 100;
        T.dwID = 9;
        T.dwFlags = Flags | TOUCHEVENTF_PRIMARY;
        const HTOUCHINPUT H = TFakeTouch::Post(S->Handle(), {T});
        PumpFor(10);
        EXPECT_NE(std::find(TFakeTouch::Closed.begin(), TFakeTouch::Closed.end(), H), TFakeTouch::Closed.end())
            << "every touch handle is closed";
    };
    const int Before = CursorCount();
    Touch(TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE, 250);
    EXPECT_EQ(TouchEngine->TotalContacts(), 0) << "the scroller took a contact";
    EXPECT_FALSE(S->Dragging());
    EXPECT_EQ(S->Position(), 50);

    // The system's copy of the same finger.
    const POINT P = ScreenOf(250, 11);
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, P.x, P.y, 0, TouchSignature);
    PumpFor(20);
    MouseInput(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, TouchSignature);
    ASSERT_TRUE(PumpUntil([&] { return S->Dragging(); }, 500));
    EXPECT_TRUE(S->RelativeDragging()) << "a finger drags relatively";
    // Finger message and mouse copy describe the same 5 pixels. If both counted, the value would
    // end at 80 instead of 65.
    Touch(TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE, 255);
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, P.x + 5, P.y, 0, TouchSignature);
    PumpUntil([&] { return S->Position() != 50; }, 500);
    // The first change ends the wait above; these 30 ms give a second, unwanted move the chance to
    // show itself.
    PumpFor(30);
    EXPECT_EQ(S->Position(), 65) << "5 pixels at the touch speed, once";

    Touch(TOUCHEVENTF_UP, 255);
    MouseInput(MOUSEEVENTF_LEFTUP, 0, 0, 0, TouchSignature);
    PumpUntil([&] { return !S->Dragging(); }, 500);
    EXPECT_FALSE(S->Dragging());
    EXPECT_EQ(S->Position(), 65);
    EXPECT_EQ(TouchEngine->TotalContacts(), 0);
    EXPECT_EQ(CursorCount(), Before);
    // Undone in reverse: the scroller while touch support still runs, then touch, and last the
    // real function table.
    S.reset();
    TouchShutdown();
    ReplaceOptionalFunctions(Saved);
}

namespace {
struct TKnobPainter {
    int Calls = 0;
    TObject* Sender = nullptr;
    void Paint(TObject* From)
    {
        ++Calls;
        Sender = From;
        // The event is raised with the knob as its sender, not the scroller, so this cast holds
        // only for a handler bound to OnPaintKnob.
        auto* K = static_cast<TQuickScrollerHandle*>(From);
        // The canvas has its origin at the knob's top left corner, so the rectangle starts at 0, 0
        // and covers all of the knob.
        K->QuickCanvas()->DIB->FillRect(TRect{0, 0, K->Width(), K->Height()}, 0xFFFF0000, 256);
    }
};
}  // namespace

TEST_F(Scrollers, PaintKnobEventDrawsTheKnobInsteadOfItsFace)
{
    Make(nbSlideKnob);
    S->SetPosition(50);
    TKnobPainter Painter;
    S->OnPaintKnob = TNotifyEvent::Bind<&TKnobPainter::Paint>(&Painter);
    TShot Shot(S.get());
    // At least one call and not exactly one, because the window may have been painted on screen as
    // well.
    EXPECT_GE(Painter.Calls, 1);
    EXPECT_EQ(Painter.Sender, S->Knob());
    const TRect K = S->KnobRect();
    int Red = 0;
    for (int Y = K.Top; Y < K.Bottom; ++Y)
        for (int X = K.Left; X < K.Right; ++X) Red += Shot.At(X, Y) == 0xFFFF0000u;
    // Every pixel of the knob must be the painter's red; one that is not means the usual face or
    // grip was drawn too.
    EXPECT_EQ(Red, K.Width() * K.Height());
    // The arrows keep their own faces.
    const TPoint A = Centre(S->ArrowRect(0));
    EXPECT_NE(Shot.At(A.X, A.Y), 0xFFFF0000u);
    // The painter goes with this test; later paints must not reach it.
    S->OnPaintKnob = {};
}

TEST_F(Scrollers, PaintOptionsChooseThePartsThatArePainted)
{
    // Magenta stands for unpainted: a sample that still has it was not touched by any part.
    constexpr uint32_t Fill = 0xFFFF00FF;
    struct TCase {
        TNumBarOptions Paint;
        bool Track, Knob, Arrows;
    };
    // With none of the paint options set all parts are painted; as soon as one is set, only the
    // named parts are.
    const TCase Cases[] = {
        {0, true, true, true},
        {nbPaint_Background, true, false, false},
        {nbPaint_Handle, false, true, false},
        {nbPaint_Arrows, false, false, true},
        {nbPaint_Arrows | nbPaint_Handle, false, true, true},
        {nbPaint_Arrows | nbPaint_Handle | nbPaint_Background, true, true, true},
    };
    for (const TCase& C : Cases) {
        Make(nbSlideKnob | C.Paint);
        S->SetPosition(0);
        TShot Shot(S.get(), Fill);
        const TRect K = S->KnobRect();
        const TPoint KC = Centre(K), AC = Centre(S->ArrowRect(1));
        // Halfway between the knob and the second arrow, so the sample falls on the track whatever
        // the widths of the parts.
        const TPoint TC{(K.Right + S->ArrowRect(1).Left) / 2, 3};
        EXPECT_EQ(Shot.At(TC.X, TC.Y) != Fill, C.Track) << C.Paint;
        // Two conditions, because a part left out shows whatever is below it: the fill, or the
        // track when that is painted. Only a colour unlike both proves the part itself.
        EXPECT_EQ(Shot.At(KC.X, 3) != Fill && Shot.At(KC.X, 3) != Shot.At(TC.X, TC.Y), C.Knob) << C.Paint;
        EXPECT_EQ(Shot.At(AC.X, 3) != Fill && Shot.At(AC.X, 3) != Shot.At(TC.X, TC.Y), C.Arrows) << C.Paint;
    }
}

TEST_F(Scrollers, GripMarksTheKnobsMiddleUnlessNoGripOrACaption)
{
    for (TTrackBarOrientation O : {trHorizontal, trVertical}) {
        const bool H = O == trHorizontal;
        // Length and thickness change places for the vertical case. It is taller than the host
        // window, which does not matter here, since the picture is rendered from the control and
        // not read from the screen.
        Make(nbHideArrows | nbSlideKnob, H ? 300 : 23, H ? 23 : 300);
        S->SetOrientation(O);
        S->SetPosition(40);
        TShot Grip(S.get());
        S->SetOptions(nbHideArrows | nbSlideKnob | nbNoGrip);
        TShot Plain(S.get());
        const TRect K = S->KnobRect();
        EXPECT_FALSE(Grip.Same(Plain)) << "no grip on the knob";
        // The grip lies in the knob's middle third along the track.
        TRect Outer = H ? TRect{0, 0, K.Left + K.Width() / 3, S->Height()} : TRect{0, 0, S->Width(), K.Top + K.Height() / 3};
        // The area from the knob's last third to the far end. With the area before the middle
        // third it leaves just the middle free to differ.
        TRect After = H ? TRect{K.Right - K.Width() / 3, 0, S->Width(), S->Height()}
                        : TRect{0, K.Bottom - K.Height() / 3, S->Width(), S->Height()};
        EXPECT_TRUE(Grip.SameIn(Plain, Outer));
        EXPECT_TRUE(Grip.SameIn(Plain, After));
        // A caption takes the grip's place.
        S->SetOptions(nbHideArrows | nbSlideKnob);
        S->SetText(L"x");
        // The suite gives no fonts in this test, so the caption itself leaves no marks and the
        // picture must equal the one without a grip.
        EXPECT_TRUE(TShot(S.get()).Same(Plain));
    }
}

TEST_F(Scrollers, EveryStyleHasALookOfItsOwn)
{
    const TQuickScrollerStyle Styles[] = {ssDefault, ssSimple,     ssSimpleOpaque, ssSimpleTransparent,
                                          ssSober,   ssSoberOpaque, ssArrowEnds,   ssRoundedEnds};
    for (TBtnFrameStyle Frame : {FS_GolFlat2, FS_Sober}) {
        std::vector<std::unique_ptr<TShot>> Shots;
        TRect Knob0;
        for (TQuickScrollerStyle St : Styles) {
            Make(nbSlideKnob, 300, 23);
            S->SetBtnStyle(Frame);
            S->SetStyle(St);
            S->SetPosition(30);
            // Shots is empty only in the first round for a frame style, so the first style sets
            // the geometry that the others are held to.
            if (Shots.empty()) Knob0 = S->KnobRect();
            // The style changes the look, not the geometry.
            EXPECT_EQ(S->KnobRect(), Knob0) << St;
            Shots.push_back(std::make_unique<TShot>(S.get(), 0xFF204060));
        }
        // Compares each pair once: eight styles make 28 pairs for a frame style. All were painted
        // over the same fill, so a difference comes from the style.
        for (size_t I = 0; I < Shots.size(); ++I)
            for (size_t J = I + 1; J < Shots.size(); ++J)
                EXPECT_FALSE(Shots[I]->Same(*Shots[J])) << Frame << ": styles " << I << " and " << J << " look alike";
    }
    // Only the transparent one lets what lies below show through its track.
    for (TQuickScrollerStyle St : {ssSimple, ssSimpleTransparent}) {
        Make(nbHideArrows | nbSlideKnob);
        S->SetStyle(St);
        S->SetPosition(0);
        // With the knob at the left end and the arrows hidden, a column 5 pixels from the right
        // edge is bare track.
        const int X = S->Width() - 5;
        // The same track is painted over two different fills. Where the two pixels differ, the
        // colour below came through.
        EXPECT_EQ(TShot(S.get(), 0xFF204060).At(X, 3) != TShot(S.get(), 0xFF604020).At(X, 3), St == ssSimpleTransparent) << St;
    }
}

TEST(NumBar, ReadsItsDoublesClampedInto32Bits)
{
    struct {
        double In;
        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. What lies
        // outside 32 bits, infinities included, stops at the nearer limit, and NaN gives 0.
        int32_t Out;
    } Cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {1e10, INT32_MAX}, {-1e12, INT32_MIN}, {2147483647.4, INT32_MAX},
                 {-2147483648.6, INT32_MIN}, {std::nan(""), 0}, {HUGE_VAL, INT32_MAX}, {-HUGE_VAL, INT32_MIN}};
    for (auto& C : Cases) EXPECT_EQ(NumBarInt(C.In), C.Out) << C.In;
    FormLibStartup();
    CreateDispMetrics();
    TNumBar N(nullptr);
    // The base class is named so that the values are set as doubles. Read through TNumBar, the
    // same fields come back as clamped 32-bit numbers, so 5e11 reads as the largest one.
    N.TQuickScroller::SetRange(-1e12, 1e12, 0);
    N.TQuickScroller::SetPosition(5e11);
    EXPECT_EQ(N.Min(), INT32_MIN);
    EXPECT_EQ(N.Max(), INT32_MAX);
    EXPECT_EQ(N.Position(), INT32_MAX);
}

// The popup menu window's scroll bar, as its form resource sets it.
constexpr const char* MenuScrollBar = R"(
Root: TNumBar {
  Left = 0
  Top = 0
  Width = 200
  Height = 17
  ScrollBar: TNumBar {
    Left = 0
    Top = 0
    Width = 200
    Height = 17
    Visible = false
    LineSize = 50
    PageSize = 100
    Min = 0
    Max = 100
    MoveMin = 0
    MoveMax = 5
    MoveSpeed = 32.0
    Options = [nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange, nbPaint_Arrows, nbPaint_Handle]
    SmoothingTime = 350
    InertiaTime = 1500
    ArrowsWidth = 23
    BtnStyle = FS_VectorTransparent
    Style = ssSimpleOpaque
  }
}
)";

TEST_F(Scrollers, NumBarTakesTheMenuSettingsFromAFormDescription)
{
    auto Root = std::make_unique<TNumBar>(nullptr);
    Root->SetParentWindow(Host);
    ReadForm(Root.get(), TFormDescription{MenuScrollBar, {}});
    // The inner bar is found by the name it has in the description and belongs to Root, so it is
    // not freed here.
    auto* N = dynamic_cast<TNumBar*>(Root->FindComponent(L"ScrollBar"));
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->LineSize(), 50);
    EXPECT_EQ(N->PageSize(), 100);
    EXPECT_EQ(N->Min(), 0);
    EXPECT_EQ(N->Max(), 100);
    // The description sets the movement limits apart from Min and Max, and reading it must keep 0
    // to 5 beside 0 to 100 although the automatic elastic zone is on.
    EXPECT_EQ(N->MoveMin(), 0);
    EXPECT_EQ(N->MoveMax(), 5);
    EXPECT_EQ(N->MoveSpeed(), 32.0f);
    // The list in the description is combined by or. nbPaint_Background is not among the names, so
    // this bar leaves its track unpainted.
    EXPECT_EQ(N->Options(), uint32_t(nbInteger | nbElastic | nbAutoElastic | nbSlideKnob | nbUpdateOnChange |
                                     nbPaint_Arrows | nbPaint_Handle));
    EXPECT_EQ(N->SmoothingTime(), 350);
    EXPECT_EQ(N->InertiaTime(), 1500);
    EXPECT_EQ(N->ArrowsWidth(), 23);
    EXPECT_EQ(N->BtnStyle(), FS_VectorTransparent);
    EXPECT_EQ(N->Style(), ssSimpleOpaque);
    // The menu sets its range at run time: the automatic elastic zone then
    // reaches ScaleInt(300) beyond both ends.
    N->TQuickScroller::SetRange(0, 40, 0);
    // With nbAutoElastic the range given becomes the movement range, 0 to 40, and Min and Max are
    // pushed outwards to make the zone.
    EXPECT_EQ(N->MoveMin(), 0);
    EXPECT_EQ(N->MoveMax(), 40);
    EXPECT_LT(N->Min(), 0);
    EXPECT_GT(N->Max(), 40);
    N->TQuickScroller::SetPosition(2.5);
    // The half is rounded to the even neighbour, so 2.5 reads as 2 and not 3.
    EXPECT_EQ(N->Position(), 2);
}

}  // namespace
