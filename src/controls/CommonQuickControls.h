// The common controls of the toolkit: the label, the value-and-range base
// of the buttons, a windowed control with a drawn window border, the shared
// "High Visibility" setting and the relative mouse dragging of scrollers.
//
// A label paints buffered into its paint root's bitmap. What it paints
// (OutsideRect) and how its text is laid out (TextFlags) are recomputed on
// every change of text, font, options, alignment, size or scale; painting
// only reads them.
#pragma once

#include "controls/QuickControls.h"
#include "formlib/IdentNames.h"
#include "graphics/BtnFrames.h"

#include <cstdint>

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
template <>
struct TEnumNames<TAlignment> {
    static constexpr TIdentName Names[] = {
        {L"taLeftJustify", taLeftJustify}, {L"taRightJustify", taRightJustify}, {L"taCenter", taCenter}};
};
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
template <>
struct TEnumNames<TTextLayout> {
    static constexpr TIdentName Names[] = {{L"tlTop", tlTop}, {L"tlCenter", tlCenter}, {L"tlBottom", tlBottom}};
};

enum TQuickLabelStyle : uint8_t { QL_Square, QL_Rounded, QL_RoundedTop, QL_RoundedBottom, QL_RoundedSubtle };
template <>
struct TEnumNames<TQuickLabelStyle> {
    static constexpr TIdentName Names[] = {{L"QL_Square", QL_Square},
                                           {L"QL_Rounded", QL_Rounded},
                                           {L"QL_RoundedTop", QL_RoundedTop},
                                           {L"QL_RoundedBottom", QL_RoundedBottom},
                                           {L"QL_RoundedSubtle", QL_RoundedSubtle}};
};

// Bits of TQuickLabelOptions.
enum TQuickLabelOption : uint8_t {
    loAutoSize,       // width and height follow the caption
    loAutoWidth,      // width follows the caption, height kept
    loKeepInside,     // a text larger than the box starts at its edge (not when centred)
    loVCenter,
    loVCenterUpper,   // centred on the capitals; wins over loVCenter
    loWordWrap,
    loEndEllipsis,
    loPathEllipsis,
    loTransparent,    // no background fill; the Transparent flag
    loNoFlicker,      // no effect: a label always paints buffered
    loNoClicks,       // mouse hits pass through (Solid off)
    loShowDisabled,   // engraved look
    loNoMoveUp,       // the text is not moved up by one pixel
    loHCenter,        // forces taCenter
};
using TQuickLabelOptions = uint16_t;
constexpr TQuickLabelOptions LabelOption(TQuickLabelOption O) { return TQuickLabelOptions(1u << O); }
inline constexpr TIdentName LabelOptionNames[] = {
    {L"loAutoSize", LabelOption(loAutoSize)},         {L"loAutoWidth", LabelOption(loAutoWidth)},
    {L"loKeepInside", LabelOption(loKeepInside)},     {L"loVCenter", LabelOption(loVCenter)},
    {L"loVCenterUpper", LabelOption(loVCenterUpper)}, {L"loWordWrap", LabelOption(loWordWrap)},
    {L"loEndEllipsis", LabelOption(loEndEllipsis)},   {L"loPathEllipsis", LabelOption(loPathEllipsis)},
    {L"loTransparent", LabelOption(loTransparent)},   {L"loNoFlicker", LabelOption(loNoFlicker)},
    {L"loNoClicks", LabelOption(loNoClicks)},         {L"loShowDisabled", LabelOption(loShowDisabled)},
    {L"loNoMoveUp", LabelOption(loNoMoveUp)},         {L"loHCenter", LabelOption(loHCenter)}};

class TQuickLabel : public TQuickGraphicControl {
public:
    explicit TQuickLabel(TComponent* AOwner);

    TQuickLabelStyle Style() const { return FStyle; }
    void SetStyle(TQuickLabelStyle Value);
    TQuickLabelOptions Options() const { return FOptions; }
    // Always applied, also when unchanged: it recomputes TextFlags and the
    // size.
    void SetOptions(TQuickLabelOptions Value);
    bool HasOption(TQuickLabelOption O) const { return FOptions & LabelOption(O); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Stored only; vertical placement comes from the options.
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);

    // The text flags of the caption (derived from Alignment and Options).
    uint32_t TextFlags() const { return FTextFlags; }
    // The area the label paints, in its own coordinates.
    const TRect& OutsideRect() const { return FOutsideRect; }
    // Opacity of the caption; above 256 strengthens partial coverage.
    int32_t TextOpacity = 272;
    // Horizontal shift of the text rectangle.
    float TextShiftX = 0;

    void Paint() override;
    void GetRect_Outside(TRect& R) override { R = FOutsideRect; }
    void Loaded() override;
    void ChangeScale(int M, int D) override;
    void Dispatch(TMessage& Message) override;

    // Fits the size to the caption (with loAutoSize or loAutoWidth), keeping
    // the edge or centre the alignment anchors, then UpdateOutsideRect.
    // Nothing while loading or without a font name.
    void AutoSizeLabel();
    void UpdateOutsideRect();

protected:
    void Resize() override;

private:
    TQuickLabelStyle FStyle = QL_Square;
    uint32_t FTextFlags = 0;
    TRect FOutsideRect{};
    TQuickLabelOptions FOptions = 0;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
};

