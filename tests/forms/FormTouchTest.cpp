// The touch messages of the toolkit's forms on real windows under Wine,
// with the touch and proximity functions replaced by fakes (Wine's fail
// or are missing).
#include "FormsTestSupport.h"

#include "controls/QuickMenuSeam.h"
#include "controls/TouchTools.h"
#include "support/TouchFake.h"
#include "system/OptionalFunctions.h"

#include <memory>
#include <vector>

namespace {

// Drives the touch handling of real form windows while a fake stands in for the system's touch
// functions. The fixture swaps the table of optional functions and the system version before each
// test and puts both back afterwards. Tests post touch input or send hit-test and gesture messages
// to a form, then read what the fake recorded or what the light-weight boxes saw. The fake answers
// hit tests with scores set beforehand, so a test knows which candidate has to win. Its records
// are static, so a test with several parts clears them in between.
class TTouchBox : public TQuickGraphicControl {
public:
    TTouchBox(TWinControl* Parent, TRect R) : TQuickGraphicControl(nullptr)
    {
        ControlStyle |= csTouch;
        SetBoundsRect(R);
        SetParent(Parent);
    }
    void Paint() override {}
    // Notes the IDs of the contacts the engine holds during this call. The test with two boxes
    // expects each box to find only its own contact there.
    void DoTouch() override
    {
        for (int32_t I = 0; I < TouchEngine->ContactCount(); ++I) Seen.push_back(TouchEngine->Contact(I).ID);
    }
    std::vector<DWORD> Seen;
};

class FormTouch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartFormsModules(); }

    // The previous function table and version are kept for TearDown. The forms are locals of the
    // test bodies, so they are gone before TearDown takes the fakes away.
    void SetUp() override
    {
        TFakeTouch::Reset();
        TouchStartup();
        TOptionalFunctions F = TFakeTouch::Slots(true);
        Saved = ReplaceOptionalFunctions(F);
        WasVersion = TouchSystemVersion;
        TouchSystemVersion = 0x602;
    }
    void TearDown() override
    {
        TouchSystemVersion = WasVersion;
        ReplaceOptionalFunctions(Saved);
        TouchShutdown();
    }

    // A borderless form at (100, 100); with a border of 4 it is framed and
    // sizeable.
    static std::unique_ptr<TCustomWPForm> MakeForm(int Border, TRect MinMax = {0, 0, 8192, 8192})
    {
        auto F = std::unique_ptr<TCustomWPForm>(TObject::Create<TCustomWPForm>(nullptr));
        F->SetBorderStyle(TFormBorderStyle::bsNone);
        F->SetMinMax(MinMax);
        F->SetBoundsRect(Bounds(100, 100, 208, 208));
        F->SetWindowBorder({Border, Border, Border, Border});
        F->HandleNeeded();
        F->SetWindowBorder({Border, Border, Border, Border});
        F->SetVisible(true);
        // Pins the window to the screen rectangle (100, 100, 308, 308), on which the expected
        // rectangles of the hit tests are based. With a border of 4 the area inside is (104, 104,
        // 304, 304).
        SetWindowPos(F->Handle(), nullptr, 100, 100, 208, 208, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return F;
    }

    // Sent and not posted, so In need only live for the call and the form's answer comes back
    // directly. The fake's answer is 0x5000 plus the winning score.
    static LRESULT HitTest(TCustomWPForm& F, TOUCH_HIT_TESTING_INPUT& In)
    {
        return SendMessageW(F.Handle(), WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(&In));
    }

    TOptionalFunctions Saved;
    uint32_t WasVersion = 0;
};

bool Same(const RECT& A, const RECT& B) { return EqualRect(&A, &B) != FALSE; }

