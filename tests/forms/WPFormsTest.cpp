// The form bases on real windows: border zones, the sizing grid, size
// limits, captionizing, edge snapping, and the plug-in form's key routing.
#include "FormsTestSupport.h"

#include "formlib/FormReader.h"

#include <climits>
#include <memory>
#include <vector>

namespace {

class TKeyRecorder : public TObject {
public:
    // Bound to OnKeyDown, so a test can read afterwards which control was offered which keys, and
    // in what order.
    void KeyDown(TObject*, WORD& Key, TShiftState)
    {
        Keys.push_back(Key);
        // Key is a reference, so zeroing it tells the sender that the key was consumed. The
        // CN_KEYDOWN answers of 1 in the plug-in form test depend on this.
        Key = 0;
    }
    std::vector<WORD> Keys;
};

// A top-level form without the system's frame, at a known place.
std::unique_ptr<TCustomWPForm> MakeForm(TRect Bounds)
{
    // Without an owner the unique_ptr alone frees the form. No window is asked for here, so
    // callers can set limits and borders before HandleNeeded.
    auto F = std::unique_ptr<TCustomWPForm>(TObject::Create<TCustomWPForm>(nullptr));
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBoundsRect(Bounds);
    return F;
}

class WPForms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartFormsModules(); }
    void TearDown() override
    {
        // The key state belongs to the thread and outlives a test. Alt set by the snapping cases
        // would switch snapping off later, so it is cleared here; the table is read first to leave
        // the other keys as they were.
        BYTE State[256] = {};
        GetKeyboardState(State);
        State[VK_MENU] = 0;
        SetKeyboardState(State);
    }
};

TEST_F(WPForms, BorderZonesFollowWhichDimensionsCanChange)
{
    struct Case {
        // Left and Top are the minimum width and height, Right and Bottom the maximum. An equal
        // pair fixes that dimension. The limits are for the body: 200 plus two borders of 4 gives
        // the 208 of the window.
        TRect MinMax;
        POINT At;   // window-relative
        LRESULT Expected;
    } Cases[] = {
        // Fixed width: only top, bottom and client.
        {{200, 100, 200, 300}, {104, 1}, HTTOP},
        {{200, 100, 200, 300}, {1, 1}, HTTOP},
        {{200, 100, 200, 300}, {206, 1}, HTTOP},
        {{200, 100, 200, 300}, {1, 104}, HTCLIENT},
        {{200, 100, 200, 300}, {206, 104}, HTCLIENT},
        {{200, 100, 200, 300}, {1, 206}, HTBOTTOM},
        {{200, 100, 200, 300}, {206, 206}, HTBOTTOM},
        {{200, 100, 200, 300}, {104, 104}, HTCLIENT},
        // Both free: edges and corners.
        {{0, 0, 8192, 8192}, {1, 1}, HTTOPLEFT},
        {{0, 0, 8192, 8192}, {206, 1}, HTTOPRIGHT},
        {{0, 0, 8192, 8192}, {1, 104}, HTLEFT},
        {{0, 0, 8192, 8192}, {206, 104}, HTRIGHT},
        {{0, 0, 8192, 8192}, {1, 200}, HTBOTTOMLEFT},
        {{0, 0, 8192, 8192}, {206, 206}, HTBOTTOMRIGHT},
        {{0, 0, 8192, 8192}, {104, 206}, HTBOTTOM},
        // Fixed height: only left, right and client.
        {{100, 200, 300, 200}, {104, 1}, HTCLIENT},
        {{100, 200, 300, 200}, {1, 1}, HTLEFT},
        {{100, 200, 300, 200}, {206, 206}, HTRIGHT},
    };
    // With a border of 4, the body covers 4 to 203 in each direction, so 1 and 206 lie in opposite
    // borders and 104 in the middle. The corner zones reach further in than the border: {1, 200}
    // is still bottom left. Where one dimension is fixed, a corner point falls back to the edge
    // that can still move, or to the client area if none can.
    for (const Case& C : Cases) {
        auto F = MakeForm(Bounds(100, 100, 208, 208));
        F->SetMinMax(C.MinMax);
        F->SetWindowBorder({4, 4, 4, 4});
        F->SetBounds(100, 100, 208, 208);
        F->HandleNeeded();
        F->SetWindowBorder({4, 4, 4, 4});
        RECT W;
        GetWindowRect(F->Handle(), &W);
        // The points near 206 mean the far border only if the window really has this size, so a
        // wrong size ends the test here.
        ASSERT_EQ(W.right - W.left, 208);
        // WM_NCHITTEST carries screen coordinates, so the window's corner is added to the relative
        // point.
        LRESULT Code = SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(W.left + C.At.x, W.top + C.At.y));
        EXPECT_EQ(Code, C.Expected) << "min/max " << C.MinMax.Left << "," << C.MinMax.Top << "," << C.MinMax.Right << ","
                                    << C.MinMax.Bottom << " at " << C.At.x << "," << C.At.y;
    }
}

