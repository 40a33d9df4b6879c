// TDIBmp drawing itself onto bitmaps and devices, and scaling its pixels
// (frame by frame for glyph strips, so no frame bleeds into its neighbour).
#include "graphics/DIBColors.h"
#include "graphics/DIBDevice.h"
#include "graphics/DIBmp.h"

#include <algorithm>
#include <memory>

// Draws a bitmap onto another bitmap or a device context, blending only when the draw mode asks
// for it and the pixels are 32-bit, and copying otherwise. Scaling replaces the bitmap's own
// pixels: it takes a copy, resizes itself, then resamples from the copy. A change of pixels per
// inch is recorded first and then carried out as such a scaling.
void TDIBmp::DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect)
{
    if (DrawMode != dmAlphaBlend || BitCount() != 32) {
        CopyTo(Dest, X, Y, SrcRect);
        return;
    }
    if (Dest.BitCount() == 32) {
        BlendTo(Dest, X, Y, SrcRect, 256);   // clips as every blend does
        return;
    }
    // The same clip as the bitmap blends, then the device blend.
    TRect S = SrcRect;
    const TRect& K = Dest.ClipRect();
    // Moving the target edge inwards moves the source edge by as much: with K.Left 10 and X 4,
    // S.Left grows by 6 and X becomes 10.
    if (X < K.Left) { S.Left += K.Left - X; X = K.Left; }
    if (Y < K.Top) { S.Top += K.Top - Y; Y = K.Top; }
    if (X + S.Width() > K.Right) S.Right = K.Right + S.Left - X;
    if (Y + S.Height() > K.Bottom) S.Bottom = K.Bottom + S.Top - Y;
    if (IsRectEmpty(S)) return;
    DIBAlphaBlendBitmaps(*this, S, Dest, X, Y, 255, true);
}

void TDIBmp::DrawToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect)
{
    if (DrawMode == dmAlphaBlend && BitCount() == 32) AlphaBlendToDC(DC, X, Y, SrcRect, 255);
    else CopyToDC(DC, X, Y, SrcRect);
}

void TDIBmp::Scale(double SX, double SY, uint32_t Flags)
{
    if (GetEmpty()) return;
    int32_t Mode;
    if (Flags & 1) {
        Mode = 1;
        if (BitCount() < 8) SetBitCount(24);
    } else {
        Mode = (!(Flags & 2) && std::min(SX, SY) < 1) ? 8 : 16;
        Mode |= static_cast<int32_t>(Flags & 0x30000);
        if (BitCount() < 24) SetBitCount(24);
    }
    // The copy is taken after any depth change but before SetSize, so it holds the old pixels at
    // the depth the result will have.
    std::unique_ptr<TDIBmp> Copy = std::make_unique<TDIBmp>(*this, true);
    Copy->SetILCount(ILCount());
    const int32_t Frames = FrameCount();
    const int32_t OldW = Width(), OldH = Height(), OldFW = FrameWidth();
    // Rounding one frame and then multiplying keeps the strip divisible: four 10-pixel frames at
    // 1.26 give 13 each, 52 in all, not 50.
    const int32_t NewW = Frames > 1 ? std::max(1, RoundEven(OldFW * SX)) * Frames : std::max(1, RoundEven(OldW * SX));
    const int32_t NewH = std::max(1, RoundEven(OldH * SY));
    SetSize(NewW, NewH, BitCount());
    // Nearest neighbour scales the whole strip as one frame.
    const bool PerFrame = Frames > 1 && Mode != 1;
    if (!(Flags & 4)) {
        SX = PerFrame ? double(FrameWidth()) / OldFW : double(NewW) / OldW;
        SY = double(NewH) / OldH;
    }
    if (!PerFrame) {
        Copy->Resample(*this, TRect{0, 0, OldW, OldH}, TRect{0, 0, NewW, NewH}, SX, SY, 0, 0, Mode);
    } else {
        for (int32_t I = 0; I < Frames; ++I)
            Copy->Resample(*this, Copy->FrameRect(I), FrameRect(I), SX, SY, 0, 0, Mode | 0x40000000);
    }
    Changed();
}

void TDIBmp::SetPixelsPerInch(int32_t PPI, uint32_t Flags)
{
    if (PPI == PixelsPerInch) return;
    if (PPI < 96) PPI = 96;
    const int32_t Old = PixelsPerInch;
    PixelsPerInch = PPI;
    // Resolutions under 96 count as 96, so going from 72 to 144 scales by 1.5.
    const double F = double(PPI) / std::max(Old, 96);
    Scale(F, F, Flags);
}
