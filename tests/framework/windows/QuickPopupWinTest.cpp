// The toolkit's popup menus on real windows with real input under Wine:
// the nested loop, keys, hover and clicks, the quit request, an owner
// destroyed while the loop runs, and the fades.
#include "MenuTestSupport.h"

#include "controls/Numb.h"
#include "formlib/Forms.h"
#include "system/OptionalFunctions.h"
#include "display/QuickDispMetrics.h"

#include <cstring>
#include <memory>

using namespace menutest;

namespace {

// Keeps captions in the order the clicks arrive, so a test can check both which items ran and in
// what order. Items hold a pointer to the log through their OnClick, so it has to outlive the menu
// it is bound to.
class TClickLog : public TObject {
public:
    // The cast is unchecked, so bind this to menu items and nothing else. The caption goes in with
    // its ampersand, which is why the tests compare against text such as C&lose.
    void Clicked(TObject* Sender) { Clicks.push_back(static_cast<TMenuItem*>(Sender)->Caption()); }
    std::vector<std::wstring> Clicks;
};

// The new item takes Parent as its owner and is then added to it, so callers keep the returned
// pointer for lookups and never delete it. Without a Log the item has no OnClick and leaves no
// trace when used.
TQuickMenuItem* AddItem(TMenuItem* Parent, const wchar_t* Caption, TClickLog* Log = nullptr)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    if (Log) I->OnClick = TNotifyEvent::Bind<&TClickLog::Clicked>(Log);
    Parent->Add(I);
    return I;
}

// File, Edit (Cut, Copy, Paste), -, Close
struct TSampleMenu {
    // Log is declared before Menu, so it already exists when the items are bound to it. The
    // separator gets no pointer of its own; Close is the fourth entry of the top level, and the
    // last one, which the tests reach by going up from nothing.
    explicit TSampleMenu(TComponent* Owner = nullptr) : Menu(new TQuickPopupMenu(Owner))
    {
        File = AddItem(Menu->Items(), L"&File", &Log);
        Edit = AddItem(Menu->Items(), L"&Edit", &Log);
        Cut = AddItem(Edit, L"Cu&t", &Log);
        Copy = AddItem(Edit, L"&Copy", &Log);
        Paste = AddItem(Edit, L"&Paste", &Log);
        AddItem(Menu->Items(), L"-");
        Close = AddItem(Menu->Items(), L"C&lose", &Log);
    }
    ~TSampleMenu()
    {
        // Deleting the menu in the destructor body takes the items away while Log is still alive,
        // as members go after the body. Clear OwnMenu when an owner is to free the menu instead,
        // or it would be freed twice.
        if (OwnMenu) delete Menu;
    }
    TClickLog Log;
    TQuickPopupMenu* Menu;
    bool OwnMenu = true;
    // Borrowed pointers, valid as long as Menu lives.
    TQuickMenuItem *File, *Edit, *Cut, *Copy, *Paste, *Close;
};

class PopupMenus : public TMenuHostTest {};

// Integer halves round towards zero: a rectangle from 100 to 201 has its centre at 150, still
// inside it.
TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

// Down twice goes from no highlight to File and then Edit, Right opens the submenu with nothing
// highlighted yet, and two more Downs go over Cut to Copy. The waits between the keys check each
// stop, so a wrong step is reported where it happens.
TEST_F(PopupMenus, KeysWalkIntoASubmenuAndEnterClicks)
{
    TSampleMenu S;
    TScript Script;
    bool SeamSawIt = false;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("down twice", [&] {
        // Both queries make sense only while the menu is up, so the answer is stored here and
        // checked after the loop.
        SeamSawIt = QuickMenus::IsMenuOpen() && QuickMenus::IsMenuWindow(S.Menu->Window(0));
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
    });
    Script.WaitFor("Edit is hot", [&] { return S.Menu->Window(0)->HotItem() == S.Edit; });
    Script.Then("right", [&] { PressKey(VK_RIGHT); });
    Script.WaitFor("the submenu opens", [&] { return S.Menu->WindowCount() == 2; });
    Script.Then("down", [&] { PressKey(VK_DOWN); });
    Script.WaitFor("Cut is hot", [&] { return S.Menu->Window(1)->HotItem() == S.Cut; });
    Script.Then("down, enter", [&] {
        PressKey(VK_DOWN);
        PressKey(VK_RETURN);
    });
    // The steps above were merely queued. They run from inside the menu's own loop, which RunPopup
    // enters, and control comes back here when the menu has closed.
    Script.RunPopup(S.Menu, 100, 100);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_TRUE(SeamSawIt);
    EXPECT_FALSE(S.Menu->IsOpen());
    EXPECT_EQ(S.Menu->WindowCount(), 0);
    // An item's command arrives as a message of its own, possibly after the loop has ended.
    // Reading the log without pumping first could miss the last click.
    PumpMessages();
    // An assertion, not an expectation: the indexing below would run past the end of a shorter
    // log.
    ASSERT_EQ(S.Log.Clicks.size(), 2u);
    // The submenu's item ran its OnClick, after Edit's own (which fills a
    // submenu before it shows).
    EXPECT_EQ(S.Log.Clicks[0], L"&Edit");
    EXPECT_EQ(S.Log.Clicks[1], L"&Copy");
}

