// Docking through real windows and real input: a control dragged by the
// mouse from one form into another form's dock site, refused by the site or
// by the site it leaves, cancelled, floated over nothing, and the same
// operations called directly.
#include "formlib/Docking.h"

#include "DragTestSupport.h"
#include "FormLibTestSupport.h"

#include <memory>
#include <vector>

namespace {

// What the dock events of a site report, and what the handlers answer.
struct TDockEvents : TEndRecord {
    // These counts run on until the record is assigned afresh, so a test that acts twice without a
    // reset expects running totals, such as UnDocks going from 1 to 2.
    int SiteInfos = 0, Drops = 0, UnDocks = 0;
    std::vector<TDragState> Overs;
    bool Accept = true, Allow = true;
    // Null both before any OnUnDock and when the control leaves its site to float, so a test for
    // null proves something just when UnDocks is checked beside it.
    TWinControl* UnDockTarget = nullptr;
    TControl* Dropped = nullptr;
    TPoint DropAt{};
    void SiteInfo(TObject*, TControl*, TRect&, TPoint, bool&) { ++SiteInfos; }
    // Each state is recorded in order, but the answer is written for dsDragMove alone. On enter
    // and leave, A keeps the value the caller put in, so Accept = false refuses through the moves.
    void Over(TObject*, TDragDockObject*, int, int, TDragState State, bool& A)
    {
        Overs.push_back(State);
        if (State == dsDragMove) A = Accept;
    }
    void Drop(TObject*, TDragDockObject* Source, int X, int Y)
    {
        ++Drops;
        Dropped = Source->Control();
        // X and Y are kept as the site receives them: relative to its client area, not to the
        // screen.
        DropAt = {X, Y};
    }
    void UnDock(TObject*, TControl*, TWinControl* To, bool& A)
    {
        ++UnDocks;
        UnDockTarget = To;
        A = Allow;
    }
    // The client's own events.
    int Starts = 0;
    void Start(TObject*, TDragDockObject*& Object)
    {
        ++Starts;
        EXPECT_TRUE(Object);
    }
    // The End handler and its Ends, EndTarget and EndAt come from TEndRecord. This hooks the
    // dragged control, while Watch hooks the site; a test that needs both sides calls both.
    void WatchClient(TControl* C)
    {
        C->OnStartDock = TStartDockEvent::Bind<&TDockEvents::Start>(this);
        C->OnEndDock = TEndDockEvent::Bind<&TDockEvents::End>(this);
    }
    // The handlers are bound to this record's address, so it must stay where it is for as long as
    // the site can raise events. The fixture keeps to that by freeing its forms in TearDown, while
    // Events still exists.
    void Watch(TWinControl* Site)
    {
        Site->OnGetSiteInfo = TGetSiteInfoEvent::Bind<&TDockEvents::SiteInfo>(this);
        Site->OnDockOver = TDockOverEvent::Bind<&TDockEvents::Over>(this);
        Site->OnDockDrop = TDockDropEvent::Bind<&TDockEvents::Drop>(this);
        Site->OnUnDock = TUnDockEvent::Bind<&TDockEvents::UnDock>(this);
    }
};

// The visible outline bars of the drag, and the rectangle they frame.
std::vector<HWND> OutlineBars()
{
    std::vector<HWND> Bars;
    // The outline is made of top-level windows of this thread, so walking the thread's windows
    // finds them without a handle from the library. The callback captures nothing, as a Windows
    // callback must, and gets the vector through the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND W, LPARAM L) -> BOOL {
            // Zeroed first, so that a failed GetClassNameW leaves an empty name, which matches
            // nothing.
            wchar_t Class[32] = {};
            GetClassNameW(W, Class, 32);
            if (IsWindowVisible(W) && std::wstring(Class) == L"TDockOutline")
                reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
            // TRUE keeps the enumeration going; FALSE would stop it at this window and lose the
            // other bars.
            return TRUE;
        },
        LPARAM(&Bars));
    return Bars;
}

// Joins the bars into the smallest rectangle around them all. With no visible bar the result is
// the zero rectangle, so a missing outline fails a comparison with real bounds.
TRect OutlineFrame()
{
    TRect U{};
    for (HWND W : OutlineBars()) {
        RECT R;
        GetWindowRect(W, &R);
        // The first bar replaces the empty start value instead of being joined to it. Otherwise
        // the zero corner would count: for a bar at (180, 170), min(0, 180) would pull Left to 0.
        U = IsRectEmpty(U) ? FromRECT(R) : TRect{std::min(U.Left, int(R.left)), std::min(U.Top, int(R.top)), std::max(U.Right, int(R.right)), std::max(U.Bottom, int(R.bottom))};
    }
    return U;
}

