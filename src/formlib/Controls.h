// Controls: the light-weight TControl (no window of its own, painted by its
// parent), the windowed TWinControl, and their painted bases
// TGraphicControl and TCustomControl.
//
// Messages. Every control has one entry, WndProc(Message): it does the
// routing that must come first (mouse messages to light-weight children,
// mouse enter/leave, key reflection), then Dispatch(Message), the chain of
// message handlers: each class handles the numbers it knows and passes the
// rest to its base class's Dispatch; the end of the chain is
// DefaultHandler, which for a window calls DefWindowProcW. Perform(Msg, W, L)
// runs WndProc on a record and returns its Result: 0 unless a handler set
// one. A light-weight control receives everything through Perform.
//
// Windows are made lazily: Handle() creates the window (and those of its
// parents) on first use through CreateParams → CreateWindowHandle →
// CreateWnd; the windowed children that are visible get theirs at the same
// time. One window procedure serves every window of the library; it finds
// the control in an in-process table of handles, filled at WM_NCCREATE and
// emptied at WM_NCDESTROY (and when the control lets go of its window), and
// sends messages that arrive after the control began to be destroyed to
// DefWindowProcW. No exception leaves it: it reports and answers 0.
//
// Mouse: button messages (the side buttons as mbX1/mbX2, answered TRUE) go
// to the light-weight child under the point, or the one holding the
// capture. A move that changes the control under the mouse sends
// CM_MOUSELEAVE to the old one, then CM_MOUSEENTER to the new one, and asks
// the system (TrackMouseEvent) for WM_MOUSELEAVE, which sends CM_MOUSELEAVE
// to whichever control of the window the mouse was over. WM_SETCURSOR in
// the client area shows the screen's cursor unless that is crDefault, else
// the cursor of the light-weight child under the mouse or of the control,
// and leaves crDefault to the window's default handling.
//
// Shortcuts: a key down reflected as CN_KEYDOWN first goes to the popup
// menus (GetPopupMenu) of the control and of its parents, upwards, then to
// the parent form's Menu (IsShortCut); a menu that clicks an item for it
// ends the key.
//
// Keys: the window procedure reflects WM_KEYDOWN, WM_KEYUP, WM_CHAR and the
// WM_SYS… variants to the control as CN_BASE + message first; a non-zero
// answer ends the message. This is done by the window procedure, not the
// message loop, because inside a host the host's loop runs.
#pragma once

#include "formlib/Classes.h"
#include "formlib/Graphics.h"
#include "formlib/IdentNames.h"
#include "formlib/Messages.h"
#include "formlib/Types.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlCanvas;
class TDragDockObject;
class TDragObject;
namespace dockdetail {
struct Access;
}

// Whether dragging the control moves it as a drag-and-drop source or docks
// it into a dock site.
enum TDragKind : uint8_t { dkDrag, dkDock };
template <>
struct TEnumNames<TDragKind> {
    static constexpr TIdentName Names[] = {{L"dkDrag", dkDrag}, {L"dkDock", dkDock}};
};

// What a control's F1 asks the help for.
enum THelpType : uint8_t {
    htKeyword,
    htContext,
};
template <>
struct TEnumNames<THelpType> {
    static constexpr TIdentName Names[] = {{L"htKeyword", htKeyword}, {L"htContext", htContext}};
};
// Whether a left press starts a drag by itself (dmAutomatic) or only when
// the program calls BeginDrag.
enum TDragMode : uint8_t {
    dmManual,
    dmAutomatic,
};
template <>
struct TEnumNames<TDragMode> {
    static constexpr TIdentName Names[] = {{L"dmManual", dmManual}, {L"dmAutomatic", dmAutomatic}};
};
// What a dock site's OnDockOver, or a drop target's OnDragOver, is told
// about the drag over it.
enum TDragState : uint8_t {
    dsDragEnter,
    dsDragLeave,
    dsDragMove,
};

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
template <>
struct TEnumNames<TAlign> {
    static constexpr TIdentName Names[] = {{L"alNone", alNone},   {L"alTop", alTop},       {L"alBottom", alBottom},
                                           {L"alLeft", alLeft},   {L"alRight", alRight},   {L"alClient", alClient},
                                           {L"alCustom", alCustom}};
};

