#include "formlib/Application.h"

#include "formlib/Controls.h"
#include "formlib/Docking.h"
#include "formlib/FormLibRegistration.h"
#include "formlib/HelpViewer.h"
#include "formlib/Menus.h"
#include "base/Debug.h"

TApplication* Application = nullptr;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>())
{
    FIcon->OnChange = TNotifyEvent::Bind<&TApplication::IconChanged>(this);
}

void TApplication::IconChanged(TObject*)
{
    if (!Screen) return;
    for (int I = 0; I < Screen->FormCount(); ++I) Screen->Forms(I)->Perform(CM_ICONCHANGED);
}

TApplication::~TApplication() = default;

HWND TApplication::MainFormHandle() const
{
    HWND H = nullptr;
    if (OnGetMainFormHandle) OnGetMainFormHandle(H);
    if (!H && FMainForm && FMainForm->HandleAllocated()) H = FMainForm->Handle();
    return H;
}

void TApplication::SetMainForm(TCustomForm* Value)
{
    if (FMainForm == Value) return;
    if (FMainForm) FMainForm->RemoveFreeNotification(this);
    FMainForm = Value;
    // This link brings the opRemove that lets Notification clear FMainForm when the form dies.
    if (Value) Value->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::SetHint(const std::wstring& Value)
{
    if (FHint == Value) return;
    FHint = Value;
    if (OnHint) OnHint(this);
}

std::wstring TApplication::GetShortHint(const std::wstring& Hint)
{
    size_t Bar = Hint.find(L'|');
    return Bar == std::wstring::npos ? Hint : Hint.substr(0, Bar);
}

std::wstring TApplication::GetLongHint(const std::wstring& Hint)
{
    size_t Bar = Hint.find(L'|');
    // "Open|Opens a file" gives "Opens a file" here and "Open" in GetShortHint.
    return Bar == std::wstring::npos ? Hint : Hint.substr(Bar + 1);
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        // A quit message counts as processed but is not dispatched.
        return true;
    }
    bool Handled = false;
    if (OnMessage) {
        try {
            OnMessage(Msg, Handled);
        } catch (...) {
            ReportException(L"message handler");
        }
    }
    if (!Handled) {
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
    return true;
}

void TApplication::ProcessMessages()
{
    MSG Msg;
    while (ProcessMessage(Msg)) {
    }
}

void TApplication::HandleMessage()
{
    MSG Msg;
    if (ProcessMessage(Msg)) return;
    bool Done = true;
    DoIdle(Done);
    // A handler that sets Done to false skips the wait, so the caller's loop soon reaches idle
    // processing again.
    if (Done) WaitMessage();
}

void TApplication::DoIdle(bool& Done)
{
    Done = true;
    try {
        if (!NoIdleHint) {
            POINT P;
            TControl* C = GetCursorPos(&P) ? FindDragTarget(FromPOINT(P), true) : nullptr;
            if (C != HintControl) {
                HintControl = C;
                SetHint(C ? GetLongHint(C->Hint()) : std::wstring());
            }
        }
        if (OnIdle) OnIdle(this, Done);
    } catch (...) {
        ReportException(L"idle handler");
    }
}

namespace {

TGraphic* NewIcon()
{
    return new TIcon;
}

} // namespace

void FormLibStartup()
{
    RegisterFormLibClasses();
    // Once, however often the start-up runs.
    TPicture::UnregisterGraphicClass(NewIcon);
    TPicture::RegisterFileFormat(L"ico", L"Icon", NewIcon);
    if (!Application) Application = new TApplication;
    if (!Screen) Screen = new TScreen(nullptr);
}

void FormLibShutdown()
{
    TScreen* S = Screen;
    Screen = nullptr;
    delete S;
    TApplication* A = Application;
    Application = nullptr;
    delete A;
    TPicture::UnregisterGraphicClass(NewIcon);
    FormLibReleaseSystemObjects();
}

void FormLibReleaseSystemObjects()
{
    FreePopupList();
    dockdetail::Shutdown();
    HelpViewerShutdown();
    UnregisterWindowClasses();
}

bool TApplication::HelpContext(int Context)
{
    return HelpCommand(uint16_t(HELP_CONTEXT), intptr_t(Context));
}

bool TApplication::HelpKeyword(const std::wstring& Keyword)
{
    return HelpCommand(uint16_t(HELP_KEY), reinterpret_cast<intptr_t>(Keyword.c_str()));
}

bool TApplication::HelpCommand(uint16_t Command, intptr_t Data)
{
    return HelpRequest(Screen ? Screen->ActiveForm() : nullptr, Command, Data);
}

std::wstring TApplication::CurrentHelpFile(TCustomForm* Form) const
{
    return Form && !Form->HelpFile.empty() ? Form->HelpFile : HelpFile;
}

bool TApplication::HelpRequest(TCustomForm* Form, uint16_t Command, intptr_t Data)
{
    bool Handled = false, CallHelp = true;
    if (Form && Form->OnHelp) Form->OnHelp(Command, Data, CallHelp, Handled);
    if (!Handled && CallHelp && OnHelp) OnHelp(Command, Data, CallHelp, Handled);
    if (Handled || !CallHelp) return Handled;
    const std::wstring File = CurrentHelpFile(Form);
    if (File.empty()) return false;
    HWND Caller = Form && Form->HandleAllocated() ? Form->Handle() : MainFormHandle();
    return ShowHelpFile(Caller, File, Command, Data);
}
