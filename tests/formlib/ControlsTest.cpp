// Controls driven through real windows and messages: painting, input, focus, alignment.
#include "formlib/Controls.h"

#include "FormLibTestSupport.h"

// The panel is taken off its form and hung into a window the library did not create, then driven
// by real messages. Ownership stays with the form throughout, so the panel's window, its
// light-weight child and its events must keep working although the form never gets a window.
TEST_F(FormLib, PanelAttachedToAForeignWindowPaintsAndTakesClicksKeysAndWheel)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    HWND Host = MakeForeignWindow();
    ASSERT_TRUE(Host);

    // Leaving the form as parent comes before taking a bare window as parent. The form remains the
    // owner, which is why deleting it at the end still frees the panel.
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();
    EXPECT_EQ(GetParent(P), Host);
    EXPECT_EQ(FindControl(P), Panel);
    EXPECT_FALSE(F->HandleAllocated()) << "the form itself stays without a window";
    EXPECT_TRUE(IsWindowVisible(P));

    // Painting: the panel's colour as background, the probe's red on top.
    Surface S(200, 100);
    Panel->PaintTo(S.DC, 0, 0);
    // 3880753 is 0x3B3731, with red in the lowest byte. The surface returns red in the highest of
    // its three bytes, so the same colour reads 0x31373B.
    EXPECT_EQ(S.At(5, 5), 0x31373Bu) << "red 0x31, green 0x37, blue 0x3B is the colour value 3880753";
    EXPECT_EQ(S.At(15, 25), 0xFF0000u);
    EXPECT_EQ(S.At(45, 25), 0x31373Bu);
    // A real WM_PAINT reaches the light-weight child too.
    int Before = Probe->Paints;
    // Invalidate only marks the area. UpdateWindow then delivers WM_PAINT before it returns, so
    // the count can be compared without pumping messages.
    Probe->Invalidate();
    UpdateWindow(P);
    EXPECT_EQ(Probe->Paints, Before + 1);

    // A click posted to the panel's window lands on the light-weight child.
    PostMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(15, 25));
    // The move comes first so that the probe is entered before it is pressed; the three messages
    // are handled in posting order by the Pump below.
    PostMessageW(P, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    PostMessageW(P, WM_LBUTTONUP, 0, MAKELPARAM(15, 25));
    Pump();
    EXPECT_EQ(Probe->Enters, 1);
    EXPECT_EQ(Probe->Clicks, 1);
    EXPECT_EQ(F->PanelClicks, 1);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "capture released after the click";
    // Released outside, no click.
    PostMessageW(P, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    // The press hits the probe but the release is far outside it, so the click count stays at the
    // one from before.
    PostMessageW(P, WM_LBUTTONUP, 0, MAKELPARAM(150, 90));
    Pump();
    EXPECT_EQ(Probe->Clicks, 1);

    // Keys: reflected as CN_KEYDOWN first; an answer there eats the key.
    SetFocus(P);
    EXPECT_TRUE(Panel->Focused());
    PostMessageW(P, WM_KEYDOWN, 'A', 1);
    Pump();
    // This must be an ASSERT, because the next line reads element 0 and would run past the end of
    // an empty vector.
    ASSERT_EQ(Panel->Reflected.size(), 1u);
    EXPECT_EQ(Panel->Reflected[0], 'A');
    EXPECT_EQ(Panel->Keys.size(), 1u);
    // From here the box answers the reflected key itself. 'B' is therefore added to Reflected,
    // making two, while Keys keeps its single 'A'.
    Panel->EatReflected = true;
    PostMessageW(P, WM_KEYDOWN, 'B', 1);
    Pump();
    EXPECT_EQ(Panel->Reflected.size(), 2u);
    EXPECT_EQ(Panel->Keys.size(), 1u) << "the eaten key never reaches KeyDown";

    // The wheel over the probe's screen position reaches it.
    TPoint Scr = Probe->ClientToScreen({5, 5});
    // The search below goes by screen point, so another window lying on top would be found
    // instead. The flags keep position, size and activation as they are.
    SetWindowPos(Host, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindDragTarget(Scr, false), Probe);
    // The wheel turn is in the high word and the position is in screen coordinates. Perform
    // addresses the panel itself: the final probe total of -WHEEL_DELTA shows that this first,
    // positive turn was not passed down to it.
    LRESULT R = Panel->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(R, 0) << "the panel's own wheel handling did not take it";
    R = Probe->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(R, 1);
    EXPECT_EQ(Probe->Wheel, -WHEEL_DELTA);

    delete F;   // frees the panel too, wherever it is attached
    EXPECT_FALSE(IsWindow(P));
    // The host was made outside the library and has no owner there, so the test has to end it.
    DestroyWindow(Host);
}

// The form must be shown before a control on it can take the focus. Tab is posted rather than
// sent, so it passes through the application's message loop in Pump.
TEST_F(FormLib, TabMovesTheFocusInTabOrder)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Second = dynamic_cast<TBox*>(F->FindComponent(L"Second"));
    F->Show();
    Pump();
    Panel->SetFocus();
    Pump();
    EXPECT_TRUE(Panel->Focused());
    EXPECT_EQ(F->ActiveControl(), Panel);
    PostMessageW(Panel->Handle(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    EXPECT_TRUE(Second->Focused());
    EXPECT_EQ(F->ActiveControl(), Second);
    // Moving the second box to the front pushes the panel from position 0 to 1; the positions stay
    // free of duplicates.
    Second->SetTabOrder(0);
    EXPECT_EQ(Panel->TabOrder(), 1);
    delete F;
}

// The expected rectangles follow from the form's size at each step: 200 by 100, then 300 by 150,
// then that scaled by 3/2.
TEST_F(FormLib, AlignmentAnchorsAndScaling)
{
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(0, 0, 200, 100);
    auto* Top = new TProbe(F);
    Top->SetHeight(10);
    Top->SetAlign(alTop);
    Top->SetParent(F);
    auto* Client = new TProbe(F);
    Client->SetParent(F);
    // The client control gets what the top strip leaves: 100 - 10 = 90 rows starting at row 10.
    Client->SetAlign(alClient);
    auto* Corner = new TProbe(F);
    Corner->SetBounds(180, 80, 10, 10);
    Corner->SetParent(F);
    // The gaps to be kept are 200 - 190 = 10 on the right and 100 - 90 = 10 at the bottom. At 300
    // by 150 this puts the corner at 280, 130.
    Corner->SetAnchors(akRight | akBottom);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 200, 10));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 200, 90));

    F->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 300, 10));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 300, 140));
    EXPECT_EQ(Corner->BoundsRect(), Bounds(280, 130, 10, 10)) << "keeps its distance to the right and bottom";

    // 300 by 150 becomes 450 by 225 and the strip grows from 10 to 15, which leaves 225 - 15 = 210
    // rows for the client control. PixelsPerInch scales along, from 96 to 144.
    F->ScaleBy(3, 2);
    EXPECT_EQ(F->ClientWidth(), 450);
    EXPECT_EQ(Top->Height(), 15);
    EXPECT_EQ(Top->Width(), 450) << "realigned once scaling ended";
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 15, 450, 210));
    EXPECT_EQ(F->PixelsPerInch, 144);
    delete F;
}

