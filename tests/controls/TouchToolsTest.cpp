// The touch engine on real windows under Wine: WM_TOUCH is posted with
// fake input handles whose inputs a fake GetTouchInputInfo answers, since
// Wine's own touch functions fail.
#include "controls/QuickControls.h"
#include "controls/QuickMenuSeam.h"
#include "controls/TouchTools.h"
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "support/TouchFake.h"
#include "system/OptionalFunctions.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// What one DoTouch call saw.
struct TDelivery {
    TControl* Control;
    // Copied out of the engine during the call, because contacts are handed out only while DoTouch
    // runs.
    std::vector<TTouchContact> Contacts;
};
// Shared by every box, so its order is the order of delivery across controls. SetUp empties it,
// and the tests count entries from zero.
std::vector<TDelivery> Deliveries;

// A light-weight control that takes touch and records its deliveries.
class TTouchBox : public TQuickGraphicControl {
public:
    TTouchBox(TWinControl* Parent, TRect R) : TQuickGraphicControl(nullptr)
    {
        // Without this style a finger on the box makes no contact; one test clears it on B to show
        // that.
        ControlStyle |= csTouch;
        SetBoundsRect(R);
        SetParent(Parent);
    }
    void Paint() override {}
    void DoTouch() override
    {
        // The record is complete and stored before OnTouch runs, since the reaction may delete
        // this very box. Nothing after the OnTouch call may use a member.
        TDelivery D{this, {}};
        for (int32_t I = 0; I < TouchEngine->ContactCount(); ++I) D.Contacts.push_back(TouchEngine->Contact(I));
        Deliveries.push_back(D);
        if (OnTouch) OnTouch(this);
    }
    // A plain function pointer, so reactions must be lambdas without captures. What they need to
    // reach goes through statics such as ToFree or the Owner of a later test.
    void (*OnTouch)(TTouchBox* Self) = nullptr;
    static inline TControl* ToFree = nullptr;
};

class TTouchPanel : public TQuickCustomControl {
public:
    explicit TTouchPanel(TRect R) : TQuickCustomControl(nullptr)
    {
        // Accepting child controls is by itself enough to have the window registered for touch,
        // though the panel lacks csTouch and so takes no contacts of its own.
        ControlStyle |= csAcceptsControls;
        SetBoundsRect(R);
    }
    void Paint() override {}
};

// A windowed control that accepts neither touch nor children.
class TPlainPanel : public TQuickCustomControl {
public:
    TPlainPanel() : TQuickCustomControl(nullptr) { SetBoundsRect(Bounds(0, 0, 10, 10)); }
    void Paint() override {}
};

// Builds one input from screen pixels. TOUCHINPUT counts in hundredths of a pixel, so X = 120 is
// stored as 12000. The mask stays zero, so no contact area is marked valid and the contact reports
// CX as -1.
TOUCHINPUT In(DWORD ID, DWORD Flags, int X, int Y)
{
    TOUCHINPUT T{};
    T.x = X * 100;
    T.y = Y * 100;
    T.dwID = ID;
    T.dwFlags = Flags;
    return T;
}

constexpr DWORD Down = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr DWORD Move = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
// A lifted finger is no longer in range, hence no TOUCHEVENTF_INRANGE here.
constexpr DWORD Up = TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY;

