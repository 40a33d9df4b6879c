// The frame renderer: the faces and borders of buttons, scroller knobs and
// bordered controls. Two generations live side by side: the bitmap-era
// styles (FS_Gol3D .. FS_GolFlatOld), drawn pixel for pixel with solid
// fills, 3D lines and single pixels from a three-colour scheme, and the
// vector styles (FS_Sober and later), described by a TFrameDesc and drawn
// with anti-aliased paths, whose corner geometry is computed here.
//
// Colours are the platform's (0x00BBGGRR) unless a comment says "pixel
// order" (0xAARRGGBB as TDIB pixels hold them). Everything here works on
// its arguments alone; nothing is kept between calls.
#pragma once

#include "base/Geometry.h"
#include "graphics/DIBColors.h"

#include <cstdint>

class TDIB;
class TDispMetrics;

enum TBtnFrameStyle : uint8_t {
    FS_Bitmap, FS_Transparent, FS_Gol3D, FS_Gol3D2, FS_GolFlat, FS_GolFlat2, FS_GolGradient, FS_Raised,
    FS_Engraved, FS_Plain, FS_FlatBorder, FS_Glass, FS_Glass2, FS_GolFlatOld, FS_VectorTransparent, FS_Sober,
    FS_SoberCombo, FS_SoberDarkBottom, FS_SoberFlat, FS_SoberLight, FS_SoberLightFill, FS_SoberGlass,
    FS_SoberPlain, FS_Pad, FS_TitleBar, FS_DigiWheel, FS_SoberSunken, FS_SoberOutline, FS_SoberOutlineColor,
    FS_SoberOutlineTransparent, FS_SoberOutlineSwitch, FS_SoberOutlineFill, FS_SoberPlainFadeIn, FS_Channel,
    FS_PanelTab, FS_DistinctArrow, FS_ColorBtn, FS_Pad2Color,
};
constexpr int32_t FrameStyleCount = FS_Pad2Color + 1;

// Styles drawn by DrawBitmapFrame; FS_Bitmap and FS_Transparent draw nothing.
constexpr bool IsBitmapEraFrame(TBtnFrameStyle S) { return S >= FS_Gol3D && S <= FS_GolFlatOld; }
// Styles drawn through the vector renderer (FS_VectorTransparent draws no frame).
constexpr bool IsVectorFrame(TBtnFrameStyle S) { return S >= FS_Sober; }

enum TBtnCornerStyle : uint8_t {
    BC_Square, BC_Rounded_Light, BC_Rounded_Medium, BC_Rounded_Full, BC_Rounded_Full_MoreRoom, BC_Rounded_Full_H,
    BC_Rounded_Full_V, BC_Rounded_Rel_Light, BC_Balloon_Light, BC_Balloon_Medium, BC_Balloon_Full, BC_CRT,
    BC_Pad_Soft, BC_Pad_Light, BC_Pad_Medium, BC_Pad_Full, BC_Pad_Cut, BC_Bulge_H, BC_Bulge_V, BC_Drop_H, BC_Drop_V,
    BC_Bean, BC_Bean_H, BC_Bean_V, BC_Bean_Alt_H, BC_Cushion_Light_H, BC_Cushion_Medium_H, BC_Drop_In_H,
    BC_Arrow_In_H, BC_Arrow_In_V, BC_Arrow_Out_H, BC_Arrow_Out_V, BC_Skew_H, BC_Skew_V, BC_AltSkew_H, BC_AltSkew_V,
    BC_SharpSkew_H, BC_SharpSkew_V,
};
constexpr int32_t CornerStyleCount = BC_SharpSkew_V + 1;

// The classic border styles of bordered controls and button borders.
enum TQuickBorderStyle : uint8_t {
    bsNone, bsUnknown, bsRaised, bsRounded, bsBlack, bsSingle, bsFlatSingle, bsOpaqueSingle, bsMiterSingle,
    bsOpaqueMiterSingle, bsColorSingle, bsColorMiterSingle, bsRoomSingle, bsDouble, bsFlatDouble, bsOpaqueDouble,
    bsMiterDouble, bsColorDouble, bsOutlineDouble, bsOpaqueDoubleAlt,
};
constexpr int32_t BorderStyleCount = bsOpaqueDoubleAlt + 1;