TEST_F(PopupMenus, HoverOpensASubmenuAfterItsDelayAndAClickOutsidePassesOn)
{
    TSampleMenu S;
    TScript Script;
    DWORD HoverAt = 0, OpenedAt = 0;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("hover Edit", [&] {
        const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(S.Edit));
        MoveMouseTo(P.X, P.Y);
        HoverAt = GetTickCount();
    });
    Script.WaitFor("Edit is hot", [&] { return S.Menu->Window(0)->HotItem() == S.Edit; });
    // The condition also notes the time, at the first poll that sees the second window. That makes
    // the measured delay slightly longer than the real one, never shorter.
    Script.WaitFor("the submenu opens on its own", [&] {
        if (S.Menu->WindowCount() < 2) return false;
        OpenedAt = GetTickCount();
        return true;
    });
    Script.Then("click on the host", [&] { ClickAt(700, 500); });
    Script.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // Unsigned subtraction stays right when the tick count wraps. The 40 ms of slack covers the
    // coarse steps of GetTickCount, which could make a correct delay look a little short.
    EXPECT_GE(OpenedAt - HoverAt, DWORD(SubmenuDelay - 40));
    EXPECT_EQ(S.Menu->WindowCount(), 0);
    // Clearing after the loop leaves just what the next pump delivers, so the button message found
    // below was still waiting for the host when the menu closed.
    Host->Messages.clear();
    PumpFor(50);
    // The click that closed the menu reached the window it was meant for.
    EXPECT_TRUE(Host->Received(WM_LBUTTONDOWN));
    // The single entry is Edit's own click, made as its submenu opened; the click outside used no
    // item.
    EXPECT_TRUE(S.Log.Clicks.size() == 1 && S.Log.Clicks[0] == L"&Edit");
}