// The site's form at (100, 100), its dock site at client (20, 20) of
// 200 x 150, so on the screen (120, 120)-(320, 270); the client's form at
// (500, 100) with the client at client (10, 10), 80 x 60: on the screen
// (510, 110)-(590, 170).
class Docking : public FormLib {
protected:
    // Both forms are shown and their messages handled before a test starts, since the tests send
    // real mouse input to fixed screen positions and need the windows to be there.
    void SetUp() override
    {
        SiteForm.reset(MakeShownForm(Bounds(100, 100, 300, 200)));
        Site = new TBox(SiteForm.get());
        Site->SetBounds(20, 20, 200, 150);
        Site->DockSite = true;
        Site->SetParent(SiteForm.get());
        Events.Watch(Site);
        ClientForm.reset(MakeShownForm(Bounds(500, 100, 200, 200)));
        Settle();
    }
    void TearDown() override
    {
        // Input goes first, so that no button, key or capture left by a failed test reaches the
        // forms while they are freed, or the next test.
        LetGoOfInput();
        ClientForm.reset();
        SiteForm.reset();
        // Floating hosts free themselves from the queue once their client
        // is gone.
        Settle();
        EXPECT_EQ(Screen->FormCount(), 0) << "a form outlived its test";
    }
    // A client of the given kind on the client's form.
    TControl* MakeClient(bool Windowed)
    {
        // The cast gives both branches a common type: TBox* and TProbe* do not convert to each
        // other, but both convert to TControl*.
        TControl* C = Windowed ? static_cast<TControl*>(new TBox(ClientForm.get())) : new TProbe(ClientForm.get());
        C->SetBounds(10, 10, 80, 60);
        C->DragKind = dkDock;
        // With dmAutomatic a press on the control is enough to begin a drag; a test that wants to
        // call BeginDrag itself sets dmManual afterwards.
        C->DragMode = dmAutomatic;
        C->SetParent(ClientForm.get());
        Settle();
        return C;
    }
    // Goes through the control and not through GetWindowRect, because a light-weight control has
    // no window of its own to measure.
    static TPoint ScreenPos(TControl* C) { return C->ClientToScreen({0, 0}); }

    std::unique_ptr<TCustomForm> SiteForm, ClientForm;
    // A plain pointer: the box is created with SiteForm as its owner and goes with it, so no test
    // deletes it.
    TBox* Site = nullptr;
    TDockEvents Events;
};

TEST_F(Docking, ARealDragDocksTheControlWhereItIsDropped)
{
    for (bool Windowed : {true, false}) {
        SCOPED_TRACE(Windowed ? "windowed" : "light-weight");
        Events = {};
        Events.Watch(Site);
        TControl* C = MakeClient(Windowed);
        Events.WatchClient(C);
        // Held 40, 30 inside; dropped with the pointer at (220, 200).
        PressAndMove({550, 140}, {220, 200});
        EXPECT_TRUE(C->Dragging());
        EXPECT_EQ(Events.Starts, 1);
        EXPECT_GT(Events.SiteInfos, 0);
        // An assertion that stops the test, because the next two lines index the vector. More
        // moves may follow, so the count is a lower bound.
        ASSERT_GE(Events.Overs.size(), 2u);
        EXPECT_EQ(Events.Overs[0], dsDragEnter);
        EXPECT_EQ(Events.Overs[1], dsDragMove);
        EXPECT_EQ(Events.Drops, 0) << "nothing drops before the release";
        // The outline shows the control's place, 3 pixels thick, in black
        // and white.
        EXPECT_EQ(OutlineFrame(), Bounds(180, 170, 80, 60));
        // The frame checked above is the pointer less the grip: 220 - 40 = 180 and 200 - 30 = 170,
        // with the control's own 80 x 60 kept.
        const std::vector<HWND> Bars = OutlineBars();
        ASSERT_EQ(Bars.size(), 4u);
        RECT Top;
        GetWindowRect(Bars[0], &Top);
        // The smaller side is the thickness whether this bar is a horizontal or a vertical one, so
        // the order in which the bars were found does not matter.
        EXPECT_EQ(std::min(Top.right - Top.left, Top.bottom - Top.top), 3);
        HDC DC = GetDC(Bars[0]);
        const COLORREF A = GetPixel(DC, 0, 0), B = GetPixel(DC, 1, 0);
        ReleaseDC(Bars[0], DC);
        EXPECT_NE(A, B);
        // Two neighbouring pixels must be one black and one white. Which comes first depends on
        // where the pattern starts, so both orders pass.
        EXPECT_TRUE((A == 0 && B == 0xFFFFFF) || (A == 0xFFFFFF && B == 0)) << std::hex << A << " " << B;
        EXPECT_EQ(C->Parent(), ClientForm.get()) << "the control stays while the outline moves";

        Release();
        EXPECT_FALSE(C->Dragging());
        EXPECT_TRUE(OutlineBars().empty());
        EXPECT_EQ(Events.Drops, 1);
        EXPECT_EQ(Events.Dropped, C);
        // The site's client area begins at (120, 120) on the screen, so the pointer at (220, 200)
        // is (100, 80) in it.
        EXPECT_EQ(Events.DropAt, TPoint(100, 80)) << "the pointer in the site's client area";
        EXPECT_EQ(Events.UnDocks, 0) << "the control was in no site";
        EXPECT_EQ(Events.Ends, 1);
        EXPECT_EQ(Events.EndTarget, Site);
        EXPECT_EQ(Events.EndAt, TPoint(100, 80));
        EXPECT_EQ(C->Parent(), Site);
        EXPECT_EQ(C->HostDockSite(), Site);
        EXPECT_FALSE(C->Floating());
        ASSERT_EQ(Site->DockClientCount(), 1);
        EXPECT_EQ(Site->DockClients(0), C);
        // The control keeps its grip under the pointer: (100, 80) less (40, 30) gives (60, 50),
        // the same spot on the screen as the outline showed.
        EXPECT_EQ(C->BoundsRect(), Bounds(60, 50, 80, 60));
        EXPECT_EQ(ScreenPos(C), TPoint(180, 170));
        // The light-weight control has no handle, so just the windowed one can be checked for a
        // change of its parent window.
        if (auto* W = dynamic_cast<TWinControl*>(C)) {
            EXPECT_EQ(GetParent(W->Handle()), Site->Handle());
        }
        // Freed while docked, which tests that the site drops its entry, and also leaves the site
        // empty for the second kind.
        delete C;
        EXPECT_EQ(Site->DockClientCount(), 0) << "a freed client leaves its site";
    }
}

