// Drag and drop through real windows and real input: a control dragged by
// the mouse from one form onto a control of another form or of another
// program's window, which accepts, refuses or is left; cancelled; a click
// that stays one; handlers that free the dragged control; the program's
// own drag object; and the program driving the drag itself.
#include "formlib/Docking.h"

#include "DragTestSupport.h"
#include "FormLibTestSupport.h"

#include <memory>
#include <vector>

namespace {

// What one target's OnDragOver and OnDragDrop and the source's OnStartDrag
// and OnEndDrag report, and what the handlers answer.
struct TDropEvents : TEndRecord {
    struct TOver {
        TObject* Sender;
        TObject* Source;
        TPoint At;
        TDragState State;
        bool Ctrl; // held when asked
    };
    std::vector<TOver> Overs;
    bool Accept = true;
    int Drops = 0;
    TObject* DropSource = nullptr;
    TPoint DropAt{};
    void Over(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& A)
    {
        EXPECT_TRUE(A) << "a handler's Accept starts true";
        Overs.push_back({Sender, Source, {X, Y}, State, GetKeyState(VK_CONTROL) < 0});
        A = Accept;
    }
    void Drop(TObject*, TObject* Source, int X, int Y)
    {
        ++Drops;
        DropSource = Source;
        DropAt = {X, Y};
    }
    // The target's handlers report here until this record goes.
    void Watch(TControl* Target)
    {
        Watched = Target;
        Target->OnDragOver = TDragOverEvent::Bind<&TDropEvents::Over>(this);
        Target->OnDragDrop = TDragDropEvent::Bind<&TDropEvents::Drop>(this);
    }
    TControl* Watched = nullptr;
    TDropEvents() = default;
    TDropEvents(const TDropEvents&) = delete;
    TDropEvents& operator=(const TDropEvents&) = delete;
    ~TDropEvents()
    {
        if (!Watched) return;
        Watched->OnDragOver = {};
        Watched->OnDragDrop = {};
    }

    int Starts = 0;
    // Given to the drag by OnStartDrag when set.
    TDragObject* Give = nullptr;
    void Start(TObject*, TDragObject*& Object)
    {
        ++Starts;
        EXPECT_EQ(Object, nullptr);
        Object = Give;
    }
    void WatchSource(TControl* C)
    {
        C->OnStartDrag = TStartDragEvent::Bind<&TDropEvents::Start>(this);
        C->OnEndDrag = TEndDragEvent::Bind<&TDropEvents::End>(this);
    }
    std::vector<TDragState> States() const
    {
        std::vector<TDragState> S;
        for (const TOver& O : Overs) S.push_back(O.State);
        return S;
    }
};

HCURSOR CursorOf(TCursor C)
{
    return Screen->Cursors(C);
}

// The target's form at (100, 100), 300 x 200: a windowed target at client
// (20, 20) of 200 x 150, so on the screen (120, 120)-(320, 270), and a
// light-weight one at client (230, 20) of 50 x 50: (330, 120)-(380, 170).
// The source's form at (500, 100) with the source at client (10, 10),
// 80 x 60: on the screen (510, 110)-(590, 170). Nothing of ours lies at
// (700, 500).
class DragDrop : public FormLib {
protected:
    void SetUp() override
    {
        TargetForm.reset(MakeShownForm(Bounds(100, 100, 300, 200)));
        Box = new TBox(TargetForm.get());
        Box->SetBounds(20, 20, 200, 150);
        Box->SetParent(TargetForm.get());
        Probe = new TProbe(TargetForm.get());
        Probe->SetBounds(230, 20, 50, 50);
        Probe->SetParent(TargetForm.get());
        SourceForm.reset(MakeShownForm(Bounds(500, 100, 200, 200)));
        Source = new TProbe(SourceForm.get());
        Source->SetBounds(10, 10, 80, 60);
        Source->DragMode = dmAutomatic;
        Source->SetParent(SourceForm.get());
        Events.WatchSource(Source);
        Settle();
    }
    void TearDown() override
    {
        LetGoOfInput();
        SourceForm.reset();
        TargetForm.reset();
        EXPECT_EQ(GetCapture(), nullptr) << "a drag kept the mouse";
        EXPECT_EQ(Screen->FormCount(), 0) << "a form outlived its test";
    }