TEST_F(FormLib, SettersThatChangeNothingSendNothing)
{
    TProbe P(nullptr);
    int Texts = 0;
    P.SetColor(clRed);
    struct Spy {
        int* N;
        void Hit(TObject*) { ++*N; }
    } S{&Texts};
    // The handler is attached after the colour was set and counts only the font's own
    // notifications.
    P.Font()->OnChange = TNotifyEvent::Bind<&Spy::Hit>(&S);
    // Writing the current height and name back must stay silent; the -20 further down is a real
    // change and counts once.
    P.Font()->SetHeight(P.Font()->Height());
    P.Font()->SetName(P.Font()->Name());
    EXPECT_EQ(Texts, 0);
    P.Font()->SetHeight(-20);
    EXPECT_EQ(Texts, 1);
}

TEST_F(FormLib, SideButtonsReachTheMouseEvents)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    struct Rec {
        std::vector<std::pair<TMouseButton, bool>> Events;
        void Down(TObject*, TMouseButton B, TShiftState, int, int) { Events.push_back({B, true}); }
        void Up(TObject*, TMouseButton B, TShiftState, int, int) { Events.push_back({B, false}); }
    } R;
    Probe->OnMouseDown = TMouseEvent::Bind<&Rec::Down>(&R);
    Probe->OnMouseUp = TMouseEvent::Bind<&Rec::Up>(&R);
    HWND P = Panel->Handle();
    // The button number travels in the high word of wParam. Windows expects TRUE from a window
    // that handled a side button, unlike the other mouse buttons.
    EXPECT_EQ(SendMessageW(P, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(15, 25)), TRUE);
    SendMessageW(P, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(15, 25));
    SendMessageW(P, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(15, 25));
    // Three and not four, because the second side button is pressed but not released.
    ASSERT_EQ(R.Events.size(), 3u);
    EXPECT_EQ(R.Events[0], std::make_pair(mbX1, true));
    EXPECT_EQ(R.Events[1], std::make_pair(mbX1, false));
    EXPECT_EQ(R.Events[2], std::make_pair(mbX2, true));
    delete F;
}

