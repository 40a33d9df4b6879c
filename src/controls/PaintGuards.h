// Scoped savers of drawing state for the paint pipeline and the control
// bases. Each changes one piece of state when it is made and puts it back
// when it goes out of scope, on a normal return and when an exception
// passes, so a Paint that fails leaves device contexts, bitmaps, canvases
// and the scratch pool as it found them.
//
// A saver restores what it changed, nothing more: TDIBOrigin moves the
// origin back by what it moved, TSavedDC restores the level it saved.
// Savers made one after another are undone in reverse order. None can be
// copied, and no destructor throws. Where a parameter may be null (a
// bitmap, a DC, a region) a null one makes the saver do nothing, for the
// paths that change that state only sometimes.
#pragma once

#include "controls/QuickPaint.h"
#include "graphics/DIBmp.h"

#include <windows.h>

class TPaintGuard {
public:
    TPaintGuard(const TPaintGuard&) = delete;
    TPaintGuard& operator=(const TPaintGuard&) = delete;

protected:
    TPaintGuard() = default;
    ~TPaintGuard() = default;
};

// SaveDC, then RestoreDC to the level saved.
class TSavedDC : TPaintGuard {
public:
    explicit TSavedDC(HDC DC) : FDC(DC), FLevel(SaveDC(DC)) {}
    ~TSavedDC()
    {
        if (FLevel) RestoreDC(FDC, FLevel);
    }

private:
    HDC FDC;
    int FLevel;
};

// The DC's window origin at (X, Y), then back where it was.
class TWindowOrigin : TPaintGuard {
public:
    TWindowOrigin(HDC DC, int X, int Y) : FDC(DC)
    {
        if (FDC) SetWindowOrgEx(FDC, X, Y, &FOld);
    }
    ~TWindowOrigin()
    {
        if (FDC) SetWindowOrgEx(FDC, FOld.x, FOld.y, nullptr);
    }

private:
    HDC FDC;
    POINT FOld{};
};

// The bitmap's origin moved by (DX, DY), then moved back; the clip
// rectangle moves with it, and the vector renderer's transform follows
// (flag bit 0), so a control's paths land at its own coordinates.
class TDIBOrigin : TPaintGuard {
public:
    TDIBOrigin(TDIB* DIB, int32_t DX, int32_t DY) : FDIB(DIB), FDX(DX), FDY(DY)
    {
        if (FDIB) FDIB->MoveOrigin(FDX, FDY, 1);
    }
    ~TDIBOrigin()
    {
        if (FDIB) FDIB->MoveOrigin(-FDX, -FDY, 1);
    }

private:
    TDIB* FDIB;
    int32_t FDX, FDY;
};

// The bitmap's clip rectangle as it is now, set back at the end.
class TDIBClip : TPaintGuard {
public:
    explicit TDIBClip(TDIB* DIB) : FDIB(DIB)
    {
        if (FDIB) FSaved = FDIB->ClipRect();
    }
    ~TDIBClip()
    {
        if (FDIB) FDIB->SetClipRect(FSaved, 1);
    }

private:
    TDIB* FDIB;
    TRect FSaved{};
};

// Gives the control's toolkit canvas the bitmap and, unless the control
// has qfNoCanvasBinding, the DC; at the end binds it to BackDIB and BackDC,
// by default to nothing. A control without a toolkit canvas is left alone.
class TCanvasBinding : TPaintGuard {
public:
    TCanvasBinding(TControl* Control, TDIB* DIB, HDC DC, TDIB* BackDIB = nullptr, HDC BackDC = nullptr)
        : FControl(Control), FBackDIB(BackDIB), FBackDC(BackDC)
    {
        Bind(Control, DIB, DC);
    }
    ~TCanvasBinding() { Bind(FControl, FBackDIB, FBackDC); }

private:
    // The flags are read at each call: a Paint may change them.
    static void Bind(TControl* Control, TDIB* DIB, HDC DC)
    {
        TQuickControlCanvasEx* C = QuickCanvasOf(Control);
        if (!C) return;
        C->DIB = DIB;
        if (!(C->QuickFlags & qfNoCanvasBinding)) C->SetHandle(DC);
    }

    TControl* FControl;
    TDIB* FBackDIB;
    HDC FBackDC;
};

