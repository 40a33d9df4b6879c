// The popup menus' owner drawing, dragging out, F1 help, touch settings and
// pan, scrolling by moving pixels, main-menu commands, the activation given
// back, the mouse move of a released window, and the menu bar's styles: on
// real windows with real input under Wine.
#include "MenuTestSupport.h"

#include "controls/Numb.h"
#include "controls/QuickPaint.h"
#include "formlib/Forms.h"
#include "graphics/DIBColors.h"
#include "menus/NewMenu.h"
#include "support/PaintRootPanel.h"
#include "support/TouchFake.h"
#include "display/QuickDispMetrics.h"

#include <memory>

using namespace menutest;

namespace {

// These tests open real popup menus and act on them from TScript steps, because Popup and PopupAt
// return only after the menu has closed. A step sends input or reads pixels, offsets and windows
// into locals, and the checks follow when the loop has ended. Anything that belongs to a menu
// window is therefore copied before the step that closes it. Small log objects bound to the events
// record what the handlers were given. The last test needs no menu loop: it paints a menu bar into
// a bitmap and reads the colours there. Global settings and hooks that a test replaces are put
// back at its end.
TQuickMenuItem* AddItem(TMenuItem* Parent, const wchar_t* Caption)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
}

// The script waits Ms milliseconds, the menu's loop running.
void Pause(TScript& S, DWORD Ms)
{
    // Both steps run after this function has returned, so they share the mark on the heap. It is
    // taken when the script gets there, not when the script is built.
    auto Start = std::make_shared<DWORD>(0);
    S.Then("mark the time", [Start] { *Start = GetTickCount(); });
    // The limit lies 3 seconds beyond the pause, so a pause of 60 ms fails only after 3060 ms.
    S.WaitFor("a pause", [Start, Ms] { return GetTickCount() - *Start >= Ms; }, Ms + 3000);
}

TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

COLORREF WindowPixel(HWND W, POINT Screen)
{
    // Screen is this function's own copy, so the caller's point stays in screen coordinates.
    ScreenToClient(W, &Screen);
    HDC DC = GetDC(W);
    const COLORREF C = GetPixel(DC, Screen.x, Screen.y);
    ReleaseDC(W, DC);
    return C;
}

class PopupFeatures : public TMenuHostTest {};

// What the owners of drawn items saw and drew.
struct TOwnerLog : TObject {
    // A start value that differs from the state the test expects, so a handler that was not called
    // fails the check.
    TOwnerDrawState AdvancedState = 0xFFFF;
    // -1 means not drawn, 0 drawn without the highlight, 1 drawn with it.
    int Simple = -1;   // the selected flag
    TRect AdvancedRect{};
    void Advanced(TObject*, TCanvas* C, TRect T, TOwnerDrawState State)
    {
        AdvancedState = State;
        AdvancedRect = T;
        // Far beyond the item: the window's clip keeps it to the item.
        C->Brush()->SetColor(TColor(0x0000FF));
        C->FillRect(TRect{T.Left - 200, T.Top - 200, T.Right + 200, T.Bottom + 200});
    }
    void Plain(TObject*, TCanvas* C, TRect T, bool Selected)
    {
        Simple = Selected ? 1 : 0;
        C->Brush()->SetColor(TColor(0x00FF00));
        C->FillRect(T);
    }
};