// Gives each test a fresh engine, a root panel on a real host window and two touch boxes, with the
// optional touch functions replaced by recording fakes.
class TouchEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CreateDispMetrics();
        DIBmpStartup();
    }

    void SetUp() override
    {
        TFakeTouch::Reset();
        Deliveries.clear();
        // Keeps the function table that was in force, so that TearDown can put it back for other
        // tests.
        Saved = ReplaceOptionalFunctions(TFakeTouch::Slots());
        TouchStartup();
        // The start-up bound Wine's own functions; the fakes go back in.
        ReplaceOptionalFunctions(TFakeTouch::Slots());
        // A popup without border or caption has its client area at the window's own origin, so
        // client point (0, 0) is screen point (100, 100). SX and SY rely on that.
        Host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Host, nullptr);
        Root = std::make_unique<TTouchPanel>(Bounds(0, 0, 300, 200));
        Root->SetParentWindow(Host);
        // The handle must come after the fakes are installed: registration happens when the window
        // is created, and the tests look for it in TFakeTouch::Registered.
        Root->HandleNeeded();
        ShowWindow(Root->Handle(), SW_SHOWNA);
        // A covers 10 to 60 in both directions and B covers 100 to 150 across, so the gap between
        // them and the area below belong to the bare root. Both boxes die with Root; the fixture's
        // pointers do not own them.
        A = new TTouchBox(Root.get(), Bounds(10, 10, 50, 50));
        B = new TTouchBox(Root.get(), Bounds(100, 10, 50, 50));
    }

    void TearDown() override
    {
        // The controls go first, while the engine and the fake functions they may still call are
        // in place. The engine is shut down next, and only then does the saved table return.
        Root.reset();
        DestroyWindow(Host);
        TouchShutdown();
        ReplaceOptionalFunctions(Saved);
    }

    // Posts one WM_TOUCH with these inputs to Wnd and lets it arrive.
    HTOUCHINPUT Touch(const std::vector<TOUCHINPUT>& Inputs, HWND Wnd = nullptr, WPARAM Count = WPARAM(-1))
    {
        // A null Wnd means the root. Tests that pass Count make the message announce a number of
        // inputs that differs from the list.
        const HTOUCHINPUT H = TFakeTouch::Post(Wnd ? Wnd : Root->Handle(), Inputs, Count);
        PumpMessages();
        return H;
    }

    // Screen pixel of a point in the root's client area.
    static int SX(int X) { return 100 + X; }
    // The 100 is the host's origin. SX(20) is screen 120, which is 10 inside A, whose left edge is
    // at 10.
    static int SY(int Y) { return 100 + Y; }

    TOptionalFunctions Saved;
    HWND Host = nullptr;
    std::unique_ptr<TTouchPanel> Root;
    TTouchBox* A = nullptr;
    TTouchBox* B = nullptr;
};

TEST_F(TouchEngineTest, TwoFingersOnTwoControlsAreTwoGroupsEachWithItsOwnContact)
{
    const HTOUCHINPUT H = Touch({In(7, Down, SX(20), SY(30)), In(9, Down, SX(120), SY(15))});
    ASSERT_EQ(Deliveries.size(), 2u);
    std::map<TControl*, TDelivery> By;
    // Looked up by control, so the test does not depend on which group is delivered first.
    for (auto& D : Deliveries) By[D.Control] = D;
    ASSERT_EQ(By[A].Contacts.size(), 1u);
    ASSERT_EQ(By[B].Contacts.size(), 1u);
    EXPECT_EQ(By[A].Contacts[0].ID, 7u);
    EXPECT_EQ(By[B].Contacts[0].ID, 9u);
    // In each control's own client coordinates; no contact area given.
    EXPECT_FLOAT_EQ(By[A].Contacts[0].X, 10.f);
    EXPECT_FLOAT_EQ(By[A].Contacts[0].Y, 20.f);
    EXPECT_FLOAT_EQ(By[B].Contacts[0].X, 20.f);
    EXPECT_FLOAT_EQ(By[B].Contacts[0].CX, -1.f);
    for (auto* C : {A, B}) {
        EXPECT_TRUE(By[C].Contacts[0].State & tcNew);
        EXPECT_TRUE(By[C].Contacts[0].State & TOUCHEVENTF_DOWN);
    }
    EXPECT_EQ(TFakeTouch::Closed, std::vector<HTOUCHINPUT>{H});
    // Outside DoTouch no contacts are handed out.
    EXPECT_EQ(TouchEngine->ContactCount(), 0);
    // Both fingers are still down, so the engine keeps their contacts between messages even though
    // none is on offer outside DoTouch.
    EXPECT_EQ(TouchEngine->TotalContacts(), 2);
}

TEST_F(TouchEngineTest, ContactsStayGroupedByControlAndTheSecondFingerIsNotNew)
{
    Touch({In(1, Down, SX(20), SY(20)), In(2, Down, SX(110), SY(20)), In(3, Down, SX(30), SY(30))});
    ASSERT_EQ(TouchEngine->TotalContacts(), 3);
    // The fingers arrive as 1 on A, 2 on B, 3 on A, yet the list reads 1, 3, 2: finger 3 is put
    // behind the other contact of its control, not at the end.
    EXPECT_EQ(TouchEngine->ContactAt(0).Control, A);
    EXPECT_EQ(TouchEngine->ContactAt(1).Control, A);
    EXPECT_EQ(TouchEngine->ContactAt(1).ID, 3u);
    EXPECT_EQ(TouchEngine->ContactAt(2).Control, B);
    EXPECT_FALSE(TouchEngine->ContactAt(1).State & tcNew);
    EXPECT_TRUE(TouchEngine->ContactAt(0).State & tcNew);
}