    std::unique_ptr<TCustomForm> TargetForm, SourceForm;
    TBox* Box = nullptr;
    TProbe* Probe = nullptr;
    TProbe* Source = nullptr;
    TDropEvents Events;
};

TEST_F(DragDrop, ARealDragDropsOnTheControlUnderThePointer)
{
    struct Case {
        const char* Name;
        TControl* Target;
        TPoint To;     // on the screen
        TPoint Client; // the same point in the target
    } Cases[] = {
        {"windowed", Box, {220, 200}, {100, 80}},
        {"light-weight", Probe, {350, 140}, {20, 20}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TControl* Target = K.Target;
        TDropEvents Seen;
        Seen.Watch(Target);
        Events.Starts = Events.Ends = 0;
        Events.EndTarget = nullptr;
        PressAndMove({550, 140}, K.To);
        EXPECT_TRUE(Source->Dragging());
        EXPECT_EQ(Events.Starts, 1);
        ASSERT_GE(Seen.Overs.size(), 2u);
        EXPECT_EQ(Seen.Overs[0].State, dsDragEnter);
        for (size_t I = 1; I < Seen.Overs.size(); ++I) EXPECT_EQ(Seen.Overs[I].State, dsDragMove) << I;
        for (const TDropEvents::TOver& O : Seen.Overs) {
            EXPECT_EQ(O.Sender, Target);
            EXPECT_EQ(O.Source, Source) << "without an object of its own the drag names the control";
        }
        EXPECT_EQ(Seen.Overs.back().At, K.Client);
        EXPECT_EQ(GetCursor(), CursorOf(crDrag)) << "the source's DragCursor over an accepting target";
        EXPECT_EQ(Seen.Drops, 0) << "nothing drops before the release";

        Release();
        EXPECT_FALSE(Source->Dragging());
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(GetCursor(), CursorOf(crArrow)) << "the drag's cursor goes with it";
        EXPECT_EQ(Seen.Overs.back().State, dsDragLeave) << "the target is asked once more at the drop";
        EXPECT_EQ(Seen.Drops, 1);
        EXPECT_EQ(Seen.DropSource, Source);
        EXPECT_EQ(Seen.DropAt, K.Client);
        EXPECT_EQ(Events.Starts, 1);
        EXPECT_EQ(Events.Ends, 1);
        EXPECT_EQ(Events.EndTarget, Target);
        EXPECT_EQ(Events.EndAt, K.Client);
        EXPECT_EQ(Source->Parent(), SourceForm.get()) << "a drop moves nothing by itself";
        EXPECT_EQ(Source->Clicks, 0);
    }
}

TEST_F(DragDrop, AControlInAnotherProgramsWindowTakesTheDrop)
{
    // An editor's panel in the host's window: a target with no form above
    // it, at (650, 400)-(850, 550) on the screen.
    HWND Foreign = CreateForeignWindow(600, 350, 300, 250, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    ASSERT_TRUE(Foreign);
    {
        std::unique_ptr<TBox> Panel(new TBox(nullptr));
        Panel->SetBounds(50, 50, 200, 150);
        Panel->SetParentWindow(Foreign);
        Panel->HandleNeeded();
        TDropEvents Seen;
        Seen.Watch(Panel.get());
        PressAndMove({550, 140}, {750, 480});
        EXPECT_EQ(GetCursor(), CursorOf(crDrag));
        Release();
        EXPECT_EQ(Seen.Drops, 1);
        EXPECT_EQ(Seen.DropAt, TPoint(100, 80));
        EXPECT_EQ(Events.EndTarget, Panel.get());
    }
    DestroyWindow(Foreign);
}

TEST_F(DragDrop, TheCursorShowsWhetherTheTargetUnderThePointerAccepts)
{
    // A DragCursor of its own, so that it cannot be the arrow by chance.
    Source->DragCursor = crHandPoint;
    TDropEvents Seen;
    Seen.Watch(Box);
    PressAndMove({550, 140}, {220, 200});
    EXPECT_EQ(GetCursor(), CursorOf(crHandPoint));
    // The probe has no OnDragOver: it does not accept.
    MoveMouseTo(350, 140);
    Settle();
    EXPECT_EQ(Seen.Overs.back().State, dsDragLeave) << "the pointer left the box";
    EXPECT_EQ(GetCursor(), CursorOf(crNoDrop));
    MoveMouseTo(220, 200);
    Settle();
    EXPECT_EQ(Seen.Overs.back().State, dsDragMove);
    EXPECT_EQ(GetCursor(), CursorOf(crHandPoint)) << "back over the box";
    Seen.Accept = false;
    MoveMouseTo(225, 205);
    Settle();
    EXPECT_EQ(GetCursor(), CursorOf(crNoDrop)) << "the box refuses now";
    MoveMouseTo(700, 500);
    Settle();
    EXPECT_EQ(GetCursor(), CursorOf(crNoDrop)) << "over nothing of ours";
    EXPECT_EQ(Seen.Overs.back().State, dsDragLeave);
    const size_t Asked = Seen.Overs.size();
    Release();
    EXPECT_EQ(Seen.Overs.size(), Asked) << "a target left hears nothing of the drop";
    EXPECT_EQ(Seen.Drops, 0);
    EXPECT_EQ(Events.Ends, 1);
    EXPECT_EQ(Events.EndTarget, nullptr);
    EXPECT_EQ(Events.EndAt, TPoint(700, 500)) << "on the screen when nothing took the drop";
}

TEST_F(DragDrop, ATargetThatRefusesOrHasNoHandlerGetsNoDrop)
{
    for (bool Handler : {true, false}) {
        SCOPED_TRACE(Handler ? "refusing handler" : "no handler");
        TDropEvents Seen;
        Seen.Accept = false;
        Seen.Watch(Box);
        if (!Handler) Box->OnDragOver = {};
        Events.Ends = 0;
        Events.EndTarget = Source;
        PressAndMove({550, 140}, {220, 200});
        EXPECT_EQ(GetCursor(), CursorOf(crNoDrop));
        Release();
        EXPECT_EQ(Seen.Drops, 0);
        EXPECT_EQ(Events.Ends, 1);
        EXPECT_EQ(Events.EndTarget, nullptr);
    }
}

TEST_F(DragDrop, EscapeOrARightPressCancelsTheDrag)
{
    for (const TDragCancel& K : DragCancels) {
        SCOPED_TRACE(K.Name);
        TDropEvents Seen;
        Seen.Watch(Box);
        Events.Ends = 0;
        Events.EndTarget = Source;
        PressAndMove({550, 140}, {220, 200});
        ASSERT_TRUE(Source->Dragging());
        K.Cancel();
        Settle();
        EXPECT_FALSE(Source->Dragging());
        EXPECT_EQ(GetCapture(), nullptr);
        ASSERT_FALSE(Seen.Overs.empty());
        EXPECT_EQ(Seen.Overs.back().State, dsDragLeave) << "the target hears that the drag left";
        EXPECT_EQ(Events.Ends, 1);
        EXPECT_EQ(Events.EndTarget, nullptr);
        Release();
        EXPECT_EQ(Seen.Drops, 0);
        EXPECT_EQ(Events.Ends, 1) << "the release after the cancel is no second end";
    }
}

TEST_F(DragDrop, APressAndReleaseWithinTheSystemsDragWidthIsAClick)
{
    const int Slack = GetSystemMetrics(SM_CXDRAG);
    for (int Move : {Slack, Slack + 1}) {
        SCOPED_TRACE(Move);
        const bool Drags = Move > Slack;
        Events.Starts = Events.Ends = 0;
        Source->Clicks = 0;
        PressAndMove({550, 140}, {550 + Move, 140});
        EXPECT_TRUE(Source->Dragging()) << "waiting for the threshold, or dragging";
        EXPECT_EQ(Events.Starts, Drags ? 1 : 0);
        Release();
        EXPECT_FALSE(Source->Dragging());
        EXPECT_EQ(Source->Clicks, Drags ? 0 : 1);
        EXPECT_EQ(Events.Ends, Drags ? 1 : 0);
    }
}

TEST_F(DragDrop, CtrlAsksTheTargetAgainAtOnce)
{
    TDropEvents Seen;
    Seen.Watch(Box);
    PressAndMove({550, 140}, {220, 200});
    for (bool Down : {true, false}) {
        SCOPED_TRACE(Down ? "pressed" : "released");
        const size_t Before = Seen.Overs.size();
        Key(VK_CONTROL, Down);
        Settle();
        ASSERT_EQ(Seen.Overs.size(), Before + 1) << "asked without a move";
        EXPECT_EQ(Seen.Overs.back().State, dsDragMove);
        EXPECT_EQ(Seen.Overs.back().Ctrl, Down);
    }
    Release();
    EXPECT_EQ(Seen.Drops, 1);
}

// The dragged control over itself, with a handler of its own: a list
// that takes its own items to reorder them.
TEST_F(DragDrop, TheDraggedControlIsATargetToo)
{
    TDropEvents Seen;
    Seen.Watch(Source);
    PressAndMove({550, 140}, {570, 150});
    ASSERT_FALSE(Seen.Overs.empty());
    EXPECT_EQ(Seen.Overs.back().At, TPoint(60, 40));
    Release();
    EXPECT_EQ(Seen.Drops, 1);
    EXPECT_EQ(Events.EndTarget, Source);
}

// The drag cursors are the library's own pictures, not the arrow: drawn
// over grey, the arrow's tip is black and its inside white, the page below
// it has a black edge and a white inside, and the rest lets the grey show.
TEST_F(DragDrop, TheDragCursorsAreAnArrowWithPages)
{
    struct Case {
        TCursor Cursor;
        bool SecondPage;
    } Cases[] = {{crDrag, false}, {crMultiDrag, true}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Cursor);
        const HCURSOR C = CursorOf(K.Cursor);
        ASSERT_TRUE(C);
        EXPECT_NE(C, CursorOf(crArrow));
        EXPECT_EQ(CursorOf(K.Cursor), C) << "made once";
        const int W = GetSystemMetrics(SM_CXCURSOR), H = GetSystemMetrics(SM_CYCURSOR);
        Surface S(W, H);
        HBRUSH Grey = CreateSolidBrush(RGB(128, 128, 128));
        RECT All{0, 0, W, H};
        FillRect(S.DC, &All, Grey);
        DeleteObject(Grey);
        ASSERT_TRUE(DrawIconEx(S.DC, 0, 0, C, W, H, 0, nullptr, DI_NORMAL));
        // Points of the 32 x 32 design, at the system's size.
        const auto At = [&](int X, int Y) { return S.At(X * W / 32, Y * H / 32); };
        EXPECT_EQ(At(0, 0), 0x000000u) << "the tip";
        EXPECT_EQ(At(1, 5), 0xFFFFFFu) << "inside the arrow";
        EXPECT_EQ(At(8, 20), 0x000000u) << "the page's corner";
        EXPECT_EQ(At(12, 24), 0xFFFFFFu) << "inside the page";
        EXPECT_EQ(At(30, 2), 0x808080u) << "beside the arrow";
        EXPECT_EQ(At(22, 30), K.SecondPage ? 0x000000u : 0x808080u) << "the second page's edge";
    }
}

// A program's drag object: the targets are told it, its cursor shows, and
// the library frees it after the end.
class TCountedDrag : public TDragObject {
public:
    explicit TCountedDrag(bool* Freed) : FFreed(Freed) {}
    ~TCountedDrag() override { *FFreed = true; }
    TCursor GetDragCursor(bool Accepted, int X, int Y) override { return Accepted ? TCursor(crCross) : TDragObject::GetDragCursor(Accepted, X, Y); }

private:
    bool* FFreed;
};

TEST_F(DragDrop, AnObjectFromOnStartDragIsTheSourceAndTheLibraryFreesIt)
{
    bool Freed = false;
    auto* Object = new TCountedDrag(&Freed);
    Events.Give = Object;
    TDropEvents Seen;
    Seen.Watch(Box);
    PressAndMove({550, 140}, {220, 200});
    ASSERT_FALSE(Seen.Overs.empty());
    EXPECT_EQ(Seen.Overs.back().Source, Object);
    EXPECT_EQ(Object->DragTarget, Box);
    EXPECT_EQ(Object->DragPos, TPoint(220, 200));
    EXPECT_EQ(GetCursor(), CursorOf(crCross));
    EXPECT_FALSE(Freed);
    Release();
    EXPECT_EQ(Seen.DropSource, Object);
    EXPECT_EQ(Events.EndTarget, Box);
    EXPECT_TRUE(Freed);
}

// Handlers that free the dragged control while it is dragged.
struct TFreeer : TVictim {
    void Start(TObject*, TDragObject*&) { Free(); }
    void Over(TObject*, TObject*, int, int, TDragState, bool&) { Free(); }
    void Accept(TObject*, TObject*, int, int, TDragState, bool&) {}
    void Drop(TObject*, TObject*, int, int) { Free(); }
    void End(TObject*, TObject*, int, int) { Free(); }
};

TEST_F(DragDrop, AHandlerThatFreesTheDraggedControlEndsTheDragCleanly)
{
    struct Case {
        const char* Name;
        void (*Bind)(TFreeer&, TControl* Source, TControl* Target);
    } Cases[] = {
        {"OnStartDrag", [](TFreeer& F, TControl* C, TControl*) { C->OnStartDrag = TStartDragEvent::Bind<&TFreeer::Start>(&F); }},
        {"OnDragOver", [](TFreeer& F, TControl*, TControl* T) { T->OnDragOver = TDragOverEvent::Bind<&TFreeer::Over>(&F); }},
        {"OnDragDrop", [](TFreeer& F, TControl*, TControl* T) {
             T->OnDragOver = TDragOverEvent::Bind<&TFreeer::Accept>(&F);
             T->OnDragDrop = TDragDropEvent::Bind<&TFreeer::Drop>(&F);
         }},
        {"OnEndDrag", [](TFreeer& F, TControl* C, TControl*) { C->OnEndDrag = TEndDragEvent::Bind<&TFreeer::End>(&F); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* C = new TProbe(SourceForm.get());
        C->SetBounds(10, 10, 80, 60);
        C->DragMode = dmAutomatic;
        C->SetParent(SourceForm.get());
        Settle();
        TFreeer Freeer;
        Freeer.Victim = C;
        K.Bind(Freeer, C, Box);
        PressAndMove({550, 140}, {220, 200});
        Release();
        EXPECT_EQ(Freeer.Victim, nullptr) << "the handler ran";
        EXPECT_EQ(GetCapture(), nullptr) << "the drag let go of the mouse";
        EXPECT_EQ(GetCursor(), CursorOf(crArrow)) << "the drag's cursor went";
        EXPECT_EQ(SourceForm->ControlCount(), 1) << "only the fixture's source is left";
        // The next drag works as ever.
        TDropEvents Seen;
        Seen.Watch(Box);
        PressAndMove({550, 140}, {220, 200});
        Release();
        EXPECT_EQ(Seen.Drops, 1);
    }
}

// Handlers that raise.
struct TRaiser {
    bool Freed = false;
    void Start(TObject*, TDragObject*& Object)
    {
        Object = new TCountedDrag(&Freed);
        throw EInvalidOperation("refused loudly");
    }
    void Over(TObject*, TObject*, int, int, TDragState, bool&) { throw EInvalidOperation("refused loudly"); }
};

TEST_F(DragDrop, AnErrorInAHandlerEndsTheDragAndLetsGoOfTheMouse)
{
    TRaiser Raiser;
    Box->OnDragOver = TDragOverEvent::Bind<&TRaiser::Over>(&Raiser);
    // From the system's call of the drag's window: reported, not passed on,
    // and the other handlers hear nothing more.
    PressAndMove({550, 140}, {220, 200});
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCursor(), CursorOf(crArrow));
    Release();
    EXPECT_EQ(Events.Ends, 0);

    // From the program's own call: passed on to it, the object given
    // before the error freed.
    Box->OnDragOver = {};
    Source->OnStartDrag = TStartDragEvent::Bind<&TRaiser::Start>(&Raiser);
    MoveMouseTo(220, 200);
    Settle();
    EXPECT_THROW(Source->BeginDrag(true), EInvalidOperation);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(Raiser.Freed);
}

// The program starts the drag itself and ends it with EndDrag.
TEST_F(DragDrop, BeginDragAndEndDragLetTheProgramDrive)
{
    Source->DragMode = dmManual;
    TDropEvents Seen;
    Seen.Watch(Box);
    MoveMouseTo(220, 200);
    Settle();
    // At once, with no button held: the target hears of it before any move.
    Source->BeginDrag(true);
    ASSERT_TRUE(Source->Dragging());
    EXPECT_EQ(Events.Starts, 1);
    EXPECT_EQ(Seen.States(), (std::vector<TDragState>{dsDragEnter, dsDragMove}));
    EXPECT_EQ(GetCursor(), CursorOf(crDrag));
    Source->EndDrag(false);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Seen.Overs.back().State, dsDragLeave);
    EXPECT_EQ(Seen.Drops, 0) << "cancelled";
    EXPECT_EQ(Events.EndTarget, nullptr);

    Source->BeginDrag(true);
    Source->EndDrag(true);
    EXPECT_EQ(Seen.Drops, 1);
    EXPECT_EQ(Seen.DropAt, TPoint(100, 80));
    EXPECT_EQ(Events.EndTarget, Box);
    EXPECT_EQ(Events.Ends, 2);

    // A press on a dmManual control stays a press.
    PressAndMove({550, 140}, {220, 200});
    EXPECT_FALSE(Source->Dragging());
    Release();
    EXPECT_EQ(Events.Starts, 2);
}

class TDragForm : public TTestForm {
public:
    using TTestForm::TTestForm;
    void StartDrag(TObject*, TDragObject*&) {}
    void DragOver(TObject*, TObject*, int, int, TDragState, bool&) {}
    void DragDrop(TObject*, TObject*, int, int) {}
    void EndDrag(TObject*, TObject*, int, int) {}
};

TEST_F(DragDrop, ADescriptionSetsTheDragSettingsAndEvents)
{
    RegisterTestClasses();
    if (!IsComponentClassRegistered("TDragForm")) RegisterComponentClass("TDragForm", "TTestForm", nullptr);
    using F = TDragForm;
    const TFormDescription D{R"(
Form: TDragForm {
  Item: TProbe {
    DragKind = dkDrag
    DragMode = dmAutomatic
    DragCursor = -21
    OnStartDrag = StartDrag
    OnDragOver = DragOver
    OnDragDrop = DragDrop
    OnEndDrag = EndDrag
  }
}
)",
                             {MethodEntry<TStartDragEvent, &F::StartDrag, F>("StartDrag"),
                              MethodEntry<TDragOverEvent, &F::DragOver, F>("DragOver"),
                              MethodEntry<TDragDropEvent, &F::DragDrop, F>("DragDrop"),
                              MethodEntry<TEndDragEvent, &F::EndDrag, F>("EndDrag")}};
    std::unique_ptr<F> Form(TObject::Create<F>(nullptr, &D));
    auto* Item = dynamic_cast<TProbe*>(Form->FindComponent(L"Item"));
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->DragKind, dkDrag);
    EXPECT_EQ(Item->DragMode, dmAutomatic);
    EXPECT_EQ(Item->DragCursor, crHandPoint);
    EXPECT_EQ(Item->OnStartDrag, (TStartDragEvent::Bind<&F::StartDrag>(Form.get())));
    EXPECT_EQ(Item->OnDragOver, (TDragOverEvent::Bind<&F::DragOver>(Form.get())));
    EXPECT_EQ(Item->OnDragDrop, (TDragDropEvent::Bind<&F::DragDrop>(Form.get())));
    EXPECT_EQ(Item->OnEndDrag, (TEndDragEvent::Bind<&F::EndDrag>(Form.get())));
    EXPECT_EQ(Source->DragCursor, crDrag) << "the default";
}

} // namespace