TEST_F(PopupFeatures, OwnersDrawTheirItemsOnTheWindowsCanvasInsideTheItem)
{
    TQuickPopupMenu Menu(nullptr);
    TOwnerLog Log;
    TQuickMenuItem* Advanced = AddItem(Menu.Items(), L"Advanced");
    TQuickMenuItem* Plain = AddItem(Menu.Items(), L"Plain drawn");
    TQuickMenuItem* Ordinary = AddItem(Menu.Items(), L"Ordinary");
    Advanced->SetDefault(true);
    Advanced->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent::Bind<&TOwnerLog::Advanced>(&Log);
    Plain->OnDrawItem = TMenuDrawItemEvent::Bind<&TOwnerLog::Plain>(&Log);
    COLORREF A = 0, P = 0, O = 0, Below = 0;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
    Script.Then("read", [&] {
        TQuickPopupMenuWindow* W = Menu.Window(0);
        // The pixels are read right after this, so the items must have been painted by their
        // owners first.
        W->Repaint();
        const TPoint CA = Centre(W->ItemScreenRect(Advanced)), CP = Centre(W->ItemScreenRect(Plain));
        const TPoint CO = Centre(W->ItemScreenRect(Ordinary));
        A = WindowPixel(W->Handle(), POINT{CA.X, CA.Y});
        P = WindowPixel(W->Handle(), POINT{CP.X, CP.Y});
        // Two places in Ordinary, above its middle and on its last row, show whether Advanced's
        // oversized fill spread over it.
        O = WindowPixel(W->Handle(), POINT{CO.X, CO.Y - 3});
        Below = WindowPixel(W->Handle(), POINT{CO.X, W->ItemScreenRect(Ordinary).Bottom - 1});
        Menu.CloseWindow(nullptr);
    });
    Script.RunPopup(&Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // The default item is the highlighted one.
    EXPECT_EQ(Log.AdvancedState, TOwnerDrawState(odSelected | odDefault));
    // 0 and not -1: Plain's owner was called, and its item was not highlighted.
    EXPECT_EQ(Log.Simple, 0);
    EXPECT_EQ(A, COLORREF(0x0000FF));
    EXPECT_EQ(P, COLORREF(0x00FF00));
    EXPECT_NE(O, COLORREF(0x0000FF)) << "the owner drew outside its item";
    EXPECT_NE(Below, COLORREF(0x0000FF));
    EXPECT_GT(Log.AdvancedRect.Width(), 0);
}

// What a dragged item's click saw of the drag.
struct TDragLog : TObject {
    TQuickPopupMenu* Menu = nullptr;
    int Clicks = 0;
    bool ByDrag = false;
    int ImageW = -1, ImageH = -1;
    TQuickPopupMenuWindow* Window = nullptr;
    TPoint Offset{};
    void Clicked(TObject*)
    {
        ++Clicks;
        // The menu's drag state is copied during the click, which shows what a click handler can
        // rely on at that moment.
        ByDrag = Menu->OpenedByDrag();
        ImageW = Menu->DragImage().Width();
        ImageH = Menu->DragImage().Height();
        Window = Menu->DragWindow();
        Offset = Menu->DragOffset();
    }
};

TEST_F(PopupFeatures, ADraggableItemDraggedOutIsUsedWithItsPictureAndWindow)
{
    // The input is the same in both rounds and only the flag differs, so a difference in the
    // outcome comes from the flag.
    for (bool Draggable : {true, false}) {
        SCOPED_TRACE(Draggable);
        TQuickPopupMenu Menu(nullptr);
        TDragLog Log;
        Log.Menu = &Menu;
        AddItem(Menu.Items(), L"First");
        TQuickMenuItem* Item = AddItem(Menu.Items(), L"A draggable item");
        AddItem(Menu.Items(), L"Last");
        if (Draggable) Item->Flags = qmfDraggable;
        Item->OnClick = TNotifyEvent::Bind<&TDragLog::Clicked>(&Log);
        TRect R{};
        TPoint Press{};
        TQuickPopupMenuWindow* Opened = nullptr;
        bool OpenAfterSmallMove = false, OpenAfterLongMove = false;
        TScript Script;
        Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
        Script.Then("hover the item", [&] {
            Opened = Menu.Window(0);
            R = Opened->ItemScreenRect(Item);
            Press = TPoint{R.Left + 20, (R.Top + R.Bottom) / 2};
            MoveMouseTo(Press.X, Press.Y);
        });
        // The press waits until the menu has taken up the pointer's move, so that it lands on a
        // highlighted item.
        Script.WaitFor("the item is hot", [&] { return Menu.WindowCount() == 1 && Opened->HotItem() == Item; });
        Script.Then("press, move a little", [&] {
            MouseButton(MOUSEEVENTF_LEFTDOWN);
            // 5 pixels from the press is too little to start a drag; the later move to 30 pixels
            // is enough.
            MoveMouseTo(Press.X + 5, Press.Y + 1);
        });
        Pause(Script, 60);
        Script.Then("move on", [&] {
            // Read after the pause, when the menu's loop has had time to handle the small move.
            OpenAfterSmallMove = Menu.IsOpen();
            MoveMouseTo(Press.X + 30, Press.Y + 2);
        });
        Pause(Script, 60);
        Script.Then("release", [&] {
            OpenAfterLongMove = Menu.IsOpen();
            MouseButton(MOUSEEVENTF_LEFTUP);
        });
        Script.WaitFor("the menu closes", [&] { return !Menu.IsOpen(); });
        Script.RunPopup(&Menu, 100, 100);
        EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
        PumpFor(30);
        EXPECT_TRUE(OpenAfterSmallMove);
        // One click in either round: the draggable item is used by the drag and not again by the
        // release, the plain one by the release.
        EXPECT_EQ(Log.Clicks, 1);
        if (Draggable) {
            EXPECT_FALSE(OpenAfterLongMove) << "the drag uses the item at once";
            EXPECT_TRUE(Log.ByDrag);
            EXPECT_EQ(Log.ImageW, R.Width());
            EXPECT_EQ(Log.ImageH, R.Height());
            EXPECT_EQ(Log.Window, Opened);
            // The pointer's place in the picture, counted from (1, 1).
            EXPECT_EQ(Log.Offset.X, Press.X + 30 - R.Left + 1);
            // The press was at R.Left + 20, so X comes to 20 + 30 + 1 = 51. Y is half the item's
            // height, plus 2 for the move and 1 for the origin.
            EXPECT_EQ(Log.Offset.Y, Press.Y + 2 - R.Top + 1);
            // Closed, not released: it stays for the drag.
            PumpFor(30);
            // This stops the test on a mismatch, because Opened is used next and would point to a
            // freed window if the menu had let it go.
            ASSERT_EQ(Menu.DragWindow(), Opened);
            EXPECT_TRUE(IsWindow(Opened->Handle()));
            EXPECT_FALSE(IsWindowVisible(Opened->Handle()));
        } else {
            EXPECT_TRUE(OpenAfterLongMove) << "a plain item is no drag";
            EXPECT_FALSE(Log.ByDrag);
            // A plain item's click finds no window kept for a drag.
            EXPECT_EQ(Log.Window, nullptr);
        }
    }
}

struct THelpLog : TObject {
    std::vector<std::pair<uint16_t, intptr_t>> Calls;
    void Help(uint16_t Command, intptr_t Data, bool&, bool& Handled)
    {
        Calls.push_back({Command, Data});
        // Tells the caller that the handler has dealt with the request.
        Handled = true;
    }
};

// F1 asks the application's help for the highlighted item's context, its
// nearest ancestor's, or the menu's own; not with a shift key down.
TEST_F(PopupFeatures, F1AsksTheApplicationsHelpForTheHighlightedItemsContext)
{
    // A context of 0 means none is set and passes the question on to the parent and then to the
    // menu. With 0, 5 and 3 the answer is 5. An empty Expected means that no help call may come.
    struct TCase {
        const char* What;
        int ItemContext, ParentContext, MenuContext;
        bool Shift;
        std::vector<intptr_t> Expected;
    };
    const TCase Cases[] = {
        {"the item's own", 7, 5, 3, false, {7}},
        {"the parent item's", 0, 5, 3, false, {5}},
        {"the menu's", 0, 0, 3, false, {3}},
        {"shift held: none", 7, 5, 3, true, {}},
    };
    THelpLog Log;
    // The application outlives Log, so the handler has to be taken off again at the end of the
    // test.
    Application->OnHelp = THelpEvent::Bind<&THelpLog::Help>(&Log);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Log.Calls.clear();
        TQuickPopupMenu Menu(nullptr);
        Menu.HelpContext = C.MenuContext;
        TQuickMenuItem* Parent = AddItem(Menu.Items(), L"Parent");
        Parent->SetHelpContext(C.ParentContext);
        TQuickMenuItem* Item = AddItem(Parent, L"Item");
        Item->SetHelpContext(C.ItemContext);
        TScript Script;
        Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
        Script.Then("into the submenu", [&] {
            // Down highlights Parent and right opens its submenu. The next step needs another down
            // to reach Item.
            PressKey(VK_DOWN);
            PressKey(VK_RIGHT);
        });
        Script.WaitFor("the submenu opens", [&] { return Menu.WindowCount() == 2; });
        Script.Then("down, F1", [&] {
            PressKey(VK_DOWN);
            // The key goes down and up within one step, so a held shift cannot carry over into the
            // next case.
            if (C.Shift) Key(VK_SHIFT, true);
            PressKey(VK_F1);
            if (C.Shift) Key(VK_SHIFT, false);
        });
        // A fixed pause, because the case with shift expects no call and so has no event to wait
        // for.
        Pause(Script, 100);
        Script.Then("close", [&] { Menu.CloseWindow(nullptr); });
        Script.RunPopup(&Menu, 100, 100);
        EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
        std::vector<intptr_t> Got;
        for (auto& [Command, Data] : Log.Calls) {
            EXPECT_EQ(Command, HELP_CONTEXT);
            Got.push_back(Data);
        }
        EXPECT_EQ(Got, C.Expected);
    }
    Application->OnHelp = {};
}