TEST_F(TouchEngineTest, AStillFingerIsNotDeliveredAgainUnlessAnotherOfItsControlMoves)
{
    Touch({In(1, Down, SX(20), SY(20))});
    ASSERT_EQ(Deliveries.size(), 1u);
    // Same finger, same place: the contact stays in the list but A is not called.
    Touch({In(1, Move, SX(20), SY(20))});
    EXPECT_EQ(Deliveries.size(), 1u);
    // A second finger on the same control: both are handed over, the still
    // one marked unchanged.
    Touch({In(1, Move, SX(20), SY(20)), In(2, Down, SX(40), SY(40))});
    ASSERT_EQ(Deliveries.size(), 2u);
    ASSERT_EQ(Deliveries[1].Contacts.size(), 2u);
    EXPECT_TRUE(Deliveries[1].Contacts[0].State & tcUnchanged);
    EXPECT_FALSE(Deliveries[1].Contacts[1].State & tcUnchanged);
    // A moved finger is delivered, the earlier down now a move.
    Touch({In(1, Move, SX(25), SY(20))});
    ASSERT_EQ(Deliveries.size(), 3u);
    EXPECT_FLOAT_EQ(Deliveries[2].Contacts[0].X, 15.f);
    EXPECT_TRUE(Deliveries[2].Contacts[0].State & TOUCHEVENTF_MOVE);
}

TEST_F(TouchEngineTest, AnEndedContactIsDeliveredOnceAndRemoved)
{
    Touch({In(1, Down, SX(20), SY(20))});
    Touch({In(1, Up, SX(20), SY(20))});
    ASSERT_EQ(Deliveries.size(), 2u);
    EXPECT_TRUE(Deliveries[1].Contacts[0].State & TOUCHEVENTF_UP);
    EXPECT_EQ(TouchEngine->TotalContacts(), 0);
    // The contact is already gone, and an up for an unknown finger neither creates one nor reaches
    // a control.
    Touch({In(1, Up, SX(20), SY(20))});
    EXPECT_EQ(Deliveries.size(), 2u);
}

TEST_F(TouchEngineTest, TheSameFingerTwiceInOneMessageIsDeliveredTwice)
{
    // The inputs are not merged: A sees the down at 20 - 10 = 10 and then the move at 30 - 10 =
    // 20, but both belong to one contact.
    Touch({In(1, Down, SX(20), SY(20)), In(1, Move, SX(30), SY(20))});
    ASSERT_EQ(Deliveries.size(), 2u);
    EXPECT_FLOAT_EQ(Deliveries[0].Contacts[0].X, 10.f);
    EXPECT_FLOAT_EQ(Deliveries[1].Contacts[0].X, 20.f);
    EXPECT_EQ(TouchEngine->TotalContacts(), 1);
}

TEST_F(TouchEngineTest, FingersOnControlsWithoutTouchOrOnNothingMakeNoContact)
{
    B->ControlStyle &= ~csTouch;
    // Three ways to miss: finger 1 is on B, which has lost csTouch; finger 2 is on the bare root;
    // finger 3 is at raw screen point (5, 5), outside the host that starts at (100, 100).
    Touch({In(1, Down, SX(120), SY(20)), In(2, Down, SX(200), SY(150)), In(3, Down, 5, 5)});
    EXPECT_TRUE(Deliveries.empty());
    EXPECT_EQ(TouchEngine->TotalContacts(), 0);
}