// --- selectors ----------------------------------------------------------------

enum THighVisibilityMode : uint8_t { HV_Off, HV_Always, HV_OnDown };
template <>
struct TEnumNames<THighVisibilityMode> {
    static constexpr TIdentName Names[] = {{L"HV_Off", HV_Off}, {L"HV_Always", HV_Always}, {L"HV_OnDown", HV_OnDown}};
};

// The value-and-range base of the buttons.
class TCustomSelector : public TQuickGraphicControl {
public:
    static constexpr int32_t NoClickValue = 2147483647;

    explicit TCustomSelector(TComponent* AOwner);

    TNotifyEvent OnChange;
    int32_t RangeMin = 0, RangeMax = 0;
    int32_t ClickValue = NoClickValue;
    // 1 / (RangeMax - RangeMin), 0 for an empty or reversed range.
    double RangeScale = 0;

    THighVisibilityMode HighVisibility() const { return FHighVisibility; }
    virtual void SetClickValue(int32_t V);
    // Sets RangeMax (IsMax) or RangeMin and returns RangeMax - RangeMin,
    // formed in 64 bits so that no range overflows.
    virtual int64_t SetRangeBound(bool IsMax, int32_t V);
    virtual void SetHighVisibility(THighVisibilityMode Value);
    virtual void Select(int32_t Value, bool Notify) = 0;
    // Selects ClickValue with notification and fires OnChange, unless no
    // click value is pending.
    virtual void CommitClick();
    void SelectValue(int32_t V) { Select(V, false); }

private:
    THighVisibilityMode FHighVisibility = HV_OnDown;
};

// --- the bordered windowed control --------------------------------------------

// TQuickBorderStyle and the border widths (BorderWidthOf) are the frame
// renderer's (graphics/BtnFrames.h), which draws these borders.

struct TBevelColors {
    uint32_t Base = 0, Dark = 0, Light = 0;   // the platform's order, red in the low byte
    float Strength = 0;
};

class TQuickBorderedControl : public TExtraQuickCustomControl {
public:
    explicit TQuickBorderedControl(TComponent* AOwner);

    TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TQuickBorderStyle Value);
    int32_t BevelDepth() const { return FBevelDepth; }
    // Also derives BevelColors from the parent's background.
    void SetBevelDepth(int32_t Value);
    const TBevelColors& BevelColors() const { return FBevelColors; }

    // Whether a paint root above the control paints it (then the window has
    // no frame of its own).
    bool PaintedByRoot();

    void Dispatch(TMessage& Message) override;

private:
    // Draws the border into the window's frame, limited to Update (screen
    // coordinates; null or 1 for the whole frame) less the client area.
    void PaintBorder(HRGN Update);

    TQuickBorderStyle FBorderStyle = bsNone;
    int32_t FBevelDepth = 86;
    TBevelColors FBevelColors;
};

// --- module state and operations ----------------------------------------------

// The "High Visibility" setting is the display metrics' HighVisibility
// (display/QuickDispMetrics.h); CommonControlsStartup reads it.

// Registers TQuickLabel, TCustomSelector and TQuickBorderedControl with the
// form-description reader (and the control bases before them). Idempotent.
void RegisterCommonControlClasses();

// Reads "High Visibility", resets the relative drag and follows the
// smoothing factor. Idempotent. The library's start-up registers the
// classes beside it.
void CommonControlsStartup();
// Reads "High Visibility" again (the start-up's read).
void ReadHighVisibilitySetting();
// Ends a relative drag that is still running and stops following the
// smoothing factor.
void CommonControlsShutdown();

// The per-tick share by which smoothed values move towards their target:
// 1 - exp(ln(0.01) x period / (factor x 1.07421875)) for a positive
// "Smoothing factor", else 1 (no smoothing).
double SmoothingCoefficientFor(int32_t Factor, double PeriodMs);
// The shared coefficient at the animation interval; kept up to date with
// the factor while the common controls are started.
extern double SmoothingCoefficient;

// Relative mouse dragging: the cursor is hidden and stays inside a limit
// (the monitor shrunk by 32 pixels) by jumping to the opposite side, so a
// drag can run on without end; each step reports how far it moved.
struct TRelativeDragState {
    bool Active = false;
    bool Mouse = true;    // not touch or pen input: the cursor is wrapped and put back
    TPoint Start{}, Last{};
    int32_t Speed = 1;    // 3 for touch and pen
    TRect Limit{};
    TPoint Delta{};       // of the last step
};
extern TRelativeDragState RelativeDrag;

// Starts a drag of Control at P (screen coordinates); false when one is
// running. The limit comes from the monitor under P, not from Control.
bool BeginRelativeDrag(TControl* Control, TPoint P, TShiftState Shift);
// Reads the cursor (physical coordinates where the system offers them);
// answers (last - current) x speed, also kept in RelativeDrag.Delta; (0, 0)
// when no drag is running or the cursor cannot be read.
TPoint RelativeDragStep();
// Puts a mouse cursor back on the start point and shows it again.
void EndRelativeDrag();