TEST_F(FormLib, MouseLeaveReachesTheControlTheMouseLeft)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    struct Rec {
        std::vector<std::pair<TObject*, bool>> Events;
        void Enter(TObject* S) { Events.push_back({S, true}); }
        void Leave(TObject* S) { Events.push_back({S, false}); }
    } R;
    // Both controls report to one recorder, so the order between the two is tested as well as the
    // number of events.
    for (TControl* C : std::initializer_list<TControl*>{Panel, Probe}) {
        C->OnMouseEnter = TNotifyEvent::Bind<&Rec::Enter>(&R);
        C->OnMouseLeave = TNotifyEvent::Bind<&Rec::Leave>(&R);
    }
    HWND P = Panel->Handle();
    // The messages are sent directly and nothing is pumped in between, so the position of the real
    // pointer plays no part.
    SendMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(15, 25));   // onto the probe
    SendMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(150, 80));  // off it, still on the panel
    EXPECT_EQ(MouseControl(), Panel);
    SendMessageW(P, WM_MOUSELEAVE, 0, 0);                   // out of the window
    // Going straight onto the probe does not enter the panel. The panel is entered only when the
    // mouse moves off the probe, and after the probe has been left.
    std::vector<std::pair<TObject*, bool>> Want{{Probe, true}, {Probe, false}, {Panel, true}, {Panel, false}};
    EXPECT_EQ(R.Events, Want);
    EXPECT_EQ(MouseControl(), nullptr);
    delete F;
}

TEST_F(FormLib, SetCursorShowsTheScreenCursorOrTheControlsOwn)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    HWND Host = MakeForeignWindow();
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();
    Probe->SetCursor(crHandPoint);
    // WM_SETCURSOR carries no position, so the real pointer is moved first. The result is 1 when
    // the library set a cursor and 0 when it left that to the window.
    auto SetCursorAt = [&](TPoint Client) {
        TPoint S = Panel->ClientToScreen(Client);
        SetCursorPos(S.X, S.Y);
        return SendMessageW(P, WM_SETCURSOR, WPARAM(P), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint)) << "the light-weight child's cursor";
    EXPECT_EQ(SetCursorAt({150, 80}), 0) << "crDefault everywhere else: the window's default handling";
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass)) << "the screen's cursor wins over the control's";
    // Going back to crDefault lifts the screen's override, and the probe's own cursor must show
    // again.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
    delete F;
    DestroyWindow(Host);
}