TEST_F(TouchEngineTest, ControlsFreedDuringDeliveryLoseTheirContactsWithoutHarm)
{
    // A frees B before B's turn; then B's group has no control.
    TTouchBox::ToFree = B;
    A->OnTouch = [](TTouchBox*) {
        delete TTouchBox::ToFree;
        TTouchBox::ToFree = nullptr;
    };
    Touch({In(1, Down, SX(20), SY(20)), In(2, Down, SX(120), SY(20))});
    ASSERT_EQ(Deliveries.size(), 1u);
    EXPECT_EQ(Deliveries[0].Control, A);
    // Finger 2 is still down, but its contact left the list together with B.
    ASSERT_EQ(TouchEngine->TotalContacts(), 1);
    EXPECT_EQ(TouchEngine->ContactAt(0).Control, A);
    // A frees itself while its second contact is handed over.
    A->OnTouch = [](TTouchBox* Self) { delete Self; };
    Touch({In(1, Move, SX(22), SY(20))});
    // The second entry was stored before the reaction deleted A. From here on the Control pointers
    // in the older entries are stale and must not be followed.
    EXPECT_EQ(Deliveries.size(), 2u);
    EXPECT_EQ(TouchEngine->TotalContacts(), 0);
    // The list is sound afterwards.
    auto* C = new TTouchBox(Root.get(), Bounds(10, 10, 50, 50));
    Touch({In(5, Down, SX(20), SY(20))});
    ASSERT_EQ(Deliveries.size(), 3u);
    EXPECT_EQ(Deliveries[2].Control, C);
}

TEST_F(TouchEngineTest, HostileCountsReadNothingOrNoMoreThanTheCap)
{
    // With a count of zero the inputs are not even asked for, yet the handle must still be closed,
    // as the last check of this test shows.
    const HTOUCHINPUT Zero = Touch({In(1, Down, SX(20), SY(20))}, nullptr, 0);
    EXPECT_TRUE(TFakeTouch::AskedCounts.empty());
    EXPECT_TRUE(Deliveries.empty());
    // The fake fills the buffer to the count asked, as the system would.
    const HTOUCHINPUT Huge = Touch({In(1, Down, SX(20), SY(20))}, nullptr, 0xFFFF);
    ASSERT_EQ(TFakeTouch::AskedCounts.size(), 1u);
    // The message announces 65535 inputs, but the engine asks for no more than its cap.
    EXPECT_EQ(TFakeTouch::AskedCounts[0], MaxTouchInputs);
    // The padding repeats finger 1: each repetition is its own delivery.
    EXPECT_EQ(Deliveries.size(), size_t(MaxTouchInputs));
    EXPECT_EQ(TouchEngine->TotalContacts(), 1);
    // A failing read delivers nothing; every handle is closed.
    const size_t Before = Deliveries.size();
    TFakeTouch::Inputs.clear();
    // A made-up handle, posted directly because Touch would give the fake new inputs to answer
    // with.
    const HTOUCHINPUT Failing = reinterpret_cast<HTOUCHINPUT>(0x77);
    PostMessageW(Root->Handle(), WM_TOUCH, 1, reinterpret_cast<LPARAM>(Failing));
    PumpMessages();
    EXPECT_EQ(Deliveries.size(), Before);
    EXPECT_EQ(TFakeTouch::Closed, (std::vector<HTOUCHINPUT>{Zero, Huge, Failing}));
}

TEST_F(TouchEngineTest, WithoutTheTouchFunctionsNothingIsDelivered)
{
    TOptionalFunctions F = TFakeTouch::Slots();
    // Only these two slots are emptied; the others keep their fakes. With no function to close a
    // handle, Closed must stay empty as well.
    F.GetTouchInputInfo = nullptr;
    F.CloseTouchInputHandle = nullptr;
    ReplaceOptionalFunctions(F);
    Touch({In(1, Down, SX(20), SY(20))});
    EXPECT_TRUE(Deliveries.empty());
    EXPECT_TRUE(TFakeTouch::Closed.empty());
}

TEST_F(TouchEngineTest, TheWindowFreedDuringDeliveryLeavesTheEngineSound)
{
    static std::unique_ptr<TTouchPanel>* Owner = nullptr;
    // The address of the smart pointer, not of the panel, so the reaction's reset also leaves Root
    // itself null.
    Owner = &Root;
    // A's reaction frees the window whose WM_TOUCH is being handled, and
    // with it A and B.
    A->OnTouch = [](TTouchBox*) { Owner->reset(); };
    // Fetched now, because Root can no longer be asked once the delivery has freed it.
    const HWND Was = Root->Handle();
    Touch({In(1, Down, SX(20), SY(20)), In(2, Down, SX(120), SY(20))});
    EXPECT_EQ(Root, nullptr);
    EXPECT_FALSE(IsWindow(Was));
    // Only A was called. B died with the window before its turn, so its group is skipped.
    ASSERT_EQ(Deliveries.size(), 1u);
    EXPECT_EQ(TouchEngine->CurrentWindow(), nullptr);
    EXPECT_EQ(TouchEngine->TotalContacts(), 0);
    // The handle is closed exactly once, even though the window that received it no longer exists.
    EXPECT_EQ(TFakeTouch::Closed.size(), 1u);
    // The engine goes on with another window.
    Root = std::make_unique<TTouchPanel>(Bounds(0, 0, 300, 200));
    Root->SetParentWindow(Host);
    Root->HandleNeeded();
    ShowWindow(Root->Handle(), SW_SHOWNA);
    auto* C = new TTouchBox(Root.get(), Bounds(10, 10, 50, 50));
    Touch({In(3, Down, SX(20), SY(20))});
    ASSERT_EQ(TouchEngine->TotalContacts(), 1);
    EXPECT_EQ(TouchEngine->ContactAt(0).Control, C);
    EXPECT_EQ(Deliveries.size(), 2u);
}