using TAnchors = uint8_t;
enum : TAnchors { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr TIdentName AnchorNames[] = {{L"akLeft", akLeft}, {L"akTop", akTop}, {L"akRight", akRight}, {L"akBottom", akBottom}};

// mbX1 and mbX2 are the side buttons (WM_XBUTTON… with XBUTTON1/XBUTTON2).
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle, mbX1, mbX2 };

using TShiftState = uint16_t;
enum : TShiftState {
    ssShift = 0x1, ssAlt = 0x2, ssCtrl = 0x4, ssLeft = 0x8, ssRight = 0x10, ssMiddle = 0x20,
    ssDouble = 0x40, ssTouch = 0x80, ssPen = 0x100,
    // A mouse call that the toolkit made itself from touch input.
    ssCommand = 0x200,
};
// The shift state of a mouse message's key word (MK_…).
TShiftState MouseKeysToShiftState(WPARAM Keys);
// The shift state of the keyboard now (GetKeyState).
TShiftState KeyboardStateToShiftState();
TShiftState KeyDataToShiftState(LPARAM KeyData);

using TControlStyle = uint32_t;
enum : TControlStyle {
    csAcceptsControls = 0x1,
    csCaptureMouse = 0x2,
    csDesignInteractive = 0x4,
    csClickEvents = 0x8,
    csFramed = 0x10,
    csSetCaption = 0x20,
    csOpaque = 0x40,
    csDoubleClicks = 0x80,
    csFixedWidth = 0x100,
    csFixedHeight = 0x200,
    csNoDesignVisible = 0x400,
    csReplicatable = 0x800,
    csNoStdEvents = 0x1000,
    csDisplayDragImage = 0x2000,
    csReflector = 0x4000,
    csActionClient = 0x8000,
    csMenuEvents = 0x10000,
    csNeedsBorderPaint = 0x20000,
    csParentBackground = 0x40000,
    csPannable = 0x80000,
    csAlignWithMargins = 0x100000,
    csGestures = 0x200000,
    csPaintBlackOpaqueOnGlass = 0x400000,
    csOverrideStylePaint = 0x800000,
    // The toolkit's two styles.
    csTouch = 0x1000000,
    csQuickTransparent = 0x2000000,
};

using TControlState = uint32_t;
enum : TControlState {
    csLButtonDown = 0x1,
    csClicked = 0x2,
    csPalette = 0x4,
    csReadingState = 0x8,
    csAlignmentNeeded = 0x10,
    csFocusing = 0x20,
    csCreating = 0x40,
    csPaintCopy = 0x80,
    csCustomPaint = 0x100,
    csDestroyingHandle = 0x200,
    csDocking = 0x400,
    csDesignerHide = 0x800,
    csPanning = 0x1000,
    csRecreating = 0x2000,
    csAligning = 0x4000,
    csGlassPaint = 0x8000,
    csPrintClient = 0x10000,
};

using TCursor = int16_t;
enum : TCursor {
    crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22, crSizeNESW = -6,
    crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
    crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
    crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
};

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;

