// The touch messages of the toolkit's forms on real windows under Wine,
// with the touch and proximity functions replaced by fakes (Wine's fail
// or are missing).
#include "FormsTestSupport.h"

#include "controls/QuickMenuSeam.h"
#include "controls/TouchTools.h"
#include "system/OptionalFunctions.h"

#include <memory>
#include <vector>

namespace {

// Runs the forms' touch code against replaced system functions that record their arguments and
// give prepared answers. The fixture installs them for a test and puts the former table back
// afterwards. A test then makes a form, sends it a touch message and compares the recorded
// windows, rectangles and scores. The system calls plain functions without a context argument, so
// the records are static and SetUp has to clear those that tests count.
struct TFakes {
    static inline std::vector<HWND> Registered;
    static inline std::vector<HWND> HitTesting;
    static inline std::vector<RECT> Evaluated;
    static inline std::vector<WORD> Scores;   // given to the evaluations in turn
    static inline std::vector<TOUCH_HIT_TESTING_PROXIMITY_EVALUATION> Packed;
    static inline std::vector<HWND> Blocked;
    static inline std::vector<TOUCHINPUT> Inputs;

    static BOOL WINAPI Register(HWND W, ULONG)
    {
        Registered.push_back(W);
        return TRUE;
    }
    static BOOL WINAPI RegisterHitTesting(HWND W, ULONG)
    {
        HitTesting.push_back(W);
        return TRUE;
    }
    static BOOL WINAPI Evaluate(const RECT* Box, const TOUCH_HIT_TESTING_INPUT* In,
                                TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* E)
    {
        // The number of earlier calls picks the score, and 2000 is given once Scores runs out. The
        // same number goes into adjustedPoint.y, which later tells which candidate was chosen.
        const size_t I = Evaluated.size();
        Evaluated.push_back(*Box);
        E->score = I < Scores.size() ? Scores[I] : 2000;
        E->adjustedPoint = {Box->left, LONG(I)};
        (void)In;
        return TRUE;
    }
    static LRESULT WINAPI Pack(const TOUCH_HIT_TESTING_INPUT*, const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* E)
    {
        Packed.push_back(*E);
        // The offset marks an answer as having come through this function: a score of 300 gives
        // 0x5000 + 300 = 0x512C.
        return 0x5000 + E->score;
    }
    static BOOL WINAPI SetGesture(HWND W, DWORD, UINT, GESTURECONFIG*, UINT)
    {
        Blocked.push_back(W);
        return TRUE;
    }
    static BOOL WINAPI GetInfo(HTOUCHINPUT, UINT Count, TOUCHINPUT* Out, int)
    {
        // Asking for more contacts than were prepared fails and leaves the output untouched.
        if (Count > Inputs.size()) return FALSE;
        for (UINT I = 0; I < Count; ++I) Out[I] = Inputs[I];
        return TRUE;
    }
    static BOOL WINAPI Close(HTOUCHINPUT) { return TRUE; }
    static BOOL WINAPI Unregister(HWND) { return TRUE; }
    static BOOL WINAPI IsTouch(HWND, ULONG*) { return FALSE; }
};

class TTouchBox : public TQuickGraphicControl {
public:
    TTouchBox(TWinControl* Parent, TRect R) : TQuickGraphicControl(nullptr)
    {
        // Marks the box as touchable before it joins its parent.
        ControlStyle |= csTouch;
        SetBoundsRect(R);
        SetParent(Parent);
    }
    void Paint() override {}
    // Notes the id of each contact the engine holds for this box at the time of the call, so a
    // repeated call would add the ids again.
    void DoTouch() override
    {
        for (int32_t I = 0; I < TouchEngine->ContactCount(); ++I) Seen.push_back(TouchEngine->Contact(I).ID);
    }
    std::vector<DWORD> Seen;
};

class FormTouch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartFormsModules(); }

    void SetUp() override
    {
        TFakes::Registered.clear();
        TFakes::HitTesting.clear();
        TFakes::Evaluated.clear();
        TFakes::Scores.clear();
        TFakes::Packed.clear();
        TFakes::Blocked.clear();
        TouchStartup();
        // Starts from the current table, so entries not replaced below keep their value.
        TOptionalFunctions F = OptionalFunctions;
        F.RegisterTouchWindow = TFakes::Register;
        F.UnregisterTouchWindow = TFakes::Unregister;
        F.IsTouchWindow = TFakes::IsTouch;
        F.GetTouchInputInfo = TFakes::GetInfo;
        F.CloseTouchInputHandle = TFakes::Close;
        F.RegisterTouchHitTestingWindow = TFakes::RegisterHitTesting;
        F.EvaluateProximityToRect = TFakes::Evaluate;
        F.PackTouchHitTestingProximityEvaluation = TFakes::Pack;
        F.SetGestureConfig = TFakes::SetGesture;
        // Without this function no conversion of points through it can take place; the tests'
        // numbers are plain pixels.
        F.PhysicalToLogicalPoint = nullptr;
        // The former table comes back from the call and is kept for TearDown.
        Saved = ReplaceOptionalFunctions(F);
        WasVersion = TouchSystemVersion;
        // Fixed, so that the outcome does not depend on the system the tests run on.
        TouchSystemVersion = 0x602;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so TouchShutdown already runs with the former
        // functions and version.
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
        // The window is created here, and with it the form registers for touch.
        F->HandleNeeded();
        F->SetWindowBorder({Border, Border, Border, Border});
        F->SetVisible(true);
        // Places the window itself at (100, 100) with 208 pixels each way. With a border of 4 the
        // client area is 200 by 200 and starts at (104, 104); with 0 it fills the window. The
        // expected rectangles are derived from this.
        SetWindowPos(F->Handle(), nullptr, 100, 100, 208, 208, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return F;
    }

    // SendMessageW returns after the form has answered, so the input may live on the caller's
    // stack.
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
    ASSERT_FALSE(TFakes::Registered.empty());
    EXPECT_EQ(TFakes::Registered[0], F->Handle());
    ASSERT_FALSE(TFakes::HitTesting.empty());
    EXPECT_EQ(TFakes::HitTesting[0], F->Handle());
}