// --- registration, gestures, tablet options ------------------------------------

TEST_F(TouchEngineTest, WindowedControlsThatAcceptTouchAreRegisteredWhenCreated)
{
    // The root (accepting controls) was registered when it was made.
    EXPECT_EQ(TFakeTouch::Registered, std::vector<HWND>{Root->Handle()});
    // Neither csTouch nor csAcceptsControls is set, so creating this window adds nothing and the
    // root's entry remains the only one.
    TPlainPanel Plain;
    Plain.SetParentWindow(Host);
    Plain.HandleNeeded();
    EXPECT_EQ(TFakeTouch::Registered.size(), 1u);
    TPlainPanel Touching;
    // Set before the handle is made, so that creation itself does the registering.
    Touching.ControlStyle |= csTouch;
    Touching.SetParentWindow(Host);
    Touching.HandleNeeded();
    EXPECT_EQ(TFakeTouch::Registered.back(), Touching.Handle());
}

TEST_F(TouchEngineTest, HitTestingIsRegisteredFromSystem62On)
{
    struct Case {
        uint32_t Version;
        bool Registered;
    } Cases[] = {{0x601, false}, {0x602, true}, {0xA00, true}};
    // The version is a global that the cases overwrite, so it is put back at the end. The major
    // number is in the high byte: 0x601 is 6.1 and 0x602 is 6.2, the first that registers.
    const uint32_t Was = TouchSystemVersion;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Version);
        TouchSystemVersion = C.Version;
        TFakeTouch::HitTesting.clear();
        TPlainPanel P;
        P.SetParentWindow(Host);
        P.HandleNeeded();   // Quick flag TouchHitTest off, no children: never
        EXPECT_TRUE(TFakeTouch::HitTesting.empty());
        // Changing the flag on a living window registers it at once; no new handle is needed.
        P.SetQuickFlags(P.GetQuickFlags() | qfTouchHitTest);
        ASSERT_EQ(TFakeTouch::HitTesting.size(), C.Registered ? 1u : 0u);
        if (C.Registered) {
            EXPECT_EQ(TFakeTouch::HitTesting[0], std::make_pair(P.Handle(), ULONG(1)));
        }
    }
    TouchSystemVersion = Was;
}

// Stands in for the menu side of the hooks. Everything is static because the hooks are plain
// functions without an object.
struct TFakeMenu {
    static inline bool Open = false, ClickAnyOutside = false;
    static inline const TCustomForm* Window = nullptr;
    static inline int Closed = 0;
    static bool IsOpen() { return Open; }
    static bool CloseIfOutside()
    {
        // False leaves the menu open, and the gesture is then blocked. On true the menu is already
        // closed, so a later IsOpen answers false.
        if (!ClickAnyOutside) return false;
        ++Closed;
        Open = false;
        return true;
    }
    static bool IsWindow(const TCustomForm* F) { return F && F == Window; }
};

