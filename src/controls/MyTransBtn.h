// The toolkit's push, toggle and menu buttons: a framed face in one of the
// frame renderer's styles, an optional glyph (own bitmap or a cell of a
// shared bitmap list), a caption, pressed and hover looks, a colour effect
// on the shared animation timer, and a popup menu beside the button.
//
// Press states: idle (2), pressed from up (0), pressed from down (1). A
// click fires only on the release of a left press that began on the button
// while the pointer is still over it.
//
// References to a bitmap list, a source button and an open popup are held
// under free notification, so freeing any of them first leaves nothing
// dangling.
#pragma once

#include "controls/CommonQuickControls.h"
#include "controls/QuickMenuSeam.h"
#include "graphics/BtnFrames.h"

#include <cstdint>
#include <string>

class TDIBmp;
class TDIBmpList;
namespace fontcache {
struct AnimTimer;
}

enum TTextAlign : uint8_t {
    ttaTopLeft, ttaTop, ttaTopRight, ttaRight, ttaBottomRight, ttaBottom, ttaBottomLeft, ttaLeft, ttaCenter,
    ttaBitmapLeft, ttaBitmapRight, ttaBitmapTop, ttaBitmapBottom,
};
template <>
struct TEnumNames<TTextAlign> {
    static constexpr TIdentName Names[] = {
        {L"ttaTopLeft", ttaTopLeft},         {L"ttaTop", ttaTop},
        {L"ttaTopRight", ttaTopRight},       {L"ttaRight", ttaRight},
        {L"ttaBottomRight", ttaBottomRight}, {L"ttaBottom", ttaBottom},
        {L"ttaBottomLeft", ttaBottomLeft},   {L"ttaLeft", ttaLeft},
        {L"ttaCenter", ttaCenter},           {L"ttaBitmapLeft", ttaBitmapLeft},
        {L"ttaBitmapRight", ttaBitmapRight}, {L"ttaBitmapTop", ttaBitmapTop},
        {L"ttaBitmapBottom", ttaBitmapBottom}};
};

enum TFXType : uint8_t { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
template <>
struct TEnumNames<TFXType> {
    static constexpr TIdentName Names[] = {
        {L"FX_None", FX_None}, {L"FX_Blend", FX_Blend}, {L"FX_Color", FX_Color}, {L"FX_HRasterBlend", FX_HRasterBlend}};
};
enum TFXWhen : uint8_t { FX_OnPress, FX_OnOver, FX_OnDemand };
template <>
struct TEnumNames<TFXWhen> {
    static constexpr TIdentName Names[] = {
        {L"FX_OnPress", FX_OnPress}, {L"FX_OnOver", FX_OnOver}, {L"FX_OnDemand", FX_OnDemand}};
};
enum TFXBlink : uint8_t { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
template <>
struct TEnumNames<TFXBlink> {
    static constexpr TIdentName Names[] = {
        {L"FX_NoBlink", FX_NoBlink}, {L"FX_BlinkOnPress", FX_BlinkOnPress}, {L"FX_BlinkOnOver", FX_BlinkOnOver}};
};

// Elements of TTransBtnOptions (their ordinals are the bit numbers).
enum TTransBtnOption : uint8_t {
    tbDirectClick = 0, tbNoRelease = 1, tbNoLostFocus = 2, tbShowPressed = 3, tbShowDisabled = 4, tbOnOver = 5,
    tbHasDownGlyph = 6, tbHasDisabledGlyph = 7, tbHasOnOverGlyph = 8, tbAutoOnOverGlyph = 9,
    tbAutoDisabledGlyph = 10, tbAutoSize = 11, tbBorder = 12, tbFocusParent = 13, tbTransparent = 14,
    tbOwnPopupProp = 15, tbFlatCornersOnPopup = 16, tbHiddenAnim = 17, tbDownArrow = 18, tbHighlight = 19,
    tbCanEdit = 20, tbSplitList = 21, tbGlyphFromValue = 22, tbNoText = 23, tbLeftPopupAlign = 24,
    tbTextFillWidth = 25, tbTextCenterUpper = 26, tbTextCenterGlyph = 27, tbTextMidEllipsis = 28,
    tbNoAutoMargins = 29, tbTrashGlyph = 30, tbLightenCaption = 31,
};
using TTransBtnOptions = uint32_t;
constexpr TTransBtnOptions BtnOption(TTransBtnOption O) { return TTransBtnOptions(1u) << O; }

enum TTransBtnOption2 : uint8_t { tbStayDown = 0, tbSorted = 1, tbNoTree = 2, tbKeepStateOnPopup = 3 };
using TTransBtnOptions2 = uint8_t;
constexpr TTransBtnOptions2 BtnOption2(TTransBtnOption2 O) { return TTransBtnOptions2(1u << O); }

// (Sender, var popup point in client coordinates)
using TBeforePopup = TEvent<TObject*, TPoint&>;
// (Sender, value, var text)
using TOnVectorDigiGetText = TEvent<TObject*, int32_t, std::wstring&>;
// (Sender, caption rectangle, colour 0xAARRGGBB)
using TPaintCaptionEvent = TEvent<TObject*, const TRect&, uint32_t>;

class TCustomQuickBtn : public TCustomSelector {
public:
    static constexpr int32_t FXMax = 12288;
    static constexpr uint8_t PressIdle = 2;
    // A SourceButton chain longer than this is treated as a cycle.
    static constexpr int32_t MaxSourceChain = 64;