// A menu of 400 items: its columns are wider than the screen and scroll.
std::unique_ptr<TQuickPopupMenu> WideMenu()
{
    auto Menu = std::make_unique<TQuickPopupMenu>(nullptr);
    for (int I = 0; I < 400; ++I) AddItem(Menu->Items(), (L"A rather long menu caption " + std::to_wstring(I)).c_str());
    return Menu;
}

// A window with a scroll bar accepts the pan and only the pan, one
// without accepts no gesture; the touch interface is forced off in both.
TEST_F(PopupFeatures, OnlyAScrollingWindowAcceptsThePanAndTheTouchInterfaceStaysOff)
{
    TFakeTouch::Reset();
    // The fake functions must be in place before a menu window is created and asked; the saved set
    // goes back after both rounds.
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(TFakeTouch::Slots());
    for (bool Wide : {false, true}) {
        SCOPED_TRACE(Wide);
        std::unique_ptr<TQuickPopupMenu> Menu = Wide ? WideMenu() : std::make_unique<TQuickPopupMenu>(nullptr);
        if (!Wide) AddItem(Menu->Items(), L"One");
        // Emptied in each round, so that the count of one below belongs to this window alone.
        TFakeTouch::Gestures.clear();
        LRESULT Tablet = 0;
        HWND Window = nullptr;
        TScript Script;
        Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
        Script.Then("ask", [&] {
            // The handle is kept because Window(0) is gone by the time the checks run.
            Window = Menu->Window(0)->Handle();
            SendMessageW(Window, WM_GESTURENOTIFY, 0, 0);
            Tablet = SendMessageW(Window, 0x2CC, 0, MAKELPARAM(200, 200));
            Menu->CloseWindow(nullptr);
        });
        Script.RunPopup(Menu.get(), 100, 100);
        EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
        // The lines below index the first entry, so the test must stop here if nothing was
        // recorded.
        ASSERT_EQ(TFakeTouch::Gestures.size(), 1u);
        EXPECT_EQ(TFakeTouch::Gestures[0].first, Window);
        const GESTURECONFIG& G = TFakeTouch::Gestures[0].second;
        if (Wide) {
            EXPECT_EQ(G.dwID, DWORD(GID_PAN));
            EXPECT_TRUE(G.dwWant & GC_PAN);
            EXPECT_TRUE(G.dwWant & GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY);
            EXPECT_TRUE(G.dwBlock & GC_PAN_WITH_INERTIA) << "the scroll bar's own inertia";
        } else {
            EXPECT_EQ(G.dwID, 0u);
            EXPECT_EQ(G.dwWant, 0u);
            // Without a scroll bar the window names no gesture, wants none and blocks them all.
            EXPECT_EQ(G.dwBlock, DWORD(GC_ALLGESTURES));
        }
        // TABLET_DISABLE_TOUCHUIFORCEON set, TABLET_DISABLE_TOUCHUIFORCEOFF clear.
        EXPECT_TRUE(Tablet & 0x100);
        EXPECT_FALSE(Tablet & 0x200);
    }
    ReplaceOptionalFunctions(Saved);
}