TEST_F(FormTouch, TouchOnAFormReachesItsLightWeightControls)
{
    auto F = MakeForm(0);
    auto* A = new TTouchBox(F.get(), Bounds(10, 10, 40, 40));
    auto* B = new TTouchBox(F.get(), Bounds(100, 10, 40, 40));
    TOUCHINPUT One{}, Two{};
    // Touch input is given in hundredths of a pixel on the screen: 12000 is pixel 120, which is 20
    // inside a form without a border at 100. The box from 10 to 50 holds it.
    One.x = (100 + 20) * 100;
    One.y = (100 + 20) * 100;
    One.dwID = 4;
    One.dwFlags = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
    Two = One;
    // Pixel 210 on the screen is 110 in the form, inside the second box, which spans 100 to 140.
    Two.x = (100 + 110) * 100;
    Two.dwID = 5;
    TFakes::Inputs = {One, Two};
    // The first parameter is the number of contacts and must not exceed the prepared ones. The
    // second stands in the place of the touch handle, which the fakes do not look at.
    PostMessageW(F->Handle(), WM_TOUCH, 2, 0x4242);
    PumpMessages();
    // One id in each list shows that a contact went to the box under it and to no other.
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
        new TTouchBox(F.get(), Bounds(10, 10, 40, 40));
        TFakes::Scores = {300};
        // The box inside is not offered separately: one evaluation takes place, with the client
        // area from 104 to 304.
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 300);
        ASSERT_EQ(TFakes::Evaluated.size(), 1u);
        EXPECT_TRUE(Same(TFakes::Evaluated[0], RECT{104, 104, 304, 304}));
    }
    // The fake counts from the size of this list, so without emptying it the next form would start
    // at the second score.
    TFakes::Evaluated.clear();
    TFakes::Packed.clear();
    {
        // The border strips of a sizeable form, then its touchable children
        // (visible, enabled, solid and taking hit tests); the lowest wins.
        auto F = MakeForm(4);
        new TTouchBox(F.get(), Bounds(10, 20, 30, 40));
        auto* Hidden = new TTouchBox(F.get(), Bounds(50, 50, 10, 10));
        Hidden->SetVisible(false);
        auto* Disabled = new TTouchBox(F.get(), Bounds(60, 60, 10, 10));
        Disabled->SetEnabled(false);
        // The scores fall, so the last candidate has the lowest. A form that stopped at the first
        // one, or took the highest, would answer differently.
        TFakes::Scores = {900, 800, 700, 600, 500};
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 500);
        ASSERT_EQ(TFakes::Evaluated.size(), 5u);
        EXPECT_TRUE(Same(TFakes::Evaluated[0], RECT{100, 100, 308, 104}));
        EXPECT_TRUE(Same(TFakes::Evaluated[1], RECT{100, 304, 308, 308}));
        EXPECT_TRUE(Same(TFakes::Evaluated[2], RECT{100, 100, 104, 308}));
        EXPECT_TRUE(Same(TFakes::Evaluated[3], RECT{304, 100, 308, 308}));
        // The child at (10, 20), 30 by 40, moved by the client origin (104, 104).
        EXPECT_TRUE(Same(TFakes::Evaluated[4], RECT{114, 124, 144, 164}));
        ASSERT_EQ(TFakes::Packed.size(), 1u);
        // Index 4 is the fifth evaluation, the child.
        EXPECT_EQ(TFakes::Packed[0].adjustedPoint.y, 4);
    }
    TFakes::Evaluated.clear();
    {
        // A fixed width keeps only the top and bottom strips; an earlier
        // candidate wins a tie.
        auto F = MakeForm(4, {208, 0, 208, 8192});
        TFakes::Scores = {100, 100};
        EXPECT_EQ(HitTest(*F, In), 0x5000 + 100);
        ASSERT_EQ(TFakes::Evaluated.size(), 2u);
        // Both scores are 100, and index 0, the top strip, is kept: a later candidate has to be
        // strictly lower to replace it.
        EXPECT_EQ(TFakes::Packed.back().adjustedPoint.y, 0);
    }
}

