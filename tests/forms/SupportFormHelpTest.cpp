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

struct TViewerCall {
    std::wstring File;
    UINT Command;
    DWORD_PTR Data;
};
std::vector<TViewerCall> ViewerCalls;

HWND WINAPI RecordViewer(HWND, const wchar_t* File, UINT Command, DWORD_PTR Data)
{
    ViewerCalls.push_back({File ? File : L"", Command, Data});
    return GetDesktopWindow();
}

class TSupportForm : public TPluginSupportForm {
public:
    using TPluginSupportForm::TPluginSupportForm;
    std::vector<std::pair<uint16_t, intptr_t>> Helps;
    void Help(uint16_t Command, intptr_t Data, bool&, bool&) { Helps.push_back({Command, Data}); }
};

TEST(SupportFormHelp, TheDescribedIconAndHelpReachTheFormsWindow)
{
    StartFormsModules();
    if (!IsComponentClassRegistered("TSupportForm")) RegisterComponentClass("TSupportForm", "TPluginSupportForm", nullptr);
    const std::string Text = "F: TSupportForm {\n  Width = 300\n  Height = 200\n  HelpFile = \"synth.chm\"\n"
                             "  OnHelp = Help\n  Icon = <" +
                             Base64(MakeIconFile({{16, 0xFF0000FF}, {32, 0xFF00FF00}})) +
                             ">\n  Body: TWPControlForm {\n    Width = 200\n    Height = 100\n  }\n}\n";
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
    PumpUntil([&] { return !ViewerCalls.empty(); }, 1000);
    ReplaceHelpViewerFunctions(Old);
    ASSERT_EQ(F->Helps.size(), 1u);
    EXPECT_EQ(F->Helps[0], (std::pair<uint16_t, intptr_t>{HELP_CONTEXT, 9}));
    ASSERT_EQ(ViewerCalls.size(), 1u);
    EXPECT_EQ(ViewerCalls[0].File, L"synth.chm");
    EXPECT_EQ(ViewerCalls[0].Command, 0x000Fu) << "HH_HELP_CONTEXT";
    EXPECT_EQ(ViewerCalls[0].Data, 9u);
    F->Hide();
}

} // namespace
