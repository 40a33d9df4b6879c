// Menu trees, the native menu, popups and shortcuts.
#include "formlib/Menus.h"

#include "FormLibTestSupport.h"

namespace {

// Exercises menu items from the tree down to the native menu and the messages that come back from
// it. AddItem builds the trees, ClickLog records which items fired, and TRecordingPopup stands in
// where a real popup would block the test. Changes are made on the items and then read back
// through Win32 calls, while commands, submenu openings and keys are sent to a window and must
// find their way to the right item. The later tests cover lifetimes: items, menus, controls and
// forms are deleted in different orders, and what remains must hold no stale link.
struct ClickLog {
    std::vector<TObject*> Senders;
    void Hit(TObject* S) { Senders.push_back(S); }
    // The event keeps this log's address, so the log must stay in place for as long as the item
    // can click.
    TNotifyEvent Event() { return TNotifyEvent::Bind<&ClickLog::Hit>(this); }
};

// The item joins the end of Parent, so the order of calls gives the positions that the tests
// check. A caption of just "-" makes a separator line.
TMenuItem* AddItem(TMenuItem* Parent, const std::wstring& Caption)
{
    auto* I = new TMenuItem(nullptr);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
}

// A popup menu that records instead of showing the system's menu, as the
// toolkit's own menus do.
class TRecordingPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> Points;
    TComponent* ComponentSeen = nullptr;
    // The point is set before DoPopup so that an OnPopup handler can already read it. No menu loop
    // runs, so the call returns at once and the test can look at what was recorded.
    void Popup(int X, int Y) override
    {
        SetPopupPoint({X, Y});
        DoPopup(this);
        Points.push_back({X, Y});
        ComponentSeen = PopupComponent();
    }
};

}   // namespace

TEST_F(FormLib, MenuItemTreeKeepsRadioGroupsDefaultsAndChecks)
{
    TPopupMenu Menu(nullptr);
    TMenuItem* Root = Menu.Items();
    TMenuItem* A = AddItem(Root, L"&Alpha");
    TMenuItem* B = AddItem(Root, L"Beta");
    TMenuItem* C = AddItem(Root, L"Gamma");
    TMenuItem* D = AddItem(Root, L"Delta");
    EXPECT_EQ(A->GetParentMenu(), &Menu);
    EXPECT_EQ(Root->Find(L"alpha"), A) << "found without the accelerator mark, case-blind";
    EXPECT_THROW(Root->Add(A), EMenuError);
    // Four items allow no index 9. The refused item has Menu as its owner, since no parent takes
    // it.
    EXPECT_THROW(Root->Insert(9, new TMenuItem(&Menu)), EMenuError);

    for (TMenuItem* I : {A, B, C}) I->SetRadioItem(true);
    // C leaves the group before the checks are set, so checking B last clears A but not C.
    C->SetGroupIndex(1);
    A->SetChecked(true);
    C->SetChecked(true);
    B->SetChecked(true);
    EXPECT_FALSE(A->Checked()) << "same group";
    EXPECT_TRUE(B->Checked());
    EXPECT_TRUE(C->Checked()) << "another group keeps its check";

    // A menu has one default item: marking D takes the mark from A.
    A->SetDefault(true);
    D->SetDefault(true);
    EXPECT_FALSE(A->Default());
    EXPECT_TRUE(D->Default());

    ClickLog Log;
    D->OnClick = Log.Event();
    // With AutoCheck each click flips the check, so two clicks end unchecked. The third click
    // comes while D is disabled and the log stays at two.
    D->SetAutoCheck(true);
    D->Click();
    EXPECT_TRUE(D->Checked());
    D->Click();
    EXPECT_FALSE(D->Checked());
    D->SetEnabled(false);
    D->Click();
    EXPECT_EQ(Log.Senders.size(), 2u) << "a disabled item does not click";

    // Moving D from index 3 to 0 shifts the others up by one, so A goes from 0 to 1.
    D->SetMenuIndex(0);
    EXPECT_EQ(Root->Items(0), D);
    EXPECT_EQ(A->MenuIndex(), 1);
    Root->Delete(0);
    EXPECT_EQ(Root->Count(), 3);
}

