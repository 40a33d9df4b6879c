// The frame renderer on device contexts: the same frames and borders as
// BtnFrames.h draws into bitmaps, drawn through GDI into the canvas's DC.
// Each call keeps to R (the DC's clip is narrowed for its duration) and
// leaves the DC's objects and colours as it found them.
#pragma once

#include "graphics/BtnFrames.h"

class TCanvas;

// The device-context styles with GDI's own operations; the styles made of
// bitmap fills are drawn into a bitmap over the DC's pixels and copied back.
void DrawBitmapFrameDC(TBtnFrameStyle Style, TCanvas& Canvas, const TRect& R, const TColorScheme& Scheme,
                       float State, const TDispMetrics& Metrics);
void DrawBorderDC(TQuickBorderStyle Style, TCanvas& Canvas, const TRect& R, const TColorScheme& Scheme);
// DrawFrame on a device context: border and face of the bitmap-era styles.
void DrawFrameDC(const TFrameDesc& Desc, TCanvas& Canvas);
