// A button opens the toolkit's menu below itself with its own look, on a
// real press; the keys walk into a submenu and Enter uses the item.
#include "MenuTestSupport.h"

#include "controls/MyTransBtn.h"
#include "forms/WPForms.h"

#include <memory>

using namespace menutest;

namespace {

// One receiver is bound to all the items, so the log shows which ones fired and in what order.
class TClicks : public TObject {
public:
    // The cast is unchecked, so bind this handler to menu items only.
    void Clicked(TObject* Sender) { Log.push_back(static_cast<TMenuItem*>(Sender)->Caption()); }
    std::vector<std::wstring> Log;
};

TQuickMenuItem* Add(TMenuItem* Parent, const wchar_t* Caption, TClicks* C)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    I->OnClick = TNotifyEvent::Bind<&TClicks::Clicked>(C);
    Parent->Add(I);
    return I;
}

TEST(ButtonMenu, APressOnTheButtonOpensTheMenuBelowItAndKeysUseASubmenuItem)
{
    ASSERT_TRUE(RunModuleStartups());
    THostWindow Host(0, 0, 1024, 700);
    auto Form = std::unique_ptr<TCustomWPForm>(TObject::Create<TCustomWPForm>(nullptr));
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetBounds(100, 100, 400, 200);
    auto* Btn = new TQuickBtn(Form.get());
    Btn->SetParent(Form.get());
    Btn->SetBounds(20, 20, 100, 24);
    Btn->SetOptions(BtnOption(tbOwnPopupProp));
    Btn->SetPopupButton(mbLeft);
    Btn->SetPopupAlign(Popup_Bottom);
    TClicks C;
    auto* Menu = new TQuickPopupMenu(Form.get());
    Add(Menu->Items(), L"&File", &C);
    TQuickMenuItem* Edit = Add(Menu->Items(), L"&Edit", &C);
    Add(Edit, L"Cu&t", &C);
    Add(Edit, L"&Copy", &C);
    Btn->SetPopupMenu(Menu);
    Form->Show();
    SetForegroundWindow(Host.Handle);
    SetFocus(Host.Handle);
    PumpFor(50);

    POINT BtnScreen{20, 20};
    ClientToScreen(Form->Handle(), &BtnScreen);
    // Start values that no expectation accepts, so a script that never reaches the reading step
    // fails the test.
    int Top = -1, Left = -1, LookOpacity = -1;
    TPopupAlign Align = Popup_Normal;
    TScript Script;
    Script.WaitFor("the menu opens", [&] { return Menu->WindowCount() == 1; });
    Script.Then("release, down twice, right", [&] {
        // Read position and look while the menu is open; it has closed again by the time the
        // expectations run.
        TQuickPopupMenuWindow* W = Menu->Window(0);
        Top = W->Top();
        Left = W->Left();
        LookOpacity = W->Prop().Opacity;
        Align = Menu->PopupAlign();
        MouseButton(MOUSEEVENTF_LEFTUP);
        // Nothing is selected at first: the first down reaches File, the second Edit, and right
        // opens Edit's submenu.
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
    });
    Script.WaitFor("the submenu opens", [&] { return Menu->WindowCount() == 2; });
    Script.Then("down twice, enter", [&] {
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        PressKey(VK_RETURN);
    });
    Script.WaitFor("the menu closes", [&] { return !Menu->IsOpen(); });
    // Started before the press, so that the first step is already waiting when the menu opens.
    Script.Start();
    MoveMouseTo(BtnScreen.x + 50, BtnScreen.y + 12);
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    // The signed difference survives a wrap of the tick count: 10 ms past the end it is -10, which
    // stops the loop.
    const DWORD End = GetTickCount() + 5000;
    while (!Script.Finished() && int(End - GetTickCount()) > 0) PumpFor(10);
    Script.Stop();
    // Repeats the script's release, because a script that stalled early would leave the button
    // held down for whatever runs next.
    MouseButton(MOUSEEVENTF_LEFTUP);
    PumpFor(50);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(Script.Failures.empty()) << Script.Failures.front();
    EXPECT_EQ(Align, Popup_Bottom);
    // Below the button, at its left edge (within its border).
    EXPECT_NEAR(Top, BtnScreen.y + 24, 3);
    EXPECT_NEAR(Left, BtnScreen.x, 3);
    // The button's own look for its menu.
    EXPECT_EQ(LookOpacity, 236);
    // Two entries from one Enter: opening the submenu fires Edit's own click before Copy's.
    ASSERT_EQ(C.Log.size(), 2u);
    EXPECT_EQ(C.Log[0], L"&Edit");
    EXPECT_EQ(C.Log[1], L"&Copy");
}

}  // namespace