TEST_F(FormTouch, WithoutACandidateTheSystemDecides)
{
    TOUCH_HIT_TESTING_INPUT In{};
    In.point = {150, 150};
    // No border to drag, no touch hit test flag and no children, so there is nothing to offer.
    auto F = MakeForm(0);
    // Not "farthest with no rectangle": the platform's own answer.
    const LRESULT Platform = DefWindowProcW(F->Handle(), WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(&In));
    EXPECT_EQ(HitTest(*F, In), Platform);
    EXPECT_TRUE(TFakes::Evaluated.empty());
    EXPECT_TRUE(TFakes::Packed.empty());
}

TEST_F(FormTouch, WithoutTheProximityFunctionsTheFallbacksAnswer)
{
    // Wine lacks both functions.
    TOptionalFunctions F = OptionalFunctions;
    F.EvaluateProximityToRect = nullptr;
    F.PackTouchHitTestingProximityEvaluation = nullptr;
    // The returned table is not needed: Saved still holds the one from before SetUp, and TearDown
    // puts that back.
    ReplaceOptionalFunctions(F);
    auto Form = MakeForm(0);
    // Gives the form an area to offer, so the default answer comes from the lack of the functions
    // and not from the lack of a candidate.
    Form->SetQuickFlags(Form->GetQuickFlags() | qfTouchHitTest);
    TOUCH_HIT_TESTING_INPUT In{};
    In.point = {150, 150};
    EXPECT_EQ(HitTest(*Form, In), LRESULT(TOUCH_HIT_TESTING_DEFAULT));
}

struct TMenu {
    static inline const TCustomForm* Window = nullptr;
    static bool Open() { return true; }
    static bool NoClose() { return false; }
    static bool IsWindow(const TCustomForm* F) { return F == Window; }
};

TEST_F(FormTouch, AFormBlocksGesturesWhileAMenuIsOpenUnlessItIsTheMenusWindow)
{
    // Static, because Install receives the address and the table has to stay valid while it is
    // installed.
    static const QuickMenus::THooks Hooks{TMenu::Open, TMenu::NoClose, TMenu::IsWindow};
    QuickMenus::Install(&Hooks);
    auto Plain = MakeForm(0);
    auto MenuWindow = MakeForm(0);
    TMenu::Window = MenuWindow.get();
    // The menu's own window goes first, while the list is still empty, so a wrong block would show
    // at once.
    SendMessageW(MenuWindow->Handle(), WM_GESTURENOTIFY, 0, 0);
    EXPECT_TRUE(TFakes::Blocked.empty());
    SendMessageW(Plain->Handle(), WM_GESTURENOTIFY, 0, 0);
    EXPECT_EQ(TFakes::Blocked, std::vector<HWND>{Plain->Handle()});
    // A windowed control asks about its form.
    auto* Panel = new TWPControl(nullptr);
    Panel->SetParent(MenuWindow.get());
    Panel->HandleNeeded();
    SendMessageW(Panel->Handle(), WM_GESTURENOTIFY, 0, 0);
    // The panel sits on the menu's window and is spared like it, so the count stays at the one
    // from the plain form.
    EXPECT_EQ(TFakes::Blocked.size(), 1u);
    // Taken out before the forms go at the end of the scope, and so that later tests do not find a
    // menu open.
    QuickMenus::Install(nullptr);
    TMenu::Window = nullptr;
}

} // namespace