TEST_F(PopupMenus, HoveringAPlainItemClosesASiblingsSubmenuAfterItsLongerDelay)
{
    TSampleMenu S;
    TScript Script;
    DWORD HoverAt = 0, ClosedAt = 0;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("open Edit's submenu by keys", [&] {
        // The three keys go in without waits because they are handled in order: File, Edit, then
        // Edit's submenu.
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
    });
    Script.WaitFor("two levels", [&] { return S.Menu->WindowCount() == 2; });
    Script.Then("hover File", [&] {
        // File has no submenu, so hovering it asks for Edit's to close without opening another in
        // its place.
        const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(S.File));
        MoveMouseTo(P.X, P.Y);
        HoverAt = GetTickCount();
    });
    Script.WaitFor("the submenu closes on its own", [&] {
        if (S.Menu->WindowCount() != 1) return false;
        ClosedAt = GetTickCount();
        return true;
    });
    Script.Then("escape", [] { PressKey(VK_ESCAPE); });
    Script.WaitFor("closed", [&] { return !S.Menu->IsOpen(); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // Closing waits half as long again as opening. With a SubmenuDelay of 400 the bound would be
    // 400 * 3 / 2 - 40 = 560 ms; multiplying first keeps the half of an odd delay from being lost
    // early.
    EXPECT_GE(ClosedAt - HoverAt, DWORD(SubmenuDelay * 3 / 2 - 40));
}

TEST_F(PopupMenus, ParentLevelsOfTheCurrentOneGetMoreTransparent)
{
    // The mode is a global shared with the other tests, so it is put back as soon as the loop
    // returns, before any expectation.
    const int32_t Saved = MenuTransparencyMode;
    auto* Menu = new TQuickPopupMenu(nullptr);
    TMenuItem* A = AddItem(Menu->Items(), L"A");
    TMenuItem* B = AddItem(A, L"B");
    AddItem(B, L"C");
    int Deepest[3] = {}, Middle[3] = {};
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    Script.Then("open two levels", [&] {
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
        PressKey(VK_DOWN);
    });
    Script.WaitFor("three levels, the deepest current", [&] {
        return Menu->WindowCount() == 3 && Menu->CurrentWindow() == Menu->Window(2);
    });
    Script.Then("read", [&] {
        // The levels are read while they exist, since the windows are gone once the loop ends.
        for (int I = 0; I < 3; ++I) Deepest[I] = Menu->Window(I)->Opacity();
        // B is the item whose submenu is the third level. Hovering it makes the middle level
        // current and leaves the deepest one open, so three windows can still be read.
        const TPoint P = Centre(Menu->Window(1)->ItemScreenRect(B));
        MoveMouseTo(P.X, P.Y);
    });
    Script.WaitFor("the middle level current", [&] { return Menu->CurrentWindow() == Menu->Window(1); });
    Script.Then("read and close", [&] {
        for (int I = 0; I < 3; ++I) Middle[I] = Menu->Window(I)->Opacity();
        // A null window means the whole menu here, which lets RunPopup return.
        Menu->CloseWindow(nullptr);
    });
    // Translucent without composition: the levels take their opacity at once.
    MenuTransparencyMode = 1;
    Script.RunPopup(Menu, 100, 100);
    MenuTransparencyMode = Saved;
    delete Menu;
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // The shared look's opacity was set for a prefix without translucency.
    const int Op = SharedMenuProp->Opacity;
    EXPECT_EQ(Deepest[2], Op);
    // Each level above the current one loses 40. With an Op of 255 and the deepest level current,
    // the three would read 175, 215 and 255 from the top down.
    EXPECT_EQ(Deepest[1], Op - 40);
    EXPECT_EQ(Deepest[0], Op - 80);
    EXPECT_EQ(Middle[2], Op);
    // With the middle level current it regains the full opacity, and the one below it keeps its
    // own: the loss counts levels above the current one, not below.
    EXPECT_EQ(Middle[1], Op);
    EXPECT_EQ(Middle[0], Op - 40);
}

TEST_F(PopupMenus, EatClicksKeepsTheClosingClickAndAClickOnAnItemUsesIt)
{
    TSampleMenu S;
    // Adding the flag to the existing options keeps the defaults, so the eaten click is the one
    // difference from the hover test.
    S.Menu->SetOptions(S.Menu->Options() | poEatClicks);
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("click outside", [&] { ClickAt(700, 500); });
    Script.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
    Script.RunPopup(S.Menu, 100, 100);
    Host->Messages.clear();
    PumpFor(50);
    // The same clear and pump as for a passed click, but here nothing may be left for the host.
    EXPECT_FALSE(Host->Received(WM_LBUTTONDOWN));

    // A script is used up by its run, so the second opening of the same menu gets a new one.
    TScript Second;
    Second.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Second.Then("click Close", [&] {
        const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(S.Close));
        ClickAt(P.X, P.Y);
    });
    Second.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
    Second.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Second.Failures.empty()) << Second.Failures.front();
    PumpMessages();
    // One entry for both openings together: the eaten click outside used no item either.
    ASSERT_EQ(S.Log.Clicks.size(), 1u);
    EXPECT_EQ(S.Log.Clicks[0], L"C&lose");
}

TEST_F(PopupMenus, RightClickOnANoCloseItemKeepsTheMenuOpen)
{
    TSampleMenu S;
    S.File->Flags = qmfNoClose;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    // The release of a right button near the opening point can be taken for the end of the opening
    // press and ignored. Moving well away first makes the click on File count.
    Script.Then("move away from the opening point", [&] { MoveMouseTo(300, 400); });
    Script.Then("right click File", [&] {
        const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(S.File));
        ClickAt(P.X, P.Y, true);
    });
    Script.WaitFor("File is used", [&] {
        PumpMessages();   // the command reaches the dispatch window
        return S.Log.Clicks.size() == 1;
    });
    // The right click has already been logged by now, so this shows that using the item did not
    // close the menu.
    Script.WaitFor("still open", [&] { return S.Menu->IsOpen() && S.Menu->WindowCount() == 1; });
    Script.Then("left click File", [&] {
        const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(S.File));
        ClickAt(P.X, P.Y);
    });
    Script.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    PumpMessages();
    // One click by the right button and one by the left. The same item, with the same flag, closes
    // the menu only for the left one.
    EXPECT_EQ(S.Log.Clicks.size(), 2u);
}