TEST_F(FormTouch, FormsRegisterForTouchAndTouchHitTestingWhenTheirWindowIsMade)
{
    auto F = MakeForm(0);
    ASSERT_FALSE(TFakeTouch::Registered.empty());
    // Making the form is enough: the test sends no message before it looks at the registrations.
    EXPECT_EQ(TFakeTouch::Registered[0], F->Handle());
    ASSERT_FALSE(TFakeTouch::HitTesting.empty());
    EXPECT_EQ(TFakeTouch::HitTesting[0].first, F->Handle());
}

TEST_F(FormTouch, TouchOnAFormReachesItsLightWeightControls)
{
    auto F = MakeForm(0);
    auto* A = new TTouchBox(F.get(), Bounds(10, 10, 40, 40));
    auto* B = new TTouchBox(F.get(), Bounds(100, 10, 40, 40));
    TOUCHINPUT One{}, Two{};
    // TOUCHINPUT counts in hundredths of a screen pixel. Pixel 120 becomes 12000, which is 20 in
    // the form and so inside box A, which spans 10 to 50.
    One.x = (100 + 20) * 100;
    One.y = (100 + 20) * 100;
    One.dwID = 4;
    One.dwFlags = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
    Two = One;
    // Pixel 210 is 110 in the form, inside box B, which spans 100 to 140. The height and the flags
    // are those copied from the first contact.
    Two.x = (100 + 110) * 100;
    Two.dwID = 5;
    TFakeTouch::Post(F->Handle(), {One, Two});
    PumpMessages();
    EXPECT_EQ(A->Seen, std::vector<DWORD>{4});
    EXPECT_EQ(B->Seen, std::vector<DWORD>{5});
}

TEST_F(FormTouch, HitTestingOffersTheFormsTouchableAreasAndAnswersTheBest)
{
    TOUCH_HIT_TESTING_INPUT In{};
    In.point = {150, 150};
    {
        // A solid form that takes touch hit tests: its whole client area.
        auto F = MakeForm(4);
        F->SetQuickFlags(F->GetQuickFlags() | qfTouchHitTest);
        // This box could be a candidate itself, but a form that takes the hit test offers its own
        // area alone. That is why one score is enough and one evaluation is expected.
        new TTouchBox(F.get(), Bounds(10, 10, 40, 40));
        TFakeTouch::Scores = {300};
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 300);
        ASSERT_EQ(TFakeTouch::Evaluated.size(), 1u);
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[0], RECT{104, 104, 304, 304}));
    }
    TFakeTouch::Evaluated.clear();
    TFakeTouch::Packed.clear();
    {
        // The border strips of a sizeable form, then its touchable children
        // (visible, enabled, solid and taking hit tests); the lowest wins.
        auto F = MakeForm(4);
        new TTouchBox(F.get(), Bounds(10, 20, 30, 40));
        auto* Hidden = new TTouchBox(F.get(), Bounds(50, 50, 10, 10));
        Hidden->SetVisible(false);
        auto* Disabled = new TTouchBox(F.get(), Bounds(60, 60, 10, 10));
        Disabled->SetEnabled(false);
        // One score for each expected candidate, in the order they are evaluated: four strips,
        // then the one box that is visible and enabled. They fall, so the last candidate has to
        // win with 500.
        TFakeTouch::Scores = {900, 800, 700, 600, 500};
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 500);
        ASSERT_EQ(TFakeTouch::Evaluated.size(), 5u);
        // The strips come as top, bottom, left and right, each over the full length of the window,
        // so they overlap in the corners.
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[0], RECT{100, 100, 308, 104}));
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[1], RECT{100, 304, 308, 308}));
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[2], RECT{100, 100, 104, 308}));
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[3], RECT{304, 100, 308, 308}));
        // The box's (10, 20) counts from inside the border: 104 + 10 = 114 and 104 + 20 = 124,
        // with the size of 30 by 40 added for the far corner.
        EXPECT_TRUE(Same(TFakeTouch::Evaluated[4], RECT{114, 124, 144, 164}));
        ASSERT_EQ(TFakeTouch::Packed.size(), 1u);
        // The recorded y matches the winner's place in the list, counted from 0, so 4 is the box.
        EXPECT_EQ(TFakeTouch::Packed[0].adjustedPoint.y, 4);
    }
    // Packed is not cleared here, so the check below takes its last entry.
    TFakeTouch::Evaluated.clear();
    {
        // A fixed width keeps only the top and bottom strips; an earlier
        // candidate wins a tie.
        auto F = MakeForm(4, {208, 0, 208, 8192});
        TFakeTouch::Scores = {100, 100};
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 100);
        ASSERT_EQ(TFakeTouch::Evaluated.size(), 2u);
        EXPECT_EQ(TFakeTouch::Packed.back().adjustedPoint.y, 0);
    }
}