    explicit TCustomQuickBtn(TComponent* AOwner);
    ~TCustomQuickBtn() override;

    TNotifyEvent OnPaint;
    TPaintCaptionEvent OnPaintCaption;
    TBeforePopup BeforePopup;

    // --- properties ---
    int32_t Spacing() const { return FSpacing; }
    void SetSpacing(int32_t Value);
    TColor ExtraColor() const { return FExtraColor; }
    void SetExtraColor(TColor Value);
    TBtnFrameStyle Style() const { return FStyle; }
    void SetStyle(TBtnFrameStyle Value);
    TTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TTextAlign Value);
    TTransBtnOptions Options() const { return FOptions; }
    void SetOptions(TTransBtnOptions Value);
    bool HasOption(TTransBtnOption O) const { return FOptions & BtnOption(O); }
    TTransBtnOptions2 Options2() const { return FOptions2; }
    void SetOptions2(TTransBtnOptions2 Value);
    bool StayDown() const { return FOptions2 & BtnOption2(tbStayDown); }
    void SetStayDown(bool Value);
    TQuickBorderStyleEx BorderStyleEx() const { return FBorderStyleEx; }
    void SetBorderStyleEx(TQuickBorderStyleEx Value);
    TQuickBorderStyle BorderStyle() const { return ExToBorderStyle(FBorderStyleEx); }
    // bsUnknown is ignored.
    void SetBorderStyle(TQuickBorderStyle Value);
    TBtnCornerStyle Corner(TFrameCornerIndex I) const { return FCorners[I]; }
    void SetCorner(TFrameCornerIndex I, TBtnCornerStyle Value);
    void SetTopLeftCorner(TBtnCornerStyle V) { SetCorner(fcTopLeft, V); }
    void SetTopRightCorner(TBtnCornerStyle V) { SetCorner(fcTopRight, V); }
    void SetBottomRightCorner(TBtnCornerStyle V) { SetCorner(fcBottomRight, V); }
    void SetBottomLeftCorner(TBtnCornerStyle V) { SetCorner(fcBottomLeft, V); }
    void SetAllCorners(TBtnCornerStyle V);
    uint8_t AccelKey() const { return FAccelKey; }
    void SetAccelKey(uint8_t Value) { FAccelKey = Value; }

    TFXType FXType() const { return FFXType; }
    void SetFXType(TFXType Value);
    TFXWhen FXWhen() const { return FFXWhen; }
    void SetFXWhen(TFXWhen Value) { FFXWhen = Value; }
    TFXBlink FXBlink() const { return FFXBlink; }
    void SetFXBlink(TFXBlink Value) { FFXBlink = Value; }
    uint16_t FXAttack() const { return FFXAttack; }
    void SetFXAttack(uint16_t Value) { FFXAttack = Value; }
    uint16_t FXRelease() const { return FFXRelease; }
    void SetFXRelease(uint16_t Value) { FFXRelease = Value; }
    int32_t FXLevel() const { return FFXLevel; }
    bool FXTarget() const { return FFXTarget; }
    bool FXRunning() const { return FTickRegistered; }
    float ArrowBounce() const { return FArrowBounce; }

    // The own glyph, created on first use.
    TDIBmp* Glyph();
    // The bitmap drawn as glyph: the bitmap list's, else the own one (may
    // be null).
    TDIBmp* DrawnGlyph() const;
    // Copies Value into the own glyph.
    void SetGlyph(const TDIB* Value);
    TDIBmpList* BmpList() const { return FBmpList; }
    void SetBmpList(TDIBmpList* Value);
    int32_t NumGlyphs();
    void SetNumGlyphs(int32_t Value);
    int32_t ILIndex() const { return FILIndex; }
    void SetILIndex(int32_t Value);
    TCustomQuickBtn* SourceButton() const { return FSourceButton; }
    void SetSourceButton(TCustomQuickBtn* Value);
    // Cell offsets derived from the options.
    int32_t DownCell() const { return FDownCell; }
    int32_t DisabledCell() const { return FDisabledCell; }
    int32_t HoverCell() const { return FHoverCell; }
    // The strip cell the current look draws (before any range check).
    int32_t CurrentCell() const;
    TPoint GlyphCellSize() const { return FCellSize; }

    TPopupAlign PopupAlign() const { return FPopupAlign; }
    void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
    TMouseButton PopupButton() const { return FPopupButton; }
    void SetPopupButton(TMouseButton Value) { FPopupButton = Value; }