TEST_F(PopupMenus, AcceleratorsHighlightOrUseAndNoClickItemsStayUnused)
{
    TSampleMenu S;
    // Neither caption has an ampersand, so its first letter serves as the key. Two items sharing S
    // make the letter ambiguous, which highlights in turn instead of using.
    TQuickMenuItem* Save = AddItem(S.Menu->Items(), L"Save", &S.Log);
    TQuickMenuItem* Send = AddItem(S.Menu->Items(), L"Send", &S.Log);
    S.Close->Flags = qmfNoClick;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("S", [] { PressKey('S'); });
    Script.WaitFor("Save is hot, not used", [&] { return S.Menu->Window(0)->HotItem() == Save; });
    Script.Then("S again", [] { PressKey('S'); });
    Script.WaitFor("Send is hot", [&] { return S.Menu->Window(0)->HotItem() == Send && S.Menu->IsOpen(); });
    // C&lose is the only item with L, but it is marked "no click".
    Script.Then("L", [] { PressKey('L'); });
    Script.WaitFor("Close is hot, the menu stays", [&] {
        return S.Menu->Window(0)->HotItem() == S.Close && S.Menu->IsOpen();
    });
    Script.Then("enter does nothing either", [] { PressKey(VK_RETURN); });
    Script.WaitFor("still open", [&] { return S.Menu->IsOpen(); });
    // &File is the only item with F: used at once.
    Script.Then("F", [] { PressKey('F'); });
    Script.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    PumpMessages();
    // File alone in the log proves that neither L nor Enter used Close, and that the two presses
    // of S were highlights only.
    ASSERT_EQ(S.Log.Clicks.size(), 1u);
    EXPECT_EQ(S.Log.Clicks[0], L"&File");
}

// A menu opened by a right press: the release of that press does not use
// the item under the pointer, unless the pointer first moved away.
TEST_F(PopupMenus, TheReleaseOfTheOpeningPressIsIgnoredUntilThePointerMoves)
{
    for (bool Moved : {false, true}) {
        SCOPED_TRACE(Moved);
        TSampleMenu S;
        MoveMouseTo(110, 110);
        // The button goes down before the menu exists, so the loop starts with it held. The pump
        // after it lets the press itself be delivered first.
        MouseButton(MOUSEEVENTF_RIGHTDOWN);
        PumpFor(30);
        TScript Script;
        Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
        Script.Then("move over an item", [&] {
            const TPoint P = Centre(S.Menu->Window(0)->ItemScreenRect(Moved ? S.Close : S.File));
            if (Moved) MoveMouseTo(P.X, P.Y);   // far more than 16 pixels away
            else MoveMouseTo(118, P.Y);         // within 16 pixels of the opening point (110, 110)
        });
        // An item is highlighted in both rounds, so the outcome depends on the distance moved and
        // not on whether something was under the pointer.
        Script.WaitFor("an item is hot", [&] { return S.Menu->Window(0)->HotItem() != nullptr; });
        Script.Then("release", [] { MouseButton(MOUSEEVENTF_RIGHTUP); });
        if (Moved) {
            Script.WaitFor("the item is used", [&] { return !S.Menu->IsOpen(); });
        } else {
            Script.WaitFor("a while", [] {
                // The start time must survive between polls, so it is static, with zero meaning
                // not started. It is reset on success so that a later use would time a fresh 150
                // ms.
                static DWORD Start = 0;
                if (!Start) Start = GetTickCount();
                if (GetTickCount() - Start < 150) return false;
                Start = 0;
                return true;
            });
            Script.Then("still open; escape", [&] {
                // Checked inside the loop, after the wait has given the release time to act.
                // Escape then closes the menu without using an item, so the log stays empty.
                EXPECT_TRUE(S.Menu->IsOpen());
                PressKey(VK_ESCAPE);
            });
        }
        Script.RunPopup(S.Menu, 100, 100);
        EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
        PumpMessages();
        EXPECT_EQ(S.Log.Clicks.size(), Moved ? 1u : 0u);
    }
}

TEST_F(PopupMenus, AQuitRequestClosesTheMenuAndStillEndsTheLoop)
{
    TSampleMenu S;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    // No step closes the menu after this: the quit request alone has to end the loop, or RunPopup
    // would not return normally.
    Script.Then("quit", [] { PostQuitMessage(7); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_FALSE(S.Menu->IsOpen());
    EXPECT_FALSE(IsMenuOpen());
    // The host's own loop still sees its quit request.
    MSG M;
    bool Quit = false;
    // Taking WM_QUIT out of the queue also keeps it from ending the loop of a later test. The exit
    // code 7 shows that the request was passed on unchanged.
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE))
        if (M.message == WM_QUIT) {
            Quit = true;
            EXPECT_EQ(M.wParam, 7u);
            break;
        }
    EXPECT_TRUE(Quit);
}