// A canvas drawing on DC, then on none.
class TCanvasDC : TPaintGuard {
public:
    TCanvasDC(TCanvas* Canvas, HDC DC) : FCanvas(Canvas) { FCanvas->SetHandle(DC); }
    ~TCanvasDC() { FCanvas->SetHandle(nullptr); }

private:
    TCanvas* FCanvas;
};

// A toolkit canvas's bitmap replaced, then the one before put back.
class TCanvasDIB : TPaintGuard {
public:
    TCanvasDIB(TQuickControlCanvasEx* Canvas, TDIB* DIB) : FCanvas(Canvas)
    {
        if (!FCanvas) return;
        FOld = FCanvas->DIB;
        FCanvas->DIB = DIB;
    }
    ~TCanvasDIB()
    {
        if (FCanvas) FCanvas->DIB = FOld;
    }

private:
    TQuickControlCanvasEx* FCanvas;
    TDIB* FOld = nullptr;
};

// PaintPhase bit 0, the overlay paint, set and then cleared.
class TOverlayPhase : TPaintGuard {
public:
    explicit TOverlayPhase(TQuickControlCanvasEx* Canvas) : FCanvas(Canvas) { FCanvas->PaintPhase |= 1; }
    ~TOverlayPhase() { FCanvas->PaintPhase &= ~1; }

private:
    TQuickControlCanvasEx* FCanvas;
};

// A pooled scratch bitmap, returned to the pool at the end. What the
// holder moved (origin, clip) it must move back before: the pool hands the
// bitmap on as it gets it.
class TScratchDIB : TPaintGuard {
public:
    TScratchDIB(int32_t Width, int32_t Height, bool MemoryOnly) : FDIB(AcquireScratchDIB(Width, Height, MemoryOnly)) {}
    ~TScratchDIB() { ReleaseScratchDIB(FDIB); }
    TDIB* Get() const { return FDIB; }
    TDIB* operator->() const { return FDIB; }
    TDIB& operator*() const { return *FDIB; }

private:
    TDIB* FDIB;
};

// A region deleted at the end.
class TOwnedRegion : TPaintGuard {
public:
    explicit TOwnedRegion(HRGN Region) : FRegion(Region) {}
    ~TOwnedRegion()
    {
        if (FRegion) DeleteObject(FRegion);
    }
    HRGN Get() const { return FRegion; }
    explicit operator bool() const { return FRegion != nullptr; }

private:
    HRGN FRegion;
};

// A region moved by (DX, DY), then moved back.
class TRegionOffset : TPaintGuard {
public:
    TRegionOffset(HRGN Region, int DX, int DY) : FRegion(Region), FDX(DX), FDY(DY)
    {
        if (FRegion) OffsetRgn(FRegion, FDX, FDY);
    }
    ~TRegionOffset()
    {
        if (FRegion) OffsetRgn(FRegion, -FDX, -FDY);
    }

private:
    HRGN FRegion;
    int FDX, FDY;
};

// A memory DC made for the time of a paint, deleted at the end.
class TOwnedDC : TPaintGuard {
public:
    explicit TOwnedDC(HDC DC) : FDC(DC) {}
    ~TOwnedDC()
    {
        if (FDC) DeleteDC(FDC);
    }
    HDC Get() const { return FDC; }

private:
    HDC FDC;
};

// BeginPaint on the window, EndPaint at the end.
class TWindowPaint : TPaintGuard {
public:
    explicit TWindowPaint(HWND Window) : FWindow(Window), FDC(BeginPaint(Window, &FPS)) {}
    ~TWindowPaint() { EndPaint(FWindow, &FPS); }
    HDC DC() const { return FDC; }
    TRect Rect() const { return FromRECT(FPS.rcPaint); }

private:
    HWND FWindow;
    PAINTSTRUCT FPS{};
    HDC FDC;
};

// The paint list's LockCount raised, then lowered: while it is raised,
// invalidation does not use the list.
class TPaintListLock : TPaintGuard {
public:
    explicit TPaintListLock(TQuickPaintList* List) : FList(List)
    {
        if (FList) ++FList->LockCount;
    }
    ~TPaintListLock()
    {
        if (FList) --FList->LockCount;
    }

private:
    TQuickPaintList* FList;
};
