// The toolkit's paint pipeline: the Quick flags, the toolkit canvas and the
// paint list it caches, and the paint roots that compose a tree of controls
// into one bitmap.
//
// A windowed control whose canvas flags hold qfPaintRoot paints itself, its
// light-weight children and every windowed Quick descendant into one
// scratch bitmap and copies that to its window in one step; the
// descendants' windows are validated without painting. What a root paints
// is cached in its canvas's paint list, front to back, with the parts
// hidden behind opaque controls cut away once per rebuild, so a steady
// repaint walks the list and allocates nothing.
//
// WM_PAINT carries the device context in WParam and, when the paint goes
// into a bitmap, the TDIB in LParam; a real paint request from the system
// has neither.
#pragma once

#include "formlib/Controls.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickLists.h"

#include <windows.h>

#include <cstdint>

class TDispMetrics;

using TQuickFlags = uint32_t;
enum : TQuickFlags {
    qfNoFlicker = 0x1,          // paint through a bitmap
    qfPaintPerClipRect = 0x2,   // into a bitmap: once per rectangle of the clip region
    qfNoCanvasBinding = 0x4,    // the control draws only into the bitmap
    qfTransparent = 0x8,        // background shows through (csQuickTransparent)
    qfPaintRoot = 0x10,         // composes its Quick descendants
    qfNoSelfPaint = 0x20,       // no entry of its own
    qfPaintOverlay = 0x40,      // a second Paint after the children, PaintPhase bit 0
    qfEraseBackground = 0x80,   // the platform erases the window's background
    qfSolid = 0x200,            // takes mouse hits
    qfTouchHitTest = 0x400,
    qfPreciseHitTest = 0x800,
    qfNoScroll = 0x1000,
    qfHotMargins = 0x2000,
};

// Paint entry modes: sets of bits, tested bit by bit.
enum : int32_t {
    pmChild = 0,          // a light-weight child
    pmWindowed = 1,       // a windowed Quick child, painted with its own tree
    pmOwner = 2,          // the list's owner itself
    pmOverlayPhase = 4,   // painted with PaintPhase bit 0 set
    pmCutsNothing = 8,    // its opaque part hides nothing behind it
    pmOverlay = pmOwner | pmOverlayPhase | pmCutsNothing,   // the owner's overlay pass
};
static_assert(pmOverlay == 14);

struct TPaintEntry {
    TControl* Control;
    int32_t OffsetX, OffsetY;   // the control's position in the owner's coordinates
    TRect Box;                  // bounding box of the visible part
    HRGN Region;                // the visible part when it is not simply Box; owned
    int32_t Mode;
};

class TQuickPaintList : public TBufList {
public:
    TQuickPaintList();
    ~TQuickPaintList() override;
    TPaintEntry& Entry(int32_t I) const { return *static_cast<TPaintEntry*>((*this)[I]); }
    // Deletes every entry's region and BaseClip; the entries' buffers stay
    // for the next rebuild.
    void ClearEntries();
    int32_t IndexOfControl(const TControl* C) const;

    uint16_t Valid = 0;       // 1: the entries are current
    uint16_t LockCount = 0;   // > 0 while the children are aligned or scaled
    HRGN BaseClip = nullptr;  // owned
};

class TQuickControlCanvasEx : public TControlCanvas {
public:
    explicit TQuickControlCanvasEx(TControl* AControl);
    ~TQuickControlCanvasEx() override;
    // Created on first use.
    TQuickPaintList* PaintList();
    bool HasPaintList() const { return FPaintList != nullptr; }

    TDIB* DIB = nullptr;         // the bitmap being painted into, during a paint only
    TQuickFlags QuickFlags = 0;  // the control's word
    TDispMetrics* Metrics;       // not owned
    uint8_t PaintPhase = 0;      // bit 0 during the overlay paint

private:
    TQuickPaintList* FPaintList = nullptr;
};

// What every toolkit control (and the painted forms) answers: its own copy
// of the Quick flags.
class IQuickFlags {
public:
    virtual TQuickFlags GetQuickFlags() const = 0;
    virtual void SetQuickFlags(TQuickFlags Flags) = 0;

protected:
    ~IQuickFlags() = default;
};

// --- the pipeline ---------------------------------------------------------

// The toolkit canvas of a control, or null.
TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control);
// The canvas's copy of the control's flags (0 without a toolkit canvas).
TQuickFlags CanvasFlagsOf(const TControl* Control);
// The control's own flags, 0 for a control that is not the toolkit's.
TQuickFlags GetQuickFlags(const TControl* Control);
void SetQuickFlags(TControl* Control, TQuickFlags Flags);
// On: flags | qfPaintRoot | qfNoFlicker; off: without qfPaintRoot.
void SetPaintRoot(TControl* Control, bool On);

// The first of Control and its parents whose canvas holds qfPaintRoot,
// with Offset increased by the positions of the controls passed; Control
// itself when there is none.
TControl* FindPaintRoot(TControl* Control, TPoint& Offset);
void MarkPaintListStale(TControl* Control);
// Invalidates GetRect_Outside in the nearest window.
void InvalidateOutside(TControl* Control);
void InvalidateRect(TControl* Control, TRect R);
void InvalidateChildRect(TWinControl* Parent, TControl* Child, TRect R);
void SetMetricsTree(TControl* Control, TDispMetrics* Metrics);
TDispMetrics* MetricsOf(const TControl* Control);
// Scales a form to the main display metrics once.
void ScaleToMainMetrics(TWinControl* Form);
// Renders the paint root above Control into DIB with Control's origin at
// (X, Y).
void PaintControlToDIB(TControl* Control, TDIB& DIB, int X, int Y);

void BuildPaintList(TWinControl* C, HRGN OpaqueRgn, HRGN Rgn, TRect R);
// The paint handler of windowed toolkit controls (and painted forms): DC
// and DIB as WM_PAINT carries them.
void PaintControlTree(TWinControl* C, HDC DC, TDIB* DIB);

void SetPaintAlpha(TControl* Control, int32_t A);

// Counters of the pipeline, for tests.
struct TPaintCounters {
    uint32_t ListBuilds = 0;
    uint32_t RootPaints = 0;
};
extern TPaintCounters PaintCounters;