// A menu that never gives its memory back: freed, its bytes are poisoned
// and kept, so that any write after the destruction shows.
class TPoisonedMenu : public TQuickPopupMenu {
public:
    using TQuickPopupMenu::TQuickPopupMenu;
    // The destructor is virtual, so this operator runs even when the owner deletes the menu
    // through a base pointer, and Size covers the whole object. The memory is deliberately kept,
    // so looking at it afterwards is still valid.
    static void operator delete(void* P, size_t Size)
    {
        std::memset(P, 0xA5, Size);
        Freed = P;
        FreedSize = Size;
    }
    // Looks at the most recently freed menu. With nothing freed the size is zero and the answer is
    // true, so callers check Freed first.
    static bool StillPoisoned()
    {
        const auto* B = static_cast<const unsigned char*>(Freed);
        for (size_t I = 0; I < FreedSize; ++I)
            if (B[I] != 0xA5) return false;
        return true;
    }
    static inline void* Freed = nullptr;
    static inline size_t FreedSize = 0;
};

// Tells through an outside flag that its owner has freed it. Gone must be set before that, as the
// destructor writes through it without a check.
class TLiveness : public TComponent {
public:
    using TComponent::TComponent;
    ~TLiveness() override { *Gone = true; }
    bool* Gone = nullptr;
};

TEST_F(PopupMenus, TheOwnerDestroyedFromTheLoopLeavesNothingBehind)
{
    auto* Owner = new TForm(nullptr);
    auto* Menu = new TPoisonedMenu(Owner);
    AddItem(Menu->Items(), L"One");
    AddItem(AddItem(Menu->Items(), L"Two"), L"Deeper");
    bool Gone = false;
    // Owned beside the menu, so its end shows that the form really freed its components during the
    // step.
    auto* Probe = new TLiveness(Owner);
    Probe->Gone = &Gone;
    std::vector<HWND> Windows;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    // End goes to Two, the last item and the one with a submenu, whatever was highlighted before.
    Script.Then("open the submenu", [&] { PressKey(VK_END); PressKey(VK_RIGHT); });
    Script.WaitFor("two levels", [&] { return Menu->WindowCount() == 2; });
    Script.Then("free the owner", [&] {
        // The handles are copied before the delete, because afterwards the menu can no longer be
        // asked for its windows.
        for (int I = 0; I < Menu->WindowCount(); ++I) Windows.push_back(Menu->Window(I)->Handle());
        // The menu dies here while its own loop is still on the call stack. From this point on,
        // neither the loop nor the script may touch it.
        delete Owner;   // the host releasing the instance from a message of the loop
    });
    Script.RunPopup(Menu, 100, 100);
    EXPECT_TRUE(Gone);
    EXPECT_FALSE(IsMenuOpen());
    // Without a freed menu the poison check below would pass on nothing.
    ASSERT_NE(TPoisonedMenu::Freed, nullptr);
    EXPECT_TRUE(TPoisonedMenu::StillPoisoned()) << "the loop wrote into the freed menu";
    PumpMessages();
    ASSERT_EQ(Windows.size(), 2u);
    for (HWND W : Windows) EXPECT_FALSE(IsWindow(W));
    // The next menu opens and closes normally.
    TSampleMenu S;
    TScript Next;
    Next.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Next.Then("escape", [] { PressKey(VK_ESCAPE); });
    Next.RunPopup(S.Menu, 100, 100);
    EXPECT_FALSE(S.Menu->IsOpen());
}

TEST_F(PopupMenus, HostNavigationSteersTheOpenMenu)
{
    EXPECT_FALSE(HostNavigate(10, 1)) << "no menu is open";
    TSampleMenu S;
    S.Close->SetHint(L"Short|Closes the document");
    TScript Script;
    bool Answers[4] = {};
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("navigate", [&] {
        Answers[0] = HostNavigate(1, -1);   // up from nothing: the last item
        // Negated because this code must be refused; that way every entry of Answers is expected
        // to be true.
        Answers[1] = !HostNavigate(12, 1);  // not a navigation code
        Answers[2] = HostNavigate(42, 0);   // a code without a key
    });
    Script.WaitFor("Close is hot", [&] { return S.Menu->Window(0)->HotItem() == S.Close; });
    Script.Then("execute", [&] { Answers[3] = HostNavigate(10, 1); });
    Script.RunPopup(S.Menu, 100, 100);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    for (bool A : Answers) EXPECT_TRUE(A);
    // The part after the bar in the item's hint is the long form, and highlighting the item hands
    // that part to the application.
    EXPECT_EQ(Application->Hint(), L"Closes the document");
    PumpMessages();
    ASSERT_EQ(S.Log.Clicks.size(), 1u);
    EXPECT_EQ(S.Log.Clicks[0], L"C&lose");
}

