// The toolkit's own windows (tool windows, popups, dialogs) on top of
// TCustomWPForm:
//
// - TUnpaintedWPForm hosts a caption bar, keeps focus and activation right
//   for forms inside other controls, and ends its modal loop (mrCancel) on
//   a right click in any window frame of its thread.
// - TWPForm paints its body and its non-client border with a wallpaper or
//   a plain colour.
// - TVectorForm has no system frame: it paints its whole window with vector
//   shapes (all of it below a menu bar, which the system draws), animates
//   its border on show and its colours on activation, moves and sizes
//   itself from its client area, and can extend the glass of a composited
//   desktop into its border.
// - TChildVectorForm lives inside another control and takes part in its
//   parent's activation.
// - TBaseGlassForm can make its whole surface translucent; the popup menu
//   window derives from it.
#pragma once

#include "forms/WPForms.h"
#include "text/AnimationTimer.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// What the forms ask of a caption bar. The bar's classes belong to the
// code that makes them; a form only holds this contract, never owns it.
class ICaptionBar {
public:
    virtual TControl* BarControl() = 0;
    virtual void SetBarCaption(const std::wstring& Text) = 0;
    // 0 = inactive .. 1 = active.
    virtual void SetActivationLevel(float Level) = 0;
    virtual uint32_t ActiveColor() = 0;   // colour word 0xAARRGGBB
    virtual void SetBarMargins(int Left, int Top, int Right, int Bottom) = 0;

protected:
    ~ICaptionBar() = default;
};

class TUnpaintedWPForm : public TCustomWPForm {
public:
    explicit TUnpaintedWPForm(TComponent* AOwner, const TFormDescription* Description = nullptr);
    ~TUnpaintedWPForm() override;

    ICaptionBar* CaptionBar = nullptr;
    // Bit 0: a right click in a window frame ends this form's modal loop
    // while it is the active modal form.
    uint8_t CloseFlags = 1;

    // The form library's modal loop; a stay-on-top form becomes a normal
    // one first. The frame-click mouse hook lives from the first activation
    // of the outermost modal form until that form's loop ends.
    TModalResult ShowModal();

    void SetFocus() override;
    void Dispatch(TMessage& Message) override;
    // A form inside another control that is the screen's active control
    // keeps its children out of the tab order.
    void GetTabOrderList(std::vector<TWinControl*>& List) override;

protected:
    void DoShow() override;
    void DoHide() override;
};

// The mouse hook of modal forms: one at a time, for the thread that
// installed it. Installing again keeps the one there; removing is safe
// when none is installed. The forms' shutdown removes it, so no hook is
// left pointing into an unloaded library.
void InstallModalMouseHook();
void RemoveModalMouseHook();
// The hook in place, or null (for tests).
HHOOK ModalMouseHook();

class TWPForm : public TUnpaintedWPForm {
public:
    explicit TWPForm(TComponent* AOwner, const TFormDescription* Description = nullptr);

    TWallPaperLayout Layout;   // its bitmap is Bmp, not owned
    int32_t FrameCount = 1;
    void SetBorder(const TRect& Value) { Layout.Border = Value; }
    TDIBmp* Bmp() const { return Layout.Bitmap; }
    void SetBmp(TDIBmp* Value);
    // The form's own copy of a bitmap its description gives as Bmp (a form
    // made in code refers to a bitmap someone else keeps).
    std::unique_ptr<TDIBmp> DescribedBmp;

    void Paint() override;
    void SetWindowBorder(const TRect& Value) override;
    void Dispatch(TMessage& Message) override;

private:
    // The layout the body paints with: the border in force as insets, the
    // origin below the border and the menu bar.
    TWallPaperLayout BodyLayout() const;
};

enum TVectorFormStyle : uint8_t { fsSober, fsFlat };

// Frame state bits.
enum : uint8_t { vfGlassInFrame = 1, vfGlassNeedsRefresh = 2 };

// Drag states besides the sizing edges 1..8.
enum : int32_t { dsIdle = -2, dsMoving = -1, dsPendingMove = 0 };

class TVectorForm : public TUnpaintedWPForm {
public:
    explicit TVectorForm(TComponent* AOwner, const TFormDescription* Description = nullptr);
    // Leaves the shared animation timer first.
    ~TVectorForm() override;