// WM_GESTURE never arrives under Wine: the pan goes to DoGesture with the
// system's records. The columns follow the finger.
TEST_F(PopupFeatures, ThePanGestureScrollsTheColumnsWithTheFinger)
{
    std::unique_ptr<TQuickPopupMenu> Menu = WideMenu();
    // Each value starts as the opposite of what is expected, so a step that did not run cannot
    // pass.
    bool Handled = false, Other = true;
    int32_t Offset = -1;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    Script.Then("pan left by 200", [&] {
        TQuickPopupMenuWindow* W = Menu->Window(0);
        Handled = W->DoGesture({GID_PAN, GF_BEGIN, {500, 300}, 0});
        // The finger goes from 500 to 420, 350 and 300, which is 80 + 70 + 50 = 200 pixels to the
        // left. The small drift in Y must not matter.
        W->DoGesture({GID_PAN, 0, {420, 300}, 0});
        W->DoGesture({GID_PAN, 0, {350, 301}, 0});
        W->DoGesture({GID_PAN, GF_END, {300, 302}, 0});
        Other = W->DoGesture({GID_ZOOM, GF_BEGIN, {300, 300}, 0});
    });
    // The columns may still be moving when the gesture ends. The scroll counts as settled when two
    // ticks in a row read the same offset; asking for more than 0 keeps a scroll that has not
    // begun from passing. Last is a pointer so that the lambda can write through it.
    Script.WaitFor("the scroll settles", [&, Last = std::make_shared<int32_t>(-1)] {
        const int32_t Now = Menu->Window(0)->ScrollOffset();
        const bool Still = Now == *Last && Now > 0;
        *Last = Now;
        return Still;
    });
    Script.Then("read", [&] {
        Offset = Menu->Window(0)->ScrollOffset();
        Menu->CloseWindow(nullptr);
    });
    Script.RunPopup(Menu.get(), 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_TRUE(Handled);
    EXPECT_FALSE(Other) << "other gestures are the system's";
    // Up to 10 of the 200 pixels may be missing.
    EXPECT_GE(Offset, 190);
}

// Reads a row of the window's pixels across its inner area.
std::vector<COLORREF> Row(HWND W, int Y, int From, int To)
{
    std::vector<COLORREF> R;
    HDC DC = GetDC(W);
    // The coordinates are the window's own, and To is left out, so the row holds To - From pixels.
    for (int X = From; X < To; ++X) R.push_back(GetPixel(DC, X, Y));
    ReleaseDC(W, DC);
    return R;
}

// A scroll moves what is shown and leaves only the uncovered strip to be
// painted; the result equals a whole repaint.
TEST_F(PopupFeatures, ScrollingMovesThePixelsAndRepaintsOnlyTheUncoveredStrip)
{
    const int32_t SavedFancy = FancyAnimations;
    FancyAnimations = 0;   // no animation changes pixels between the reads
    // A menu this large could reach the fixture's parking place at (900, 650), where the pointer
    // would highlight an item.
    MoveMouseTo(1000, 762);
    std::unique_ptr<TQuickPopupMenu> Menu = WideMenu();
    RECT Pending{};
    int Inner = 0, Right = 0;
    std::vector<COLORREF> Before, Moved, Whole;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    Script.Then("scroll by 37", [&] {
        TQuickPopupMenuWindow* W = Menu->Window(0);
        const int BW = W->Prop().BorderWidth;
        Inner = BW;
        Right = W->Width() - BW;
        const int Y = W->ItemRecord(0).Top + 3;
        // Finishes any waiting paint first; otherwise the update region read below would hold more
        // than the scroll's own strip.
        UpdateWindow(W->Handle());
        Before = Row(W->Handle(), Y, Inner, Right);
        W->ScrollBar()->SetPosition(37);
        HRGN R = CreateRectRgn(0, 0, 0, 0);
        // Read between the scroll and the next UpdateWindow, which would empty the region. FALSE
        // asks for no erasing of the background.
        GetUpdateRgn(W->Handle(), R, FALSE);
        GetRgnBox(R, &Pending);
        DeleteObject(R);
        UpdateWindow(W->Handle());
        Moved = Row(W->Handle(), Y, Inner, Right);
        // Moved holds shifted pixels with a freshly painted strip. This full repaint at the same
        // offset is the measure for it.
        W->Repaint();
        Whole = Row(W->Handle(), Y, Inner, Right);
        Menu->CloseWindow(nullptr);
    });
    Script.RunPopup(Menu.get(), 100, 100);
    // Put back before the checks, since a failing ASSERT leaves the test at once.
    FancyAnimations = SavedFancy;
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // Exactly the 37 columns from Right - 37 up to Right wait to be painted.
    EXPECT_EQ(Pending.left, Right - 37);
    EXPECT_EQ(Pending.right, Right);
    ASSERT_EQ(Moved.size(), Whole.size());
    EXPECT_TRUE(Moved == Whole) << "the moved pixels differ from a whole repaint";
    EXPECT_FALSE(Before == Whole) << "the columns did not move";
    // What stood at column 37 now stands at column 0, and so on. The last 37 pixels of Whole are
    // new and have no partner in Before.
    EXPECT_TRUE(std::equal(Before.begin() + 37, Before.end(), Whole.begin()));
}

struct TClicks : TObject {
    std::vector<std::wstring> Captions;
    // The cast holds because the handler is bound only to a menu item's OnClick, which passes the
    // item as the sender.
    void Clicked(TObject* S) { Captions.push_back(static_cast<TMenuItem*>(S)->Caption()); }
};

// An item of a main menu owned by a form is clicked through the form's
// window, where the popup list's window knows nothing of it.
TEST_F(PopupFeatures, AMainMenusItemIsClickedThroughItsOwnControl)
{
    auto* Form = new TForm(nullptr);
    Form->SetBounds(600, 100, 200, 100);
    // The click travels through the form's window, so its handle must exist although the form is
    // never shown.
    Form->HandleNeeded();
    auto* Main = new TMenu(Form);
    TClicks Log;
    auto* Top = new TMenuItem(Main);
    Top->SetCaption(L"Top");
    Main->Items()->Add(Top);
    auto* Sub = new TMenuItem(Main);
    Sub->SetCaption(L"Sub");
    Sub->OnClick = TNotifyEvent::Bind<&TClicks::Clicked>(&Log);
    Top->Add(Sub);
    TQuickPopupMenu Menu(nullptr);
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
    Script.Then("use Sub", [&] {
        PressKey(VK_DOWN);
        PressKey(VK_RETURN);
    });
    Script.WaitFor("the menu closes", [&] { return !Menu.IsOpen(); });
    Script.Start();
    // The popup lists the children of Top, an item of another menu. RunPopup opens a menu's own
    // items, so the script is started and stopped by hand here.
    Menu.PopupAt(100, 100, nullptr, Top);
    Script.Stop();
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // Leaves time for a click still in the queue to arrive before the form is deleted.
    PumpFor(30);
    EXPECT_EQ(Log.Captions, std::vector<std::wstring>{L"Sub"});
    delete Form;
}

// Opening a submenu gives the activation back to the window that was
// active when the menu opened.
TEST_F(PopupFeatures, OpeningASubmenuActivatesTheWindowActiveAtTheStartAgain)
{
    TQuickPopupMenu Menu(nullptr);
    TQuickMenuItem* Edit = AddItem(Menu.Items(), L"Edit");
    AddItem(Edit, L"Cut");
    TRecordingWindow Other(300, 300, 200, 100);
    SetActiveWindow(Host->Handle);
    ASSERT_EQ(GetActiveWindow(), Host->Handle);
    HWND StolenBy = nullptr, After = nullptr;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
    Script.Then("another window takes the activation; open the submenu", [&] {
        SetActiveWindow(Other.Handle);
        // Read back to prove that the activation really moved; without that, finding the host
        // active afterwards would show nothing.
        StolenBy = GetActiveWindow();
        // The menu gets these keys although another window is now the active one.
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
    });
    Script.WaitFor("the submenu opens", [&] { return Menu.WindowCount() == 2; });
    Script.Then("read", [&] {
        After = GetActiveWindow();
        Menu.CloseWindow(nullptr);
    });
    Script.RunPopup(&Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_EQ(StolenBy, Other.Handle);
    EXPECT_EQ(After, Host->Handle);
}

// The mouse move waiting when a menu window is released is dropped: the
// window vanishing from under the pointer is no move of the user's.
TEST_F(PopupFeatures, AReleasedWindowDropsOnePendingMouseMove)
{
    TQuickPopupMenu Menu(nullptr);
    TQuickMenuItem* Edit = AddItem(Menu.Items(), L"Edit");
    AddItem(Edit, L"Cut");
    int PendingAfterOne = -1, PendingAfterTwo = -1;
    // Counts the waiting mouse moves without using them up. All are taken out before any is posted
    // again, since posting inside the first loop would feed it without end.
    auto CountMoves = [] {
        int N = 0;
        MSG M;
        std::vector<MSG> Taken;
        while (PeekMessageW(&M, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) Taken.push_back(M), ++N;
        for (const MSG& T : Taken) PostMessageW(T.hwnd, T.message, T.wParam, T.lParam);
        return N;
    };
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu.WindowCount() == 1; });
    Script.Then("open the submenu", [&] {
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
    });
    Script.WaitFor("the submenu opens", [&] { return Menu.WindowCount() == 2; });
    Script.Then("one move waits; the submenu closes", [&] {
        PostMessageW(Host->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(900, 650));
        // Closes the submenu's window only; the first window stays open for the next step.
        Menu.CloseWindow(Menu.Window(1));
        // Counted within the same step, before the menu's loop can dispatch the move.
        PendingAfterOne = CountMoves();
    });
    Script.Then("two moves wait; the menu closes", [&] {
        PostMessageW(Host->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(900, 650));
        // Of these two moves one is dropped with the released window, which leaves one.
        PostMessageW(Host->Handle, WM_MOUSEMOVE, 0, MAKELPARAM(901, 650));
        Menu.CloseWindow(nullptr);
        PendingAfterTwo = CountMoves();
        MSG M;
        // Clears the remaining move, so that it does not reach the host's window later.
        while (PeekMessageW(&M, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        }
    });
    Script.RunPopup(&Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_EQ(PendingAfterOne, 0);
    EXPECT_EQ(PendingAfterTwo, 1);
}

// The menu bar's styles, read from its bitmap over a known ground, and
// OnPaint drawing each entry of an owner-drawn bar.
struct TBarPaintLog : TObject {
    TNewMenu* Bar = nullptr;
    std::vector<std::wstring> Texts;
    std::vector<bool> Selected;
    void Paint(TObject*, const TNewMenuItem& E)
    {
        // The text is copied, so the log does not depend on the entry after the call.
        Texts.push_back(*E.Text);
        Selected.push_back(E.Selected);
        Bar->PaintTarget()->FillRect(TRect{E.Left, 0, E.Right, Bar->Height()}, 0xFFFF00FFu, 256);
    }
};

// Two pixels (0xRRGGBB) within a rounding step in every channel.
bool Near(uint32_t A, uint32_t B)
{
    // Each channel may differ by up to 2: 0x224060 is near 0x204060, while 0x234060 is not.
    for (int Shift : {0, 8, 16})
        if (std::abs(int(A >> Shift & 0xFF) - int(B >> Shift & 0xFF)) > 2) return false;
    return true;
}

TEST(MenuBarStyles, EachStylePaintsItsLookAndOwnerDrawingCallsOnPaint)
{
    // This test does not use the fixture, so it has to run the start-ups itself.
    ASSERT_TRUE(RunModuleStartups());
    auto* Form = new TForm(nullptr);
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetBounds(50, 50, 500, 100);
    // The panel gives the bar a known ground colour, which the transparent style must let through.
    auto* Panel = new TPaintRootPanel(Form, 0xFF204060u);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 500, 100);
    auto* Bar = new TNewMenu(Form);
    Bar->SetParent(Panel);
    Bar->SetBounds(0, 0, 480, 24);
    Bar->SetColor(TColor(0xC0C0C0));
    auto* Menu = new TQuickPopupMenu(Form);
    for (const wchar_t* C : {L"&File", L"&Edit", L"&Help"}) AddItem(AddItem(Menu->Items(), C), L"Item");
    Bar->SetMirrorMenu(Menu);
    Form->Show();
    // With entry 1 selected, a single painting shows both looks: entry 0 idle and entry 1
    // highlighted.
    Bar->SelectEntry(1);
    const uint32_t Ground = 0x204060, Face = 0xC0C0C0, Hot = SharedMenuProp->HotColor;
    // The menu's colours are in blue-green-red order and the bitmap's in red-green-blue; the mask
    // drops the top byte, as Read does.
    const auto Rgb = [](uint32_t BGR) { return MenuPixel(BGR) & 0xFFFFFF; };
    struct TCase {
        TNewMenuStyle Style;
        // The colours expected at row 1 and at row 23, the last row of a bar 24 pixels high.
        uint32_t IdleTop, IdleFoot, SelectedTop, SelectedFoot;
    };
    const uint32_t Line = ChannelAdd(Face, -40);
    // The highlight at 160/256 over the ground, channel by channel.
    uint32_t Veiled = 0;
    for (int Shift : {0, 8, 16}) {
        // Signed, because the highlight may be darker than the ground. A ground channel of 32
        // under a highlight of 232 gives 32 + 200 * 160 / 256 = 157.
        const int G = int(Ground >> Shift & 0xFF), H = int(Rgb(Hot) >> Shift & 0xFF);
        Veiled |= uint32_t(G + (H - G) * 160 / 256) << Shift;
    }
    const TCase Cases[] = {
        {CS_Normal, Rgb(Face), Rgb(Line), Rgb(Hot), Rgb(Hot)},
        {CS_Sober, Rgb(Face), Rgb(Face), Rgb(Face), Rgb(Hot)},
        {CS_Transparent, Ground, Ground, Veiled, Veiled},
    };
    TDIB B(500, 100, 32, false);
    auto Read = [&](int X, int Y) { return B.GetPixel(X, Y) & 0xFFFFFF; };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        Bar->SetStyle(C.Style);
        PaintControlToDIB(Panel, B, 0, 0);
        const int Idle = Bar->Entry(0).Left + 4, Sel = Bar->Entry(1).Left + 4;
        EXPECT_EQ(Read(Idle, 1), C.IdleTop);
        EXPECT_EQ(Read(Idle, 23), C.IdleFoot);
        // The selected entry may be a blend, so it is compared with a small tolerance; the idle
        // colours must match exactly.
        EXPECT_TRUE(Near(Read(Sel, 1), C.SelectedTop)) << std::hex << Read(Sel, 1);
        EXPECT_TRUE(Near(Read(Sel, 23), C.SelectedFoot)) << std::hex << Read(Sel, 23);
    }
    TBarPaintLog Log;
    Log.Bar = Bar;
    Bar->OnPaint = TNewMenuPaintEvent::Bind<&TBarPaintLog::Paint>(&Log);
    Bar->SetStyle(CS_OwnerDraw);
    PaintControlToDIB(Panel, B, 0, 0);
    // The handler gets the captions in capitals and without the ampersand: "&File" arrives as
    // "FILE".
    EXPECT_EQ(Log.Texts, (std::vector<std::wstring>{L"FILE", L"EDIT", L"HELP"}));
    EXPECT_EQ(Log.Selected, (std::vector<bool>{false, true, false}));
    // The handler's own fill, 0xFFFF00FF, is found in the bitmap without its top byte.
    EXPECT_EQ(Read(Bar->Entry(2).Left + 4, 10), 0xFF00FFu);
    // Frees the bar while Log still exists, so the bound handler never outlives its object.
    delete Form;
    PumpMessages();
}

}  // namespace
