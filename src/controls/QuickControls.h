// The toolkit's control bases: controls drawn by the program into 32-bit
// bitmaps, composed by a paint root (QuickPaint.h).
#pragma once

#include "controls/QuickPaint.h"
#include "formlib/Classes.h"
#include "formlib/Controls.h"

#include <windows.h>

#include <cstdint>

class TQuickFont;
class TCustomForm;

using TOnDropFilesEvent = TEvent<TObject*, TStrings*, TPoint>;

// A control without a window of its own, drawn by its paint root.
class TQuickGraphicControl : public TControl, public IQuickFlags {
public:
    explicit TQuickGraphicControl(TComponent* AOwner);
    ~TQuickGraphicControl() override;

    TQuickControlCanvasEx* QuickCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }
    TQuickFlags GetQuickFlags() const override { return FQuickFlags; }
    void SetQuickFlags(TQuickFlags Flags) override;
    // Created on first use.
    TQuickFont* QuickFont();
    bool HasQuickFont() const { return FQuickFont != nullptr; }
    virtual void SetQuickFont(TQuickFont* Value);

    bool Solid() const { return FQuickFlags & qfSolid; }
    void SetSolid(bool Value);
    bool PreciseHitTest() const { return FQuickFlags & qfPreciseHitTest; }
    void SetPreciseHitTest(bool Value);
    bool HotMargins() const { return FQuickFlags & qfHotMargins; }
    void SetHotMargins(bool Value);
    bool NoScroll() const { return FQuickFlags & qfNoScroll; }
    void SetNoScroll(bool Value);
    bool NoFlicker() const { return FQuickFlags & qfNoFlicker; }
    void SetNoFlicker(bool Value);
    bool Transparent() const { return FQuickFlags & qfTransparent; }
    void SetTransparent(bool Value);

    // Fades the control to opacity 100/256 (true) or back (false).
    bool ShowDisabled() const { return DisabledFade > 0; }
    void SetShowDisabled(bool Value);

    float DisabledFade = 0;
    TRect HotRect{};

    virtual void RecalcHotRect();
    virtual void DisabledFadeTick();

    void Dispatch(TMessage& Message) override;
    void Loaded() override;
    void ChangeScale(int M, int D) override;
    TRect GetClientRect() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Invalidate() override;

protected:
    void InvalidateControl(bool IsVisible, bool IsOpaque) override;
    void SetZOrderPosition(int Position) override;
    void PaintMessage(TMessage& Message);

private:
    TQuickFlags FQuickFlags = qfSolid | qfTouchHitTest;
    TQuickFont* FQuickFont = nullptr;
};

// A windowed toolkit control.
class TQuickWinControl : public TWinControl, public IQuickFlags {
public:
    explicit TQuickWinControl(TComponent* AOwner);
    ~TQuickWinControl() override;

    TQuickFlags GetQuickFlags() const override { return FQuickFlags; }
    void SetQuickFlags(TQuickFlags Flags) override;
    virtual void UpdateWindowStyle();
    TQuickFont* QuickFont();
    bool HasQuickFont() const { return FQuickFont != nullptr; }
    virtual void SetQuickFont(TQuickFont* Value);

    bool NoFlicker() const { return FQuickFlags & qfNoFlicker; }
    void SetNoFlicker(bool Value);
    bool Transparent() const { return FQuickFlags & qfTransparent; }
    void SetTransparent(bool Value);
    bool Solid() const { return FQuickFlags & qfSolid; }
    void SetSolid(bool Value);
    bool NoScroll() const { return FQuickFlags & qfNoScroll; }
    void SetNoScroll(bool Value);

    void Dispatch(TMessage& Message) override;
    void Loaded() override;
    void ChangeScale(int M, int D) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Invalidate() override;
    void Update() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) override {}
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void SetZOrderPosition(int Position) override;
    void InvalidateControl(bool IsVisible, bool IsOpaque) override;

    TQuickFlags FQuickFlags = qfSolid;

private:
    TQuickFont* FQuickFont = nullptr;
};

// A windowed toolkit control with its own canvas, painted through the
// paint pipeline.
class TQuickCustomControl : public TQuickWinControl {
public:
    explicit TQuickCustomControl(TComponent* AOwner);
    ~TQuickCustomControl() override;

    TQuickControlCanvasEx* QuickCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }
    void SetQuickFlags(TQuickFlags Flags) override;
    void Paint() override {}

    bool ShowDisabled() const { return DisabledFade > 0; }
    void SetShowDisabled(bool Value);
    float DisabledFade = 0;
    virtual void DisabledFadeTick();

    void Dispatch(TMessage& Message) override;

protected:
    void PaintWindow(HDC DC) override;
};

// Adds a file-drop event and the opacity of a colour fill.
class TExtraQuickCustomControl : public TQuickCustomControl {
public:
    explicit TExtraQuickCustomControl(TComponent* AOwner);

    const TOnDropFilesEvent& OnDropFiles() const { return FOnDropFiles; }
    // Switches the window's acceptance of dropped files with the event.
    void SetOnDropFiles(const TOnDropFilesEvent& Value);
    int32_t FillAlpha = 256;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateWindowHandle(const TCreateParams& Params) override;

private:
    TOnDropFilesEvent FOnDropFiles;
};

// --- input ----------------------------------------------------------------

// The toolkit's mouse capture.
void SetQuickCapture(TControl* Control);
void ReleaseQuickCapture(TControl* Control);
TControl* QuickCaptureControl();
// The control that got the last right button press (the context menu's
// target).
TControl* QuickContextControl();

// Hands a wheel message to the control under the pointer (not Control):
// as CM_MOUSEWHEEL whose answer comes back when AsMessage, else through its
// DoMouseWheel, which sets Result to 1 when handled.
void ForwardMouseWheel(TControl* Control, TMessage& Message, bool AsMessage);
// The parent's background colour, or 0xFF000000 without a parent.
TColor GetParentBackColor(TControl* Control);

// Registers the classes of this module with the form-description reader.
void RegisterQuickControlClasses();