// What a click on an inactive window does: the system's MA_ answers in
// ordinal order after maDefault, which leaves the choice to the parent.
enum TMouseActivate : uint8_t { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
template <>
struct TEnumNames<TMouseActivate> {
    static constexpr TIdentName Names[] = {{L"maDefault", maDefault},
                                           {L"maActivate", maActivate},
                                           {L"maActivateAndEat", maActivateAndEat},
                                           {L"maNoActivate", maNoActivate},
                                           {L"maNoActivateAndEat", maNoActivateAndEat}};
};
// (Sender, button, shift, X, Y in the control's client coordinates, the
// hit-test code, var answer)
using TMouseActivateEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int, int, TMouseActivate&>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TMouseWheelEvent = TEvent<TObject*, TShiftState, int, TPoint, bool&>;
using TMouseWheelUpDownEvent = TEvent<TObject*, TShiftState, TPoint, bool&>;
using TContextPopupEvent = TEvent<TObject*, TPoint, bool&>;
using TKeyEvent = TEvent<TObject*, WORD&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, wchar_t&>;
using TCanResizeEvent = TEvent<TObject*, int&, int&, bool&>;
// Docking (formlib/Docking.h). (Sender, var DragObject): a handler may put
// an object of its own there, made with new; the library frees it.
using TStartDockEvent = TEvent<TObject*, TDragDockObject*&>;
// (Sender, the site docked into or null, X, Y in the site's client
// coordinates or on the screen when there is no site)
using TEndDockEvent = TEvent<TObject*, TObject*, int, int>;
// (Sender, the client, var InfluenceRect on the screen, the cursor on the
// screen, var CanDock)
using TGetSiteInfoEvent = TEvent<TObject*, TControl*, TRect&, TPoint, bool&>;
// (Sender, Source, X, Y in the site's client coordinates, State, var Accept)
using TDockOverEvent = TEvent<TObject*, TDragDockObject*, int, int, TDragState, bool&>;
using TDockDropEvent = TEvent<TObject*, TDragDockObject*, int, int>;
// (Sender, the client leaving, the site it goes to or null when it floats,
// var Allow)
using TUnDockEvent = TEvent<TObject*, TControl*, TWinControl*, bool&>;
// Drag and drop (formlib/Docking.h). (Sender, var DragObject): null at
// first; a handler may put an object of its own there, made with new,
// which the drag then carries as its Source; the library frees it after
// OnEndDrag.
using TStartDragEvent = TEvent<TObject*, TDragObject*&>;
// (Sender, Source, X, Y in Sender's client coordinates, State, var Accept)
using TDragOverEvent = TEvent<TObject*, TObject*, int, int, TDragState, bool&>;
// (Sender, Source, X, Y in Sender's client coordinates)
using TDragDropEvent = TEvent<TObject*, TObject*, int, int>;
// (Sender, the control that took the drop or null, X, Y in its client
// coordinates or on the screen when none took it)
using TEndDragEvent = TEvent<TObject*, TObject*, int, int>;

// Four insets with a change event: margins outside a control, padding
// inside a windowed one.
class TMargins : public TPersistent {
public:
    explicit TMargins(int Default) : FLeft(Default), FTop(Default), FRight(Default), FBottom(Default) {}
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Right() const { return FRight; }
    int Bottom() const { return FBottom; }
    void SetLeft(int V) { SetBounds(V, FTop, FRight, FBottom); }
    void SetTop(int V) { SetBounds(FLeft, V, FRight, FBottom); }
    void SetRight(int V) { SetBounds(FLeft, FTop, V, FBottom); }
    void SetBottom(int V) { SetBounds(FLeft, FTop, FRight, V); }
    void SetBounds(int L, int T, int R, int B);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    int FLeft, FTop, FRight, FBottom;
};

// Touch settings of a control; the toolkit's touch engine reads them.
using TInteractiveGestures = uint8_t;
enum : TInteractiveGestures { igZoom = 1, igPan = 2, igRotate = 4, igTwoFingerTap = 8, igPressAndTap = 16 };
using TInteractiveGestureOptions = uint16_t;
enum : TInteractiveGestureOptions {
    igoPanSingleFingerHorizontal = 1, igoPanSingleFingerVertical = 2, igoPanInertia = 4, igoPanGutter = 8,
    igoParentPassthrough = 16,
};
using TTabletOptions = uint16_t;
enum : TTabletOptions {
    toPressAndHold = 1, toPenTapFeedback = 2, toPenBarrelFeedback = 4, toFlicks = 8, toSmoothScrolling = 16,
    toFlickFallbackKeys = 32, toTouchUIForceOn = 64, toTouchUIForceOff = 128, toTouchSwitch = 256,
};

// The system's gesture record as DoGesture receives it (WM_GESTURE).
// Location is in screen coordinates; Arguments is the gesture's own value
// (for a two-finger tap the distance between the fingers).
struct TGestureEventInfo {
    DWORD GestureID = 0;   // GID_...
    DWORD Flags = 0;       // GF_BEGIN, GF_INERTIA, GF_END
    TPoint Location{};
    uint64_t Arguments = 0;
};

// (Sender, the gesture, var Handled)
using TGestureEvent = TEvent<TObject*, const TGestureEventInfo&, bool&>;

class TTouchManager : public TPersistent {
public:
    TInteractiveGestures InteractiveGestures = igPressAndTap;
    TInteractiveGestureOptions InteractiveGestureOptions = igoParentPassthrough;
    TTabletOptions TabletOptions = toPressAndHold | toPenTapFeedback | toPenBarrelFeedback | toSmoothScrolling;
    bool ParentTabletOptions = true;
    TComponent* GestureManager = nullptr;
    void Assign(TPersistent* Source) override;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    // Leaves its parent, then frees what it owns.
    ~TControl() override;

