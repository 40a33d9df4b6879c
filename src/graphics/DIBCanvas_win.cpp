// The bitmap's canvas: the form library's canvas over the store's memory DC.
// The canvas binds lazily, after making the store the bitmap's own, and the
// bitmap unbinds it whenever the store changes, so GDI never draws into a
// store another bitmap shares and no canvas outlives the DC it holds.
#include "formlib/Graphics.h"
#include "graphics/DIBmp.h"

namespace {

class TDIBCanvas : public TCanvas {
public:
    explicit TDIBCanvas(TDIB& Dib) : FDib(Dib)
    {
        OnChanging = TNotifyEvent::Bind<&TDIBCanvas::DibChanging>(this);
    }
    void Detach() { SetHandle(nullptr); }

protected:
    void CreateHandle() override
    {
        // A private section before binding: two canvases on one DC would
        // put each other's GDI objects back out of order.
        FDib.MakeUnique(false);
        HDC DC = static_cast<HDC>(FDib.DC());
        SetHandle(DC);
        if (DC && FMovedPen) MoveToEx(DC, FPen.x, FPen.y, nullptr);
        FMovedPen = false;
    }

private:
    // May replace the store; the detach that comes with it leaves the
    // canvas unbound, and the drawing operation binds it to the new DC.
    // The pen position (MoveTo before LineTo) moves over with it.
    void DibChanging(TObject*)
    {
        void* Old = FDib.DC();
        const bool Bound = HandleAllocated();
        if (Bound) GetCurrentPositionEx(Handle(), &FPen);
        FDib.MakeUnique(false);
        FMovedPen = Bound && FDib.DC() != Old;
    }

    TDIB& FDib;
    POINT FPen{};
    bool FMovedPen = false;
};

}  // namespace

// The one friend of TDIB that reaches its canvas field.
class TDIBCanvasAccess {
public:
    static void Hook(TDIB& Dib, TDIB::TCanvasEvent Event)
    {
        auto* C = static_cast<TDIBCanvas*>(Dib.FCanvas);
        if (!C) return;
        if (Event == TDIB::chFree) {
            Dib.FCanvas = nullptr;
            delete C;
        } else {
            C->Detach();
        }
    }
};

TCanvas* TDIB::Canvas()
{
    if (!FCanvas) {
        CanvasHook = &TDIBCanvasAccess::Hook;
        MakeSection();
        FCanvas = new TDIBCanvas(*this);
    }
    return FCanvas;
}
