// Docking: a control with DragKind dkDock is dragged into a dock site (a
// windowed control with DockSite) or out of it to float.
//
// The drag. A left press on a control with DragMode dmAutomatic, or
// BeginDrag, captures the mouse in a hidden window of the library; the drag
// starts once the pointer has moved past the threshold (OnStartDock). On
// each move the top-level windows are searched from the top: the dock
// sites of one of our forms, or, in another program's window under the
// pointer, of the control of ours there and those it holds (an editor's
// panel in the host's window), that are visible, enabled, showing and not
// the dragged control or inside it, the deepest first, are asked GetSiteInfo
// (OnGetSiteInfo: the influence rectangle, by default the site's screen
// rectangle, and CanDock, by default true); the first that can dock and
// whose influence rectangle holds the pointer is the target; with Ctrl held
// there is none, so the control floats (the outline follows the key at
// once). A window that holds the pointer ends the search, unless it is the
// dragged control's own (the control stays where it is while an outline
// shows where it would go). The target is told dsDragEnter when the pointer comes to it and
// dsDragMove on every move, the one before dsDragLeave when the pointer
// leaves it or the drag is cancelled; its OnDockOver may change the drag
// object's DockRect and refuse (Accept defaults to true).
//
// The outline is four thin top-level windows around DockRect (3 pixels at
// 96 pixels per inch where the control would dock, 1 where it would float,
// none over a site that refuses): windows, unlike drawing on the screen, need no XOR
// redrawing of what lies below and can be read back. They answer
// HTTRANSPARENT, so they are never the window under the pointer.
//
// Escape (a thread keyboard hook, which also eats it) and a right press
// cancel; so does losing the capture. The release docks the control into
// the accepting site, floats it when no site was found, and over a site
// that refused leaves everything as it was; then OnEndDock. Released
// before the threshold, a dmAutomatic drag gives the control the press and
// the release after all, so a click stays a click.
//
// Docking and floating. The old site's OnUnDock is asked first whenever
// the control leaves it for another place, and may refuse. Docking makes
// the site the control's parent and HostDockSite and adds it to the site's
// DockClients; a top-level form gives up its window for a child one. The
// site's OnDockDrop runs after. Floating a form makes it a top-level window
// of its own at the given rectangle; any other control goes into a
// floating host form (TCustomDockForm, owned by the application) whose
// client area lies at the rectangle, with Align alClient, and the host
// frees itself once its last client has left.
//
// Drag and drop. A control with DragKind dkDrag is dragged on the same
// capture, threshold, hook and cancel as a dock drag, with no outline; a
// press and release within the threshold stay a click and tell no one.
// Past the threshold OnStartDrag may give the drag an object of its own;
// without one it carries a TDragControlObject of the control. The Source
// the targets are told is that object when the handler gave one, else the
// control. On each move the target is the control under the pointer in
// any of our windows (FindDragTarget: light-weight controls too, not
// disabled ones, the dragged control itself included): it hears
// dsDragEnter when the pointer comes to it, dsDragMove on every move and
// dsDragLeave when the pointer leaves it, and its answer to the move shows
// the drag object's cursor (the control's DragCursor) or crNoDrop. A press
// or release of Ctrl asks it again at once, so that a handler can tell a
// copy from a move by the key. The release asks the target once more,
// with dsDragLeave, and when that answer accepts, OnDragDrop follows; then
// the control's OnEndDrag names the target that took the drop, or null
// when none did or the drag was cancelled (the target hears dsDragLeave
// then too).
#pragma once

#include "formlib/Forms.h"

// What a drag and drop carries: the target under the pointer and where the
// pointer is on the screen. A program's own drag objects derive from it.
class TDragObject : public TObject {
public:
    // The control the drag is over, or null.
    TControl* DragTarget = nullptr;
    TPoint DragPos;
    // The cursor over the target (X, Y in its client coordinates).
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
};

// The drag object of a control dragged without one of the program's: the
// control's DragCursor where a target accepts.
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* AControl) : FControl(AControl) {}
    TControl* Control() const { return FControl; }
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;

private:
    TControl* FControl;
};

// What a dock drag carries: the control, the site it would dock into (null
// when it would float), where it would go and where the pointer is, both
// on the screen.
class TDragDockObject : public TObject {
public:
    explicit TDragDockObject(TControl* AControl) : FControl(AControl) {}
    TControl* Control() const { return FControl; }
    TWinControl* DragTarget = nullptr;
    TRect DockRect;
    TPoint DragPos;
    // Where the pointer holds the control, as fractions of its size.
    double MouseDeltaX = 0, MouseDeltaY = 0;
    // The side of the site the control takes (alNone: its own Align), and
    // the client it docks beside when one was named.
    TAlign DropAlign = alNone;
    TControl* DropOnControl = nullptr;
    // No site takes the control: a release floats it.
    bool Floating = true;

private:
    TControl* FControl;
};

// The floating host of a control that is not a form: a sizeable tool
// window with the control's caption. Its caption drags the client (DragKind
// dkDock) as the client itself would be dragged: into a site, or over
// nothing to move the host.
class TCustomDockForm : public TCustomForm {
public:
    explicit TCustomDockForm(TComponent* AOwner);
    // Moves and sizes the window so that its client area is R (screen).
    void PlaceClientAt(const TRect& R);
    void Dispatch(TMessage& Message) override;
};

namespace dockdetail {

// The hooks of the control classes (Controls.cpp).
// A left press of a control: true when it started an automatic drag, of
// either kind.
bool TakesPress(TControl* Control, TMessage& Message);
// A control is being destroyed: its drag ends without events, a site or a
// drag and drop forgets it.
void ControlGone(TControl* Control);
// A child leaves a windowed control: no longer its dock client.
void ChildRemoved(TWinControl* Parent, TControl* Child);
// A control read from a description into a dock site with DragKind dkDock
// is docked in it.
void ControlLoaded(TControl* Control);
// The module's shutdown: the drag's windows and their classes go.
void Shutdown();

} // namespace dockdetail
