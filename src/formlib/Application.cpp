#include "formlib/Application.h"

#include "formlib/Controls.h"
#include "formlib/Docking.h"
#include "formlib/FormLibRegistration.h"
#include "formlib/Menus.h"
#include "base/Debug.h"

TApplication* Application = nullptr;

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
    return Bar == std::wstring::npos ? Hint : Hint.substr(Bar + 1);
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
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

void FormLibStartup()
{
    RegisterFormLibClasses();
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
    FreePopupList();
    dockdetail::Shutdown();
    UnregisterWindowClasses();
}

bool TApplication::HelpContext(int Context)
{
    bool Handled = false, CallHelp = true;
    if (OnHelp) OnHelp(uint16_t(HELP_CONTEXT), intptr_t(Context), CallHelp, Handled);
    // FIXME: no help viewer is bound (the application has no help file);
    // a request no OnHelp handler takes shows nothing.
    return Handled;
}