    // Stay-down buttons of one parent that share a non-zero group index
    // form a group: a button going down raises the others.
    int32_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t Value) { FGroupIndex = Value; }

    // --- state ---
    bool Down() const { return FDown; }
    bool Hovered() const { return FHovered; }
    uint8_t PressState() const { return FPressState; }
    bool ClicksEnabled = true;

    virtual void SetDown(bool Value);
    void SetDownEx(bool Value, bool Notify);
    void SetDownQuiet(bool Value);
    void StartFX(bool Target, bool OneShot);
    void FlashFX(bool Target) { StartFX(Target, true); }
    void SetHover(bool Value);
    void ShowPopup(TPopupMenu* Menu, TPopupAlign Alignment);

    void Select(int32_t Value, bool Notify) override { SetDownEx(Value > 0, Notify); }
    void SetHighVisibility(THighVisibilityMode Value) override;

    void Loaded() override;
    // The bitmap style with tbAutoSize takes its glyph cell's size; a
    // button shrunk to its glyph when loaded keeps the size it got.
    void AdjustSize() override;
    void Paint() override;
    // Glyph and caption into R (the content rectangle).
    virtual void PaintContent(const TRect& R);
    TPopupMenu* GetPopupMenu() override;
    void Click() override;
    void ChangeScale(int M, int D) override;
    void Dispatch(TMessage& Message) override;
    // The engine's contacts of this button become its own mouse calls.
    void DoTouch() override;

    // The frame description the face is drawn from, on (0, 0, W, H).
    TFrameDesc FrameDescription(float Width, float Height) const;
    // The glyph rectangle (one cell) inside the content rectangle R.
    TRect GlyphRect(const TRect& R) const;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoContextPopup(TPoint MousePos, bool& Handled) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void FXTick(void* Object, fontcache::AnimTimer* Sender);
    void Tick(int32_t IntervalMs);
    void RegisterFX();
    void UnregisterFX();
    bool CanAnimate();
    void RefreshCells();
    void RefreshGlyph();
    void TakeSourceGlyph();
    void RemakeScheme();
    void RaiseGroup();
    void PaintFace(TDIB& Dib, TRect& Content);
    void PaintGlyph(TDIB& Dib, const TRect& R);
    void PaintCaption(TDIB& Dib, const TRect& Content, const TRect& GlyphR);
    void PaintArrow(TDIB& Dib, const TRect& Content);
    uint32_t CaptionColor(float F) const;
    // The toolkit menu's window look taken from the button (tbOwnPopupProp).
    void OwnPopupWindow(TObject* Menu, TObject* Window);
    TPopupWindowEvent FSavedOpenWindow;

    int32_t FSpacing = 2;
    TColor FExtraColor = 0;
    TDIBmp* FGlyph = nullptr;          // own
    TDIBmp* FSharedGlyph = nullptr;    // the list's, not owned
    TPoint FCellSize{};
    TCustomQuickBtn* FSourceButton = nullptr;
    TDIBmpList* FBmpList = nullptr;
    int32_t FILIndex = 0;
    int32_t FDownCell = 0, FDisabledCell = 0, FHoverCell = 0;
    float FArrowBounce = 0;
    uint16_t FFXAttack = 85, FFXRelease = 64;
    int32_t FFXLevel = 0;
    bool FFXTarget = false;
    TFXType FFXType = FX_None;
    TFXWhen FFXWhen = FX_OnPress;
    TFXBlink FFXBlink = FX_NoBlink;
    TBtnCornerStyle FCorners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
    TBtnFrameStyle FStyle = FS_Bitmap;
    TTextAlign FTextAlign = ttaCenter;
    TTransBtnOptions FOptions = BtnOption(tbHasDownGlyph) | BtnOption(tbAutoSize);
    TTransBtnOptions2 FOptions2 = BtnOption2(tbStayDown);
    TQuickBorderStyleEx FBorderStyleEx = BorderBit(bsxDouble);
    uint8_t FPressState = PressIdle;
    bool FDown = false;
    uint8_t FAccelKey = 255;
    bool FHovered = false;
    bool FOneShot = false;
    bool FAutoShrunk = false;
    bool FTickRegistered = false;
    TPopupAlign FPopupAlign = Popup_Right;
    TMouseButton FPopupButton = mbRight;
    TColorScheme FScheme{};
    int32_t FGroupIndex = 0;
};

class TQuickBtn : public TCustomQuickBtn {
public:
    explicit TQuickBtn(TComponent* AOwner) : TCustomQuickBtn(AOwner) {}

    TOnVectorDigiGetText OnGetText;
    // The selector's current value, mirrored from Down.
    int32_t Value = 0;

    void SetDown(bool Value) override;
    void Loaded() override;
};

// Registers TCustomQuickBtn and TQuickBtn with the form-description reader
// (and the common controls before them). Idempotent.
void RegisterQuickBtnClasses();