TEST_F(WPForms, SizingRoundsTheBodyToTheNearestGridStepAboveTheMinimum)
{
    struct Case {
        WPARAM Edge;
        // With a minimum of 100 and a step of 10, 124 goes down to 120 and 126 up to 130, while 60
        // is raised to the minimum. The height step of 1 leaves 150 alone.
        int Width;   // proposed body width
        // The edge being dragged takes up the rounding. For WMSZ_LEFT the right edge stays at 124
        // and the left one moves to 4, which makes the width 120.
        TRect Expected;
    } Cases[] = {
        {WMSZ_RIGHT, 124, {0, 0, 120, 150}},
        {WMSZ_RIGHT, 126, {0, 0, 130, 150}},
        {WMSZ_RIGHT, 60, {0, 0, 100, 150}},
        {WMSZ_LEFT, 124, {4, 0, 124, 150}},
        {WMSZ_BOTTOMRIGHT, 126, {0, 0, 130, 150}},
    };
    for (const Case& C : Cases) {
        auto F = MakeForm(Bounds(0, 0, 200, 150));
        F->SetMinMax({100, 0, 8192, 8192});
        F->SetSizingSnap({10, 1});
        F->HandleNeeded();
        RECT R{0, 0, C.Width, 150};
        // The handler edits the rectangle in place through LPARAM, and a nonzero answer tells the
        // system to use the edited one.
        LRESULT Answer = SendMessageW(F->Handle(), WM_SIZING, C.Edge, LPARAM(&R));
        EXPECT_NE(Answer, 0);
        EXPECT_EQ(FromRECT(R), C.Expected) << "edge " << C.Edge << " width " << C.Width;
    }
}

