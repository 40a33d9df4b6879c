// Where the form bases put themselves: a child form kept reachable inside
// its parent (and left alone by a dock site), a docked form framed by its
// site, docked by a real drag or by ManualDock and floated again, and
// maximizing to the parent's client area or the work area and back, on
// real windows.
#include "FormsTestSupport.h"
#include "support/Input.h"

#include <memory>

namespace {

class WPFormGeometry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartFormsModules(); }
    void SetUp() override
    {
        Parent.reset(TObject::Create<TCustomWPForm>(nullptr));
        Parent->SetBorderStyle(TFormBorderStyle::bsNone);
        Parent->SetBounds(60, 60, 400, 300);
        Parent->ShowNoActivate();
        PumpFor(20);
    }
    // A framed child form of 100 x 80 at (20, 20) with a border of 4.
    TCustomWPForm* MakeChild()
    {
        auto* C = TObject::Create<TCustomWPForm>(Parent.get());
        C->SetParent(Parent.get());
        C->SetBounds(20, 20, 100, 80);
        C->HandleNeeded();
        C->SetWindowBorder({4, 4, 4, 4});
        C->SetBounds(20, 20, 100, 80);
        return C;
    }
    static TRect WindowInParent(TWinControl* C)
    {
        RECT W;
        GetWindowRect(C->Handle(), &W);
        MapWindowPoints(nullptr, GetParent(C->Handle()), reinterpret_cast<POINT*>(&W), 2);
        return FromRECT(W);
    }
    std::unique_ptr<TCustomWPForm> Parent;
};

TEST_F(WPFormGeometry, AChildFormKeeps32PixelsInsideItsParentAndItsTopWithin16)
{
    TCustomWPForm* C = MakeChild();
    // The parent's client area is 400 x 300; the form is 100 wide.
    struct Case {
        TPoint Proposed, Expected;
    } Cases[] = {
        {{-500, 50}, {32 - 100, 50}},   // 32 pixels stay inside on the left
        {{-68, 50}, {-68, 50}},
        {{-67, 50}, {-67, 50}},
        {{1000, 50}, {400 - 32, 50}},   // and on the right
        {{368, 50}, {368, 50}},
        {{50, -100}, {50, -16}},        // the top within 16 above the area
        {{50, 1000}, {50, 300 - 16}},   // and 16 above its bottom
        {{-900, -900}, {-68, -16}},
    };
    for (const Case& K : Cases) {
        C->SetBounds(K.Proposed.X, K.Proposed.Y, 100, 80);
        const TRect W = WindowInParent(C);
        EXPECT_EQ(TPoint(W.Left, W.Top), K.Expected) << "proposed " << K.Proposed.X << ", " << K.Proposed.Y;
        EXPECT_EQ(TPoint(C->Left(), C->Top()), K.Expected);
    }
}

TEST_F(WPFormGeometry, ADockSiteLeavesItsFormsWhereTheyArePut)
{
    Parent->DockSite = true;
    TCustomWPForm* C = MakeChild();
    C->SetBounds(-500, 1000, 100, 80);
    EXPECT_EQ(WindowInParent(C), Bounds(-500, 1000, 100, 80));
}

TEST_F(WPFormGeometry, ADockedFormLeavesItsFrameToTheSite)
{
    TCustomWPForm* Framed = MakeChild();
    EXPECT_EQ(Framed->ClientRect(), Bounds(0, 0, 92, 72)) << "a child form's border is non-client area";
    TCustomWPForm* Docked = MakeChild();
    Docked->DragKind = dkDock;
    Docked->RecalcFrame();
    EXPECT_EQ(Docked->ClientRect(), Bounds(0, 0, 100, 80));
}

// A panel at (20, 20) of the parent's client area, 300 x 200: on the screen
// (80, 80)-(380, 280).
TWPControl* MakePanel(TWinControl* Parent, bool DockSite)
{
    auto* P = new TWPControl(Parent);
    P->SetBounds(20, 20, 300, 200);
    P->DockSite = DockSite;
    P->SetParent(Parent);
    return P;
}

// A top-level form of 120 x 90 at (500, 100) with a border of 4.
template <class F>
std::unique_ptr<F> MakeFramedTopLevel()
{
    std::unique_ptr<F> Form(TObject::Create<F>(nullptr));
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetBounds(500, 100, 120, 90);
    Form->HandleNeeded();
    Form->SetWindowBorder({4, 4, 4, 4});
    Form->SetBounds(500, 100, 120, 90);
    Form->ShowNoActivate();
    PumpFor(20);
    return Form;
}

TEST_F(WPFormGeometry, AFormDockedIntoAPanelKeepsNoBorderAndStaysWhereItIsPut)
{
    // Docked into a dock site, or by ManualDock into a panel that is none:
    // the site frames it either way, and its position is the site's.
    for (bool DockSite : {true, false}) {
        SCOPED_TRACE(DockSite ? "dock site" : "plain panel");
        TWPControl* Panel = MakePanel(Parent.get(), DockSite);
        auto F = MakeFramedTopLevel<TCustomWPForm>();
        ASSERT_EQ(F->ClientRect(), Bounds(0, 0, 112, 82)) << "framed while it floats";
        ASSERT_EQ(F->DragKind, dkDrag) << "docked without being a dock client by kind";
        ASSERT_TRUE(F->ManualDock(Panel));
        EXPECT_EQ(F->HostDockSite(), Panel);
        EXPECT_EQ(GetParent(F->Handle()), Panel->Handle());
        EXPECT_EQ(F->ClientRect(), Bounds(0, 0, 120, 90));
        F->SetBounds(-500, 1000, 120, 90);
        EXPECT_EQ(WindowInParent(F.get()), Bounds(-500, 1000, 120, 90));
        EXPECT_EQ(F->ClientRect(), Bounds(0, 0, 120, 90));

        ASSERT_TRUE(F->ManualFloat(Bounds(450, 120, 120, 90)));
        EXPECT_EQ(GetParent(F->Handle()), nullptr);
        EXPECT_EQ(F->ClientRect(), Bounds(0, 0, 112, 82)) << "framed again once it floats";
        F.reset();
        delete Panel;
    }
}