TEST_F(FormLib, LineReductionHidesSeparatorsAtTheEdgesAndDoubled)
{
    // In Visible a 1 is a shown item. The first case drops the leading line, the second of the
    // doubled pair and the trailing line. "-Title" is no separator, so the line after it is not at
    // an edge. maParent follows the menu's flag, while an item's own maManual or maAutomatic
    // overrides it.
    struct Case {
        std::vector<const wchar_t*> Captions;
        TMenuItemAutoFlag MenuFlag, ItemFlag;
        const char* Visible;   // one character per item
    } Cases[] = {
        {{L"-", L"A", L"-", L"-", L"B", L"-"}, maAutomatic, maParent, "011010"},
        {{L"-Title", L"-", L"A", L"-"}, maAutomatic, maParent, "1110"},
        {{L"A", L"-", L"-", L"B"}, maManual, maParent, "1111"},
        {{L"A", L"-", L"-", L"B"}, maManual, maAutomatic, "1101"},
        {{L"-", L"A"}, maAutomatic, maManual, "11"},
    };
    for (const Case& C : Cases) {
        TPopupMenu Menu(nullptr);
        Menu.SetAutoLineReduction(C.MenuFlag);
        // The captions go under a submenu, not the root, so that an item's flag and the menu's
        // flag can disagree.
        TMenuItem* Sub = AddItem(Menu.Items(), L"Sub");
        Sub->SetAutoLineReduction(C.ItemFlag);
        for (const wchar_t* Cap : C.Captions) AddItem(Sub, Cap);
        Sub->RethinkLines();
        std::string Seen;
        for (int I = 0; I < Sub->Count(); ++I) Seen += Sub->Items(I)->Visible() ? '1' : '0';
        EXPECT_EQ(Seen, C.Visible) << "case " << (&C - Cases);
    }
    // A hidden item changes what counts as an edge.
    TPopupMenu Menu(nullptr);
    AddItem(Menu.Items(), L"A");
    TMenuItem* Line = AddItem(Menu.Items(), L"-");
    TMenuItem* B = AddItem(Menu.Items(), L"B");
    B->SetVisible(false);
    // With B hidden the line is the last thing showing, so it is hidden too, and true reports that
    // something changed. Once B is back the line separates two items again.
    EXPECT_TRUE(Menu.Items()->RethinkLines());
    EXPECT_FALSE(Line->Visible());
    B->SetVisible(true);
    Menu.Items()->RethinkLines();
    EXPECT_TRUE(Line->Visible());
}