TEST_F(PopupMenus, AnotherMenuOpeningClosesTheFirst)
{
    TSampleMenu A, B;
    TScript Script;
    Script.WaitFor("A opens", [&] { return A.Menu->WindowCount() == 1; });
    Script.Then("open B from A's loop", [&] {
        // B's own loop runs inside this step; Escape closes it.
        PressKey(VK_ESCAPE);
        // Popup returns only when B has closed, so the Escape had to be queued before the call; a
        // line after it would come too late.
        B.Menu->Popup(300, 300);
    });
    Script.RunPopup(A.Menu, 100, 100);
    // No key or click was meant for A. It is closed because B opened, and its loop ends once this
    // step returns to it.
    EXPECT_FALSE(A.Menu->IsOpen());
    EXPECT_FALSE(B.Menu->IsOpen());
    EXPECT_EQ(A.Menu->WindowCount(), 0);
}

// The window's look and fades with the menu open.
TEST_F(PopupMenus, FadesCompleteWithOneAndWithSeveralStepsPerTick)
{
    const int32_t SavedMode = MenuTransparencyMode;
    for (int Steps : {1, 2, 5}) {
        SCOPED_TRACE(Steps);
        TSampleMenu S;
        TScript Script;
        int Reached = -1;
        bool Between = false;
        Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
        Script.Then("fade", [&] {
            TQuickPopupMenuWindow* W = S.Menu->Window(0);
            // Leaves Reached at -2, apart from the initial -1, so that a missing timer can be told
            // from a step that did not run.
            if (!W->Ticking()) {
                Reached = -2;   // no animation timer: nothing to fade on
                return;
            }
            MenuTransparencyMode = 2;
            // Fixes the starting point, so the fade always covers 155 levels. FadeTo sets the
            // target, and the ticks made by hand below do the moving.
            W->SetOpacity(255);
            W->FadeTo(100);
            W->MenuTick(Steps);
            // After one tick the opacity must lie strictly inside the range, even with five steps
            // at once: it has started but has not jumped to the end.
            Between = W->Opacity() < 255 && W->Opacity() > 100;
            // The comparison is exact, so the fade has to land on its target and not just come
            // near it. The limit of 2000 ticks turns a stalled fade into a failed expectation
            // instead of a hang.
            for (int T = 0; T < 2000 && W->FadeCurrent() != float(W->FadeTarget()); ++T) W->MenuTick(Steps);
            Reached = W->Opacity();
            MenuTransparencyMode = SavedMode;
        });
        Script.Then("close", [&] { S.Menu->CloseWindow(nullptr); });
        Script.RunPopup(S.Menu, 100, 100);
        // Set again in case the step did not reach its own restore.
        MenuTransparencyMode = SavedMode;
        ASSERT_NE(Reached, -2) << "the shared animation timer is missing";
        EXPECT_TRUE(Between);
        EXPECT_EQ(Reached, 100);
    }
}

// Opens the sample menu and reads its window's opacity, back colour and
// the pixel shown inside the frame, right of the last item's text area.
struct TOpenLook {
    // The defaults are values a real reading does not give, so a menu that did not open shows up
    // in the callers' expectations.
    int Opacity = -1;
    COLORREF Pixel = CLR_INVALID;
    uint32_t Back = 0;
};
TOpenLook ReadOpenLook(TSampleMenu& S)
{
    TOpenLook L;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
    Script.Then("read", [&] {
        TQuickPopupMenuWindow* W = S.Menu->Window(0);
        L.Opacity = W->Opacity();
        L.Back = W->Prop().BackColor;
        // Paints now, so the pixel read below belongs to the current look and not to an earlier or
        // pending one.
        W->Repaint();
        HDC DC = GetDC(W->Handle());
        const TRect R = W->ItemScreenRect(S.Close);
        // Three pixels in from the right and two up from the bottom: an item ending at (300, 200)
        // is read at (297, 198). The rectangle is in screen coordinates and GetPixel wants client
        // ones, hence the conversion.
        POINT P{R.Right - 3, R.Bottom - 2};
        ScreenToClient(W->Handle(), &P);
        L.Pixel = GetPixel(DC, P.x, P.y);
        // Released before the close, while the window handle is still valid.
        ReleaseDC(W->Handle(), DC);
        S.Menu->CloseWindow(nullptr);
    });
    Script.RunPopup(S.Menu, 100, 100);
    return L;
}

