#include "formlib/Application.h"

#include "system/Debug.h"

TApplication* Application = nullptr;

HWND TApplication::MainFormHandle() const
{
    HWND H = nullptr;
    if (OnGetMainFormHandle) OnGetMainFormHandle(H);
    return H;
}

void TApplication::SetHint(const std::wstring& Value)
{
    if (FHint == Value) return;
    FHint = Value;
    if (OnHint) OnHint(this);
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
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
    // FIXME: without NoIdleHint, idle processing should take the hint of the
    // control under the mouse; that needs the form library's controls.
    Done = true;
    try {
        if (OnIdle) OnIdle(this, Done);
    } catch (...) {
        ReportException(L"idle handler");
    }
}

void FormLibStartup()
{
    if (!Application) Application = new TApplication;
}

void FormLibShutdown()
{
    TApplication* A = Application;
    Application = nullptr;
    delete A;
}