TEST_F(FormLib, NativeMenuShowsTheVisibleTree)
{
    TPopupMenu Menu(nullptr);
    TMenuItem* Root = Menu.Items();
    TMenuItem* Open = AddItem(Root, L"&Open");
    Open->SetShortCut(ShortCut(VK_F5, 0));
    Open->SetDefault(true);
    AddItem(Root, L"-");
    TMenuItem* Off = AddItem(Root, L"Off");
    Off->SetEnabled(false);
    Off->SetBreak(mbBarBreak);
    TMenuItem* Radio = AddItem(Root, L"Radio");
    Radio->SetRadioItem(true);
    Radio->SetChecked(true);
    AddItem(Root, L"Hidden")->SetVisible(false);
    TMenuItem* Sub = AddItem(Root, L"Sub");
    AddItem(Sub, L"Inner");
    AddItem(Root, L"-");

    HMENU M = Menu.GetHandle();
    ASSERT_TRUE(M);
    EXPECT_EQ(Menu.GetHandle(), M) << "kept while nothing changed";
    // Seven items were added and five remain. Native positions therefore skip the hidden item: Sub
    // is at index 5 in the tree but at position 4 here.
    ASSERT_EQ(GetMenuItemCount(M), 5) << "hidden item and trailing line left out";
    wchar_t Text[64];
    GetMenuStringW(M, 0, Text, 64, MF_BYPOSITION);
    EXPECT_STREQ(Text, L"&Open\tF5");
    EXPECT_EQ(GetMenuItemID(M, 0), UINT(Open->Command()));
    // TRUE asks for the default item's position rather than its command number.
    EXPECT_EQ(GetMenuDefaultItem(M, TRUE, 0), 0u);
    EXPECT_TRUE(GetMenuState(M, 1, MF_BYPOSITION) & MF_SEPARATOR);
    UINT OffState = GetMenuState(M, 2, MF_BYPOSITION);
    EXPECT_TRUE(OffState & MF_GRAYED);
    EXPECT_TRUE(OffState & MF_MENUBARBREAK);
    MENUITEMINFOW MI{};
    // Windows checks cbSize to know the structure's version, so it must be set before the call.
    MI.cbSize = sizeof(MI);
    MI.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoW(M, 3, TRUE, &MI);
    EXPECT_TRUE(MI.fType & MFT_RADIOCHECK);
    EXPECT_TRUE(MI.fState & MFS_CHECKED);
    EXPECT_EQ(GetSubMenu(M, 4), Sub->GetHandle());
    EXPECT_EQ(GetMenuItemCount(Sub->GetHandle()), 1);

    Radio->SetChecked(false);
    // The handle is fetched again because a change may replace the native menu, after which M must
    // not be used.
    HMENU Again = Menu.GetHandle();
    EXPECT_FALSE(GetMenuState(Again, 3, MF_BYPOSITION) & MF_CHECKED) << "rebuilt after a change";
    EXPECT_FALSE(GetMenuState(Again, 0, MF_BYPOSITION) & MF_CHECKED);
}

TEST_F(FormLib, CommandsReachTheirItemsThroughTheDispatchWindow)
{
    auto* Menu = new TPopupMenu(nullptr);
    TMenuItem* Save = AddItem(Menu->Items(), L"Save");
    TMenuItem* Sub = AddItem(Menu->Items(), L"Recent");
    AddItem(Sub, L"(none)");
    ClickLog Saves, Fills;
    Save->OnClick = Saves.Event();
    // The submenu's own OnClick fills it before it opens.
    struct Filler {
        TMenuItem* Sub;
        ClickLog* Log;
        void Fill(TObject* S)
        {
            // Clearing first keeps repeated openings from piling up entries: the submenu ends with
            // two items, not three.
            Log->Hit(S);
            Sub->Clear();
            AddItem(Sub, L"one.txt");
            AddItem(Sub, L"two.txt");
        }
    } F{Sub, &Fills};
    Sub->OnClick = TNotifyEvent::Bind<&Filler::Fill>(&F);

    HWND W = GetPopupList()->Window();
    ASSERT_TRUE(IsWindow(W));
    PostMessageW(W, WM_COMMAND, WPARAM(Save->Command()), 0);
    Pump();
    ASSERT_EQ(Saves.Senders.size(), 1u);
    EXPECT_EQ(Saves.Senders[0], Save);

    HMENU SubHandle = Sub->GetHandle();
    ASSERT_TRUE(SubHandle);
    // The last argument is the submenu's position in its parent: Save is 0, Recent is 1.
    SendMessageW(W, WM_INITMENUPOPUP, WPARAM(SubHandle), 1);
    EXPECT_EQ(Fills.Senders.size(), 1u);
    // The count is read from the handle taken before the fill. Windows is already opening that
    // menu, so new items must go into it rather than into a replacement.
    EXPECT_EQ(GetMenuItemCount(SubHandle), 2) << "the open submenu shows what OnClick put in";

    // Numbers are unique and given back when an item dies.
    int Freed = Save->Command();
    delete Save;
    auto* Next = new TMenuItem(nullptr);
    EXPECT_EQ(Next->Command(), Freed);
    EXPECT_NE(Next->Command(), Sub->Command());
    // Next goes too, so the number belongs to no item when the command is posted below.
    delete Next;
    PostMessageW(W, WM_COMMAND, WPARAM(Freed), 0);
    Pump();
    EXPECT_EQ(Saves.Senders.size(), 1u) << "a dead item's number clicks nothing";
    delete Menu;
}