    // --- messages
    // The control's message entry; overrides route, then call the base.
    virtual void WndProc(TMessage& Message);
    // The message handlers; the end of the chain is DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);
    // WndProc on a new record, at once and without a window; answers its
    // Result, which is 0 unless a handler set one. It bypasses the window
    // procedure: no CN_ reflection of keys, and exceptions reach the caller.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    // --- parent and position
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    // Does nothing when all four are unchanged; otherwise moves the control
    // (its window too), realigns its parent when it is aligned or anchored,
    // and runs Resize when the size changed (not while loading).
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    virtual TRect GetClientRect();
    TRect ClientRect() { return GetClientRect(); }
    int ClientWidth() { return ClientRect().Width(); }
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    virtual TPoint GetClientOrigin();
    TPoint ClientToScreen(TPoint P);
    TPoint ScreenToClient(TPoint P);
    TPoint ClientToParent(TPoint P, TWinControl* AParent = nullptr);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool Value);
    TMargins* Margins() const { return FMargins; }
    // Called by the parent's alignment to place the control; keeps its
    // anchors' distances.
    void SetAlignedBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // --- state shown to the user
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent showing; a windowed control asks its window.
    virtual bool Showing();
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    const std::wstring& Caption() const { return FText; }
    void SetCaption(const std::wstring& Value) { SetText(Value); }
    virtual std::wstring GetText() { return FText; }
    // Sends CM_TEXTCHANGED when the text changed.
    void SetText(const std::wstring& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // What F1 on this control asks the help for (htContext: HelpContext,
    // htKeyword: HelpKeyword); a control without one defers to its parent.
    THelpType HelpType = htContext;
    int HelpContext = 0;
    std::wstring HelpKeyword;
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    // The menu a context click and the shortcut search use: PopupMenu
    // unless a class says otherwise.
    virtual TPopupMenu* GetPopupMenu() { return FPopupMenu; }
    TTouchManager* Touch() const { return FTouch; }
    // Automatic sizing: switching it on fits the control to its content
    // at once (AdjustSize).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Fits the size to the content; the base keeps the size, a windowed
    // control with AutoSize takes the extent of its visible children.
    virtual void AdjustSize() {}

    // --- docking (defined in Docking.cpp; the file's comment tells the
    // whole operation)
    TDragKind DragKind = dkDrag;
    // dmAutomatic: a left press starts BeginDrag(false) and does not reach
    // MouseDown; a release before the threshold gives the control the
    // press and the release after all.
    TDragMode DragMode = dmManual;
    // The site the control is docked in (a floating host for a floating
    // control that is not a form), or null.
    TWinControl* HostDockSite() const { return FHostDockSite; }
    // Floating: a form without a parent, or a control in its floating host.
    bool Floating();
    // The size the control floats at: the set value, else its size now.
    int UndockWidth() const { return FUndockWidth > 0 ? FUndockWidth : FWidth; }
    int UndockHeight() const { return FUndockHeight > 0 ? FUndockHeight : FHeight; }
    void SetUndockWidth(int Value) { FUndockWidth = Value; }
    void SetUndockHeight(int Value) { FUndockHeight = Value; }
    // Starts a drag of this control, a dock drag or (DragKind dkDrag) a
    // drag and drop, with the mouse as it is: at once, or once the pointer
    // has moved Threshold pixels from where it is now, in X or in Y (-1:
    // more than the system's drag width, SM_CXDRAG and SM_CYDRAG).
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: Drop docks or floats it as the outline
    // shows, or drops it on the accepting target under the pointer;
    // otherwise nothing changes.
    void EndDrag(bool Drop);
    bool Dragging();
    // Docks the control into NewDockSite (null floats it): the old site's
    // OnUnDock may refuse (false), then the control becomes the site's
    // child and dock client and the site's OnDockDrop runs. ControlSide
    // other than alNone becomes the control's Align; DropControl names the
    // client it docks beside (kept in the drag object for the handlers).
    bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = alNone);
    // Floats the control with its client area at ScreenPos (a form: its
    // window rectangle), after the old site's OnUnDock allowed it.
    bool ManualFloat(const TRect& ScreenPos);
    TStartDockEvent OnStartDock;
    TEndDockEvent OnEndDock;

