// The form library's application object: the process's window handle as the
// library sees it, the main form's handle, the application hint with its
// event, and idle processing for the library's own message loops.
#pragma once

#include "formlib/Events.h"

#include <windows.h>

#include <string>

class TApplication;

using TGetHandleEvent = TEvent<HWND&>;
using TNotifyEvent = TEvent<TApplication*>;
using TIdleEvent = TEvent<TApplication*, bool&>;

class TApplication {
public:
    HWND Handle() const { return FHandle; }
    void SetHandle(HWND Value) { FHandle = Value; }

    // The event's answer, when it is set and gives one.
    HWND MainFormHandle() const;

    const std::wstring& Hint() const { return FHint; }
    // Fires OnHint when the text changes.
    void SetHint(const std::wstring& Value);

    // The control whose hint the application shows; a control object of the
    // form library once it has one.
    void* HintControl = nullptr;

    bool MainFormOnTaskBar = false;
    // Stops idle processing from taking the hint of the control under the
    // mouse, for hosts where another tracker does it.
    bool NoIdleHint = false;

    TGetHandleEvent OnGetMainFormHandle;
    TNotifyEvent OnHint;
    TIdleEvent OnIdle;

    // One message from this thread's queue, dispatched; false when the
    // queue was empty.
    bool ProcessMessage(MSG& Msg);
    void ProcessMessages();
    // One message, or idle processing and a wait when there is none.
    void HandleMessage();
    // Idle processing without the wait: the idle hint step and OnIdle.
    // Done is true unless the handler asks to be called again.
    void DoIdle(bool& Done);

private:
    HWND FHandle = nullptr;
    std::wstring FHint;
};

extern TApplication* Application;

// The form library's module start-up and shutdown; the application object
// exists between them.
void FormLibStartup();
void FormLibShutdown();
