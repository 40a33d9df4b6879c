// The form library's application object: the process's window handle as the
// library sees it, the main form and its handle, the application hint with
// its event, modal state, and the library's own message loops with idle
// processing.
#pragma once

#include "formlib/Classes.h"
#include "formlib/Events.h"
#include "formlib/Forms.h"
#include "formlib/Icon.h"
#include "base/NumberFormat.h"

#include <windows.h>

#include <memory>
#include <string>

class TApplication;
class TControl;

using TGetHandleEvent = TEvent<HWND&>;
using TIdleEvent = TEvent<TObject*, bool&>;
using TMessageEvent = TEvent<MSG&, bool&>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner = nullptr);
    ~TApplication() override;

    HWND Handle() const { return FHandle; }
    void SetHandle(HWND Value) { FHandle = Value; }

    // The event's answer when it is set and gives one, else the main form's
    // window when it has one.
    HWND MainFormHandle() const;
    // The first form made by CreateForm, or the one set; cleared when it
    // dies.
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Value);

    const std::wstring& Hint() const { return FHint; }
    // Fires OnHint when the text changes.
    void SetHint(const std::wstring& Value);

    // The control whose hint the application shows; cleared when it dies.
    TControl* HintControl = nullptr;

    bool MainFormOnTaskBar = false;
    // Stops idle processing from taking the hint of the control under the
    // mouse, for hosts where another tracker does it.
    bool NoIdleHint = false;
    bool ShowHint = true;
    // The number of modal forms shown now.
    int ModalLevel() const { return FModalLevel; }
    TPopupMode ModalPopupMode = pmNone;
    bool Terminated() const { return FTerminated; }
    void Terminate() { FTerminated = true; }
    TFormatSettings& FormatSettings() { return ::FormatSettings; }

    TGetHandleEvent OnGetMainFormHandle;
    TNotifyEvent OnHint;
    TIdleEvent OnIdle;
    // Sees every message the library's loops take from the queue; Handled
    // stops its dispatch.
    TMessageEvent OnMessage;
    THelpEvent OnHelp;

    // The help file of requests that no form's HelpFile answers (see
    // CurrentHelpFile).
    std::wstring HelpFile;
    // The application's icon, which forms without an icon of their own
    // show (a change reaches them through CM_ICONCHANGED); empty unless set.
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(TIcon* Value) { FIcon->Assign(Value); }

    // Help requests of the active form (Screen->ActiveForm), see
    // HelpRequest: the help of a context number, of a keyword, and a
    // request of any command (HELP_CONTEXT, HELP_KEY, HELP_CONTENTS ...).
    // Each answers whether a handler or the viewer showed the help.
    bool HelpContext(int Context);
    bool HelpKeyword(const std::wstring& Keyword);
    bool HelpCommand(uint16_t Command, intptr_t Data);
    // A request made in Form (null: none): the form's OnHelp, then, unless
    // that handled it or cleared CallHelp, the application's OnHelp; then,
    // when no handler took it (Handled false, CallHelp still true), the help
    // viewer with CurrentHelpFile(Form).
    // A HELP_KEY request's Data points at the keyword's text.
    bool HelpRequest(TCustomForm* Form, uint16_t Command, intptr_t Data);
    // Form's HelpFile when it has one, else the application's.
    std::wstring CurrentHelpFile(TCustomForm* Form) const;

    // One message from this thread's queue, dispatched; false when the
    // queue was empty.
    bool ProcessMessage(MSG& Msg);
    void ProcessMessages();
    // One message, or idle processing and a wait when there is none.
    void HandleMessage();
    // Idle processing without the wait: the idle hint step and OnIdle.
    // Done is true unless the handler asks to be called again.
    void DoIdle(bool& Done);

    // The part of a hint before the first "|", and the part after it (the
    // whole hint when it has none).
    static std::wstring GetShortHint(const std::wstring& Hint);
    static std::wstring GetLongHint(const std::wstring& Hint);

    // The modal loops count themselves.
    void ModalStarted() { ++FModalLevel; }
    void ModalFinished() { --FModalLevel; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void IconChanged(TObject* Sender);
    HWND FHandle = nullptr;
    TCustomForm* FMainForm = nullptr;
    std::wstring FHint;
    int FModalLevel = 0;
    bool FTerminated = false;
    std::unique_ptr<TIcon> FIcon;
};

extern TApplication* Application;

// The form library's module start-up and shutdown; the application and
// screen objects exist between them, pictures read .ico files as icons, and
// the shutdown unregisters the window classes the library registered.
void FormLibStartup();
void FormLibShutdown();
// What the shutdown ends of the system's objects alone, for a library that
// stays loaded with the application and screen kept: the popup list's
// window, a dock drag's windows and hook, the help viewer's windows and
// library, and the window classes. Each is made again on first need.
void FormLibReleaseSystemObjects();