TEST_F(FormLib, ControlAtPosSearchesLevelsAsAsked)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    TPoint OnProbe{15, 25}, OnPanel{150, 80};
    // The three flags admit disabled controls, admit windowed ones, and let the search go down
    // into children.
    struct Case {
        TPoint Pos;
        bool AllowDisabled, AllowWin, AllLevels;
        TControl* Want;
    } Cases[] = {
        {OnProbe, false, false, false, nullptr},   // only windowed children here
        {OnProbe, false, true, false, Panel},
        {OnProbe, false, true, true, Probe},
        {OnPanel, false, true, true, Panel},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(F->ControlAtPos(C.Pos, C.AllowDisabled, C.AllowWin, C.AllLevels), C.Want) << (&C - Cases);
    // A disabled probe is passed over and the search falls back to the panel beneath it, unless
    // disabled controls are admitted.
    Probe->SetEnabled(false);
    EXPECT_EQ(F->ControlAtPos(OnProbe, false, true, true), Panel);
    EXPECT_EQ(F->ControlAtPos(OnProbe, true, true, true), Probe);
    delete F;
}

// However a window ends, its handle no longer leads to its control, and a
// window made afterwards (the system may hand out the same value again)
// leads to its own control only.
TEST_F(FormLib, AnEndedWindowsHandleNoLongerFindsItsControl)
{
    // A plain function pointer suffices because the lambdas capture nothing, and it can be
    // compared later to tell which ending ran.
    struct Ending {
        const char* Name;
        void (*End)(TBox* Box, HWND Host);
    };
    const Ending Endings[] = {
        {"DestroyHandle", [](TBox* Box, HWND) { Box->DestroyHandle(); }},
        {"DestroyWindow on the control's window", [](TBox* Box, HWND) { DestroyWindow(Box->Handle()); }},
        {"the parent window's end", [](TBox*, HWND Host) { DestroyWindow(Host); }},
        {"the control's deletion", [](TBox* Box, HWND) { delete Box; }},
    };
    for (const Ending& E : Endings) {
        SCOPED_TRACE(E.Name);
        HWND Host = MakeForeignWindow();
        ASSERT_TRUE(Host);
        auto* Box = new TBox(nullptr);
        Box->SetBounds(0, 0, 50, 40);
        Box->SetParentWindow(Host);
        HWND H = Box->Handle();
        ASSERT_EQ(FindControl(H), Box);
        E.End(Box, Host);
        EXPECT_FALSE(IsWindow(H));
        EXPECT_EQ(FindControl(H), nullptr);
        // Box is a dangling pointer after the deletion case and must not be touched again. The
        // comparison relies on that case staying the fourth entry of the table.
        bool Deleted = E.End == Endings[3].End;
        if (!Deleted) {
            EXPECT_FALSE(Box->HandleAllocated()) << "the control knows its window is gone";
        }

        // New windows, of ours and a foreign one, find only what is theirs.
        HWND Host2 = IsWindow(Host) ? Host : MakeForeignWindow();
        // Other gets its window while the old box still exists, so a stale entry left by the old
        // one would show up here.
        auto* Other = new TBox(nullptr);
        Other->SetBounds(0, 0, 50, 40);
        Other->SetParentWindow(Host2);
        HWND H2 = Other->Handle();
        EXPECT_EQ(FindControl(H2), Other);
        // The window class ForeignHost must be registered by now; the window has no control behind
        // it, so the lookup has to give null.
        HWND Plain = CreateWindowExW(0, L"ForeignHost", L"plain", WS_CHILD, 0, 0, 10, 10, Host2, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        EXPECT_EQ(FindControl(Plain), nullptr);
        if (!Deleted) {
            // The old control letting go of its old handle value leaves the
            // newer window's entry alone.
            Box->DestroyHandle();
            delete Box;
        }
        // Checked after the old box has been destroyed as well: its cleanup must not remove an
        // entry that now belongs to Other.
        EXPECT_EQ(FindControl(H2), Other);
        delete Other;
        EXPECT_EQ(FindControl(H2), nullptr);
        DestroyWindow(Host2);
        if (Host2 != Host) DestroyWindow(Host);
    }
}