// A real left drag from From to To in four moves, and the release.
void DragAndDrop(TPoint From, TPoint To)
{
    MoveMouseTo(From.X, From.Y);
    PumpFor(40);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    PumpFor(40);
    for (int I = 1; I <= 4; ++I) {
        MoveMouseTo(From.X + (To.X - From.X) * I / 4, From.Y + (To.Y - From.Y) * I / 4);
        PumpFor(20);
    }
    MouseButton(MOUSEEVENTF_LEFTUP);
    PumpFor(40);
}

TEST_F(WPFormGeometry, ARealDragDocksASupportFormIntoAPanelWithoutItsBorderAndOutToFloat)
{
    TWPControl* Panel = MakePanel(Parent.get(), true);
    int Drops = 0;
    struct Count {
        int* N;
        void Drop(TObject*, TDragDockObject*, int, int) { ++*N; }
    } Counter{&Drops};
    Panel->OnDockDrop = TDockDropEvent::Bind<&Count::Drop>(&Counter);
    auto F = MakeFramedTopLevel<TPluginSupportForm>();
    F->DragKind = dkDock;
    F->DragMode = dmAutomatic;
    ASSERT_EQ(F->ClientRect(), Bounds(0, 0, 112, 82));

    // Held at its middle (560, 145), dropped with the pointer at (200, 180).
    DragAndDrop({560, 145}, {200, 180});

    EXPECT_EQ(Drops, 1);
    ASSERT_EQ(F->Parent(), Panel);
    EXPECT_EQ(F->HostDockSite(), Panel);
    EXPECT_EQ(GetParent(F->Handle()), Panel->Handle());
    EXPECT_TRUE(IsWindowVisible(F->Handle()));
    EXPECT_EQ(WindowInParent(F.get()), Bounds(60, 55, 120, 90));
    EXPECT_EQ(F->ClientRect(), Bounds(0, 0, 120, 90)) << "no non-client border inside the panel";

    // Dragged out over nothing, it floats as itself, framed again.
    DragAndDrop({200, 180}, {700, 500});
    EXPECT_EQ(F->Parent(), nullptr);
    EXPECT_EQ(F->HostDockSite(), nullptr);
    EXPECT_EQ(Panel->DockClientCount(), 0);
    EXPECT_EQ(GetParent(F->Handle()), nullptr);
    EXPECT_TRUE(IsWindowVisible(F->Handle()));
    RECT W;
    GetWindowRect(F->Handle(), &W);
    EXPECT_EQ(FromRECT(W), Bounds(640, 455, 120, 90));
    EXPECT_EQ(F->ClientRect(), Bounds(0, 0, 112, 82));
}

TEST_F(WPFormGeometry, MaximizingFillsTheParentsClientAreaAndRestoringPutsTheFormBack)
{
    TCustomWPForm* C = MakeChild();
    C->SetVisible(true);
    PumpFor(20);
    const TRect Before = WindowInParent(C);
    ASSERT_EQ(Before, Bounds(20, 20, 100, 80));
    C->SetMaximized(true);
    EXPECT_TRUE(C->Maximized());
    EXPECT_EQ(WindowInParent(C), Bounds(0, 0, 400, 300));
    EXPECT_EQ(C->BoundsRect(), Bounds(0, 0, 400, 300));
    EXPECT_FALSE(C->Framed()) << "a maximized form has no frame";
    EXPECT_EQ(C->NCBorder(), TRect{});
    EXPECT_EQ(C->ClientRect(), Bounds(0, 0, 400, 300));
    C->SetMaximized(false);
    EXPECT_FALSE(C->Maximized());
    EXPECT_EQ(WindowInParent(C), Before);
    EXPECT_TRUE(C->Framed());
    EXPECT_EQ(C->NCBorder(), (TRect{4, 4, 4, 4}));
}

TEST_F(WPFormGeometry, MaximizingATopLevelFormFillsTheWorkAreaOfItsMonitor)
{
    Parent->SetWindowBorder({5, 5, 5, 5});
    Parent->SetBounds(60, 60, 400, 300);
    const RECT Near{60, 60, 460, 360};
    MONITORINFO MI{};
    MI.cbSize = sizeof(MI);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&Near, MONITOR_DEFAULTTONEAREST), &MI));
    Parent->SetMaximized(true);
    RECT W;
    GetWindowRect(Parent->Handle(), &W);
    EXPECT_EQ(FromRECT(W), FromRECT(MI.rcWork));
    EXPECT_FALSE(Parent->Framed());
    Parent->SetMaximized(false);
    GetWindowRect(Parent->Handle(), &W);
    EXPECT_EQ(FromRECT(W), Bounds(60, 60, 400, 300));
    EXPECT_TRUE(Parent->Framed());
}

}  // namespace
