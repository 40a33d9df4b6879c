// Help requests: F1 pressed for real in a form reaches the form's OnHelp,
// the application's and then the viewer's slot, which a recorder fills
// here; the file names the viewer refuses; and the real HTML Help asked for
// a file that is not there.
#include "formlib/HelpViewer.h"

#include "FormLibTestSupport.h"
#include "support/BoxWatcher.h"
#include "support/Input.h"
#include "support/Pump.h"

#include <memory>
#include <string>

namespace {

// HTML Help's commands as the viewer receives them.
constexpr UINT HHHelpContext = 0x000F, HHKeywordLookup = 0x000D;

struct TViewerCall {
    HWND Caller;
    std::wstring File;
    UINT Command;
    DWORD_PTR Data;
    std::wstring Keyword;
};
std::vector<TViewerCall> ViewerCalls;

HWND WINAPI RecordViewer(HWND Caller, const wchar_t* File, UINT Command, DWORD_PTR Data)
{
    TViewerCall C{Caller, File ? File : L"", Command, Data, {}};
    // HH_AKLINK: the keywords follow two 4-byte fields.
    if (Command == HHKeywordLookup && Data) C.Keyword = *reinterpret_cast<const wchar_t* const*>(Data + 8);
    ViewerCalls.push_back(C);
    return GetDesktopWindow(); // a window it "shows"
}

struct THelpLog {
    std::vector<std::pair<uint16_t, std::wstring>> Calls; // the command and its context or keyword
    bool Handle = false, ClearCallHelp = false;
    void Help(uint16_t Command, intptr_t Data, bool& CallHelp, bool& Handled)
    {
        Calls.push_back({Command, Command == HELP_KEY ? std::wstring(reinterpret_cast<const wchar_t*>(Data))
                                                      : std::to_wstring(Data)});
        if (ClearCallHelp) CallHelp = false;
        if (Handle) Handled = true;
    }
};

// The debugger output written while it lives, as a debugger would read it:
// OutputDebugString raises a first-chance exception that carries the text.
class TDebugOutputLog {
public:
    TDebugOutputLog() : FHandler(AddVectoredExceptionHandler(1, &Catch)) { Current = this; }
    ~TDebugOutputLog()
    {
        RemoveVectoredExceptionHandler(FHandler);
        Current = nullptr;
    }
    TDebugOutputLog(const TDebugOutputLog&) = delete;
    TDebugOutputLog& operator=(const TDebugOutputLog&) = delete;
    std::wstring Text;

private:
    static LONG CALLBACK Catch(EXCEPTION_POINTERS* E)
    {
        const EXCEPTION_RECORD* R = E->ExceptionRecord;
        if (Current && R->NumberParameters >= 2) {
            if (R->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C)
                Current->Text += reinterpret_cast<const wchar_t*>(R->ExceptionInformation[1]);
            else if (R->ExceptionCode == DBG_PRINTEXCEPTION_C)
                for (const char* C = reinterpret_cast<const char*>(R->ExceptionInformation[1]); *C; ++C)
                    Current->Text += wchar_t(static_cast<unsigned char>(*C));
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static inline TDebugOutputLog* Current = nullptr;
    void* FHandler;
};

class Help : public FormLib {
protected:
    void SetUp() override
    {
        ViewerCalls.clear();
        Old = ReplaceHelpViewerFunctions({&RecordViewer, true});
    }
    void TearDown() override
    {
        ReplaceHelpViewerFunctions(Old);
        Application->OnHelp = {};
        Application->HelpFile.clear();
    }
    THelpViewerFunctions Old;
};

// One press of F1 with Inner focused in the test form, given the help of
// the form, its panel and the control inside.
struct TF1Case {
    const char* What;
    int InnerContext, PanelContext, FormContext;
    const wchar_t* InnerKeyword; // null: the inner control asks by context
    const wchar_t* FormFile;
    const wchar_t* AppFile;
    bool FormHandles, FormClearsCallHelp;
    const wchar_t* Asked; // what the handlers receive, null: no request
    bool AppAsked;
    const wchar_t* Viewed; // the file the viewer gets, null: none
};

TEST_F(Help, F1InAFormAsksItsHandlersThenTheViewer)
{
    const TF1Case Cases[] = {
        {"the control's context", 7, 5, 3, nullptr, L"Z:\\nowhere\\synth.chm", L"app.chm", false, false, L"7", true,
         L"Z:\\nowhere\\synth.chm"},
        {"the parent's context", 0, 5, 3, nullptr, L"synth.chm", nullptr, false, false, L"5", true, L"synth.chm"},
        {"the form's context", 0, 0, 3, nullptr, L"synth.chm", nullptr, false, false, L"3", true, L"synth.chm"},
        {"no context anywhere", 0, 0, 0, nullptr, L"synth.chm", nullptr, false, false, nullptr, false, nullptr},
        {"the application's file", 7, 0, 0, nullptr, L"", L"C:\\help\\App.CHM", false, false, L"7", true,
         L"C:\\help\\App.CHM"},
        {"handled by the form", 7, 0, 0, nullptr, L"synth.chm", nullptr, true, false, L"7", false, nullptr},
        {"no viewer wanted", 7, 0, 0, nullptr, L"synth.chm", nullptr, false, true, L"7", false, nullptr},
        {"no file", 7, 0, 0, nullptr, L"", nullptr, false, false, L"7", true, nullptr},
        {"a program as help file", 7, 0, 0, nullptr, L"C:\\setup.exe", L"app.chm", false, false, L"7", true, nullptr},
        {"a keyword", 0, 5, 0, L"Filters", L"synth.chm", nullptr, false, false, L"Filters", true, L"synth.chm"},
    };
    for (const TF1Case& C : Cases) {
        SCOPED_TRACE(C.What);
        ViewerCalls.clear();
        std::unique_ptr<TTestForm> F(MakeForm());
        auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
        auto* Inner = new TBox(F.get());
        Inner->SetParent(Panel);
        Inner->SetBounds(60, 10, 40, 40);
        Inner->SetTabStop(true);
        Inner->HelpContext = C.InnerContext;
        if (C.InnerKeyword) {
            Inner->HelpType = htKeyword;
            Inner->HelpKeyword = C.InnerKeyword;
        }
        Panel->HelpContext = C.PanelContext;
        F->HelpContext = C.FormContext;
        F->HelpFile = C.FormFile;
        Application->HelpFile = C.AppFile ? C.AppFile : L"";
        THelpLog FormLog, AppLog;
        FormLog.Handle = C.FormHandles;
        FormLog.ClearCallHelp = C.FormClearsCallHelp;
        F->OnHelp = THelpEvent::Bind<&THelpLog::Help>(&FormLog);
        Application->OnHelp = THelpEvent::Bind<&THelpLog::Help>(&AppLog);

        F->Show();
        SetForegroundWindow(F->Handle());
        Inner->SetFocus();
        Pump();
        ASSERT_EQ(GetFocus(), Inner->Handle());
        PressKey(VK_F1);
        // Long enough for the key to arrive; no request at all shows only
        // as nothing having come by then.
        PumpUntil([&] { return !FormLog.Calls.empty(); }, 1000);
        Pump();

        if (!C.Asked) {
            EXPECT_TRUE(FormLog.Calls.empty());
        } else {
            ASSERT_EQ(FormLog.Calls.size(), 1u);
            EXPECT_EQ(FormLog.Calls[0].first, C.InnerKeyword ? HELP_KEY : HELP_CONTEXT);
            EXPECT_EQ(FormLog.Calls[0].second, C.Asked);
        }
        EXPECT_EQ(AppLog.Calls.size(), C.AppAsked ? 1u : 0u) << "the application's OnHelp comes second";
        if (!C.Viewed) {
            EXPECT_TRUE(ViewerCalls.empty());
        } else {
            ASSERT_EQ(ViewerCalls.size(), 1u);
            EXPECT_EQ(ViewerCalls[0].File, C.Viewed);
            EXPECT_EQ(ViewerCalls[0].Caller, F->Handle());
            if (C.InnerKeyword) {
                EXPECT_EQ(ViewerCalls[0].Command, HHKeywordLookup);
                EXPECT_EQ(ViewerCalls[0].Keyword, C.InnerKeyword);
            } else {
                EXPECT_EQ(ViewerCalls[0].Command, HHHelpContext);
                EXPECT_EQ(std::to_wstring(ViewerCalls[0].Data), C.Asked);
            }
        }
        Application->OnHelp = {};
    }
}

TEST_F(Help, OnlyPlainChmFileNamesReachTheViewer)
{
    const struct {
        const wchar_t* Name;
        bool Passed;
    } Cases[] = {
        {L"synth.chm", true},
        {L"C:\\Help\\SYNTH.CHM", true},
        {L"\\\\server\\share\\a.Chm", true},
        {L"..\\help\\synth.chm", true},
        {L"synth.exe", false},
        {L"synth.chm.exe", false},
        {L"setup.exe", false},
        {L"a.chm::/evil.htm", false},
        {L"a.htm::/b.chm", false},
        {L"x.chm>main", false},
        {L"http://host/a.chm", false},
        {L"mk:@MSITStore:a.chm", false},
        {L".chm", false},
        {L"", false},
        {L"a\"b.chm", false},
        {L"a|b.chm", false},
        {L"C:a.chm:stream.chm", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::wstring(C.Name));
        ViewerCalls.clear();
        EXPECT_EQ(IsHelpFileName(C.Name), C.Passed);
        TDebugOutputLog Log;
        EXPECT_EQ(ShowHelpFile(nullptr, C.Name, HELP_CONTEXT, 7), C.Passed);
        EXPECT_EQ(ViewerCalls.size(), C.Passed ? 1u : 0u);
        if (!C.Passed) {
            EXPECT_NE(Log.Text.find(L"only a .chm file is opened as help"), std::wstring::npos) << Log.Text;
        }
    }
}

TEST_F(Help, TheApplicationsRequestsReachTheViewerAsHtmlHelpCommands)
{
    Application->HelpFile = L"app.chm";
    EXPECT_TRUE(Application->HelpContext(12));
    EXPECT_TRUE(Application->HelpKeyword(L"Reverb"));
    EXPECT_TRUE(Application->HelpCommand(HELP_CONTENTS, 0));
    ASSERT_EQ(ViewerCalls.size(), 3u);
    EXPECT_EQ(ViewerCalls[0].Command, HHHelpContext);
    EXPECT_EQ(ViewerCalls[0].Data, 12u);
    EXPECT_EQ(ViewerCalls[1].Command, HHKeywordLookup);
    EXPECT_EQ(ViewerCalls[1].Keyword, L"Reverb");
    EXPECT_EQ(ViewerCalls[2].Command, 0u) << "HH_DISPLAY_TOPIC";
    for (const TViewerCall& C : ViewerCalls) EXPECT_EQ(C.File, L"app.chm");
    // A command HTML Help has no counterpart for is refused.
    EXPECT_FALSE(Application->HelpCommand(HELP_SETWINPOS, 0));
    EXPECT_EQ(ViewerCalls.size(), 3u);

    // The shutdown closes the viewer's windows and empties the slot.
    ViewerCalls.clear();
    HelpViewerShutdown();
    ASSERT_EQ(ViewerCalls.size(), 1u);
    EXPECT_EQ(ViewerCalls[0].Command, 0x0012u) << "HH_CLOSE_ALL";
    EXPECT_FALSE(ReplaceHelpViewerFunctions({&RecordViewer, true}).Bound);

    // Without a viewer every request answers false, and says why.
    ReplaceHelpViewerFunctions({nullptr, true});
    TDebugOutputLog Log;
    EXPECT_FALSE(Application->HelpContext(12));
    EXPECT_NE(Log.Text.find(L"no help viewer"), std::wstring::npos) << Log.Text;
    EXPECT_FALSE(Application->HelpKeyword(L"Reverb"));
}

// The real hhctrl.ocx of the system, bound on first use, asked for a file
// that does not exist: every request answers false and comes back, with no
// message box left open (a box would be closed by the watcher and counted).
TEST_F(Help, TheSystemsViewerAnswersFalseForAMissingFile)
{
    ReplaceHelpViewerFunctions({});
    const bool LoadedBefore = GetModuleHandleW(L"hhctrl.ocx") != nullptr;
    std::unique_ptr<TForm> F(TObject::Create<TForm>(nullptr));
    F->Show();
    host::BoxWatcher Boxes(10000);
    const std::wstring Missing = L"Z:\\nonexistent\\dummy-x64-help\\missing.chm";
    EXPECT_FALSE(ShowHelpFile(F->Handle(), Missing, HELP_CONTEXT, 7));
    EXPECT_FALSE(ShowHelpFile(F->Handle(), Missing, HELP_KEY, reinterpret_cast<intptr_t>(L"Reverb")));
    EXPECT_FALSE(ShowHelpFile(F->Handle(), Missing, HELP_CONTENTS, 0));
    EXPECT_TRUE(ShowHelpFile(F->Handle(), Missing, HELP_QUIT, 0));
    Pump();
    Boxes.Finish();
    EXPECT_EQ(Boxes.Boxes, 0);
    EXPECT_TRUE(ReplaceHelpViewerFunctions({}).Bound) << "the request bound the viewer";
    EXPECT_NE(GetModuleHandleW(L"hhctrl.ocx"), nullptr);
    // The shutdown closes and frees what it bound; a later request binds it again.
    HelpViewerShutdown();
    if (!LoadedBefore) {
        EXPECT_EQ(GetModuleHandleW(L"hhctrl.ocx"), nullptr) << "the shutdown freed the library";
    }
    EXPECT_FALSE(ShowHelpFile(F->Handle(), Missing, HELP_CONTEXT, 7));
    HelpViewerShutdown();
}

} // namespace