TEST_F(PopupMenus, WithoutTranslucencyAButtonsLookIsPaintedOpaque)
{
    // A precondition: in another mode the opacity expected below would not hold.
    ASSERT_EQ(MenuTransparencyMode, 0) << "composition is off in the prefix";
    TSampleMenu S;
    struct TRecolour : TObject {
        void Open(TObject* Menu, TObject* W)
        {
            // The colours change as the window opens, so they are in place before ReadOpenLook
            // paints and reads.
            static_cast<TQuickPopupMenu*>(Menu)->SetWindowColorsFromBase(W, TColor(0x404040), TColor(0x806040));
        }
    } Recolour;
    S.Menu->OnOpenWindow = TPopupWindowEvent::Bind<&TRecolour::Open>(&Recolour);
    const TOpenLook L = ReadOpenLook(S);
    EXPECT_EQ(L.Opacity, 255);
    // Both values keep red in the lowest byte, so they compare directly.
    EXPECT_EQ(uint32_t(L.Pixel), L.Back) << "the back colour, not darkened";
}

// The fake below is a plain function and cannot capture anything, so the tests choose its answer
// through this variable.
bool CompositionOn = false;
HRESULT WINAPI FakeComposition(BOOL* On)
{
    *On = CompositionOn;
    return S_OK;
}

// A translucent look: the window's pixels carry its opacity only where the
// desktop composes windows (the composition slot answers on), else they
// stay as painted.
TEST_F(PopupMenus, TranslucentOnlyWhereTheDesktopComposes)
{
    const int32_t SavedMode = MenuTransparencyMode;
    // A copy of the whole table with one slot changed; the other functions go on working, and the
    // replaced table comes back for restoring.
    TOptionalFunctions F = OptionalFunctions;
    F.DwmIsCompositionEnabled = &FakeComposition;
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(F);
    struct THalf : TObject {
        // Sets this one window's look and leaves the shared one alone.
        void Open(TObject*, TObject* W) { static_cast<TQuickPopupMenuWindow*>(W)->Prop().Opacity = 128; }
    } Half;
    for (bool On : {false, true}) {
        SCOPED_TRACE(On);
        CompositionOn = On;
        MenuTransparencyMode = 1;
        TSampleMenu S;
        S.Menu->OnOpenWindow = TPopupWindowEvent::Bind<&THalf::Open>(&Half);
        const TOpenLook L = ReadOpenLook(S);
        const int Opacity = L.Opacity;
        const COLORREF Pixel = L.Pixel;
        const uint32_t Back = L.Back;
        MenuTransparencyMode = SavedMode;
        // Holds in both rounds: the window keeps its opacity value either way, and only the
        // painted pixels differ.
        EXPECT_EQ(Opacity, 128);
        if (On) {
            // Premultiplied: every channel at about half.
            EXPECT_NEAR(int(GetRValue(Pixel)), int(Back & 0xFF) * 128 / 255, 2);
            // Blue sits in the third byte. A channel of 200 should come out as 200 * 128 / 255 =
            // 100, and the tolerance of 2 allows for rounding.
            EXPECT_NEAR(int(GetBValue(Pixel)), int((Back >> 16) & 0xFF) * 128 / 255, 2);
        } else {
            EXPECT_EQ(uint32_t(Pixel), Back);
        }
    }
    // The table is shared by the whole program, so a fake left in it would reach later tests.
    ReplaceOptionalFunctions(Saved);
}

