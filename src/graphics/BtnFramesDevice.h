// The four operations the device-context styles of the frame renderer are
// made of, so that one drawing serves a device context (through GDI, in
// BtnFrames_win.cpp) and a bitmap (through the pixel primitives). Every
// operation draws opaque pixels of a platform colour; an empty rectangle
// draws nothing.
#pragma once

#include "graphics/BtnFrames.h"

class TFrameDevice {
public:
    // An opaque rectangle (the background colour with ETO_OPAQUE).
    virtual void FillSolid(const TRect& R, uint32_t C) = 0;
    // The one-pixel outline of R with a solid brush (FrameRect).
    virtual void FrameRect(const TRect& R, uint32_t C) = 0;
    virtual void Pixel(int32_t X, int32_t Y, uint32_t C) = 0;
    // A one-pixel pen from (X0, Y0) through (X1, Y1) to (X2, Y2), each
    // segment horizontal or vertical, its end point excluded (MoveTo, then
    // two LineTo).
    virtual void Polyline3(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t C) = 0;

protected:
    ~TFrameDevice() = default;
};

// The styles drawn on a device: FS_Gol3D, FS_Gol3D2, FS_GolFlat,
// FS_GolGradient, FS_Raised, FS_Engraved, FS_Glass2, FS_GolFlatOld.
bool IsDeviceFrame(TBtnFrameStyle Style);
void PaintDeviceFrame(TBtnFrameStyle Style, TFrameDevice& D, TRect R, const TColorScheme& S, bool Down);
void PaintDeviceBorder(TQuickBorderStyle Style, TFrameDevice& D, TRect R, const TColorScheme& S);

// The styles drawn with the bitmap's fills (FS_GolFlat2, FS_Plain,
// FS_FlatBorder, FS_Glass) into Target, over R, without clipping to R.
void PaintBitmapFill(TBtnFrameStyle Style, TDIB& Target, TRect R, const TColorScheme& S, bool Down,
                     const TDispMetrics& Metrics);