    // --- drag and drop (Docking.cpp, Docking.h tells the operation)
    // The cursor over a target that accepts this control; crNoDrop shows
    // where none does.
    TCursor DragCursor = crDrag;
    // A drag over this control: Accept starts false, and true when
    // OnDragOver is assigned, which may refuse.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    // OnDragDrop.
    virtual void DragDrop(TObject* Source, int X, int Y);
    // OnStartDrag and OnEndDrag of the dragged control.
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csGestures;
    TControlState ControlState = 0;

    // --- painting
    // Marks the control's area for repainting (for a light-weight control,
    // its rectangle in the parent's window).
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    // Invalidate, then Update.
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    virtual void SetZOrder(bool TopMost);

    // --- scaling
    // Scales the control by M/D: DisableAlign on a windowed control,
    // ChangeScale(M, D), EnableAlign. ChangeScale scales Left, Top, the
    // right and bottom edges (so neighbours stay neighbours: width =
    // MulDiv(Left + Width) - MulDiv(Left)), the margins and, unless
    // ParentFont, the font's height; a windowed control scales its
    // children first and its padding after. A form keeps its position and
    // scales its client size.
    void ScaleBy(int M, int D);
    virtual void ChangeScale(int M, int D);

    // --- input
    bool MouseCapture();
    void SetMouseCapture(bool Value);
    virtual void Click();
    virtual void DblClick();
    // OnMouseWheel, then OnMouseWheelUp/Down; true when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    // Where a WM_MOUSEWHEEL of this control goes: to its form's handler, and
    // from the form (which has none above it) as CM_MOUSEWHEEL to itself.
    virtual void MouseWheelHandler(TMessage& Message);
    // OnContextPopup; without Handled, the PopupMenu pops up at the point.
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    // Asked when a press on this control activates its window
    // (WM_MOUSEACTIVATE); maDefault passes the question to the parent.
    TMouseActivateEvent OnMouseActivate;
    virtual TMouseActivate MouseActivate(TMouseButton Button, TShiftState Shift, int X, int Y, int HitTest);
    TContextPopupEvent OnContextPopup;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;

    void Loaded() override;
    // A windowed control becomes the parent; anything else is ignored.
    void SetParentComponent(TComponent* Value) override;

    // --- the toolkit's extension of every control
    TCanvas* Canvas() const { return FCanvas; }
    // 256 = opaque; 256 or more counts as opaque, 0 or less as invisible.
    int PaintAlpha = 256;
    virtual void DoTouch() {}
    // A gesture of the touch system; true when handled (the system's
    // default handling is skipped then). OnGesture is asked first; classes
    // that handle gestures themselves do so when it leaves one unhandled.
    virtual bool DoGesture(const TGestureEventInfo& Info)
    {
        bool Handled = false;
        if (OnGesture) OnGesture(this, Info, Handled);
        return Handled;
    }
    TGestureEvent OnGesture;
    // Draws the control with its canvas; raises EAbstractError unless a
    // class fills it.
    virtual void Paint();
    // The part of the control that is fully opaque: the whole control with
    // csOpaque and PaintAlpha >= 256, else empty.
    virtual void GetRect_Opacity(TRect& R);
    // The area the control paints, which may reach beyond its bounds.
    virtual void GetRect_Outside(TRect& R);
    // A new region of the area a paint root may paint (caller deletes).
    virtual HRGN GetRgn_BaseClip();

protected:
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {}
    virtual void SetZOrderPosition(int Position);
    virtual void VisibleChanging() {}
    virtual void RequestAlign();
    // The bounds are known to have changed already (window moved by others).
    void UpdateBoundsFields(int ALeft, int ATop, int AWidth, int AHeight);
    void UpdateAnchorRules();
    void ReplaceCanvas(TCanvas* Value);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Repaints the control's area after a move, a visibility or z-order
    // change; the toolkit's controls invalidate what they paint instead.
    virtual void InvalidateControl(bool IsVisible, bool IsOpaque);

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TWinControl* FParent = nullptr;

private:
    friend class TWinControl;
    void HandleMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double);
    void FontChanged(TObject* Sender);
    void MarginsChanged(TObject* Sender);
    void ContextMenuMessage(TMessage& Message);

    bool FAutoSize = false;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    bool FAlignWithMargins = false;
    TMargins* FMargins;
    TPoint FAnchorOrigin;   // parent client size when the anchors were taken
    TRect FAnchorRect;      // bounds when the anchors were taken
    bool FAnchorValid = false;
    bool FVisible = true;
    bool FEnabled = true;
    std::wstring FText;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TFont* FFont;
    bool FParentFont = true;
    std::wstring FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    TTouchManager* FTouch;
    TCanvas* FCanvas = nullptr;
    int FWheelAccumulator = 0;
    // The objects above live inside the control: a control is made often
    // (every editor of a project), and each heap block costs more than the
    // object's own construction.
    TMargins FMarginsStore{3};
    TFont FFontStore;
    TTouchManager FTouchStore;
    // Docking (Docking.cpp).
    friend struct dockdetail::Access;
    TWinControl* FHostDockSite = nullptr;
    int FUndockWidth = 0, FUndockHeight = 0;
    // The Align a site or floating host replaced, given back when the
    // control leaves it.
    TAlign FAlignBeforeDock = alNone;
    bool FDockAligned = false;
};