TEST_F(TouchEngineTest, GesturesAreBlockedWhileAMenuIsOpenUnlessItClosesOnOutsideInput)
{
    // Static, because Install is given only its address and the hooks must outlive the
    // installation.
    static const QuickMenus::THooks Hooks{TFakeMenu::IsOpen, TFakeMenu::CloseIfOutside, TFakeMenu::IsWindow};
    QuickMenus::Install(&Hooks);
    struct Case {
        bool Open, ClickAnyOutside, Blocked;
        int Closed;
    } Cases[] = {{false, false, false, 0}, {true, true, false, 1}, {true, false, true, 0}};
    for (const Case& C : Cases) {
        TFakeMenu::Open = C.Open;
        TFakeMenu::ClickAnyOutside = C.ClickAnyOutside;
        TFakeMenu::Closed = 0;
        TFakeTouch::Gestures.clear();
        // Sent, not posted, so the outcome can be checked at once without pumping messages.
        SendMessageW(Root->Handle(), WM_GESTURENOTIFY, 0, 0);
        EXPECT_EQ(TFakeMenu::Closed, C.Closed);
        ASSERT_EQ(TFakeTouch::Gestures.size(), C.Blocked ? 1u : 0u);
        if (C.Blocked) {
            EXPECT_EQ(TFakeTouch::Gestures[0].first, Root->Handle());
            const GESTURECONFIG& G = TFakeTouch::Gestures[0].second;
            // Identifier 0 with nothing wanted and 1 in dwBlock is the Windows form for blocking
            // all gestures in one entry.
            EXPECT_EQ(G.dwID, 0u);
            EXPECT_EQ(G.dwWant, 0u);
            EXPECT_EQ(G.dwBlock, 1u);
        }
    }
    // The hooks are removed so that later tests do not meet this fake menu.
    QuickMenus::Install(nullptr);
    TFakeMenu::Open = false;
}

TEST_F(TouchEngineTest, FlickFallbackKeysInTheTabletOptionsTurnInteractiveGesturesOff)
{
    // Cut off from the parent, so the panel's own TabletOptions decide. The message afterwards
    // makes the control work out its gestures anew.
    Root->Touch()->ParentTabletOptions = false;
    Root->Perform(CM_PARENTTABLETOPTIONSCHANGED, 0, 0);
    EXPECT_EQ(Root->Touch()->InteractiveGestures, igPressAndTap);
    EXPECT_EQ(Root->Touch()->InteractiveGestureOptions, igoParentPassthrough);
    Root->Touch()->TabletOptions |= toFlickFallbackKeys;
    Root->Touch()->InteractiveGestureOptions |= igoPanInertia;
    Root->Perform(CM_PARENTTABLETOPTIONSCHANGED, 0, 0);
    EXPECT_EQ(Root->Touch()->InteractiveGestures, 0);
    // The options lose only igoParentPassthrough; igoPanInertia, added just before, survives.
    EXPECT_EQ(Root->Touch()->InteractiveGestureOptions, igoPanInertia);
}

TEST(TouchShift, MarksTheToolkitsOwnTouchMouseCalls)
{
    const TShiftState S = TouchShiftState();
    // Only these three bits are compared; the test leaves open whether the state holds others.
    EXPECT_EQ(S & (ssLeft | ssTouch | ssCommand), ssLeft | ssTouch | ssCommand);
}

} // namespace

namespace {

TEST_F(TouchEngineTest, AWindowThatStopsAcceptingTouchIsUnregisteredAndRegistersAgainWhenItTakesTouch)
{
    const HWND W = Root->Handle();
    ASSERT_EQ(std::count(TFakeTouch::Registered.begin(), TFakeTouch::Registered.end(), W), 1);
    // A full down and up shows that the window really delivers touch before it is unregistered,
    // and leaves no contact behind.
    Touch({In(1, Down, SX(20), SY(20))});
    Touch({In(1, Up, SX(20), SY(20))});
    ASSERT_EQ(Deliveries.size(), 2u);

    // This was the root's only reason to be registered, as it has no csTouch. The change takes
    // effect with UpdateWindowStyle, which compares the styles with the present registration.
    Root->ControlStyle &= ~csAcceptsControls;
    Root->UpdateWindowStyle();
    EXPECT_EQ(TFakeTouch::Unregistered, (std::vector<HWND>{W}));
    Root->UpdateWindowStyle();
    EXPECT_EQ(TFakeTouch::Unregistered.size(), 1u) << "an unregistered window was unregistered again";

    Root->ControlStyle |= csTouch;
    Root->UpdateWindowStyle();
    EXPECT_EQ(std::count(TFakeTouch::Registered.begin(), TFakeTouch::Registered.end(), W), 2)
        << "a window that takes touch again registers again";
    // Repeating the call with unchanged styles must add neither a registration nor an
    // unregistration.
    Root->UpdateWindowStyle();
    EXPECT_EQ(std::count(TFakeTouch::Registered.begin(), TFakeTouch::Registered.end(), W), 2);
    EXPECT_EQ(TFakeTouch::Unregistered.size(), 1u);
}

}  // namespace