TEST_F(FormLib, PopupRunsOnPopupAtThePointAndReturnsWhenClosed)
{
    TPopupMenu Menu(nullptr);
    AddItem(Menu.Items(), L"Item");
    struct Seen {
        TPopupMenu* Menu;
        // The starting value lies outside the point used, so a handler that never ran would show.
        TPoint Point{-1, -1};
        void Popup(TObject*) { Point = Menu->PopupPoint(); }
    } S{&Menu};
    Menu.OnPopup = TNotifyEvent::Bind<&Seen::Popup>(&S);
    // The menu's own loop dispatches timers: this one closes it.
    UINT_PTR Timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR Id, DWORD) {
        KillTimer(nullptr, Id);
        EndMenu();
    });
    Menu.Popup(120, 130);
    // Covers a Popup that returned before the timer fired; otherwise the timer is already gone.
    KillTimer(nullptr, Timer);
    EXPECT_EQ(S.Point, (TPoint{120, 130})) << "the point is known to OnPopup";
    EXPECT_EQ(Menu.PopupPoint(), (TPoint{120, 130}));
}

TEST_F(FormLib, ContextClickPopsTheControlsMenuAndShortcutsClickItems)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    auto* Menu = new TRecordingPopup(F);
    TMenuItem* Run = AddItem(Menu->Items(), L"Run");
    Run->SetShortCut(ShortCut(VK_F5, 0));
    TMenuItem* Sub = AddItem(Menu->Items(), L"More");
    TMenuItem* Deep = AddItem(Sub, L"Deep");
    Deep->SetShortCut(ShortCut(VK_F6, 0));
    ClickLog Runs, Deeps;
    Run->OnClick = Runs.Event();
    Deep->OnClick = Deeps.Event();
    Probe->SetPopupMenu(Menu);
    Panel->SetPopupMenu(Menu);
    HWND Host = MakeForeignWindow();
    Panel->SetParent(nullptr);
    // The panel now lives in a window that is not a form, so its menu and shortcuts must work
    // without one.
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();

    // Right click on the light-weight probe: its menu, for it, at the point.
    TPoint Scr = Probe->ClientToScreen({3, 4});
    // The message goes to the panel's window because the probe has none of its own; the screen
    // point decides which control is meant.
    SendMessageW(P, WM_CONTEXTMENU, WPARAM(P), MAKELPARAM(Scr.X, Scr.Y));
    ASSERT_EQ(Menu->Points.size(), 1u);
    EXPECT_EQ(Menu->Points[0], Scr);
    EXPECT_EQ(Menu->ComponentSeen, Probe);
    Menu->AutoPopup = false;
    SendMessageW(P, WM_CONTEXTMENU, WPARAM(P), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(Menu->Points.size(), 1u) << "AutoPopup off: no menu";

    // Shortcuts of the focused control's menu take the key.
    SetFocus(P);
    size_t KeysBefore = Panel->Keys.size();
    PostMessageW(P, WM_KEYDOWN, VK_F5, 1);
    PostMessageW(P, WM_KEYDOWN, VK_F6, 1);
    Pump();
    EXPECT_EQ(Runs.Senders.size(), 1u);
    EXPECT_EQ(Deeps.Senders.size(), 1u);
    EXPECT_EQ(Panel->Keys.size(), KeysBefore) << "a used shortcut never reaches KeyDown";
    // F6 now finds no usable shortcut, so it arrives at the panel as an ordinary key and the key
    // count rises by one.
    Sub->SetVisible(false);
    PostMessageW(P, WM_KEYDOWN, VK_F6, 1);
    Pump();
    EXPECT_EQ(Deeps.Senders.size(), 1u) << "a hidden parent hides the shortcut";
    EXPECT_EQ(Panel->Keys.size(), KeysBefore + 1);

    delete Probe;
    EXPECT_EQ(Menu->PopupComponent(), nullptr) << "cleared when the component dies";
    // The form and its controls go before Host, the parent window of the panel's own.
    delete F;
    DestroyWindow(Host);
}

