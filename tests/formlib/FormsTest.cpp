// Forms driven through real windows: modal runs, teardown, activation, keys, placement.
#include "formlib/Forms.h"

#include "FormLibTestSupport.h"

// Runs forms with real windows and compares the form's own state with what Windows reports. Event
// handlers live in small local structs bound by address, so these must outlive the events that
// call them. Posted messages and activation changes take effect once a message loop runs, either
// Pump or the modal one, whereas SendMessageW has done its work when it returns. Placement and
// snapping are measured against the work area of the actual screen, so the expected positions are
// computed from it.
TEST_F(FormLib, ModalFormEndsWhenModalResultIsSet)
{
    auto* Other = TObject::Create<TForm>(nullptr);
    Other->Show();
    auto* F = TObject::Create<TForm>(nullptr);
    // ShowModal returns only after the run is over, so the handler records from inside what holds
    // during it: the other window disabled and a modal level of 1. Setting mrOk then ends the run.
    struct Closer {
        TForm* Form;
        HWND Other;
        bool OtherDisabled = false;
        int Level = 0;
        void Show(TObject*)
        {
            OtherDisabled = !IsWindowEnabled(Other);
            Level = Application->ModalLevel();
            Form->SetModalResult(mrOk);
        }
    } C{F, Other->Handle()};
    F->OnShow = TNotifyEvent::Bind<&Closer::Show>(&C);
    EXPECT_EQ(F->ShowModal(), mrOk);
    EXPECT_TRUE(C.OtherDisabled);
    EXPECT_EQ(C.Level, 1);
    // The modal run is undone: the other window takes input again, and the form is hidden but
    // keeps its handle, so it can be shown once more below.
    EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
    EXPECT_FALSE(IsWindowVisible(F->Handle()));
    EXPECT_EQ(Application->ModalLevel(), 0);
    // A WM_CLOSE posted to a modal form ends it with mrCancel.
    F->OnShow = {};
    // Posted before ShowModal, the message waits in the thread's queue until the modal loop takes
    // it. The earlier handler had to be removed first, as it would end the run with mrOk.
    PostMessageW(F->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(F->ShowModal(), mrCancel);
    delete F;
    delete Other;
}

TEST_F(FormLib, NoWindowOrGdiObjectOutlivesTheForm)
{
    HWND Host = MakeForeignWindow();
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    F->Show();
    Pump();
    // Under a foreign parent the panel's window no longer goes down with the form's window. It has
    // to go because the form still owns the panel.
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    // The handles are copied while the objects exist, since nothing can be asked of them after the
    // delete.
    std::vector<HWND> Windows{F->Handle(), Panel->Handle(), dynamic_cast<TBox*>(F->FindComponent(L"Second"))->Handle()};
    HFONT Font = F->Font()->Handle();
    HBRUSH Brush = Panel->Brush()->Handle();
    Surface S(200, 100);
    Panel->PaintTo(S.DC, 0, 0);
    delete F;
    for (HWND W : Windows) EXPECT_FALSE(IsWindow(W));
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(Font), 0u);
    EXPECT_EQ(GetObjectType(Brush), 0u);
    // Nothing of the library is left among the thread's windows.
    int Ours = 0;
    EnumThreadWindows(
        GetCurrentThreadId(), [](HWND W, LPARAM P) -> BOOL { *reinterpret_cast<int*>(P) += IsVCLControl(W) ? 1 : 0; return TRUE; },
        LPARAM(&Ours));
    EXPECT_EQ(Ours, 0);
    // The host belongs to the test, not to the form, so it is destroyed here.
    DestroyWindow(Host);
}

TEST_F(FormLib, ActivationFiresOnActivateAndOnDeactivateOnce)
{
    auto* A = TObject::Create<TForm>(nullptr);
    auto* B = TObject::Create<TForm>(nullptr);
    struct Rec {
        std::vector<std::pair<TObject*, bool>> Events;
        void On(TObject* S) { Events.push_back({S, true}); }
        void Off(TObject* S) { Events.push_back({S, false}); }
    } R;
    for (TForm* F : {A, B}) {
        F->OnActivate = TNotifyEvent::Bind<&Rec::On>(&R);
        F->OnDeactivate = TNotifyEvent::Bind<&Rec::Off>(&R);
        F->Show();
    }
    // Showing the forms has already fired events. Activating A, pumping and clearing the record
    // gives a known start.
    SetActiveWindow(A->Handle());
    Pump();
    R.Events.clear();
    SetActiveWindow(B->Handle());
    Pump();
    // B is active already, so this call must add no event; the record stays at A off, then B on.
    SetActiveWindow(B->Handle());
    Pump();
    std::vector<std::pair<TObject*, bool>> Want{{A, false}, {B, true}};
    EXPECT_EQ(R.Events, Want);
    EXPECT_TRUE(B->Active());
    EXPECT_FALSE(A->Active());
    EXPECT_EQ(Screen->ActiveForm(), B);
    delete A;
    delete B;
}