TEST_F(WPForms, MinMaxFromADescriptionIsClampedAndGivesTheCaptionSize)
{
    // The two maxima lie above 8192 on purpose, to show the clamp. No caption size is given, so it
    // has to come from the minimum, (50, 20).
    TFormDescription D{R"(F: TCustomWPForm {
  BorderStyle = bsNone
  MinMax = (50, 20, 9000, 10000)
  SizingSnap = (4, 2)
  WindowBorder = (2, 3, 4, 5)
  Options = [wpSnapChildren, wpNoFlickerSizing]
})",
                       {}};
    std::unique_ptr<TCustomWPForm> F(TObject::Create<TCustomWPForm>(nullptr, &D));
    EXPECT_EQ(F->MinMax(), (TRect{50, 20, 8192, 8192}));
    EXPECT_EQ(F->CaptionSize(), (TPoint{50, 20}));
    EXPECT_EQ(F->SizingSnap(), (TPoint{4, 2}));
    EXPECT_EQ(F->Options(), wpSnapChildren | wpNoFlickerSizing);
    EXPECT_EQ(F->NCBorder(), (TRect{2, 3, 4, 5}));
    EXPECT_EQ(F->SnapBuffer, 8);
    // Comparing the masked value with the whole mask demands all three flags; a plain nonzero test
    // would pass with one.
    EXPECT_EQ(F->GetQuickFlags() & (qfSolid | qfPaintRoot | qfNoFlicker), qfSolid | qfPaintRoot | qfNoFlicker);

    // The window tracks within the caption size and the maxima, border added.
    MINMAXINFO MI{};
    // Horizontal borders add 2 + 4 and vertical ones 3 + 5: 50 becomes 56, 20 becomes 28 and 8192
    // becomes 8198.
    SendMessageW(F->Handle(), WM_GETMINMAXINFO, 0, LPARAM(&MI));
    EXPECT_EQ(MI.ptMinTrackSize.x, 56);
    EXPECT_EQ(MI.ptMinTrackSize.y, 28);
    EXPECT_EQ(MI.ptMaxTrackSize.x, 8198);
    // A paint root's window leaves its children's area to the root.
    EXPECT_EQ(GetWindowLongPtrW(F->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
}

TEST_F(WPForms, CaptionizingRollsTheBodyUpAndBackToTheSizeItHad)
{
    auto F = MakeForm(Bounds(100, 100, 300, 200));
    F->SetMinMax({100, 50, 8192, 8192});
    // The caption height of 20 is below the minimum height of 50, so the rolled-up form must be
    // allowed to go under its normal minimum.
    F->SetCaptionSize({100, 20});
    F->HandleNeeded();
    EXPECT_FALSE(F->GetCaptionized());
    F->SetCaptionized(true);
    RECT C;
    GetClientRect(F->Handle(), &C);
    EXPECT_EQ(C.bottom, 20);
    EXPECT_EQ(C.right, 100);
    EXPECT_TRUE(F->GetCaptionized());
    // The client area is 100 by 20 at this point, so 300 by 200 can only come from a size
    // remembered when the form was rolled up.
    F->SetCaptionized(false);
    GetClientRect(F->Handle(), &C);
    EXPECT_EQ(C.right, 300);
    EXPECT_EQ(C.bottom, 200);
    EXPECT_FALSE(F->GetCaptionized());
}

TEST_F(WPForms, ChildFormEdgesSnapToTheParentAndToSiblingsWithinTheSnapBuffer)
{
    // The parent has no frame, so its inner edges are 0, 0, 400 and 300 in the children's
    // coordinates.
    auto P = MakeForm(Bounds(50, 50, 400, 300));
    P->HandleNeeded();
    auto* Sibling = TObject::Create<TCustomWPForm>(P.get());
    Sibling->SetParent(P.get());
    Sibling->SetBounds(200, 0, 100, 100);
    Sibling->ScreenSnap = true;
    Sibling->SetVisible(true);
    auto* C = TObject::Create<TCustomWPForm>(P.get());
    C->SetParent(P.get());
    C->SetBounds(20, 150, 100, 80);
    C->ScreenSnap = true;
    EXPECT_EQ(C->SnapBuffer, 8);

    struct Case {
        TPoint Proposed;
        bool Alt;
        // An edge snaps at a distance below SnapBuffer, from either side: 7 and -6 go to 0, 8
        // stays. C is 100 by 80, so its far edges count too: at {296, 215} they lie at 396 and
        // 295, and reaching 400 and 300 gives {300, 220}.
        TPoint Expected;
    } Cases[] = {
        {{5, 150}, false, {0, 150}},      // parent's left edge
        {{-6, 150}, false, {0, 150}},
        {{7, 150}, false, {0, 150}},
        {{8, 150}, false, {8, 150}},      // just out of reach
        {{5, 150}, true, {5, 150}},       // Alt held: no snapping
        {{205, 103}, false, {200, 100}},  // under the sibling: top on its bottom, lefts aligned
        {{304, 40}, false, {300, 40}},    // the sibling's right edge
        {{296, 215}, false, {300, 220}},  // parent's right and bottom edges win where nearer
    };
    for (const Case& K : Cases) {
        BYTE State[256] = {};
        GetKeyboardState(State);
        // The high bit marks a key as held. Both states are written for each case, so Alt from one
        // case does not leak into the next.
        State[VK_MENU] = K.Alt ? 0x80 : 0;
        SetKeyboardState(State);
        // AdjustPosition changes its argument, so a copy goes in and the proposed point stays
        // intact for the failure message.
        TPoint At = K.Proposed;
        C->AdjustPosition(At);
        EXPECT_EQ(At, K.Expected) << K.Proposed.X << ", " << K.Proposed.Y << (K.Alt ? " with Alt" : "");
    }
}

TEST_F(WPForms, SizingAChildFormSnapsOnlyTheMovingEdge)
{
    auto P = MakeForm(Bounds(50, 50, 400, 300));
    P->HandleNeeded();
    auto* C = TObject::Create<TCustomWPForm>(P.get());
    C->SetParent(P.get());
    C->SetBounds(20, 20, 100, 80);
    C->ScreenSnap = true;
    // Dragging left, 5 is within reach of the parent's edge at 0, and the right edge stays at 120,
    // so the form grows. Dragging right, 395 goes to 400 and the left edge stays at 20.
    TRect R{5, 20, 120, 100};
    C->AdjustSizingRect(WMSZ_LEFT, R);
    EXPECT_EQ(R, (TRect{0, 20, 120, 100}));
    R = {20, 20, 395, 100};
    C->AdjustSizingRect(WMSZ_RIGHT, R);
    EXPECT_EQ(R, (TRect{20, 20, 400, 100}));
}

TEST_F(WPForms, PluginFormHasNoBorderAndHandsKeysToTheFocusedControl)
{
    // The description asks for a border, snapping and scaling, and the checks below expect none of
    // them: the plug-in form overrides what it reads.
    TFormDescription D{R"(F: TPluginSupportForm {
  BorderStyle = bsSingle
  ScreenSnap = true
  Scaled = true
  Width = 300
  Height = 200
  Body: TWPControlForm {
    Width = 200
    Height = 100
  }
})",
                       {}};
    std::unique_ptr<TPluginSupportForm> F(TObject::Create<TPluginSupportForm>(nullptr, &D));
    EXPECT_EQ(F->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_FALSE(F->ScreenSnap);
    EXPECT_FALSE(F->Scaled);
    EXPECT_EQ(F->PixelsPerInch, 96);
    auto* Body = dynamic_cast<TWPControlForm*>(F->FindComponent(L"Body"));
    ASSERT_NE(Body, nullptr);

    TKeyRecorder BodyKeys, FormKeys;
    Body->OnKeyDown = TKeyEvent::Bind<&TKeyRecorder::KeyDown>(&BodyKeys);
    F->OnKeyDown = TKeyEvent::Bind<&TKeyRecorder::KeyDown>(&FormKeys);
    // Windows gives the keyboard focus only to a visible window, so the form is shown before
    // SetFocus.
    F->Show();
    ::SetFocus(Body->Handle());
    ASSERT_EQ(GetFocus(), Body->Handle());
    // The message goes to the form's window although Body has the focus, so the form has to pass
    // the key on itself.
    LRESULT R = SendMessageW(F->Handle(), CN_KEYDOWN, 'X', 1);
    EXPECT_EQ(R, 1);
    EXPECT_EQ(BodyKeys.Keys, (std::vector<WORD>{'X'}));
    EXPECT_TRUE(FormKeys.Keys.empty()) << "the focused control took the key first";

    // With the focus on the form itself, the form's own key events run.
    ::SetFocus(F->Handle());
    R = SendMessageW(F->Handle(), CN_KEYDOWN, 'Y', 1);
    EXPECT_EQ(R, 1);
    // Holding only 'Y' also proves that the earlier 'X' never arrived here late.
    EXPECT_EQ(FormKeys.Keys, (std::vector<WORD>{'Y'}));
    F->Hide();
}