TEST_F(Docking, ASiteInAnotherProgramsWindowTakesTheControl)
{
    // An editor's panel in the host's window: a site with no form above it.
    HWND Foreign = CreateForeignWindow(600, 350, 300, 250, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    ASSERT_TRUE(Foreign);
    {
        // No owner is given, so the unique_ptr owns the panel. The inner block ends its life
        // before DestroyWindow takes away the window it lies in.
        std::unique_ptr<TBox> Panel(new TBox(nullptr));
        Panel->SetBounds(50, 50, 200, 150);
        Panel->DockSite = true;
        Panel->SetParentWindow(Foreign);
        TDockEvents Seen;
        Seen.Watch(Panel.get());
        TControl* C = MakeClient(true);
        // The panel lies at (650, 400)-(850, 550).
        PressAndMove({550, 140}, {750, 480});
        // 750 - 40 = 710 and 480 - 30 = 450. Less the panel's corner at (650, 400), that becomes
        // the (60, 50) expected after the drop.
        EXPECT_EQ(OutlineFrame(), Bounds(710, 450, 80, 60));
        Release();
        EXPECT_EQ(Seen.Drops, 1);
        EXPECT_EQ(C->HostDockSite(), Panel.get());
        EXPECT_EQ(C->BoundsRect(), Bounds(60, 50, 80, 60));
    }
    DestroyWindow(Foreign);
}

TEST_F(Docking, AControlInAnotherProgramsWindowDocksAndFloatsWithAWindowOfItsNewParent)
{
    HWND Foreign = MakeForeignWindow();
    ASSERT_TRUE(Foreign);
    auto* C = new TBox(ClientForm.get());
    C->SetBounds(10, 10, 80, 60);
    // The control now has a parent window but no parent control, so docking has to move its window
    // and also clear ParentWindow, as checked below.
    C->SetParentWindow(Foreign);
    ASSERT_EQ(GetParent(C->Handle()), Foreign);
    ASSERT_TRUE(C->ManualDock(Site));
    EXPECT_EQ(GetParent(C->Handle()), Site->Handle());
    EXPECT_EQ(C->ParentWindow(), nullptr);
    delete C;

    auto* D = new TBox(ClientForm.get());
    D->SetBounds(10, 10, 80, 60);
    D->SetParentWindow(Foreign);
    // The same start, but into a floating host: the control's window must end up under the host's
    // window and not stay in the foreign one.
    ASSERT_TRUE(D->ManualFloat(Bounds(600, 400, 80, 60)));
    auto* Host = dynamic_cast<TCustomDockForm*>(D->Parent());
    ASSERT_TRUE(Host);
    EXPECT_EQ(GetParent(D->Handle()), Host->Handle());
    // Freed before the foreign window is destroyed; the emptied host then goes when TearDown lets
    // the queue run.
    delete D;
    DestroyWindow(Foreign);
}

TEST_F(Docking, APressAndReleaseWithinTheSystemsDragWidthIsAClick)
{
    // The pointer may move the drag width without starting a drag.
    const int Slack = GetSystemMetrics(SM_CXDRAG);
    // Tests both sides of the limit. With a drag width of 4, a move of 4 is still a click and a
    // move of 5 is a drag.
    for (int Move : {Slack, Slack + 1}) {
        SCOPED_TRACE(Move);
        const bool Drags = Move > Slack;
        // Assigning clears the record in place, so the site's handlers, bound to its address in
        // SetUp, go on reporting here.
        Events = {};
        auto* P = static_cast<TProbe*>(MakeClient(false));
        Events.WatchClient(P);
        PressAndMove({550, 140}, {550 + Move, 140});
        // Dragging is true from the press on, even below the threshold. What tells a drag that
        // really began from one still waiting is Starts.
        EXPECT_TRUE(P->Dragging()) << "waiting for the threshold, or dragging";
        EXPECT_EQ(Events.Starts, Drags ? 1 : 0);
        Release();
        EXPECT_FALSE(P->Dragging());
        EXPECT_EQ(P->Clicks, Drags ? 0 : 1);
        EXPECT_EQ(Events.Ends, Drags ? 1 : 0);
        delete P;
    }

    // A double click stays one too.
    struct Doubles {
        int N = 0;
        void Count(TObject*) { ++N; }
    } Seen;
    auto* P = static_cast<TProbe*>(MakeClient(false));
    P->OnDblClick = TNotifyEvent::Bind<&Doubles::Count>(&Seen);
    MoveMouseTo(550, 140);
    Settle();
    // Both clicks are sent with no Settle between them and with the pointer already in place, so
    // they fall within the system's double-click time and distance.
    for (int I = 0; I < 2; ++I) {
        MouseButton(MOUSEEVENTF_LEFTDOWN);
        MouseButton(MOUSEEVENTF_LEFTUP);
    }
    Settle();
    EXPECT_EQ(Seen.N, 1);
}

TEST_F(Docking, ASiteThatRefusesLeavesTheControlWhereItWas)
{
    Events.Accept = false;
    TControl* C = MakeClient(true);
    PressAndMove({550, 140}, {220, 200});
    EXPECT_GT(Events.SiteInfos, 0);
    EXPECT_FALSE(Events.Overs.empty());
    EXPECT_TRUE(OutlineBars().empty()) << "no outline where nothing would happen";
    Release();
    EXPECT_EQ(Events.Drops, 0);
    // A refusal is not the same as a drop over nothing: the control keeps its parent and place
    // instead of floating.
    EXPECT_EQ(C->Parent(), ClientForm.get());
    EXPECT_EQ(C->HostDockSite(), nullptr);
    EXPECT_EQ(C->BoundsRect(), Bounds(10, 10, 80, 60));
    EXPECT_EQ(Site->DockClientCount(), 0);
    EXPECT_EQ(ScreenPos(C), TPoint(510, 110));
}

TEST_F(Docking, CtrlHeldFloatsTheControlEvenOverASite)
{
    TControl* C = MakeClient(true);
    PressAndMove({550, 140}, {220, 200});
    ASSERT_EQ(OutlineFrame(), Bounds(180, 170, 80, 60));
    Key(VK_CONTROL, true);
    Settle();
    // The thin outline of a float, at once, without a move.
    std::vector<HWND> Bars = OutlineBars();
    ASSERT_FALSE(Bars.empty());
    RECT Top;
    GetWindowRect(Bars[0], &Top);
    EXPECT_EQ(std::min(Top.right - Top.left, Top.bottom - Top.top), 1);
    // The pointer has not moved off the site, yet the site is told that the drag left, since a
    // release would no longer dock there.
    EXPECT_EQ(Events.Overs.back(), dsDragLeave);
    // The button goes up while Ctrl is still down, as the drop is what must see the key held.
    Release();
    Key(VK_CONTROL, false);
    Settle();
    EXPECT_EQ(Events.Drops, 0);
    EXPECT_TRUE(dynamic_cast<TCustomDockForm*>(C->Parent()));
    // The float lands where the docking outline stood, (220 - 40, 200 - 30): Ctrl changes what the
    // drop does, not where.
    EXPECT_EQ(ScreenPos(C), TPoint(180, 170));
}

TEST_F(Docking, EscapeOrARightPressCancelsTheDrag)
{
    for (const TDragCancel& K : DragCancels) {
        SCOPED_TRACE(K.Name);
        Events = {};
        Events.Watch(Site);
        TControl* C = MakeClient(true);
        PressAndMove({550, 140}, {220, 200});
        ASSERT_TRUE(C->Dragging());
        K.Cancel();
        Settle();
        EXPECT_FALSE(C->Dragging());
        EXPECT_TRUE(OutlineBars().empty());
        ASSERT_FALSE(Events.Overs.empty());
        EXPECT_EQ(Events.Overs.back(), dsDragLeave) << "the site hears that the drag left";
        // The move and the release come after the cancel and must not revive the drag or drop
        // anything.
        MoveMouseTo(230, 210);
        Release();
        EXPECT_EQ(Events.Drops, 0);
        EXPECT_EQ(C->Parent(), ClientForm.get());
        EXPECT_EQ(C->BoundsRect(), Bounds(10, 10, 80, 60));
        delete C;
    }
}

TEST_F(Docking, ADropOverNothingFloatsTheControlInAVisibleTopLevelWindow)
{
    for (bool Windowed : {true, false}) {
        SCOPED_TRACE(Windowed ? "windowed" : "light-weight");
        TControl* C = MakeClient(Windowed);
        Events = {};
        Events.WatchClient(C);
        // Nothing of ours lies at (700, 500).
        PressAndMove({550, 140}, {700, 500});
        // 700 - 40 = 660 and 500 - 30 = 470; the floated control must later lie at exactly this
        // point.
        EXPECT_EQ(OutlineFrame(), Bounds(660, 470, 80, 60));
        Release();
        EXPECT_EQ(Events.Ends, 1);
        EXPECT_EQ(Events.EndTarget, nullptr) << "floated, docked nowhere";
        auto* Host = dynamic_cast<TCustomDockForm*>(C->Parent());
        ASSERT_TRUE(Host);
        EXPECT_TRUE(C->Floating());
        // The host form counts as the control's dock site, so HostDockSite is not null for a
        // floating control. Floating is what tells the two cases apart.
        EXPECT_EQ(C->HostDockSite(), Host);
        HWND H = Host->Handle();
        EXPECT_TRUE(IsWindowVisible(H));
        EXPECT_FALSE(GetWindowLongPtrW(H, GWL_STYLE) & WS_CHILD);
        EXPECT_EQ(GetAncestor(H, GA_ROOT), H);
        EXPECT_EQ(ScreenPos(C), TPoint(660, 470)) << "the control lies where the outline was";
        EXPECT_EQ(C->Width(), 80);
        EXPECT_EQ(C->Height(), 60);
        if (auto* W = dynamic_cast<TWinControl*>(C)) {
            EXPECT_EQ(GetAncestor(W->Handle(), GA_ROOT), H);
        }
        delete C;
        // The host frees itself from the message queue and not inside the delete, so the queue
        // must run before its window is checked.
        Settle();
        EXPECT_FALSE(IsWindow(H)) << "the empty host goes";
    }
}

// The program starts the drag itself: from OnMouseDown, or at once where
// the pointer is; EndDrag ends it as a drop or as cancelled.
struct TStarter {
    void MouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int)
    {
        // False lets the drag wait for the pointer to move past the threshold, while
        // BeginDrag(true), used below, begins it within the call.
        if (Button == mbLeft) static_cast<TControl*>(Sender)->BeginDrag(false);
    }
};

