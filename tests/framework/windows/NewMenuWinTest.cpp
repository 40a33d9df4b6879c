// The menu bar on a real form: entries opened by their message, the keys
// that move from one entry's menu to the next, and what any sender of the
// message or an empty bar must not be able to break.
#include "MenuTestSupport.h"

#include "formlib/Forms.h"
#include "menus/NewMenu.h"

#include <memory>
#include <utility>
#include <vector>

using namespace menutest;

namespace {

// These tests put a menu bar on a form, mirror a popup menu's top-level items in it, and open
// entries by sending or posting NM_OPENENTRY with the entry's index. The fixture builds File,
// Edit, a line and Help, which become entries 0 to 3, and leaves the keyboard focus with a
// separate host window. Where a menu really opens, a TScript presses keys from inside the menu's
// loop while the test pumps messages under a deadline. A bar outlives the local menus some tests
// give it, so such a menu must be taken off the bar before it goes.
TQuickMenuItem* Add(TMenuItem* Parent, const wchar_t* Caption)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
}

class MenuBar : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RunModuleStartups()); }
    void SetUp() override
    {
        Host = std::make_unique<THostWindow>(0, 0, 1024, 700);
        Form = new TForm(nullptr);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(50, 50, 500, 300);
        Bar = new TNewMenu(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(0, 0, 500, 24);
        Menu = new TQuickPopupMenu(Form);
        File = Add(Menu->Items(), L"&File");
        Add(File, L"New");
        Add(File, L"Open");
        Edit = Add(Menu->Items(), L"&Edit");
        Add(Edit, L"Cut");
        Add(Menu->Items(), L"-");
        Add(Add(Menu->Items(), L"&Help"), L"About");
        Form->Show();
        Bar->HandleNeeded();
        SetForegroundWindow(Host->Handle);
        SetFocus(Host->Handle);
        MoveMouseTo(900, 650);
        PumpFor(30);
    }
    void TearDown() override
    {
        EXPECT_FALSE(IsMenuOpen());
        // Bar and Menu were created with Form as their owner and are not deleted on their own
        // here.
        delete Form;
        Host.reset();
        PumpMessages();
    }
    std::unique_ptr<THostWindow> Host;
    TForm* Form = nullptr;
    TNewMenu* Bar = nullptr;
    TQuickPopupMenu* Menu = nullptr;
    TQuickMenuItem *File = nullptr, *Edit = nullptr;
};

TEST_F(MenuBar, EntriesMirrorTheVisibleTopLevelItems)
{
    Bar->SetMirrorMenu(Menu);
    ASSERT_EQ(Bar->EntryCount(), 4);
    EXPECT_TRUE(Bar->Entry(2).Line);
    EXPECT_EQ(Bar->Entry(0).Left, 0);
    EXPECT_EQ(Bar->Entry(3).Right, Bar->Width());
    // The entries leave no gaps: each begins where the one before ends, and the last reaches the
    // bar's right edge.
    for (int I = 1; I < 4; ++I) EXPECT_EQ(Bar->Entry(I).Left, Bar->Entry(I - 1).Right);
    EXPECT_FALSE(Bar->SelectEntry(2)) << "a line is never selected";
    EXPECT_TRUE(Bar->SelectEntry(1));
    // The answer tells whether the selection changed, so choosing entry 1 twice gives true and
    // then false, while -1 clears it and gives true.
    EXPECT_FALSE(Bar->SelectEntry(1));
    EXPECT_TRUE(Bar->SelectEntry(-1));
}

TEST_F(MenuBar, TheOpenMessageChecksItsIndex)
{
    Bar->SetMirrorMenu(Menu);
    // 4 is one past the last entry and -1 becomes the largest WPARAM. The low 32 bits of 1 << 40
    // are all zero, so an index cut to 32 bits before the check would pass as entry 0.
    for (WPARAM Bad : {WPARAM(4), WPARAM(-1), WPARAM(1) << 40, WPARAM(100000)}) {
        SendMessageW(Bar->Handle(), NM_OPENENTRY, Bad, 0);
        EXPECT_FALSE(IsMenuOpen());
        EXPECT_FALSE(Bar->Tracking());
    }
}

