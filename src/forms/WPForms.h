// The in-house form bases. TCustomWPForm draws its own non-client border of
// fixed thickness, paints its body as a paint root, keeps its body between
// a minimum and a maximum size and on a sizing grid, can be rolled up to a
// caption-sized body (captionized) and maximized inside its parent, snaps
// its edges to sibling forms and to the edges of its area while it is
// sized or placed, and routes the wheel to the control under the cursor.
//
// TPluginSupportForm is the form a plug-in editor derives from: made
// without owner, borderless, unscaled and never shown. Its body panel (a
// TWPControlForm) goes into the host's window by handle; the form keeps
// routing focus and keys for its controls meanwhile.
//
// Body sizes are client sizes inside the non-client border; min/max holds
// them as (minimum width, minimum height, maximum width, maximum height).
#pragma once

#include "controls/QuickControls.h"
#include "formlib/Forms.h"
#include "forms/WPControl.h"

#include <windows.h>

#include <cstdint>

struct TFormDescription;

class TCustomWPForm : public TForm, public IQuickFlags {
public:
    // The defaults come first, then Description's stored values, then the
    // paint and touch set-up.
    explicit TCustomWPForm(TComponent* AOwner, const TFormDescription* Description = nullptr);

    TQuickFlags GetQuickFlags() const override { return FQuickFlags; }
    // Also copied into the form's canvas.
    void SetQuickFlags(TQuickFlags Flags) override;
    TQuickControlCanvasEx* QuickCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }

    TWPControlOptions Options() const { return FOptions; }
    void SetOptions(TWPControlOptions Value) { FOptions = Value; }
    const TRect& WindowBorder() const { return FWindowBorder; }
    // The border in force: the window border while framed, else zero.
    const TRect& NCBorder() const { return FNCBorder; }
    // The room the window's menu bar takes above the body besides the top
    // border (0 without a bar): sizes of the body count it as frame.
    int MenuBarHeight() const { return FMenuBarHeight; }
    // The same, and before the window exists the one line of a bar it
    // will have.
    int MenuBarRoom() const;
    bool Framed() const { return FFramed; }
    const TRect& MinMax() const { return FMinMax; }
    // Maxima above Scale(8192) are cut to it; CaptionSize := the minimum.
    void SetMinMax(const TRect& Value);
    // The same field, without any adjustment.
    void SetDirectMinMax(const TRect& Value) { FMinMax = Value; }
    void ResetMinMax();
    TPoint SizingSnap() const { return FSizingSnap; }
    void SetSizingSnap(TPoint Value) { FSizingSnap = Value; }
    TPoint CaptionSize() const { return FCaptionSize; }
    void SetCaptionSize(TPoint Value) { FCaptionSize = Value; }
    int MinWidth() const { return FMinMax.Left; }
    int MinHeight() const { return FMinMax.Top; }
    int MaxWidth() const { return FMinMax.Right; }
    int MaxHeight() const { return FMinMax.Bottom; }
    bool Maximized() const { return WindowState() == wsMaximized; }
    TPoint RestoredSize() const { return FRestoredSize; }

    int32_t Reserved1 = 0, Reserved2 = 0;   // for the vector forms
    // Set when the form shows as a framed top-level window with a border.
    bool FrameRedrawPending = false;
    // Showing and z-order changes never activate the form.
    bool NoActivate = false;

    // --- the form's own virtual operations
    virtual void RecalcFrame();
    virtual void SetFramed(bool Value);
    // Keeps the body's size and centre: the window grows or shrinks by the
    // change of the border (a maximized form keeps its place).
    virtual void SetWindowBorder(const TRect& Value);
    virtual void GetBodyRect(TRect& R);
    virtual void UpdateStyles();
    virtual bool AcceptsMouse() { return (FQuickFlags & qfSolid) != 0; }
    virtual bool IsTrackable() { return Visible(); }
    virtual void StoreRestoredSize();
    virtual void SetCaptionizedEx(bool Value, bool KeepRight);
    virtual void SetMaximized(bool Value);
    // Keeps at least 32 pixels of the form inside its area horizontally
    // and its top within 16 pixels of it.
    virtual void ConstrainPosition(int& X, int& Y, int Width);
    virtual int MarkActive() { return 0; }
    virtual void FocusOnShow();

    bool IsSizeable();
    // W (H) on the sizing grid above the minimum, then within min/max.
    int SnapWidth(int W);
    int SnapHeight(int H);
    // Edge is WMSZ_LEFT..WMSZ_BOTTOMRIGHT while sizing, 0 for a move; R is
    // the outer window rectangle in the parent's coordinates.
    void AdjustSizingRect(int Edge, TRect& R);
    void AdjustPosition(TPoint& P);
    bool GetCaptionized();
    void SetCaptionized(bool Value) { SetCaptionizedEx(Value, false); }
    // The body as a rectangle (left, top, right, bottom) in the window's
    // position coordinates.
    TRect GetBodyScreenRect();
    // The body's rectangle of the normal (restored) placement; true when
    // the form is maximized and the placement gave it.
    bool GetNormalBodyRect(TRect& R);
    // MaxInt for X or Y keeps that coordinate.
    void SetBodyBounds(int X, int Y, int W, int H);
    void SetNormalBodyBounds(int X, int Y, int W, int H);
    void ShowNoActivate();
    // R in the form's coordinates, cut to the form; nothing without a window.
    void InvalidateArea(TRect R);
    void InvalidateAll();
    void DeactivateChild();
    void FocusPreviousSibling();

    TRect GetClientRect() override;
    void ChangeScale(int M, int D) override;
    void SetZOrder(bool TopMost) override;
    void MouseWheelHandler(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    // The description read into the form, then OnCreate for the old create
    // order. A class that publishes properties of its own reads its
    // description at the end of its constructor, passing none to its base:
    // read in a base's constructor, the object is not yet of its class, and
    // its own properties would be refused.
    void ReadDescriptionNow(const TFormDescription& Description);
    void SetZOrderPosition(int Position) override;
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void ConstrainedResize(int&, int&, int&, int&) override {}
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    virtual void UpdateGlassFrameControls() {}
    // The bar's screen rectangle as the system laid it out; false without
    // a bar.
    bool GetMenuBarRect(TRect& R);
    // Lets the system paint the bar within Update (a screen region, or 1
    // for all), nothing else of the frame.
    void PaintMenuBar(HRGN Update);
    // Takes the room of the window's menu bar off the top of R, the client
    // rectangle inside our border of the window rectangle Window.
    void ReserveMenuBar(RECT& R, const RECT& Window);

private:
    void HitTest(TMessage& Message);
    void WindowPosChanging(WINDOWPOS& Pos);
    void ShowingChanged(TMessage& Message);
    // The border with the bar's height added to its top.
    TRect NCInsets() const;
    // Our border in the form's colour, where the bar is not.
    void PaintBorderAroundBar(HRGN Update);

    TRect FWindowBorder{};
    TRect FNCBorder{};
    bool FFramed = true;
    TRect FMinMax{0, 0, 8192, 8192};
    TPoint FSizingSnap{1, 1};
    TPoint FCaptionSize{};
    TWPControlOptions FOptions = wpPlainBackground | wpMovable;
    TQuickFlags FQuickFlags = qfSolid;
    TPoint FRestoredSize{};
    int FMenuBarHeight = 0;
};