TEST_F(FormTouch, WithoutACandidateTheSystemDecides)
{
    TOUCH_HIT_TESTING_INPUT In{};
    In.point = {150, 150};
    // No border and no children, and the form does not take the test itself, so there is no
    // candidate.
    auto F = MakeForm(0);
    // Not "farthest with no rectangle": the platform's own answer.
    const LRESULT Platform = DefWindowProcW(F->Handle(), WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(&In));
    EXPECT_EQ(HitTest(*F, In), Platform);
    EXPECT_TRUE(TFakeTouch::Evaluated.empty());
    EXPECT_TRUE(TFakeTouch::Packed.empty());
}

TEST_F(FormTouch, WithoutTheProximityFunctionsTheFallbacksAnswer)
{
    // Wine lacks both functions.
    TOptionalFunctions F = OptionalFunctions;
    F.EvaluateProximityToRect = nullptr;
    F.PackTouchHitTestingProximityEvaluation = nullptr;
    ReplaceOptionalFunctions(F);
    auto Form = MakeForm(0);
    // Gives the form a candidate, so that the answer depends on the missing functions and not on
    // an empty list.
    Form->SetQuickFlags(Form->GetQuickFlags() | qfTouchHitTest);
    TOUCH_HIT_TESTING_INPUT In{};
    In.point = {150, 150};
    EXPECT_EQ(HitTest(*Form, In), LRESULT(TOUCH_HIT_TESTING_DEFAULT));
}

// Stands in for the menu module: a menu is always open, and Window names the form that counts as
// its window.
struct TMenu {
    static inline const TCustomForm* Window = nullptr;
    static bool Open() { return true; }
    static bool NoClose() { return false; }
    static bool IsWindow(const TCustomForm* F) { return F == Window; }
};

TEST_F(FormTouch, AFormBlocksGesturesWhileAMenuIsOpenUnlessItIsTheMenusWindow)
{
    // Install gets a pointer, so the table is static and is taken out again before the test ends.
    static const QuickMenus::THooks Hooks{TMenu::Open, TMenu::NoClose, TMenu::IsWindow};
    QuickMenus::Install(&Hooks);
    auto Plain = MakeForm(0);
    auto MenuWindow = MakeForm(0);
    TMenu::Window = MenuWindow.get();
    SendMessageW(MenuWindow->Handle(), WM_GESTURENOTIFY, 0, 0);
    // An empty list means that the form left gestures alone. Blocking them shows up as a recorded
    // call for the window, as for Plain below.
    EXPECT_TRUE(TFakeTouch::Gestures.empty());
    SendMessageW(Plain->Handle(), WM_GESTURENOTIFY, 0, 0);
    EXPECT_EQ(TFakeTouch::GestureWindows(), std::vector<HWND>{Plain->Handle()});
    // A windowed control asks about its form.
    auto* Panel = new TWPControl(nullptr);
    Panel->SetParent(MenuWindow.get());
    Panel->HandleNeeded();
    SendMessageW(Panel->Handle(), WM_GESTURENOTIFY, 0, 0);
    // Still just the entry of Plain: the panel sits on the menu's window and so blocks nothing.
    EXPECT_EQ(TFakeTouch::Gestures.size(), 1u);
    QuickMenus::Install(nullptr);
    TMenu::Window = nullptr;
}

} // namespace
