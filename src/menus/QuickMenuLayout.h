// The arithmetic of a popup-menu window that needs no window: columns and
// their widths, the window's size and place on the work area, the hit test,
// the keyboard's moves and the accelerator search, the opacities of the
// open levels, and the host's navigation codes. The window class fills the
// item records from its menu items and acts on the answers.
#pragma once

#include "base/Geometry.h"
#include "menus/QuickMenuProp.h"

#include <cstdint>
#include <vector>

// Per-item flags of the toolkit's menu items (a 16-bit set).
using TQuickMenuItemFlags = uint16_t;
enum : TQuickMenuItemFlags {
    qmfNormalCaption = 0x1,
    qmfStartEllipsis = 0x2,
    qmfEndEllipsis = 0x4,
    qmfClickIfInvisible = 0x8,
    qmfNoAnim = 0x10,
    qmfHideIfChild = 0x20,
    qmfDraggable = 0x40,
    qmfNoClick = 0x80,
    qmfNoClose = 0x100,
};

// Line types of an item in a window.
enum : uint8_t { ltOrdinary, ltSeparator, ltTitle };

// Column breaks as the item tree stores them (mbNone, mbBreak, mbBarBreak).
enum : uint8_t { lbNone, lbBreak, lbBarBreak };

// One record per child of the window's parent item.
struct TMenuWindowItem {
    // Content coordinates, filled by LayoutColumns.
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Column = 0;
    float Flash = 0;
    float Hover = 0;
    TQuickMenuItemFlags Flags = 0;
    bool Selectable = false;
    uint8_t LineType = ltOrdinary;
    // Filled by the window before the layout.
    bool Visible = false;
    bool Enabled = false;
    uint8_t Break = lbNone;
    int32_t MeasuredW = 0, MeasuredH = 0;
    // The item's caption, owned by the item tree; only read while the
    // window lives.
    const wchar_t* Caption = L"";
};

struct TMenuColumn {
    int32_t First = 0;   // index of the column's first item
    int32_t Width = 0;
    int32_t Gap = 0;     // space after the column
};

struct TMenuLayoutInput {
    int32_t AvailW = 0, AvailH = 0;
    int32_t ScrollBarHeight = 0;
    bool ShowGutter = true;
    bool ShowSubArrows = true;
    bool SingleColumn = false;       // poSingleColumn
    int32_t ColumnWidth = 0;         // the root window's least column width with SingleColumn
};

struct TMenuLayoutResult {
    std::vector<TMenuColumn> Columns;
    int32_t TotalW = 0;
    int32_t WinW = 0, WinH = 0;
    bool ScrollBarShown = false;
    int32_t ScrollMax = 0;           // the scroll bar's range is 0 .. ScrollMax
    int32_t LineSize = 50;
};

// Builds the columns from the measured items, then the window's size.
// Prop.ImageColumnWidth is read as measured.
void LayoutColumns(const TQuickMenuProp& Prop, std::vector<TMenuWindowItem>& Items, const TMenuLayoutInput& In,
                   TMenuLayoutResult& Out);

// What LayoutWindow keeps free of the monitor's work area.
struct TMenuPlacementArea {
    int32_t MinX = 0, MinY = 0, AvailW = 0, AvailH = 0;
};
TMenuPlacementArea MenuPlacementArea(const TRect& WorkArea, int32_t BorderWidth);

// The window's top-left corner: the opening side (root windows: PopupAlign
// 3 = left, 4 = top; others pass -1), the alignment (0 left, 1 right,
// 2 centre), then kept inside the area.
TPoint PlaceMenuWindow(int32_t X, int32_t Y, int32_t Alignment, int32_t PopupAlign, int32_t WinW, int32_t WinH,
                       const TMenuPlacementArea& Area);

// The item under a client point, or -1; ClientW is the client width.
int32_t MenuColumnAt(const std::vector<TMenuColumn>& Columns, int32_t X, int32_t ScrollOffset, int32_t BorderWidth);
int32_t MenuItemAt(const std::vector<TMenuWindowItem>& Items, const std::vector<TMenuColumn>& Columns, int32_t X,
                   int32_t Y, int32_t ScrollOffset, int32_t BorderWidth, int32_t ClientW);

// Virtual keys the menu acts on (the platform's numbers).
enum : uint16_t {
    mkReturn = 0x0D, mkEscape = 0x1B, mkPrior = 0x21, mkNext = 0x22, mkEnd = 0x23, mkHome = 0x24,
    mkLeft = 0x25, mkUp = 0x26, mkRight = 0x27, mkDown = 0x28, mkF3 = 0x72,
};

// Up, Down, Home, End, Page Up, Page Down from Hot (-1: none): the new hot
// item, or -1 when nothing is selectable.
int32_t MenuStepKey(const std::vector<TMenuWindowItem>& Items, int32_t Hot, uint16_t Key);
// The selectable neighbour of Hot in the column D away (wrapping), or -1.
int32_t MenuColumnNeighbour(const std::vector<TMenuWindowItem>& Items, int32_t ColumnCount, int32_t Hot, int32_t D);

struct TAccelMatch {
    int32_t Index = -1;   // -1: no match
    bool Execute = false; // the only match, or already hot
};
// The accelerator search for Ch after Hot, wrapping: accelerators first,
// then first letters of captions without one.
TAccelMatch MenuAccelSearch(const std::vector<TMenuWindowItem>& Items, int32_t Hot, wchar_t Ch);

// The accelerator character of a caption ("&x", "&&" is a plain "&"), upper
// case, or 0.
wchar_t MenuCaptionHotkey(const wchar_t* Caption);

// The character a key stands for as an accelerator ('0'-'9', 'A'-'Z', the
// number pad as digits), or 0.
wchar_t MenuAccelChar(uint16_t Key);

// The opacities of the open windows, root first, into Out. Opacity and
// AlphaStep per window; Current is the index of the current window.
void MenuLevelAlphas(const int32_t* Opacity, const int32_t* AlphaStep, int32_t Count, int32_t Current,
                     int32_t TransparencyMode, bool MultiAlphaBlend, int32_t* Out);

// The fly-out of a used item: its opacity after Steps animation steps of
// IntervalMs each, from the window's alpha-blend value Alpha; below 1 the
// fly-out is over.
constexpr int32_t FlyOutTime = 1152;   // ms
int32_t FlyOutAlpha(int32_t Steps, int32_t IntervalMs, int32_t Alpha);

// The key a host navigation code stands for: answers whether the code is
// one the menu takes; Key is 0 when Value gives no key.
bool HostNavigationKey(int32_t Code, int32_t Value, uint16_t& Key);
