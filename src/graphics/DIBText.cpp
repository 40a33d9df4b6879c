/*
 * Lays out or measures text by handing the font a job in coordinates relative to the bitmap's clip
 * rectangle. DrawTextF narrows the clip if asked, fills the job, lets RenderText draw or measure,
 * shifts measured bounds back and restores the clip. DrawText wraps it for whole pixels.
 */
#include "graphics/DIBText.h"

#include "text/QuickFont.h"

#include <cmath>

namespace {

constexpr uint32_t MeasureBits = fontcache::TF_Measure | fontcache::TF_MeasureTop;

int32_t Round(double V) { return int32_t(std::nearbyint(V)); }

} // namespace

void DrawTextF(TDIB& Dib, TQuickFont& Font, const char16_t* Text, TDoubleRect& R, uint32_t Flags, uint32_t C,
               int32_t Opacity)
{
    const bool Measuring = (Flags & MeasureBits) != 0;
    if (!Measuring && (Opacity <= 0 || Dib.BitCount() != 32)) return;

    const bool ClipToBox = (Flags & fontcache::TF_Clip) != 0;
    const TRect SavedClip = Dib.ClipRect();
    // IntersectClip has already changed the clip when it returns false, so this exit restores it
    // as well.
    if (ClipToBox && !Dib.IntersectClip({Round(R.Left), Round(R.Top), Round(R.Right), Round(R.Bottom)}, 1)) {
        Dib.SetClipRect(SavedClip, 1);
        if (Measuring) R = {};
        return;
    }

    const TRect Clip = Dib.ClipRect();
    fontcache::TextJob Job{};
    uint8_t* Bits = Dib.Bits();
    if (Bits)
        Job.Target = Bits + ptrdiff_t(Clip.Top) * Dib.WidthBytes() + ptrdiff_t(Clip.Left) * Dib.BytesPerPixel();
    Job.Stride = Dib.WidthBytes();
    Job.ClipWidth = Clip.Width();
    Job.ClipHeight = Clip.Height();
    // Subtracting this Top adds YOffset to the text: with R.Top 20, a clip top of 5 and YOffset 2,
    // Y1 is 20 - 3 = 17.
    const double Top = Clip.Top - Font.YOffset;
    Job.X1 = R.Left - Clip.Left;
    Job.Y1 = R.Top - Top;
    Job.X2 = R.Right - Clip.Left;
    Job.Y2 = R.Bottom - Top;
    Job.Text = Text;
    Job.Color = C;
    Job.Opacity = Opacity;
    Job.Flags = Flags;
    Job.XSpacing = Font.XSpacing;
    Job.YSpacing = Font.YSpacing;
    Job.MaxXSpacing = Font.MaxXSpacing;
    // A bitmap without pixels gets no drawing, but is still measured.
    if (Measuring || Job.Target) Font.RenderText(Job);

    if (Measuring) {
        // Bounds are moved back by the amount subtracted above, except that a value of 2 in bits
        // 20 and 21 adds the clip's top alone.
        const double E = ((Flags >> 20) & 3) == 2 ? double(Clip.Top) : Top;
        R.Left = Job.X1 + Clip.Left;
        R.Right = Job.X2 + Clip.Left;
        R.Top = Job.Y1 + E;
        R.Bottom = Job.Y2 + E;
    }
    if (ClipToBox) Dib.SetClipRect(SavedClip, 1);
}

void DrawText(TDIB& Dib, TQuickFont& Font, const char16_t* Text, TRect& R, uint32_t Flags, uint32_t C,
              int32_t Opacity)
{
    TDoubleRect F{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
    DrawTextF(Dib, Font, Text, F, Flags, C, Opacity);
    if (Flags & MeasureBits) R = {Round(F.Left), Round(F.Top), Round(F.Right), Round(F.Bottom)};
}
