// The plug-in support form's Icon, HelpFile and OnHelp from its description,
// on its real window: the icon reaches the window, and F1 pressed in its
// body panel passes the form's key routing to OnHelp and then the viewer.
#include "FormsTestSupport.h"

#include "formlib/FormReader.h"
#include "formlib/HelpViewer.h"
#include "formlib/Icon.h"
#include "support/Base64.h"
#include "support/IconFiles.h"
#include "support/Input.h"

#include <memory>
#include <string>

namespace {

// Drives real key input through a plug-in support form and checks who answers F1. The help viewer
// is swapped for a recorder that fills the shared ViewerCalls, while the form's handler fills its
// own Helps, so a test can compare both ends of one key press. The first test builds the form from
// a description and shows it; the second hosts only its body panel in a foreign window, whose
// HostHelps counts requests the form leaves alone. Both put the old viewer functions back after
// the key press.
struct TViewerCall {
    std::wstring File;
    UINT Command;
    DWORD_PTR Data;
};
std::vector<TViewerCall> ViewerCalls;

HWND WINAPI RecordViewer(HWND, const wchar_t* File, UINT Command, DWORD_PTR Data)
{
    // A null File is stored as an empty string, since a std::wstring must not be built from a null
    // pointer.
    ViewerCalls.push_back({File ? File : L"", Command, Data});
    return GetDesktopWindow();
}

class TSupportForm : public TPluginSupportForm {
public:
    using TPluginSupportForm::TPluginSupportForm;
    std::vector<std::pair<uint16_t, intptr_t>> Helps;
    // Leaves both bool references as the caller set them, so the form's default handling decides
    // whether the viewer is called afterwards.
    void Help(uint16_t Command, intptr_t Data, bool&, bool&) { Helps.push_back({Command, Data}); }
};

TEST(SupportFormHelp, TheDescribedIconAndHelpReachTheFormsWindow)
{
    StartFormsModules();
    if (!IsComponentClassRegistered("TSupportForm")) RegisterComponentClass("TSupportForm", "TPluginSupportForm", nullptr);
    // The icon holds a 16 and a 32 pixel image in different colours, so the form has more than one
    // size to choose from.
    const std::string Text = "F: TSupportForm {\n  Width = 300\n  Height = 200\n  HelpFile = \"synth.chm\"\n"
                             "  OnHelp = Help\n  Icon = <" +
                             Base64(MakeIconFile({{16, 0xFF0000FF}, {32, 0xFF00FF00}})) +
                             ">\n  Body: TWPControlForm {\n    Width = 200\n    Height = 100\n  }\n}\n";
    // Ties the name in "OnHelp = Help" to the member function.
    TFormDescription D{Text, {MethodEntry<THelpEvent, &TSupportForm::Help, TSupportForm>("Help")}};
    std::unique_ptr<TSupportForm> F(TObject::Create<TSupportForm>(nullptr, &D));
    auto* Body = dynamic_cast<TWPControlForm*>(F->FindComponent(L"Body"));
    ASSERT_NE(Body, nullptr);
    Body->HelpContext = 9;
    const THelpViewerFunctions Old = ReplaceHelpViewerFunctions({&RecordViewer, true});

    F->Show();
    auto* Big = reinterpret_cast<HICON>(SendMessageW(F->Handle(), WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(Big, nullptr);
    ICONINFO Info{};
    // GetIconInfo hands out new bitmaps that the caller must delete; the icon from WM_GETICON
    // still belongs to the window and is not destroyed here.
    ASSERT_TRUE(GetIconInfo(Big, &Info));
    BITMAP B{};
    GetObjectW(Info.hbmColor, sizeof(B), &B);
    DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    EXPECT_EQ(B.bmWidth, GetSystemMetrics(SM_CXICON));

    SetForegroundWindow(F->Handle());
    ::SetFocus(Body->Handle());
    PumpMessages();
    ASSERT_EQ(GetFocus(), Body->Handle());
    PressKey(VK_F1);
    // Waiting for the viewer covers the handler too, because OnHelp runs before it.
    PumpUntil([&] { return !ViewerCalls.empty(); }, 1000);
    // Restored ahead of the checks, as a failing ASSERT leaves the test at once.
    ReplaceHelpViewerFunctions(Old);
    ASSERT_EQ(F->Helps.size(), 1u);
    EXPECT_EQ(F->Helps[0], (std::pair<uint16_t, intptr_t>{HELP_CONTEXT, 9}));
    ASSERT_EQ(ViewerCalls.size(), 1u);
    EXPECT_EQ(ViewerCalls[0].File, L"synth.chm");
    EXPECT_EQ(ViewerCalls[0].Command, 0x000Fu) << "HH_HELP_CONTEXT";
    EXPECT_EQ(ViewerCalls[0].Data, 9u);
    F->Hide();
}

// The host's editor window, counting the F1 requests that reach it.
int HostHelps = 0;
LRESULT CALLBACK HostProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_HELP) {
        ++HostHelps;
        // Returning here keeps the message from DefWindowProcW, which would pass WM_HELP on to a
        // parent or owner.
        return TRUE;
    }
    return DefWindowProcW(W, Msg, WParam, LParam);
}

// As the placeholder shows its editor: the form hidden, its body panel in
// the host's window. F1 in the panel asks the form when the panel or the
// form has help, and is the host's when neither has.
TEST(SupportFormHelp, F1InTheBodyPanelInTheHostsWindowAsksTheForm)
{
    StartFormsModules();
    WNDCLASSW Class{};
    Class.lpfnWndProc = HostProc;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = L"DummyHelpHost";
    RegisterClassW(&Class);
    HWND Host = CreateWindowExW(0, Class.lpszClassName, L"Host", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                                nullptr, Class.hInstance, nullptr);
    ASSERT_TRUE(Host);
    const THelpViewerFunctions Old = ReplaceHelpViewerFunctions({&RecordViewer, true});
    // The panel's own context wins over the form's (9 over 4), a panel with 0 falls back to the
    // form's 4, and 0 in both leaves F1 to the host.
    const struct {
        int BodyContext, FormContext;
        int Asked; // 0: the host's
    } Cases[] = {{9, 4, 9}, {0, 4, 4}, {0, 0, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.BodyContext * 10 + C.FormContext);
        // The records are globals, so what an earlier case or test left would spoil the exact
        // counts below.
        ViewerCalls.clear();
        HostHelps = 0;
        std::unique_ptr<TSupportForm> F(TObject::Create<TSupportForm>(nullptr));
        F->HelpFile = L"synth.chm";
        F->HelpContext = C.FormContext;
        F->OnHelp = THelpEvent::Bind<&TSupportForm::Help>(F.get());
        auto* Body = new TWPControlForm(F.get());
        Body->HelpContext = C.BodyContext;
        // The panel's window parent is the host while its owner is the form, which is never shown
        // here.
        Body->SetParentWindow(Host);
        Body->SetBounds(0, 0, 200, 100);
        Body->SetVisible(true);
        SetForegroundWindow(Host);
        ::SetFocus(Body->Handle());
        PumpMessages();
        ASSERT_EQ(GetFocus(), Body->Handle());
        PressKey(VK_F1);
        // Ends on either outcome, so a wrong answerer fails the checks below without using up the
        // wait.
        PumpUntil([&] { return HostHelps > 0 || !F->Helps.empty(); }, 1000);
        // Another round of messages lets a second answer arrive, which the exact counts would then
        // catch.
        PumpMessages();
        if (C.Asked) {
            ASSERT_EQ(F->Helps.size(), 1u);
            EXPECT_EQ(F->Helps[0].second, C.Asked);
            ASSERT_EQ(ViewerCalls.size(), 1u);
            EXPECT_EQ(ViewerCalls[0].File, L"synth.chm");
            EXPECT_EQ(HostHelps, 0) << "the form answered it";
        } else {
            EXPECT_TRUE(F->Helps.empty());
            EXPECT_TRUE(ViewerCalls.empty());
            EXPECT_EQ(HostHelps, 1) << "without help of ours the host gets F1";
        }
    }
    ReplaceHelpViewerFunctions(Old);
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(Host);
    UnregisterClassW(Class.lpszClassName, Class.hInstance);
}

} // namespace
