// Command 23: the host steering a popup menu that the editor opened, while
// the menu's modal loop runs, from messages that loop dispatches.
#include "formlib/Application.h"
#include "formlib/Forms.h"
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "host/HostStandIn.h"
#include "menus/QuickPopup.h"
#include "plugin/Identities.h"
#include "plugin/TestPlug.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// These lines run a popup menu from the plug-in's editor and drive it with the host's command 23
// while the menu's own loop is running. The test starts one thread timer and pumps messages;
// OpenFromEditor then starts a second timer and enters Popup, whose loop dispatches Navigate. The
// callbacks carry no user data, so they reach the test's state through the global Scene, which
// must be set before the first timer starts. The answers and clicks gathered there are checked
// once the menu has closed.
struct TScene {
    TTestPlug* Plug = nullptr;
    TQuickPopupMenu* Menu = nullptr;
    TMenuItem* Second = nullptr;
    std::vector<intptr_t> Answers;
    int Clicks = 0;
    bool Opened = false;
    void Clicked(TObject*) { ++Clicks; }
};
TScene* Scene = nullptr;

intptr_t HostCommand(TTestPlug* P, int32_t Cmd, intptr_t Index, intptr_t Value)
{
    // Through the slot table, as the host calls it.
    auto* Obj = reinterpret_cast<host::PlugObject*>(static_cast<TVexoPlug*>(P));
    return Obj->Ops->Command(Obj, Cmd, Index, Value);
}

void CALLBACK Navigate(HWND, UINT, UINT_PTR Id, DWORD)
{
    // A tick that comes before the menu is open leaves the timer alive, so the next one tries
    // again.
    if (!Scene->Menu->IsOpen()) return;
    KillTimer(nullptr, Id);
    Scene->Answers.push_back(HostCommand(Scene->Plug, 23, 14, 1));   // down: the first item
    Scene->Answers.push_back(HostCommand(Scene->Plug, 23, 14, 1));   // down: the second
    Scene->Answers.push_back(HostCommand(Scene->Plug, 23, 99, 1));   // no such code
    Scene->Answers.push_back(HostCommand(Scene->Plug, 23, 10, 1));   // enter
}

void CALLBACK OpenFromEditor(HWND, UINT, UINT_PTR Id, DWORD)
{
    KillTimer(nullptr, Id);
    Scene->Opened = true;
    // Started before Popup, because Popup holds this callback until the menu closes.
    SetTimer(nullptr, 0, 30, &Navigate);
    Scene->Menu->Popup(120, 120);
}

TEST(HostNavigate, Command23SteersTheEditorsMenuAndItsHintReachesTheHost)
{
    ASSERT_TRUE(RunModuleStartups());
    SelectedInfo = IdentityKeys[2].Generator;
    host::HostStandIn Host;
    auto* P = new TTestPlug(5, Host.Object());
    ASSERT_EQ(HostCommand(P, 0, 0, reinterpret_cast<intptr_t>(Host.Window())), 0);
    ASSERT_NE(P->EditorForm, nullptr);
    EXPECT_EQ(HostCommand(P, 23, 10, 1), 0) << "no menu is open";

    TScene S;
    Scene = &S;
    S.Plug = P;
    S.Menu = new TQuickPopupMenu(P->EditorForm);
    S.Menu->SetPopupComponent(P->EditorForm);
    for (const wchar_t* C : {L"First", L"Second", L"Third"}) {
        auto* I = new TQuickMenuItem(S.Menu);
        I->SetCaption(C);
        I->OnClick = TNotifyEvent::Bind<&TScene::Clicked>(&S);
        S.Menu->Items()->Add(I);
    }
    S.Second = S.Menu->Items()->Items(1);
    S.Second->SetHint(L"2nd|Picks the second choice");

    SetTimer(nullptr, 0, 10, &OpenFromEditor);
    // The wait also asks for a click, so one delivered after the menu has closed still counts.
    PumpUntil([&] { return S.Opened && !S.Menu->IsOpen() && S.Clicks > 0; }, 3000);
    EXPECT_TRUE(S.Opened);
    EXPECT_FALSE(S.Menu->IsOpen());
    // The two downs and the enter answer 1; the unknown code 99 answers 0.
    const std::vector<intptr_t> Want = {1, 1, 0, 1};
    EXPECT_EQ(S.Answers, Want);
    EXPECT_EQ(S.Clicks, 1);
    bool HintSeen = false;
    for (const host::HintRecord& H : Host.Hints) HintSeen = HintSeen || H.Text == "Picks the second choice";
    EXPECT_TRUE(HintSeen) << "the highlighted item's hint reaches the host's hint bar";

    EXPECT_EQ(HostCommand(P, 0, 0, 0), 0);
    // S ends with this test, so the global must not keep its address.
    Scene = nullptr;
    P->Release();
    RunModuleShutdowns();
}

}  // namespace