TEST_F(Docking, BeginDragAndEndDragLetTheProgramDrive)
{
    TControl* C = MakeClient(true);
    // Turns off the automatic start, so that the drag can come from nowhere but the OnMouseDown
    // handler.
    C->DragMode = dmManual;
    TStarter Starter;
    C->OnMouseDown = TMouseEvent::Bind<&TStarter::MouseDown>(&Starter);
    PressAndMove({550, 140}, {220, 200});
    ASSERT_TRUE(C->Dragging());
    C->EndDrag(false);
    EXPECT_FALSE(C->Dragging());
    EXPECT_EQ(Events.Overs.back(), dsDragLeave);
    // EndDrag ended the drag with the button still down; letting it up here gives the next
    // PressAndMove a fresh press.
    Release();
    EXPECT_EQ(C->Parent(), ClientForm.get()) << "cancelled";
    PressAndMove({550, 140}, {220, 200});
    Release();
    EXPECT_EQ(C->HostDockSite(), Site) << "dropped by the release";

    // At once, with no button held: the site hears of it before any move.
    TControl* D = MakeClient(true);
    Events.Overs.clear();
    // A point of the site that the first control, now at (180, 170)-(260, 230), does not cover.
    MoveMouseTo(250, 150);
    Settle();
    D->BeginDrag(true);
    ASSERT_TRUE(D->Dragging());
    // Exactly two calls, enter and move, made inside BeginDrag itself, as the mouse has not moved
    // since the list was cleared.
    ASSERT_EQ(Events.Overs.size(), 2u);
    EXPECT_EQ(Events.Overs[0], dsDragEnter);
    EXPECT_EQ(Events.Overs[1], dsDragMove);
    D->EndDrag(true);
    EXPECT_FALSE(D->Dragging());
    EXPECT_EQ(D->HostDockSite(), Site);
    EXPECT_EQ(Site->DockClientCount(), 2);
}