class TPluginSupportForm : public TCustomWPForm {
public:
    // After the stored values: min/max reset, no border, no scaling, no
    // screen snapping, 96 pixels per inch, OnCreate after the constructor.
    explicit TPluginSupportForm(TComponent* AOwner, const TFormDescription* Description = nullptr);

    void WndProc(TMessage& Message) override;
    void Paint() override;
    void SetFocus() override;
    void ConstrainPosition(int&, int&, int) override {}
    void Dispatch(TMessage& Message) override;
    void MouseWheelHandler(TMessage& Message) override;

protected:
    // What the constructor imposes after the stored values; a form that
    // reads its description later applies it again after reading.
    void ApplySupportDefaults();

private:
    TMessage FKeyDoneInCN{};
};

// Every child of Parent that is an active TCustomWPForm other than Except
// is deactivated.
void DeactivateChildForms(TWinControl* Parent, TCustomWPForm* Except);

// The union of the work areas of every monitor (and the screen's), taken
// when the module starts.
extern TRect DesktopWorkRect;
void ComputeDesktopWorkRect();

// Registers TWPControl, TWPControlForm, TCustomWPForm and
// TPluginSupportForm with the form-description reader.
void RegisterFormClasses();
// The module's start-up: the desktop work rectangle and the application's
// modal popup mode (pmAuto).
void FormsStartup();
void FormsShutdown();