// The record CreateParams fills for CreateWindowHandle.
struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    // The window class; registered once per name with the library's window
    // procedure.
    std::wstring WinClassName;
    UINT WindowClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    HCURSOR ClassCursor = nullptr;
    HBRUSH ClassBackground = nullptr;
};

// (Sender, Control, var NewLeft, NewTop, NewWidth, NewHeight, var AlignRect)
using TAlignPositionEvent = TEvent<TWinControl*, TControl*, int&, int&, int&, int&, TRect&>;

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    // Frees the child controls it still parents, then its window.
    ~TWinControl() override;

    // The window, made on first use.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window (and its children's); it is made again when next
    // needed.
    void DestroyHandle();
    void RecreateWnd();
    // A window of any program to live in when the control has no Parent.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);
    void SetParent(TWinControl* AParent) override;

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const { return FControls[size_t(Index)]; }
    bool ContainsControl(TControl* Control);
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Sends the message to each child until one answers non-zero.
    void Broadcast(TMessage& Message);
    void NotifyControls(UINT Msg);
    // The topmost child under P (client coordinates) that is visible and
    // answers CM_HITTEST; disabled ones only with AllowDisabled, windowed
    // ones only with AllowWinControls; with AllLevels the search goes on
    // into the windowed child found.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false, bool AllLevels = false);

    // --- focus
    virtual bool CanFocus();
    virtual bool Focused();
    virtual void SetFocus();
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    int TabOrder();
    void SetTabOrder(int Value);
    // The windowed descendants in tab order, depth first; a class may keep
    // its own children out of the list.
    virtual void GetTabOrderList(std::vector<TWinControl*>& List);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    // --- alignment
    void DisableAlign();
    // Realigns once the last DisableAlign is undone, if anything asked.
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return FAlignLevel != 0; }
    TMargins* Padding() const { return FPadding; }
    void AdjustSize() override;
    // A control that others dock into; forms inside it are not kept
    // within its area.
    bool DockSite = false;
    // Without a dock manager (false) a docked control keeps its Align and,
    // with alNone, lands where it was dropped, keeping its size. With one,
    // the site aligns its clients: the first takes alClient, a later one
    // the edge of the site nearest to the drop (alLeft, alTop, ...) at its
    // undock width or height, at most half the site's. There is no tree
    // of zones: a client leaving gets its own Align back.
    bool UseDockManager = false;
    int DockClientCount() const { return int(FDockClients.size()); }
    TControl* DockClients(int Index) const { return FDockClients[size_t(Index)]; }
    // The question of a drag over the site; the defaults are the site's
    // screen rectangle and yes.
    virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
    virtual void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept);
    // Places Source's control in the site as its DockRect says, then
    // OnDockDrop.
    virtual void DockDrop(TDragDockObject* Source, int X, int Y);
    // OnUnDock; true when the client may go.
    virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
    TGetSiteInfoEvent OnGetSiteInfo;
    TDockOverEvent OnDockOver;
    TDockDropEvent OnDockDrop;
    TUnDockEvent OnUnDock;

    // --- painting
    void PaintTo(HDC DC, int X, int Y);
    void Invalidate() override;
    void Update() override;
    TBrush* Brush() const { return FBrush; }

    bool Showing() override;
    void SetZOrder(bool TopMost) override;
    void ChangeScale(int M, int D) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect GetClientRect() override;
    TPoint GetClientOrigin() override;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Places each alCustom child: the handler may change the proposed
    // bounds; the rectangle is what the other alignments leave.
    TAlignPositionEvent OnAlignPosition;

    // The entry of the library's window procedure.
    void MainWndProc(TMessage& Message);

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWindowHandle(const TCreateParams& Params);
    // Makes the window and does what follows creation (font, text).
    virtual void CreateWnd();
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // Paints the control's own surface; the base hands WM_PAINT to the
    // window's default handling.
    virtual void PaintWindow(HDC DC);
    // Paints the light-weight children from First (all when null) upwards,
    // each with its origin at its own top-left and clipped to its bounds.
    void PaintControls(HDC DC, TControl* First);
    void PaintHandler(TMessage& Message);
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // An alCustom child's place: its bounds as OnAlignPosition leaves them.
    void CustomAlignPosition(TControl* Control, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect);
    void AlignControl(TControl* AControl);