// Handlers that free the dragged control while it is dragged.
struct TFreeer : TVictim {
    // Each handler frees the control in the middle of a different step of the drag, so the code
    // that raised the event must not touch the control once the handler returns.
    void Start(TObject*, TDragDockObject*&) { Free(); }
    void SiteInfo(TObject*, TControl*, TRect&, TPoint, bool&) { Free(); }
    void Over(TObject*, TDragDockObject*, int, int, TDragState, bool&) { Free(); }
    void Drop(TObject*, TDragDockObject*, int, int) { Free(); }
};

TEST_F(Docking, AHandlerThatFreesTheDraggedControlEndsTheDrag)
{
    struct Case {
        const char* Name;
        void (*Bind)(TFreeer&, TControl*, TWinControl*);
    } Cases[] = {
        {"OnStartDock", [](TFreeer& F, TControl* C, TWinControl*) { C->OnStartDock = TStartDockEvent::Bind<&TFreeer::Start>(&F); }},
        {"OnGetSiteInfo", [](TFreeer& F, TControl*, TWinControl* S) { S->OnGetSiteInfo = TGetSiteInfoEvent::Bind<&TFreeer::SiteInfo>(&F); }},
        {"OnDockOver", [](TFreeer& F, TControl*, TWinControl* S) { S->OnDockOver = TDockOverEvent::Bind<&TFreeer::Over>(&F); }},
        {"OnDockDrop", [](TFreeer& F, TControl*, TWinControl* S) { S->OnDockDrop = TDockDropEvent::Bind<&TFreeer::Drop>(&F); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Puts all the site's handlers back to Events. The case before replaced one with a handler
        // bound to its own Freeer, which is gone by now. It must come before K.Bind, or it would
        // overwrite the handler under test.
        Events.Watch(Site);
        TFreeer Freeer;
        Freeer.Victim = MakeClient(true);
        K.Bind(Freeer, Freeer.Victim, Site);
        PressAndMove({550, 140}, {220, 200});
        Release();
        EXPECT_EQ(Freeer.Victim, nullptr) << "the handler ran";
        EXPECT_TRUE(OutlineBars().empty());
        EXPECT_EQ(GetCapture(), nullptr) << "the drag let go of the mouse";
        EXPECT_EQ(Site->DockClientCount(), 0);
        // The victim was the form's one control, so a count of 0 shows that the form let go of it
        // too.
        EXPECT_EQ(ClientForm->ControlCount(), 0);
    }
}

// A handler that raises.
struct TRaiser {
    void Over(TObject*, TDragDockObject*, int, int, TDragState, bool&) { throw EInvalidOperation("refused loudly"); }
};

TEST_F(Docking, AnErrorInAHandlerEndsTheDragAndLetsGoOfTheMouse)
{
    TRaiser Raiser;
    // Replaces just OnDockOver; the site's other handlers still report to Events.
    Site->OnDockOver = TDockOverEvent::Bind<&TRaiser::Over>(&Raiser);
    TControl* C = MakeClient(true);
    // From the system's call of the drag's window: reported, not passed on.
    PressAndMove({550, 140}, {220, 200});
    EXPECT_FALSE(C->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(OutlineBars().empty());
    Release();
    EXPECT_EQ(C->Parent(), ClientForm.get());

    // From the program's own call: passed on to it.
    MoveMouseTo(220, 200);
    Settle();
    // BeginDrag(true) asks the site before it returns, so the exception passes through this call.
    // The drag must be undone on the way out, which the checks below confirm.
    EXPECT_THROW(C->BeginDrag(true), EInvalidOperation);
    EXPECT_FALSE(C->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(OutlineBars().empty());
}

TEST_F(Docking, TheFloatingHostsCaptionDragsItsClient)
{
    TControl* C = MakeClient(true);
    ASSERT_TRUE(C->ManualFloat(Bounds(600, 400, 80, 60)));
    auto* Host = dynamic_cast<TCustomDockForm*>(C->Parent());
    ASSERT_TRUE(Host);
    HWND H = Host->Handle();
    RECT W;
    // The host's window includes its caption, so its top lies above the client's 400. Halfway
    // between is a point in the caption: a top of 370 gives 385. The hit test below confirms it
    // before any input is sent.
    GetWindowRect(H, &W);
    // A point of the caption, above the client area.
    const TPoint Caption{640, (int(W.top) + 400) / 2};
    ASSERT_EQ(SendMessageW(H, WM_NCHITTEST, 0, MAKELPARAM(Caption.X, Caption.Y)), HTCAPTION);

    // Over nothing, the host moves with the pointer.
    PressAndMove(Caption, {Caption.X + 60, Caption.Y + 40});
    EXPECT_TRUE(C->Dragging());
    Release();
    EXPECT_EQ(C->Parent(), Host);
    // The host moved by as much as the pointer: 600 + 60 = 660 and 400 + 40 = 440. The caption
    // moved along, so the next press adds the same (60, 40).
    EXPECT_EQ(ScreenPos(C), TPoint(660, 440));

    // Over the site, the client docks and the host goes.
    PressAndMove({Caption.X + 60, Caption.Y + 40}, {220, 200});
    Release();
    EXPECT_EQ(C->HostDockSite(), Site);
    EXPECT_EQ(Events.Drops, 1);
    Settle();
    EXPECT_FALSE(IsWindow(H));
}

TEST_F(Docking, TheSiteLeftIsAskedFirstAndMayKeepItsClient)
{
    TControl* C = MakeClient(true);
    ASSERT_TRUE(C->ManualDock(Site));
    ASSERT_EQ(C->HostDockSite(), Site);
    Events.Allow = false;
    // Read back instead of computed, as ManualDock may shift the control to fit the site. A
    // refused drag leaves it in place, so the same point serves the second press.
    const TPoint Held = ScreenPos(C);
    PressAndMove({Held.X + 40, Held.Y + 30}, {700, 500});
    Release();
    EXPECT_EQ(Events.UnDocks, 1);
    EXPECT_EQ(Events.UnDockTarget, nullptr) << "it would have floated";
    EXPECT_EQ(C->Parent(), Site);
    EXPECT_EQ(C->HostDockSite(), Site);
    EXPECT_EQ(Site->DockClientCount(), 1);

    Events.Allow = true;
    PressAndMove({Held.X + 40, Held.Y + 30}, {700, 500});
    Release();
    EXPECT_EQ(Events.UnDocks, 2);
    EXPECT_TRUE(dynamic_cast<TCustomDockForm*>(C->Parent()));
    EXPECT_EQ(Site->DockClientCount(), 0);
}

TEST_F(Docking, ADragFromOneSiteToAnotherAsksTheOneLeft)
{
    // A second site beside the first: (350, 120)-(390, 270) on the screen.
    auto* Other = new TBox(SiteForm.get());
    Other->SetBounds(250, 20, 40, 150);
    Other->DockSite = true;
    Other->SetParent(SiteForm.get());
    TDockEvents OtherEvents;
    OtherEvents.Watch(Other);
    TControl* C = MakeClient(true);
    ASSERT_TRUE(C->ManualDock(Site));
    const TPoint Held{ScreenPos(C).X + 10, ScreenPos(C).Y + 10};
    // Refused comes first: the control then stays in Site and the allowed pass can press at the
    // same Held.
    for (bool Allow : {false, true}) {
        SCOPED_TRACE(Allow ? "allowed" : "refused");
        Events.Allow = Allow;
        PressAndMove(Held, {370, 200});
        Release();
        EXPECT_EQ(Events.UnDockTarget, Other);
        // No drop after a refusal shows that the site left is asked before the new one gets its
        // OnDockDrop.
        EXPECT_EQ(OtherEvents.Drops, Allow ? 1 : 0);
        EXPECT_EQ(C->HostDockSite(), Allow ? Other : static_cast<TWinControl*>(Site));
        EXPECT_EQ(Site->DockClientCount(), Allow ? 0 : 1);
        EXPECT_EQ(Other->DockClientCount(), Allow ? 1 : 0);
    }
    // One question per pass, counted over both. The second site gained a client but lost none, so
    // it is not asked at all.
    EXPECT_EQ(Events.UnDocks, 2);
    EXPECT_EQ(OtherEvents.UnDocks, 0);
}

TEST_F(Docking, ManualDockAndManualFloat)
{
    auto* C = static_cast<TBox*>(MakeClient(true));
    // Into the site, moved inside its client area.
    ASSERT_TRUE(C->ManualDock(Site));
    EXPECT_EQ(Events.Drops, 1);
    EXPECT_EQ(Events.UnDocks, 0);
    EXPECT_EQ(C->HostDockSite(), Site);
    // The control stood at (510, 110) on the screen, which is (390, -10) in the site. That is
    // brought inside 200 x 150: Left to 200 - 80 = 120, Top to 0.
    EXPECT_EQ(C->BoundsRect(), Bounds(120, 0, 80, 60));
    EXPECT_EQ(GetParent(C->Handle()), Site->Handle());
    EXPECT_FALSE(C->ManualDock(C)) << "nothing docks into itself";

    // Floating: the old site is asked, a host holds it at the rectangle.
    ASSERT_TRUE(C->ManualFloat(Bounds(600, 400, 120, 70)));
    EXPECT_EQ(Events.UnDocks, 1);
    EXPECT_EQ(Events.UnDockTarget, nullptr);
    auto* Host = dynamic_cast<TCustomDockForm*>(C->Parent());
    ASSERT_TRUE(Host);
    EXPECT_TRUE(IsWindowVisible(Host->Handle()));
    EXPECT_EQ(ScreenPos(C), TPoint(600, 400));
    EXPECT_EQ(C->ClientRect(), Bounds(0, 0, 120, 70));
    // Floating records the new size as the undocked size, in place of the 80 x 60 the control had
    // before.
    EXPECT_EQ(C->UndockWidth(), 120);
    EXPECT_EQ(C->UndockHeight(), 70);
    // Floating again moves the same host.
    ASSERT_TRUE(C->ManualFloat(Bounds(620, 420, 120, 70)));
    EXPECT_EQ(C->Parent(), Host);
    EXPECT_EQ(ScreenPos(C), TPoint(620, 420));

    // Back into a site with a side: the Align is the site's, and goes
    // back when the control leaves; the empty host frees itself.
    HWND HostWindow = Host->Handle();
    ASSERT_TRUE(C->ManualDock(Site, nullptr, alClient));
    EXPECT_EQ(C->Align(), alClient);
    EXPECT_EQ(C->BoundsRect(), Site->ClientRect());
    Settle();
    EXPECT_FALSE(IsWindow(HostWindow));
    ASSERT_TRUE(C->ManualDock(nullptr)) << "docking into nothing floats";
    EXPECT_TRUE(C->Floating());
    EXPECT_EQ(Site->DockClientCount(), 0);
    ASSERT_TRUE(C->ManualDock(ClientForm.get()));
    // The alClient given with the earlier docking belonged to that stay in the site; the control's
    // own alNone is back.
    EXPECT_EQ(C->Align(), alNone);
    EXPECT_EQ(C->HostDockSite(), ClientForm.get());
}

TEST_F(Docking, ASiteWithADockManagerAlignsItsClients)
{
    Site->UseDockManager = true;
    TControl* First = MakeClient(true);
    TControl* Second = MakeClient(true);
    // The undocked width decides how wide a band the control takes at the left edge, as the
    // outline below shows.
    Second->SetUndockWidth(50);
    // Both clients were made at the same place, so moving the first away also leaves the second
    // alone under the press at (550, 140).
    ASSERT_TRUE(First->ManualDock(Site));
    EXPECT_EQ(First->Align(), alClient);
    // The second, dropped near the site's left edge, takes a band there.
    PressAndMove({550, 140}, {125, 200});
    EXPECT_EQ(OutlineFrame(), Bounds(120, 120, 50, 150));
    Release();
    EXPECT_EQ(Second->HostDockSite(), Site);
    EXPECT_EQ(Second->Align(), alLeft);
    EXPECT_EQ(Second->BoundsRect(), Bounds(0, 0, 50, 150));
    // The first client, which filled the site, gives way to the band: it starts at 50 and keeps
    // 200 - 50 = 150 of the width.
    EXPECT_EQ(First->BoundsRect(), Bounds(50, 0, 150, 150));
    ASSERT_TRUE(Second->ManualFloat(Bounds(600, 400, 50, 60)));
    EXPECT_EQ(Second->Align(), alClient) << "its host's";
    ASSERT_TRUE(Second->ManualDock(ClientForm.get()));
    // Neither the site's alLeft nor the host's alClient may stick: the Align from before the first
    // docking has to survive both.
    EXPECT_EQ(Second->Align(), alNone) << "its own again";
}

TEST_F(Docking, ATopLevelFormDocksAsAChildWindowAndFloatsAsItself)
{
    std::unique_ptr<TCustomForm> F(MakeShownForm(Bounds(600, 300, 90, 70)));
    F->DragKind = dkDock;
    // A form with no parent counts as floating from the start, without a host around it.
    ASSERT_TRUE(F->Floating());
    ASSERT_TRUE(F->ManualDock(Site));
    EXPECT_FALSE(F->Floating());
    EXPECT_EQ(F->Parent(), Site);
    EXPECT_EQ(GetParent(F->Handle()), Site->Handle());
    EXPECT_TRUE(GetWindowLongPtrW(F->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(F->Handle()));
    EXPECT_EQ(Events.Drops, 1);

    ASSERT_TRUE(F->ManualFloat(Bounds(650, 350, 90, 70)));
    EXPECT_TRUE(F->Floating());
    // Unlike a plain control, a form needs no TCustomDockForm: it becomes a top-level window
    // again, with neither parent nor dock site.
    EXPECT_EQ(F->Parent(), nullptr);
    EXPECT_EQ(F->HostDockSite(), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(F->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(F->Handle()));
    RECT R;
    GetWindowRect(F->Handle(), &R);
    EXPECT_EQ(FromRECT(R), Bounds(650, 350, 90, 70));
    EXPECT_EQ(Events.UnDocks, 1);
}

// A site box whose dock site is set before a description fills it.
class TSiteBox : public TBox {
public:
    // Set in the constructor, so the box is already a dock site when the description's children
    // are put into it. The description itself does not set DockSite.
    explicit TSiteBox(TComponent* O) : TBox(O) { DockSite = true; }
};

TEST_F(Docking, ADescriptionSetsTheDragSettingsAndDocksItsClientsIntoTheirSite)
{
    RegisterTestClasses();
    // The registration may still be there from an earlier run in the same process, so it is made
    // just once.
    if (!IsComponentClassRegistered("TSiteBox")) RegisterComponentClass("TSiteBox", "TBox", &ComponentFactory<TSiteBox>);
    const TFormDescription D{R"(
F: TTestForm {
  Holder: TSiteBox {
    UseDockManager = true
    Docked: TBox {
      DragKind = dkDock
      DragMode = dmAutomatic
      UndockWidth = 120
      UndockHeight = 90
    }
    Plain: TBox {
    }
  }
}
)",
                             {}};
    std::unique_ptr<TTestForm> F(TObject::Create<TTestForm>(nullptr, &D));
    auto* Holder = dynamic_cast<TSiteBox*>(F->FindComponent(L"Holder"));
    auto* Docked = dynamic_cast<TBox*>(F->FindComponent(L"Docked"));
    ASSERT_TRUE(Holder && Docked);
    EXPECT_TRUE(Holder->UseDockManager);
    EXPECT_EQ(Docked->DragKind, dkDock);
    EXPECT_EQ(Docked->DragMode, dmAutomatic);
    EXPECT_EQ(Docked->UndockWidth(), 120);
    EXPECT_EQ(Docked->UndockHeight(), 90);
    // No ManualDock was called: a child with dkDock placed in a dock site becomes its dock client
    // by being loaded there.
    EXPECT_EQ(Docked->HostDockSite(), Holder);
    ASSERT_EQ(Holder->DockClientCount(), 1) << "a child that does not dock is no dock client";
    EXPECT_EQ(Holder->DockClients(0), Docked);
    const TFormDescription Bad{"F: TTestForm {\n  X: TBox {\n    DragMode = dmSometimes\n  }\n}\n", {}};
    try {
        // Create should throw; the delete frees the form if it does not, before the failure is
        // reported.
        delete TObject::Create<TTestForm>(nullptr, &Bad);
        ADD_FAILURE() << "an unknown drag mode was taken";
    } catch (const EReadError& E) {
        EXPECT_EQ(std::string(E.what()), "Line 3: Invalid property value");
    }
}

} // namespace
