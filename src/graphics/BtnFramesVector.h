// The vector frame styles (FS_Sober and later): drawn from a TFrameDesc with
// anti-aliased paths through the bitmap's vector renderer (DIBVector.h).
// The corner geometry is BtnFrames.h's CornerGeometry; the colours, gradient
// stops and highlight layers of each style are one table in
// BtnFramesVector.cpp.
//
// Coordinates are the bitmap's origin-relative ones as its renderer
// follows them (MoveOrigin with Flags bit 0). Without a bound renderer the
// drawing does nothing.
#pragma once

#include "graphics/BtnFrames.h"
#include "dsp/AggRenderer.h"

// Desc's corners on the rectangle (L, T, R, B) as the renderer's corner
// records, and the rectangle the outline runs on (narrowed by the inward
// corner styles).
void FrameOutlineCorners(const TFrameDesc& Desc, double L, double T, double R, double B, AggCorner Corners[4],
                         double& OL, double& OT, double& OR, double& OB);

// Adds the frame's outline on (L, T, R, B) to Target's current path: a
// closed sub-path from the top-left corner's lower end clockwise around
// the corners. Nothing when the rectangle is empty.
void AddFrameOutline(const TFrameDesc& Desc, TDIB& Target, double L, double T, double R, double B);

// A vector-style frame: the outer ring named by Desc.Border, the outline,
// the face, then the style's highlights, all inside Desc's rectangle (the
// bitmap's clip is narrowed to it for the duration) and premultiplied.
// Other styles, empty rectangles and non-finite rectangles draw nothing.
void DrawVectorFrame(const TFrameDesc& Desc, TDIB& Target);

// Whether (X, Y) lies inside the frame's outline on Desc's rectangle, by
// the renderer's hit test (left and top edges inside, right and bottom
// outside). A bitmap without a renderer answers by the rectangle alone.
bool FrameHitTest(const TFrameDesc& Desc, TDIB& Target, double X, double Y);