public:
    // The key events of a key message (the form's first with KeyPreview);
    // true when a handler consumed the key by zeroing it.
    virtual bool DoKeyDown(TMessage& Message);
    virtual bool DoKeyUp(TMessage& Message);
    virtual bool DoKeyPress(TMessage& Message);

protected:
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(wchar_t& Key);
    virtual void DoEnter();
    virtual void DoExit();
    void SetZOrderPosition(int Position) override;
    void UpdateShowing();
    // Sends CM_SHOWINGCHANGED to the windowed descendants whose showing
    // differs from Before (as ShowingOfDescendants gave it).
    void NotifyShowingChanged(const std::vector<std::pair<TWinControl*, bool>>& Before);
    std::vector<std::pair<TWinControl*, bool>> ShowingOfDescendants();

    HWND FHandle = nullptr;

private:
    friend class TControl;
    friend LRESULT CALLBACK FormLibWndProc(HWND, UINT, WPARAM, LPARAM);
    bool RouteMouseToChild(TMessage& Message);
    void TrackMouseControl(TControl* Target);
    void UpdateWindowBounds();
    void PaddingChanged(TObject* Sender);

    HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;   // z-order, bottom first
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    int FAlignLevel = 0;
    TMargins* FPadding;
    TBrush* FBrush;
    bool FMouseTracking = false;
    TMargins FPaddingStore{0};
    TBrush FBrushStore;
    friend struct dockdetail::Access;
    std::vector<TControl*> FDockClients;
};

// A canvas on a control's device context: the control's window, or for a
// light-weight control its parent's window with the origin moved to the
// control and the clip limited to it. The DC fetched on first use is kept
// until FreeHandle (also run when the canvas is bound to another DC and by
// the destructor).
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* AControl = nullptr) : FControl(AControl) {}
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* Value);
    void FreeHandle();
    // Binding to a DC first lets go of the one the canvas fetched itself.
    void SetHandle(HDC DC) override;

protected:
    void CreateHandle() override;

private:
    TControl* FControl;
    HWND FDCWindow = nullptr;
    HDC FOwnDC = nullptr;
};

// A light-weight control that paints itself on its own canvas.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    void Paint() override {}
    void Dispatch(TMessage& Message) override;
};

// A windowed control that paints itself on its own canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    void Paint() override {}

protected:
    void PaintWindow(HDC DC) override;
};

// The control of one of the library's windows, or null.
TWinControl* FindControl(HWND Handle);
bool IsVCLControl(HWND Handle);
// The control under a screen point: the library's window there (the
// deepest window at the point, walking up to the nearest window that has a
// control, so windowed descendants are found through their own windows),
// then the light-weight or windowed child under the point within it
// (ControlAtPos, one level, answering CM_HITTEST), else that windowed
// control itself. Invisible controls are never found; disabled ones only
// with AllowDisabled. Null over windows of other programs, also when one of
// ours lies beneath them.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// The form a control sits on, walking up the parents; null when there is
// none.
TCustomForm* GetParentForm(TControl* Control);

// The control holding the library's mouse capture, and the one under the
// mouse (the last that got CM_MOUSEENTER).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
TControl* MouseControl();

// Unregisters the window classes the library registered (module shutdown).
void UnregisterWindowClasses();
HINSTANCE FormLibInstance();
