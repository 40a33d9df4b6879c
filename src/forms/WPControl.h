// The painted panel: a windowed toolkit control whose background is its
// colour or a nine-slice wallpaper, with an optional custom non-client
// border drawn from the same wallpaper; and the panel that is an editor's
// whole body, which composes every control on it in one bitmap and can
// live in a window of another program.
#pragma once

#include "controls/QuickControls.h"
#include "formlib/Controls.h"
#include "formlib/IdentNames.h"
#include "graphics/DIBmp.h"

#include <windows.h>

#include <cstdint>

// Options shared by the panel and the form classes; bit n is the value of
// ordinal n.
using TWPControlOptions = uint16_t;
enum : TWPControlOptions {
    wpPlainBackground = 1 << 0,
    wpNoFlickerSizing = 1 << 1,
    wpWheelOnCapture = 1 << 2,
    wpSnapChildren = 1 << 3,
    wpNoBorderAnimOnShow = 1 << 4,
    wpNoFocusAnim = 1 << 5,
    wpNoGlass = 1 << 6,
    wpNoBlur = 1 << 7,
    wpNoMaximizedBorder = 1 << 8,
    wpSnapHResize = 1 << 9,
    wpSnapVResize = 1 << 10,
    wpMovable = 1 << 11,
    wpNoMoveFromClient = 1 << 12,
};
inline constexpr TIdentName WPControlOptionNames[] = {
    {L"wpPlainBackground", wpPlainBackground},       {L"wpNoFlickerSizing", wpNoFlickerSizing},
    {L"wpWheelOnCapture", wpWheelOnCapture},         {L"wpSnapChildren", wpSnapChildren},
    {L"wpNoBorderAnimOnShow", wpNoBorderAnimOnShow}, {L"wpNoFocusAnim", wpNoFocusAnim},
    {L"wpNoGlass", wpNoGlass},                       {L"wpNoBlur", wpNoBlur},
    {L"wpNoMaximizedBorder", wpNoMaximizedBorder},   {L"wpSnapHResize", wpSnapHResize},
    {L"wpSnapVResize", wpSnapVResize},               {L"wpMovable", wpMovable},
    {L"wpNoMoveFromClient", wpNoMoveFromClient}};

// How a wallpaper covers an area: the bands [0, Border.Left) and
// [Width - Border.Right, Width) (and the same vertically) are drawn once,
// the band between them repeats. Offset is the bitmap position of the
// area's origin. Nothing here is owned.
struct TWallPaperLayout {
    TDIBmp* Bitmap = nullptr;
    TRect Border{};
    TPoint Offset{};
    TControl* Owner = nullptr;   // gives the colour or brush without a usable bitmap
};

// Lays the wallpaper over (0, 0, Width, Height) of DC, within its clip box;
// without a usable bitmap fills the clip box with the owner's brush.
void DrawWallPaper(const TWallPaperLayout& Layout, HDC DC, int Width, int Height);
// The same into Target within its clip rectangle; without a usable bitmap
// fills that rectangle with the owner's Color (taken as a raw RGB value) at
// FillAlpha (0 or less draws nothing).
void DrawWallPaperDIB(const TWallPaperLayout& Layout, TDIB& Target, int Width, int Height, int FillAlpha);
// Paints a window's custom non-client border: the wallpaper aligned to the
// outer corner when the layout has a bitmap object, else FrameCount black
// frames and a bevel in the control's colour. UpdateRegion is WM_NCPAINT's
// region (0 or 1 for the whole frame); it is not deleted.
void PaintWindowBorder(TWinControl* Control, HRGN UpdateRegion, const TWallPaperLayout& Layout, int FrameCount);

class TWPControl : public TExtraQuickCustomControl {
public:
    explicit TWPControl(TComponent* AOwner);
    ~TWPControl() override;

    TWPControlOptions Options() const { return FOptions; }
    // Only wpSnapChildren acts here; setting does not repaint.
    void SetOptions(TWPControlOptions Value) { FOptions = Value; }
    TRect GetBorder() const { return FLayout.Border; }
    void SetBorder(const TRect& Value) { FLayout.Border = Value; }
    const TRect& WindowBorder() const { return FWindowBorder; }
    // Takes effect at the window's next frame calculation; Offset follows.
    void SetWindowBorder(const TRect& Value);
    // The owned wallpaper; changes to it repaint the panel.
    TDIBmp* WallPaper() const { return FWallPaper; }
    // Copies Value; the panel never takes it over.
    void SetWallPaper(const TDIB* Value);
    const TWallPaperLayout& Layout() const { return FLayout; }

    TNotifyEvent OnMove;
    // When set, it paints the whole background instead of colour and wallpaper.
    TNotifyEvent OnPaint;

    void Paint() override;
    void ChangeScale(int M, int D) override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    void SnapChildren(WINDOWPOS& Pos);

    TDIBmp* FWallPaper;
    TWPControlOptions FOptions = 0;
    TRect FWindowBorder{};
    TWallPaperLayout FLayout;
};

// The body panel of an editor form: buffered, a paint root, keys it does
// not use go on to its parent window, and the wheel never leaves it.
class TWPControlForm : public TWPControl {
public:
    explicit TWPControlForm(TComponent* AOwner);

    // Takes the panel out of its parent control and puts it into
    // ParentControl's window when given, else into ParentWnd (a window of
    // any program). The caller reads Handle() afterwards.
    void AttachToWindow(HWND ParentWnd, TWinControl* ParentControl);

    void Dispatch(TMessage& Message) override;
    void MouseWheelHandler(TMessage& Message) override;

private:
    TMessage FKeyDoneInCN{};   // the key whose events the CN_ step already ran
};

// --- helpers shared with the form classes ----------------------------------

// The CM_MOUSEWHEEL routing of a body: to the control under the wheel's
// screen point, else the control's own wheel processing; always handled.
void RouteWheelMessage(TWinControl* Control, TMessage& Message);
// MouseWheelHandler's routing: the control under the point runs its
// DoMouseWheel; Result becomes 1 when it handled the wheel.
void RouteWheelToTarget(TWinControl* Control, TMessage& Message);

// Runs a key's events in the CN_ step (result 1 when consumed) and
// remembers an unconsumed key, so the WM_ step that follows does not run
// them a second time. Answers whether the CN_ step is done.
bool KeyEventsInCN(TWinControl* Control, TMessage& Message, TMessage& Done);
// The WM_KEY step: the key's events unless the CN_ step ran them; true
// when the key is still unconsumed afterwards.
bool KeyEventsInWM(TWinControl* Control, TMessage& Message, TMessage& Done);