TEST_F(FormLib, KeyPreviewLetsTheFormSeeKeysFirst)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    struct Eater {
        std::vector<WORD> Seen;
        void Key(TObject*, WORD& K, TShiftState)
        {
            Seen.push_back(K);
            // The key comes by reference, and setting it to 0 keeps it from the panel.
            if (K == 'K') K = 0;
        }
    } E;
    F->OnKeyDown = TKeyEvent::Bind<&Eater::Key>(&E);
    HWND P = Panel->Handle();
    SendMessageW(P, WM_KEYDOWN, 'K', 1);
    EXPECT_TRUE(E.Seen.empty()) << "without KeyPreview the form sees nothing";
    EXPECT_EQ(Panel->Keys.size(), 1u);
    F->KeyPreview = true;
    SendMessageW(P, WM_KEYDOWN, 'K', 1);
    SendMessageW(P, WM_KEYDOWN, 'L', 1);
    EXPECT_EQ(E.Seen, (std::vector<WORD>{'K', 'L'}));
    // This K dates from before KeyPreview was switched on. Of the two later keys only L got
    // through.
    EXPECT_EQ(Panel->Keys, (std::vector<WORD>{'K', 'L'})) << "the form ate the second K";
    delete F;
}

TEST_F(FormLib, CentredFormsCentreOnEveryShowAndOthersStayOnTheirMonitor)
{
    TRect Work = Screen->WorkAreaRect();
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(0, 0, 200, 100);
    F->SetPosition(poScreenCenter);
    TRect Centred = Bounds(Work.Left + (Work.Width() - 200) / 2, Work.Top + (Work.Height() - 100) / 2, 200, 100);
    F->Show();
    EXPECT_EQ(F->BoundsRect(), Centred);
    F->Hide();
    F->SetBounds(5, 5, 200, 100);
    F->Show();
    EXPECT_EQ(F->BoundsRect(), Centred) << "centred again on the second show";
    F->Hide();

    // Off every monitor: the default monitor pulls it back, dmDesktop not.
    F->SetPosition(poDesigned);
    F->DefaultMonitor = dmPrimary;
    F->SetBounds(Work.Right + 500, 10, 200, 100);
    F->Show();
    // The form is moved in just far enough for its right edge to meet the work area, so Left
    // becomes Right - 200. Its Top of 10 stays unless the work area begins lower.
    EXPECT_EQ(F->BoundsRect(), Bounds(Work.Right - 200, std::max(Work.Top, 10), 200, 100));
    F->Hide();
    F->DefaultMonitor = dmDesktop;
    F->SetBounds(Work.Right + 500, 10, 200, 100);
    F->Show();
    EXPECT_EQ(F->Left(), Work.Right + 500);
    delete F;
}

TEST_F(FormLib, ScreenSnapPutsAMovedFormOnTheWorkAreaEdge)
{
    TRect Work = Screen->WorkAreaRect();
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SnapBuffer = 10;
    F->SetBounds(200, 200, 100, 80);
    F->Show();
    // With a buffer of 10, a gap of 7 snaps and one of 11 does not. The third case snaps both
    // axes, 9 short of the right edge and 4 above the top. The fourth lies 10 beyond the bottom
    // and still snaps, so the limit counts as inside.
    struct Case {
        bool Snap;
        int X, Y;
        TPoint Want;
    } Cases[] = {
        {true, Work.Left + 7, Work.Top + 300, {Work.Left, Work.Top + 300}},
        {true, Work.Left + 11, Work.Top + 300, {Work.Left + 11, Work.Top + 300}},
        {true, Work.Right - 100 - 9, Work.Top - 4, {Work.Right - 100, Work.Top}},
        {true, Work.Left + 300, Work.Bottom - 80 + 10, {Work.Left + 300, Work.Bottom - 80}},
        {false, Work.Left + 7, Work.Top + 3, {Work.Left + 7, Work.Top + 3}},
    };
    for (const Case& C : Cases) {
        F->ScreenSnap = C.Snap;
        F->SetBounds(C.X, C.Y, 100, 80);
        RECT R;
        GetWindowRect(F->Handle(), &R);
        EXPECT_EQ((TPoint{R.left, R.top}), C.Want) << (&C - Cases);
        EXPECT_EQ((TPoint{F->Left(), F->Top()}), C.Want) << "the fields follow the window";
    }
    delete F;
}
