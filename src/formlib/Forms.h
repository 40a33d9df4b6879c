// Forms, the screen object and the description a form is read from.
//
// Construction of a form: TCustomForm's constructor sets the defaults, then
// reads the form's description when one is given (every component in
// csLoading while its properties are set, then Loaded on each), then, with
// OldCreateOrder, runs OnCreate. Without OldCreateOrder (the usual case)
// OnCreate runs in AfterConstruction, after the whole constructor chain:
// create forms with TObject::Create<TMyForm>(Owner) for that. A derived
// form whose own defaults must come before the stored values passes the
// description up to the point of its constructor chain where it wants it
// read (ReadDescription).
#pragma once

#include "formlib/Controls.h"

#include <windows.h>

#include <string>
#include <vector>

struct TFormDescription;
class TIcon;
class TMainMenu;
class TMenu;
class TMenuItem;
class TMonitor;

enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
template <>
struct TEnumNames<TFormBorderStyle> {
    static constexpr TIdentName Names[] = {{L"bsNone", 0},   {L"bsSingle", 1},     {L"bsSizeable", 2},
                                           {L"bsDialog", 3}, {L"bsToolWindow", 4}, {L"bsSizeToolWin", 5}};
};
using TBorderIcons = uint8_t;
enum : TBorderIcons { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
inline constexpr TIdentName BorderIconNames[] = {
    {L"biSystemMenu", biSystemMenu}, {L"biMinimize", biMinimize}, {L"biMaximize", biMaximize}, {L"biHelp", biHelp}};
enum TPosition : uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter,
};
template <>
struct TEnumNames<TPosition> {
    static constexpr TIdentName Names[] = {
        {L"poDesigned", poDesigned},           {L"poDefault", poDefault},
        {L"poDefaultPosOnly", poDefaultPosOnly}, {L"poDefaultSizeOnly", poDefaultSizeOnly},
        {L"poScreenCenter", poScreenCenter},   {L"poDesktopCenter", poDesktopCenter},
        {L"poMainFormCenter", poMainFormCenter}, {L"poOwnerFormCenter", poOwnerFormCenter}};
};
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
template <>
struct TEnumNames<TWindowState> {
    static constexpr TIdentName Names[] = {{L"wsNormal", wsNormal}, {L"wsMinimized", wsMinimized}, {L"wsMaximized", wsMaximized}};
};
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
template <>
struct TEnumNames<TFormStyle> {
    static constexpr TIdentName Names[] = {
        {L"fsNormal", fsNormal}, {L"fsMDIChild", fsMDIChild}, {L"fsMDIForm", fsMDIForm}, {L"fsStayOnTop", fsStayOnTop}};
};
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TDefaultMonitor : uint8_t { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
template <>
struct TEnumNames<TDefaultMonitor> {
    static constexpr TIdentName Names[] = {
        {L"dmDesktop", dmDesktop}, {L"dmPrimary", dmPrimary}, {L"dmMainForm", dmMainForm}, {L"dmActiveForm", dmActiveForm}};
};
enum TPopupMode : uint8_t { pmNone, pmAuto, pmExplicit };

using TModalResult = int;
enum : TModalResult {
    mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY, mrIgnore = IDIGNORE,
    mrYes = IDYES, mrNo = IDNO, mrClose = IDCLOSE, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;
// (Command, Data, var CallHelp, var Handled): a help request, HELP_CONTEXT
// with its context number; a handler that shows the help sets Handled, one
// that wants the system's help viewer left out clears CallHelp. The
// application's OnHelp and a form's take the same handlers.
using THelpEvent = TEvent<uint16_t, intptr_t, bool&, bool&>;

class TCustomForm : public TWinControl {
public:
    // Reads Description (when given) at the end of this constructor.
    explicit TCustomForm(TComponent* AOwner, const TFormDescription* Description = nullptr);
    // The same with the form's canvas given (owned from here on), for a
    // kind of form that paints through a canvas of its own.
    TCustomForm(TComponent* AOwner, const TFormDescription* Description, TControlCanvas* Canvas);
    // Runs OnDestroy (once), then frees the form's controls and window.
    ~TCustomForm() override;
    // OnCreate, unless OldCreateOrder ran it already.
    void AfterConstruction() override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    // Applied each time the form is shown from hidden, not only the first
    // time: the centring positions centre it again then.
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    bool Scaled = true;
    int PixelsPerInch = 96;
    int TextHeight = 13;
    bool OldCreateOrder = false;
    bool KeyPreview = false;
    // A top-level form moved to within SnapBuffer pixels of an edge of its
    // monitor's work area lands on that edge (per direction the nearer
    // edge); a form with a parent or parent window never snaps.
    bool ScreenSnap = false;
    int SnapBuffer = 10;
    // The monitor a form goes to each time it is shown: centred forms
    // (poScreenCenter) centre in its work area; other forms whose centre is
    // not on it move inside its work area. dmDesktop leaves the form where
    // it is; dmMainForm and dmActiveForm fall back to the primary monitor
    // without that form.
    TDefaultMonitor DefaultMonitor = dmActiveForm;

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Focuses the control when the form is active; raises EInvalidOperation
    // "Cannot focus a disabled or invisible window" when it cannot take the
    // focus.
    void SetActiveControl(TWinControl* Control);
    // The control that got the window focus: exits the old one, enters the
    // new one and makes it ActiveControl.
    virtual bool SetFocusedControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    bool Active() const { return FActive; }

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Shows the form, disables the thread's other top-level windows and
    // runs a message loop until ModalResult is non-zero (a close sets
    // mrCancel); then OnCloseQuery and OnClose decide, the form is hidden,
    // the windows are enabled again and the result is returned. Raises
    // EInvalidOperation "Cannot make a visible window modal" for a shown
    // form.
    TModalResult ShowModal();
    // CloseQuery, then OnClose (caHide for a form, caFree frees it later).
    void Close();
    virtual bool CloseQuery();
    // Frees the form from its own message queue, after the current message.
    void Release();

    // Visible := true and bring to front.
    void Show();
    void Hide() { SetVisible(false); }

    void SetFocus() override;
    void ChangeScale(int M, int D) override;
    TRect GetClientRect() override;
    bool Showing() override;
    void MouseWheelHandler(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;

    // The form's icon, owned by the form (SetIcon copies). The window shows
    // it, big and small, from its creation on and after every change; an
    // empty icon shows the application's, or none.
    TIcon* Icon() const { return FIcon; }
    void SetIcon(TIcon* Value);
    // F1 (WM_HELP) on Control, one of the form's own (inside it, or below
    // a control it owns that sits in another program's window, such as its
    // body panel in a host's window): the help of the control, else of its
    // nearest parent with help, else of the form, goes to
    // TApplication::HelpRequest. False, with nothing asked, when none of
    // them has help; another control or null starts at the form.
    virtual bool ShowControlHelp(TControl* Control);
    // F1 on the menu bar's item of Command: that item's help context, else
    // its nearest parent's; false when none has one.
    bool ShowMenuItemHelp(int Command);

    // The platform form's help and menu settings, as a description gives
    // them. The menus are references, cleared when their component dies.
    // F1 in the form (or in its panel in another program's window) asks
    // OnHelp, then the application's, then the help viewer with HelpFile
    // (else the application's), for the help ShowControlHelp finds.
    // A TMainMenu as Menu is the window's menu bar while the form is a
    // top-level window; its commands and submenus arrive here and its
    // shortcuts work wherever the focus is in the form.
    // FIXME: WindowMenu and ObjectMenuItem are kept and published but never
    // merged: only an MDI frame form (its child windows' list) and an OLE
    // container (the object's verbs) read them, and this library has
    // neither (fsMDIForm makes no MDI client window).
    std::wstring HelpFile;
    TMenu* Menu() const { return FMenu; }
    void SetMenu(TMenu* Value);
    // The menu shown as the window's bar: Menu when it is a TMainMenu and
    // the window exists and is not a child window, else null.
    TMainMenu* MenuBar() const;
    // A key message that is a shortcut of Menu clicks its item.
    virtual bool IsShortCut(const TMessage& Message);
    TMenuItem* WindowMenu() const { return FWindowMenu; }
    void SetWindowMenu(TMenuItem* Value);
    TMenuItem* ObjectMenuItem() const { return FObjectMenuItem; }
    void SetObjectMenuItem(TMenuItem* Value);
    THelpEvent OnHelp;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    // Reads a description into this form (see the file's comment).
    void ReadDescription(const TFormDescription& Description);
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void PaintWindow(HDC DC) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void VisibleChanged();
    void ApplyPosition();
    TMonitor* TargetMonitor();
    void SnapToWorkArea(WINDOWPOS& Pos);
    void IconChanged(TObject* Sender);
    // Gives the window the icon's images at the system's big and small icon
    // sizes, and frees the ones it had.
    void UpdateIcons();
    void FreeIcons();
    // Puts Menu into the window as its bar, or takes the bar out.
    void UpdateMenuBar();
    void ReleaseMenuBar();
    void MenuMessage(TMessage& Message);
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TIcon* FIcon;
    HICON FBigIcon = nullptr, FSmallIcon = nullptr;
    TMenu* FMenu = nullptr;
    TMenuItem* FWindowMenu = nullptr;
    TMenuItem* FObjectMenuItem = nullptr;
    TModalResult FModalResult = mrNone;
    bool FActive = false;
    bool FCreated = false;
    bool FDestroyed = false;
    bool FShown = false;
    bool FInMenuLoop = false;
    // A bar change arrived inside the menu loop.
    bool FMenuChangeWaits = false;
    int FModalDepth = 0;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

class TMonitor : public TObject {
public:
    HMONITOR Handle = nullptr;
    int MonitorNum = 0;
    bool Primary = false;
    TRect BoundsRect;
    TRect WorkareaRect;
    int Left() const { return BoundsRect.Left; }
    int Top() const { return BoundsRect.Top; }
    int Width() const { return BoundsRect.Width(); }
    int Height() const { return BoundsRect.Height(); }
    int PixelsPerInch = 96;
};

// The forms of the process, the active form and control, the cursor and
// its table, the display's pixels per inch and the monitors.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int Index) const { return FForms[size_t(Index)]; }
    TCustomForm* ActiveForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }

    // crDefault lets each control's own cursor show.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor of an index: the one set for it, else the system's for
    // the built-in ones (crDrag and crMultiDrag: the library's own
    // pictures, an arrow with pages), the arrow when none.
    HCURSOR Cursors(int Index);
    // The table takes over the cursor (destroyed when replaced or at the
    // end, unless it is a shared system cursor); a null Handle gives the
    // index the system's cursor back.
    void SetCursors(int Index, HCURSOR Handle);
    // A cursor made when its index is first asked for: Make(Index) gives
    // the handle, which the table then owns; a null from it gives the
    // index the system's cursor. Replaces what the index had.
    using TCursorMaker = HCURSOR (*)(int Index);
    void SetCursorMaker(int Index, TCursorMaker Make);

    int PixelsPerInch = 96;
    int Width() const;
    int Height() const;
    int DesktopHeight() const;
    int DesktopWidth() const;
    TRect DesktopRect() const;
    TRect WorkAreaRect() const;
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    // Enumerated on first use and again after a display change.
    int MonitorCount();
    TMonitor* Monitors(int Index);
    TMonitor* MonitorFromPoint(TPoint P);
    TMonitor* MonitorFromWindow(HWND Handle);

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    // The forms tell the screen about themselves.
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActiveForm(TCustomForm* Form);
    void SetActiveControl(TWinControl* Control);
    void ClearMonitors();

private:
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCursor FCursor = crDefault;
    struct CursorEntry {
        int Index;
        HCURSOR Handle;
        TCursorMaker Make = nullptr;   // while the handle is still to be made
    };
    std::vector<CursorEntry> FCursors;
    std::vector<TMonitor*> FMonitors;
};

extern TScreen* Screen;