TEST_F(FormLib, ShortCutTextsRoundTrip)
{
    // The modifiers have a fixed order in the text, Ctrl, Shift, Alt, and each text must parse
    // back to the same value.
    struct Case {
        TShortCut SC;
        const wchar_t* Text;
    } Cases[] = {
        {ShortCut('S', ssCtrl), L"Ctrl+S"},
        {ShortCut(VK_F12, ssShift | ssAlt), L"Shift+Alt+F12"},
        {ShortCut(VK_DELETE, 0), L"Del"},
        {ShortCut(VK_RETURN, ssCtrl | ssShift), L"Ctrl+Shift+Enter"},
        {ShortCut('7', 0), L"7"},
        {ShortCut(VK_NEXT, 0), L"PgDn"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.SC), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.SC) << C.SC;
    }
    EXPECT_EQ(TextToShortCut(L"ctrl+s"), ShortCut('S', ssCtrl));
    // An unknown key name voids the whole text: the result is 0, not a bare Ctrl.
    EXPECT_EQ(TextToShortCut(L"Ctrl+Nothing"), 0);
    WORD Key;
    TShiftState Shift;
    ShortCutToKey(ShortCut('Q', ssCtrl | ssShift), Key, Shift);
    EXPECT_EQ(Key, 'Q');
    EXPECT_EQ(Shift, ssCtrl | ssShift);
    EXPECT_TRUE(IsAccel(L'o', L"&Open"));
    // A doubled ampersand is a literal one, so this caption has no accelerator.
    EXPECT_FALSE(IsAccel(L'O', L"&&Open"));
}

TEST_F(FormLib, MainMenuIsAPlainFormsBarAndOutlivesOrLeavesItsWindow)
{
    auto* Menu = new TMainMenu(nullptr);
    TMenuItem* Open = AddItem(Menu->Items(), L"&Open");
    TMenuItem* Sub = AddItem(Menu->Items(), L"&View");
    AddItem(Sub, L"&Zoom");
    ClickLog Opens;
    Open->OnClick = Opens.Event();

    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBounds(40, 40, 300, 200);
    F->SetMenu(Menu);
    // The frame measured before the window counts the bar's first line.
    const int Before = F->ClientHeight();
    F->HandleNeeded();
    EXPECT_EQ(F->ClientHeight(), Before);
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    EXPECT_EQ(F->MenuBar(), Menu);
    EXPECT_EQ(GetMenuItemCount(Menu->Handle()), 2);

    // The bar's command and submenu arrive at the form.
    SendMessageW(F->Handle(), WM_COMMAND, MAKEWPARAM(Open->Command(), 0), 0);
    EXPECT_EQ(Opens.Senders.size(), 1u);
    EXPECT_EQ(SendMessageW(F->Handle(), WM_INITMENUPOPUP, WPARAM(Sub->GetHandle()), 1), 0);

    // The window's end leaves the menu its native menu.
    HMENU Bar = Menu->Handle();
    delete F;
    // Windows destroys a menu still attached to a window being destroyed, so the form has to
    // detach the bar first for this handle to survive.
    EXPECT_TRUE(IsMenu(Bar));
    EXPECT_EQ(Menu->WindowHandle(), nullptr);

    // The menu's end leaves the window without a bar.
    auto* G = TObject::Create<TForm>(nullptr);
    // The same menu serves a second form, which works only if the first one let go of it.
    G->SetMenu(Menu);
    G->HandleNeeded();
    ASSERT_EQ(GetMenu(G->Handle()), Menu->Handle());
    // Measured before the menu dies: the outer size stays the same, so losing the bar must make
    // the client area taller.
    const int WithBar = G->ClientHeight();
    delete Menu;
    EXPECT_EQ(G->Menu(), nullptr);
    EXPECT_EQ(GetMenu(G->Handle()), nullptr);
    EXPECT_GT(G->ClientHeight(), WithBar);
    delete G;
}