TEST_F(MenuBar, AnEmptyBarLaysOutAndIgnoresTheArrowKeys)
{
    TQuickPopupMenu Empty(nullptr);
    // A hidden item gets no entry, so this menu has an item and the bar still has none.
    Add(Empty.Items(), L"Hidden")->SetVisible(false);
    Bar->SetMirrorMenu(&Empty);
    EXPECT_EQ(Bar->EntryCount(), 0);
    Bar->SetBounds(0, 0, 300, 24);   // lays the entries out again
    SendMessageW(Bar->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(Bar->Handle(), WM_KEYDOWN, VK_LEFT, 0);
    // Even index 0 is out of range while the bar is empty.
    SendMessageW(Bar->Handle(), NM_OPENENTRY, 0, 0);
    EXPECT_FALSE(IsMenuOpen());
    // Lines only: nothing to move to either.
    TQuickPopupMenu Lines(nullptr);
    Add(Lines.Items(), L"-");
    Add(Lines.Items(), L"-");
    Bar->SetMirrorMenu(&Lines);
    SendMessageW(Bar->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    PumpMessages();
    EXPECT_FALSE(IsMenuOpen());
    // Both local menus are destroyed at the end of this test, before TearDown deletes the bar, so
    // the bar must let go of them first.
    Bar->SetMirrorMenu(nullptr);
}

TEST_F(MenuBar, RightMovesToTheNextEntrysMenu)
{
    Bar->SetMirrorMenu(Menu);
    TScript Script;
    POINT BarOrigin{0, 0};
    ClientToScreen(Bar->Handle(), &BarOrigin);
    bool BelowBar = false;
    Script.WaitFor("File's menu", [&] {
        TQuickPopupMenu* M = ActiveQuickMenu();
        // The window's parent item tells whose menu is showing; a bare check for an open menu
        // would already pass before the key has any effect.
        return M && M->WindowCount() == 1 && M->Window(0)->ParentItem() == File;
    });
    Script.Then("right", [&] {
        // The -1 lets the menu overlap the bar's last pixel row.
        BelowBar = Menu->Window(0)->Top() >= BarOrigin.y + Bar->Height() - 1 && Bar->Tracking() &&
                   Bar->SelectedIndex() == 0;
        PressKey(VK_RIGHT);
    });
    Script.WaitFor("Edit's menu", [&] {
        TQuickPopupMenu* M = ActiveQuickMenu();
        return M && M->WindowCount() == 1 && M->Window(0)->ParentItem() == Edit && Bar->SelectedIndex() == 1;
    });
    // From Edit (1) this press leads to File (0). The second press, two steps further on, wraps
    // from 0 to the last entry, Help (3).
    Script.Then("left twice: past the line to Help", [&] {
        PressKey(VK_LEFT);
    });
    Script.WaitFor("File's menu again", [&] {
        TQuickPopupMenu* M = ActiveQuickMenu();
        return M && M->WindowCount() == 1 && M->Window(0)->ParentItem() == File;
    });
    Script.Then("left", [&] { PressKey(VK_LEFT); });
    Script.WaitFor("Help's menu", [&] {
        TQuickPopupMenu* M = ActiveQuickMenu();
        return M && M->WindowCount() == 1 && Bar->SelectedIndex() == 3;
    });
    Script.Then("escape", [&] { PressKey(VK_ESCAPE); });
    Script.WaitFor("closed", [&] { return !IsMenuOpen(); });
    Script.Start();
    // Posted, not sent: the menu then opens from the pumping below, with the script's timer
    // already running.
    PostMessageW(Bar->Handle(), NM_OPENENTRY, 0, 0);
    // The signed difference to End stays right when the tick count wraps past zero.
    const DWORD End = GetTickCount() + 5000;
    while (!Script.Finished() && int(End - GetTickCount()) > 0) PumpFor(10);
    Script.Stop();
    PumpFor(30);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_TRUE(Script.Finished());
    EXPECT_TRUE(BelowBar);
    EXPECT_FALSE(Bar->Tracking());
    EXPECT_EQ(Bar->SelectedIndex(), -1);
    EXPECT_EQ(ActiveMenuBar(), nullptr);
}

// Records each OnPopup: the entry selected and whether a menu was open.
struct TPopups {
    TNewMenu* Bar = nullptr;
    std::vector<std::pair<int32_t, bool>> Seen;
    bool FreeBar = false;
    void Popup(TObject*)
    {
        Seen.emplace_back(Bar->SelectedIndex(), IsMenuOpen());
        if (FreeBar) {
            // The bar is freed inside its own event, so the code that raised the event must not
            // touch it afterwards.
            delete Bar;
            Bar = nullptr;
        }
    }
};

TEST_F(MenuBar, OnPopupComesBeforeEachEntrysMenuOpens)
{
    Bar->SetMirrorMenu(Menu);
    TPopups Popups;
    Popups.Bar = Bar;
    Bar->OnPopup = TNotifyEvent::Bind<&TPopups::Popup>(&Popups);
    TScript Script;
    Script.WaitFor("Edit's menu", [&] {
        TQuickPopupMenu* M = ActiveQuickMenu();
        return M && M->WindowCount() == 1 && M->Window(0)->ParentItem() == Edit;
    });
    Script.Then("escape", [&] { PressKey(VK_ESCAPE); });
    Script.WaitFor("closed", [&] { return !IsMenuOpen(); });
    Script.Start();
    PostMessageW(Bar->Handle(), NM_OPENENTRY, 1, 0);
    const DWORD End = GetTickCount() + 5000;
    while (!Script.Finished() && int(End - GetTickCount()) > 0) PumpFor(10);
    Script.Stop();
    PumpFor(30);
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    // One call, with entry 1 already selected and no menu open yet.
    EXPECT_EQ(Popups.Seen, (std::vector<std::pair<int32_t, bool>>{{1, false}}));

    // A handler that frees the bar: nothing opens and nothing is left behind.
    Popups.FreeBar = true;
    // The handler runs before this returns, and from then on the fixture's Bar points to a freed
    // control. The checks below use only Popups and the global state.
    SendMessageW(Bar->Handle(), NM_OPENENTRY, 0, 0);
    EXPECT_EQ(Popups.Bar, nullptr);
    EXPECT_FALSE(IsMenuOpen());
    EXPECT_EQ(ActiveMenuBar(), nullptr);
    EXPECT_EQ(Popups.Seen.size(), 2u);
}

}  // namespace