// The used item flies out of the closing menu where the desktop composes:
// its window outlives the menu, shrunk to the item, and goes when its fade
// ends; without composition the window goes with the menu.
TEST_F(PopupMenus, TheUsedItemFliesOutOnlyWhereTheDesktopComposes)
{
    TOptionalFunctions F = OptionalFunctions;
    F.DwmIsCompositionEnabled = &FakeComposition;
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(F);
    for (bool On : {true, false}) {
        SCOPED_TRACE(On);
        CompositionOn = On;
        TSampleMenu S;
        HWND Window = nullptr;
        bool Ticking = false;
        TRect Item{};
        TScript Script;
        Script.WaitFor("the menu opens", [&] { return S.Menu->WindowCount() == 1; });
        Script.Then("use Close", [&] {
            TQuickPopupMenuWindow* W = S.Menu->Window(0);
            // Handle, timer state and item rectangle are taken now, as the menu no longer offers
            // its window once it has closed.
            Window = W->Handle();
            Ticking = W->Ticking();
            Item = W->ItemScreenRect(S.Close);
            // Up from no highlight goes to the last item, which is Close.
            PressKey(VK_UP);
            PressKey(VK_RETURN);
        });
        Script.WaitFor("the menu closes", [&] { return !S.Menu->IsOpen(); });
        Script.RunPopup(S.Menu, 100, 100);
        ASSERT_TRUE(Ticking) << "the shared animation timer is missing";
        // Long enough for the click to be delivered, yet short enough that the flying window has
        // not finished its fade.
        PumpFor(40);
        ASSERT_EQ(S.Log.Clicks.size(), 1u);
        EXPECT_EQ(S.Log.Clicks[0], L"C&lose");
        if (On) {
            ASSERT_TRUE(IsWindow(Window));
            EXPECT_TRUE(IsWindowVisible(Window));
            RECT R;
            GetWindowRect(Window, &R);
            // The window keeps its corner and ends at the item's.
            EXPECT_EQ(R.right, Item.Right);
            EXPECT_EQ(R.bottom, Item.Bottom);
            // The leftover window must let the mouse through to whatever lies beneath it.
            EXPECT_TRUE(GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
            // A deadline, so a fade that does not end fails the check below instead of hanging.
            // The signed difference in the loop keeps working across a wrap of the tick count.
            const DWORD End = GetTickCount() + 3000;
            while (IsWindow(Window) && int(End - GetTickCount()) > 0) PumpFor(20);
        }
        // With composition this holds after the fade; without it, right after the menu has closed.
        EXPECT_FALSE(IsWindow(Window));
    }
    ReplaceOptionalFunctions(Saved);
}

// A menu taller than the work area wraps into columns; wider together than
// the work area, they scroll through the window by its scroll bar, and the
// keys scroll the highlighted item into view.
TEST_F(PopupMenus, ColumnsWiderThanTheWorkAreaScrollTheHighlightIntoView)
{
    auto* Menu = new TQuickPopupMenu(nullptr);
    // Enough items to fill more columns than the screen is wide, with captions long enough to make
    // each column broad.
    for (int I = 0; I < 400; ++I) AddItem(Menu->Items(), (L"A rather long menu caption " + std::to_wstring(I)).c_str());
    bool Shown = false, InView = false, Wrapped = false;
    int Columns = 0, Width = 0;
    int32_t OffsetAtEnd = -1, OffsetAtHome = -1;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    Script.Then("End", [&] {
        TQuickPopupMenuWindow* W = Menu->Window(0);
        Columns = W->ColumnCount();
        Width = W->Width();
        Shown = W->ScrollBar()->Visible();
        // Columns count from zero, so a last item beyond column 0 proves the wrap.
        Wrapped = W->ItemRecord(399).Column > 0;
        PressKey(VK_END);
    });
    Script.WaitFor("the last item is hot", [&] { return Menu->Window(0)->HotItem() == Menu->Items()->Items(399); });
    Script.Then("read, Home", [&] {
        TQuickPopupMenuWindow* W = Menu->Window(0);
        OffsetAtEnd = W->ScrollOffset();
        const TRect R = W->ItemScreenRect(W->HotItem());
        // Only left and right are checked, because columns scroll sideways.
        InView = R.Left >= W->Left() && R.Right <= W->Left() + W->Width();
        PressKey(VK_HOME);
    });
    Script.WaitFor("the first item is hot", [&] { return Menu->Window(0)->HotItem() == Menu->Items()->Items(0); });
    int32_t Margins = 0;
    Script.Then("read, close", [&] {
        OffsetAtHome = Menu->Window(0)->ScrollOffset();
        // Stored for the check after the loop, since the look belongs to a window that closes in
        // this step.
        Margins = Menu->Window(0)->Prop().ItemMargins.Left;
        Menu->CloseWindow(nullptr);
    });
    Script.RunPopup(Menu, 100, 100);
    delete Menu;
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_TRUE(Wrapped);
    EXPECT_GT(Columns, 2);
    // Two pixels less than the screen, so the window has to scroll instead of growing past the
    // edge.
    EXPECT_LE(Width, GetSystemMetrics(SM_CXSCREEN) - 2);
    EXPECT_TRUE(Shown);
    EXPECT_GT(OffsetAtEnd, 0);
    EXPECT_TRUE(InView);
    // Back to the start, but for the item's margins.
    EXPECT_GE(OffsetAtHome, 0);
    // Home brings the first item into view, which need not mean offset 0. With a left margin of 4,
    // anything from 0 to 8 passes.
    EXPECT_LE(OffsetAtHome, 2 * Margins);
}

}  // namespace