// Bits of TQuickBorderStyleEx.
enum TQuickBorderStyleBit : uint8_t {
    bsxSingle, bsxDouble, bsxDoubleAlt, bsxDoubleOutline, bsxRoom, bsxOpaque, bsxColor, bsxMiter, bsxBlackFill,
    bsxGradient, bsxOldRaised, bsxOldFlat, bsxOldRounded,
};
using TQuickBorderStyleEx = uint16_t;
constexpr TQuickBorderStyleEx BorderBit(TQuickBorderStyleBit B) { return TQuickBorderStyleEx(1u << B); }

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle S);
// The first style whose set equals X exactly, or bsUnknown.
TQuickBorderStyle ExToBorderStyle(TQuickBorderStyleEx X);
// The pixels the style takes from each side of a bordered control: 0, 1 or 2.
int32_t BorderWidthOf(TQuickBorderStyle S);

// The input of the vector styles (and of DrawFrame for every style).
struct TFrameDesc {
    uint32_t FaceColor = 0;
    uint32_t OutlineColor = 0;
    uint32_t SecondColor = 0;
    float State = 0;       // 0 up, 1 down, fractions for animated blends
    uint32_t Reserved = 0;
    float Extra = 0;       // additional tint (FS_Pad)
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    TBtnCornerStyle Corners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};  // TL, TR, BR, BL
    TBtnFrameStyle Style = FS_Bitmap;
    TQuickBorderStyleEx Border = 0;
    const TDispMetrics* Metrics = nullptr;  // scale and line widths; null draws at 96 PPI
};

enum TFrameCornerIndex : uint8_t { fcTopLeft, fcTopRight, fcBottomRight, fcBottomLeft };

struct TFrameCorner {
    float RadiusX = 0, RadiusY = 0;  // negative X or Y bends the corner inwards
    int32_t Shape = 0;               // 0 straight, 1 one curve, 2..13 two curves
    float Tension = 1;
};

// The corners of a frame and its edges, narrowed by the inward styles.
struct TCornerGeometry {
    TFrameCorner Corners[4];
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The geometry of Desc's corners on the frame rectangle (L, T, R, B) (the
// description's rectangle, or that inset by the outline width). Every
// radius is limited to half the frame's width (X) or height (Y), the skew
// styles, which span a whole side, to the whole width or height; so the
// corners of one side never overlap and no outline crosses itself.
void CornerGeometry(const TFrameDesc& Desc, float L, float T, float R, float B, TCornerGeometry& G);
inline void CornerGeometry(const TFrameDesc& Desc, TCornerGeometry& G)
{
    CornerGeometry(Desc, Desc.Left, Desc.Top, Desc.Right, Desc.Bottom, G);
}

// Moves Desc's rectangle inward to the content area of its frame. On a frame
// too small for its corners' insets an edge pair meets in the middle
// instead of crossing over.
void FrameInnerRect(TFrameDesc& Desc);

enum TFrameAxis : uint8_t { faHorizontal, faVertical };
// The free span of the face along the bottom edge (faHorizontal) or the
// right edge (faVertical).
void FaceSpan(const TFrameDesc& Desc, TFrameAxis Axis, float& Start, float& Stop);

// A bitmap-era frame style drawn into Target over R (origin-relative,
// clipped to R and to Target's clip). Down is State = 1. Metrics gives the
// line width of FS_FlatBorder. Every pixel written is opaque (styles of the
// device-context era write their colours with alpha 255), except the
// transparent ring FS_GolFlat2 draws and then covers. Other styles draw
// nothing.
void DrawBitmapFrame(TBtnFrameStyle Style, TDIB& Target, const TRect& R, const TColorScheme& Scheme, float State,
                     const TDispMetrics& Metrics);

// A classic border drawn into Target over R, opaque. Styles without a
// drawing of their own fill the band their bordered control reserves
// (BorderWidthOf) with the scheme's colour, so no stale pixels show.
void DrawBorderDIB(TQuickBorderStyle Style, TDIB& Target, const TRect& R, const TColorScheme& Scheme);

// Desc drawn into Target: for the bitmap-era styles the border named by
// Desc.Border (in a scheme of OutlineColor, the colour behind the frame),
// then the face inside it (scheme of FaceColor) over Desc's rectangle
// rounded to whole pixels. The vector styles go to the vector renderer.
void DrawFrame(const TFrameDesc& Desc, TDIB& Target);

// The colour scheme the buttons and DrawFrame make from a colour.
inline TColorScheme FrameScheme(uint32_t Color)
{
    TColorScheme S;
    SetScheme(S, Color, 86);
    return S;
}
