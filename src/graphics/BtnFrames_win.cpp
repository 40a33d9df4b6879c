// The frame renderer's device operations through GDI.
#include "graphics/BtnFrames_win.h"

#include "formlib/Graphics.h"
#include "graphics/BtnFramesDevice.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

RECT Win(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }

class TGdiFrameDevice final : public TFrameDevice {
public:
    explicit TGdiFrameDevice(HDC DC) : FDC(DC) {}
    void FillSolid(const TRect& R, uint32_t C) override
    {
        if (IsRectEmpty(R)) return;
        const RECT W = Win(R);
        const COLORREF Old = SetBkColor(FDC, C & 0xFFFFFFu);
        ExtTextOutW(FDC, 0, 0, ETO_OPAQUE, &W, nullptr, 0, nullptr);
        SetBkColor(FDC, Old);
    }
    void FrameRect(const TRect& R, uint32_t C) override
    {
        if (IsRectEmpty(R)) return;
        const RECT W = Win(R);
        HBRUSH Brush = CreateSolidBrush(C & 0xFFFFFFu);
        ::FrameRect(FDC, &W, Brush);
        DeleteObject(Brush);
    }
    void Pixel(int32_t X, int32_t Y, uint32_t C) override { SetPixelV(FDC, X, Y, C & 0xFFFFFFu); }
    void Polyline3(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t C) override
    {
        HPEN Pen = CreatePen(PS_SOLID, 1, C & 0xFFFFFFu);
        HGDIOBJ Old = SelectObject(FDC, Pen);
        POINT Was{};
        MoveToEx(FDC, X0, Y0, &Was);
        LineTo(FDC, X1, Y1);
        LineTo(FDC, X2, Y2);
        MoveToEx(FDC, Was.x, Was.y, nullptr);
        SelectObject(FDC, Old);
        DeleteObject(Pen);
    }

private:
    HDC FDC;
};

// Narrows the DC's clip to R and puts everything back afterwards.
class TDCStateSaver {
public:
    TDCStateSaver(HDC DC, const TRect& R) : FDC(DC), FSaved(SaveDC(DC))
    {
        IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    }
    ~TDCStateSaver() { RestoreDC(FDC, FSaved); }
    TDCStateSaver(const TDCStateSaver&) = delete;
    TDCStateSaver& operator=(const TDCStateSaver&) = delete;

private:
    HDC FDC;
    int FSaved;
};

// The bitmap-fill styles: drawn into a section holding the DC's pixels of
// R, so that whatever a style leaves alone stays as it was, then copied back.
void BitmapFillOnDC(TBtnFrameStyle Style, HDC DC, const TRect& R, const TColorScheme& S, bool Down,
                    const TDispMetrics& Metrics)
{
    TDIB Tmp(R.Width(), R.Height(), 32, false);
    if (!Tmp.DC()) return;
    BitBlt(static_cast<HDC>(Tmp.DC()), 0, 0, R.Width(), R.Height(), DC, R.Left, R.Top, SRCCOPY);
    Tmp.MoveOrigin(-R.Left, -R.Top);
    PaintBitmapFill(Style, Tmp, R, S, Down, Metrics);
    Tmp.CopyToDC(DC, R.Left, R.Top, R);
}

// The vector styles: drawn into a section holding the DC's pixels under the
// frame, so that the anti-aliased edges blend with them, then copied back.
void VectorFrameOnDC(const TFrameDesc& Desc, HDC DC)
{
    if (!(Desc.Right > Desc.Left && Desc.Bottom > Desc.Top)) return;
    auto Whole = [](float V, bool Up) {
        const double W = Up ? std::ceil(V) : std::floor(V);
        return int32_t(std::clamp(W, -1e9, 1e9));
    };
    TRect R{Whole(Desc.Left, false), Whole(Desc.Top, false), Whole(Desc.Right, true), Whole(Desc.Bottom, true)};
    // Only what the DC can show is copied: a frame far larger than its
    // window costs no larger scratch bitmap.
    RECT Clip{};
    const int Kind = GetClipBox(DC, &Clip);
    if (Kind == NULLREGION) return;
    if (Kind != ERROR) R = IntersectRects(R, TRect{Clip.left, Clip.top, Clip.right, Clip.bottom});
    if (IsRectEmpty(R)) return;
    TDIB Tmp(R.Width(), R.Height(), 32, false);
    if (!Tmp.DC()) return;
    BitBlt(static_cast<HDC>(Tmp.DC()), 0, 0, R.Width(), R.Height(), DC, R.Left, R.Top, SRCCOPY);
    // GDI leaves alpha 0 in what it drew: the DC's pixels are opaque.
    Tmp.SetOpaque(TRect{0, 0, R.Width(), R.Height()});
    Tmp.MoveOrigin(-R.Left, -R.Top, 1);
    DrawVectorFrame(Desc, Tmp);
    Tmp.CopyToDC(DC, R.Left, R.Top, R);
}

}  // namespace

void DrawBitmapFrameDC(TBtnFrameStyle Style, TCanvas& Canvas, const TRect& R, const TColorScheme& Scheme,
                       float State, const TDispMetrics& Metrics)
{
    if (!IsBitmapEraFrame(Style) || IsRectEmpty(R)) return;
    HDC DC = Canvas.Handle();
    if (!DC) return;
    TDCStateSaver Saver(DC, R);
    const bool Down = State == 1;
    if (IsDeviceFrame(Style)) {
        TGdiFrameDevice D(DC);
        PaintDeviceFrame(Style, D, R, Scheme, Down);
    } else {
        GdiFlush();
        BitmapFillOnDC(Style, DC, R, Scheme, Down, Metrics);
    }
}

void DrawBorderDC(TQuickBorderStyle Style, TCanvas& Canvas, const TRect& R, const TColorScheme& Scheme)
{
    if (Style == bsNone || IsRectEmpty(R)) return;
    HDC DC = Canvas.Handle();
    if (!DC) return;
    TDCStateSaver Saver(DC, R);
    TGdiFrameDevice D(DC);
    PaintDeviceBorder(Style, D, R, Scheme);
}

void DrawFrameDC(const TFrameDesc& Desc, TCanvas& Canvas)
{
    if (IsVectorFrame(Desc.Style)) {
        if (HDC DC = Canvas.Handle()) {
            GdiFlush();
            VectorFrameOnDC(Desc, DC);
        }
        return;
    }
    if (!IsBitmapEraFrame(Desc.Style)) return;
    TRect R{RoundEven(Desc.Left), RoundEven(Desc.Top), RoundEven(Desc.Right), RoundEven(Desc.Bottom)};
    if (Desc.Border) {
        const TQuickBorderStyle BS = ExToBorderStyle(Desc.Border);
        DrawBorderDC(BS, Canvas, R, FrameScheme(Desc.OutlineColor));
        const int32_t W = BorderWidthOf(BS);
        R = TRect{R.Left + W, R.Top + W, R.Right - W, R.Bottom - W};
    }
    static const TDispMetrics At96;
    DrawBitmapFrameDC(Desc.Style, Canvas, R, FrameScheme(Desc.FaceColor), Desc.State,
                      Desc.Metrics ? *Desc.Metrics : At96);
}