TEST_F(WPForms, PluginFormPaintsItsColourAndIsNeverConstrained)
{
    std::unique_ptr<TPluginSupportForm> F(TObject::Create<TPluginSupportForm>(nullptr));
    F->SetColor(0x00FF00);
    F->SetBounds(0, 0, 40, 30);
    F->HandleNeeded();
    F->SetBounds(-5000, -5000, 40, 30);
    RECT W;
    GetWindowRect(F->Handle(), &W);
    EXPECT_EQ(W.left, -5000) << "a plug-in form keeps any place";
    // A hidden root paints nothing; the form is shown for the picture.
    F->Show();
    TDIB D(40, 30, 32, false);
    // The picture starts in another colour, so a form that painted nothing would fail the pixel
    // check.
    D.FillRect(Bounds(0, 0, 40, 30), 0xFF123456, 256);
    PaintControlToDIB(F.get(), D, 0, 0);
    F->Hide();
    EXPECT_EQ(PixelAt(D, 10, 10), 0xFF00FF00u);

    // An ordinary form is kept reachable on the desktop.
    auto G = MakeForm(Bounds(0, 0, 100, 100));
    G->HandleNeeded();
    G->SetBounds(-5000, -5000, 100, 100);
    GetWindowRect(G->Handle(), &W);
    // At a width of 100, the left edge stops 68 pixels outside the work area, which leaves a strip
    // of 32 pixels in reach. The top may go only 16 pixels above it.
    EXPECT_EQ(W.left, DesktopWorkRect.Left - 100 + 32);
    EXPECT_EQ(W.top, DesktopWorkRect.Top - 16);
}

}  // namespace