    TVectorFormStyle Style = fsSober;
    TNotifyEvent OnFocusFX;
    int32_t InactiveLightening = 4;
    // Caption bar margins (left/right, top) for the normal and the
    // maximized state.
    TPoint CaptionMargin{}, MaximizedCaptionMargin{};

    // The sizing zone under a client point: 1..8 are the sizing edges
    // (WMSZ_...), with 256 added for the bottom-right corner of the band;
    // 0 moves the form, -2 does nothing.
    virtual int GetZone(int X, int Y);
    // Continues a move or a size with the cursor; Flags bit 0 is Shift.
    virtual void DragTo(TControl* Control, TShiftState Flags, int X, int Y);
    // Extends the glass into the frame (or a full sheet) when the desktop
    // composites and the form may have it; Force skips the "Fancy
    // animations" condition (popup menus pass true).
    void UpdateGlass(bool Force);

    int32_t DragState() const { return FDragState; }
    uint8_t FrameState() const { return FFrameState; }
    float ActiveLevel() const { return FActiveLevel; }
    float BorderFXLevel() const { return FBorderFXLevel; }
    float ShowProgress() const { return FShowProgress; }
    uint32_t ActiveBorderColor() const { return FActiveBorderColor; }
    uint32_t InactiveColor() const { return FInactiveColor; }
    // The body's fill: colour word and opacity (activation and frame state
    // applied).
    uint32_t BorderColor() const;
    int32_t BorderOpacity() const;
    // Colour (red in the low byte) lightened for an inactive form.
    TColor GetBackColor() const;
    // One step of the activation and show animation, of Elapsed milliseconds.
    void AnimationStep(float Elapsed);
    // A pan moves or sizes the form, a two-finger tap maximizes or closes
    // it; every gesture counts as handled.
    bool DoGesture(const TGestureEventInfo& Info) override;

    void RecalcFrame() override {}
    void SetFramed(bool Value) override;
    void SetWindowBorder(const TRect& Value) override;
    void GetBodyRect(TRect& R) override;
    void StoreRestoredSize() override;
    void SetMaximized(bool Value) override;
    TRect GetClientRect() override;
    void ChangeScale(int M, int D) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Activate() override;
    void Deactivate() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Whether UpdateGlass needs the shared glass setting.
    virtual bool NeedsGlassSetting() const { return true; }
    // A full sheet of glass instead of a frame.
    virtual bool GlassSheet() const { return false; }

    void EndDrag();
    void SetBorderFXTarget(bool Value);
    void StartShowAnimation();
    void ApplyActivationLook();

private:
    static void Tick(void* Object, fontcache::AnimTimer* Sender);
    void RegisterTick(bool ImmediateStep);
    void ColorsFromColor();
    void PaintBorder(TDIB& D, int BW);
    TPoint CursorInParent();
    void TabletQuery(TMessage& Message);
    void StartDrag(int Zone, TPoint Cursor);

    bool FBorderFXTarget = false;
    uint8_t FFrameState = 0;
    int32_t FDragZone = 0;
    TPoint FDragOffset{};
    TPoint FDragStart{};
    int32_t FDragState = dsIdle;
    uint32_t FActiveBorderColor = 0xFFFFFFFF, FInactiveColor = 0xFFFFFFFF;
    float FBorderFXLevel = 0, FActiveLevel = 0, FShowProgress = 1;
    bool FActiveTarget = false;
    bool FTickRegistered = false;
    TRect FGlassMargins{};   // as last told to the system
};

class TChildVectorForm : public TVectorForm {
public:
    explicit TChildVectorForm(TComponent* AOwner, const TFormDescription* Description = nullptr);
    void WndProc(TMessage& Message) override;
};

class TBaseGlassForm : public TChildVectorForm {
public:
    explicit TBaseGlassForm(TComponent* AOwner, const TFormDescription* Description = nullptr);

    uint8_t Opacity() const { return FOpacity; }
    // Below 255 the form's paint bitmap is made translucent by this much;
    // on a desktop without composition the form stays opaque, as the
    // system would only darken it.
    void SetOpacity(uint8_t A);
    void Paint() override;

protected:
    bool NeedsGlassSetting() const override { return false; }
    bool GlassSheet() const override { return true; }

private:
    uint8_t FOpacity = 255;
    float FOpacityFactor = 1.0f;
};

// Registers the vector and glass form classes with the form-description
// reader.
void RegisterVectorFormClasses();
