/*
 * Maps cursor indices to glyph codes and paints one glyph into a square picture with a hotspot.
 * MeasureCursorImage prepares the font and works out the side and origin; DrawCursorImage calls it
 * first, then layers shadow, outline and fill into a bitmap borrowed through CursorBitmapOps and
 * copies the pixels out. The font object carries state between these steps, so their order
 * matters. Failures come back as TCursorDraw values, and a failed draw leaves the output image
 * untouched.
 */
#include "text/QuickCursors.h"

#include "text/QuickFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TCursorBitmapOps CursorBitmapOps;

namespace {

struct TGlyphEntry {
    int32_t Index;
    uint16_t Glyph;
};

// Index 0 is chosen by the input device type (CursorGlyph).
constexpr TGlyphEntry CursorTable[] = {
    {200, 67}, {201, 68}, {202, 69}, {203, 70}, {204, 0}, {205, 86}, {206, 109}, {207, 87},
    {208, 81}, {209, 82}, {210, 80}, {211, 116}, {212, 117}, {213, 118},
    {-1, 0}, {-2, 90}, {-3, 65}, {-4, 0}, {-5, 0}, {-6, 78}, {-7, 72}, {-8, 79}, {-9, 71},
    {-10, 80}, {-11, 0}, {-12, 110}, {-13, 113}, {-14, 73}, {-15, 74}, {-16, 115}, {-17, 0},
    {-18, 108}, {-19, 0}, {-20, 82}, {-21, 85}, {-22, 77},
};

constexpr uint16_t DefaultGlyph = 90, TouchDefaultGlyph = 117;

constexpr uint32_t MeasureFlags = 0x2A8008;
constexpr uint32_t OutlineFlags = 0x28008;
constexpr uint32_t FillFlags = 0x8008;

// round(V + 0.49999999999999994): the largest double below one half, so
// that a whole V stays whole.
int32_t RoundUp(double V) { return int32_t(std::nearbyint(V + 0.49999999999999994)); }

void Draw(TQuickFont& Font, const char16_t* Text, uint8_t* Pixels, int32_t Stride, int32_t Size, double X, double Y,
          uint32_t Color, int32_t Opacity, uint32_t Flags)
{
    fontcache::TextJob Job{};
    Job.Target = Pixels;
    Job.Stride = Stride;
    Job.ClipWidth = Size;
    Job.ClipHeight = Size;
    Job.X1 = X;
    Job.Y1 = Y;
    Job.X2 = Size;
    Job.Y2 = Size;
    Job.Text = Text;
    Job.Color = Color;
    Job.Opacity = Opacity;
    Job.Flags = Flags;
    Job.XSpacing = Font.XSpacing;
    Job.YSpacing = Font.YSpacing;
    Job.MaxXSpacing = Font.MaxXSpacing;
    Font.RenderText(Job);
}

} // namespace

// A table row with glyph 0 and an index without a row give the same answer, so callers test only
// for 0. Index 0 has no row and must be answered before the search.
uint16_t CursorGlyph(int32_t Index, int32_t InputDeviceType)
{
    if (Index == 0) return InputDeviceType != 0 ? TouchDefaultGlyph : DefaultGlyph;
    for (const TGlyphEntry& E : CursorTable)
        if (E.Index == Index) return E.Glyph;
    return 0;
}

void CursorSizeFor(int32_t SystemWidth, int32_t SystemHeight, int32_t PPI, int32_t& Width, int32_t& Height)
{
    Width = SystemWidth;
    Height = SystemHeight;
    // The product is taken in 64 bits so a large PPI cannot overflow it. PPI 144 gives 48, and PPI
    // 120 gives 40.
    if (PPI >= 96) Width = Height = int32_t(int64_t(PPI) * 32 / 96);
}

int32_t CursorGlyphHeight(int32_t Width, int32_t Height)
{
    // A 48 x 48 cursor gives 24; 24 x 24 would give 12 and is raised to 16.
    return std::clamp(std::min(Width, Height) * 16 / 32, 16, 64);
}

// Leaves the font at weight 1.25 and the requested height, the state in which DrawCursorImage then
// draws the shadow and outline. Size, OX and OY are meaningful only when the result is Drawn.
TCursorDraw MeasureCursorImage(TQuickFont& Font, uint16_t Glyph, bool Shadow, int32_t GlyphHeight, int32_t& Size,
                               int32_t& OX, int32_t& OY)
{
    const char16_t Text[2] = {char16_t(Glyph), 0};
    const int32_t Sh = Shadow ? 1 : 0;
    Font.SetWeight(1.25f);
    Font.SetFilter(QFF_None);
    Font.SetHeight(float(GlyphHeight));
    Font.Realize();
    // The platform's text output would draw some letter of another font:
    // only the cursor font itself can serve.
    if (!Font.HasEngineFont()) return TCursorDraw::NoFont;

    // This job gets no target bitmap. RenderText writes the bounds back into X1 to Y2, relative to
    // an origin at 0,0.
    fontcache::TextJob M{};
    M.X2 = M.Y2 = 1048576;
    M.Text = Text;
    M.Flags = MeasureFlags;
    M.YSpacing = Font.YSpacing;
    M.MaxXSpacing = Font.MaxXSpacing;
    if (!Font.RenderText(M)) return TCursorDraw::NoGlyph;
    // Without ink the bounds are the (empty) line box: a code the font
    // lacks draws its empty .notdef.
    if (!(M.X2 - M.X1 > 1 && M.Y2 - M.Y1 > 1)) return TCursorDraw::NoGlyph;
    // Bounds a real cursor never has: skip before any arithmetic can overflow.
    const double Limit = MaxCursorSide;
    // Written as a negated conjunction so that a NaN bound fails it too.
    if (!(M.X1 > -Limit && M.Y1 > -Limit && M.X2 < Limit && M.Y2 < Limit)) return TCursorDraw::TooLarge;

    // Parts left of and above the origin become the offset, and the side is rounded up to a
    // multiple of 16. With a shadow and bounds -2.3, -14.2, 12.6, 3.1: OX is 4, OY is 16, W is 21,
    // H is 24, and Size is 32.
    OX = RoundUp(-M.X1) + Sh;
    OY = RoundUp(-M.Y1) + Sh;
    const int32_t W = OX + RoundUp(M.X2) + 4 * Sh, H = OY + RoundUp(M.Y2) + 4 * Sh;
    Size = (std::max(W, H) + 15) / 16 * 16;
    if (Size <= 0 || Size > MaxCursorSide) return TCursorDraw::TooLarge;
    return TCursorDraw::Drawn;
}

TCursorDraw DrawCursorImage(TQuickFont& Font, uint16_t Glyph, int32_t Colour, bool Shadow, int32_t GlyphHeight,
                            TCursorImage& Out)
{
    const char16_t Text[2] = {char16_t(Glyph), 0};
    int32_t S = 0, OX = 0, OY = 0;
    const TCursorDraw Placed = MeasureCursorImage(Font, Glyph, Shadow, GlyphHeight, S, OX, OY);
    if (Placed != TCursorDraw::Drawn) return Placed;
    const int32_t Sh = Shadow ? 1 : 0;

    if (!CursorBitmapOps.Acquire) return TCursorDraw::NoBitmap;
    uint8_t* Pixels = nullptr;
    int32_t Stride = 0;
    void* Bitmap = CursorBitmapOps.Acquire(S, &Pixels, &Stride);
    if (!Bitmap || !Pixels) return TCursorDraw::NoBitmap;
    // Hands the bitmap back on each later exit, including an exception from drawing or from
    // resizing the output.
    struct TRelease {
        void* B;
        ~TRelease() { CursorBitmapOps.Release(B); }
    } Releaser{Bitmap};

    // The shadow is blurred before anything else is drawn, so the outline and fill stay sharp. The
    // 4 extra pixels on the right cover the second copy's shift of 2 and one pixel of spread from
    // each blur.
    if (Sh) {
        Draw(Font, Text, Pixels, Stride, S, OX, OY, 0xFF000000u, 64, OutlineFlags);
        Draw(Font, Text, Pixels, Stride, S, OX + 2, OY + 1, 0xFF000000u, 64, OutlineFlags);
        CursorBitmapOps.Blur(Bitmap, S, 3, 3, 1, 1);
        CursorBitmapOps.Blur(Bitmap, S, 3, 3, 1, 1);
    }
    // The emboldened glyph in black is the outline around the fill.
    Draw(Font, Text, Pixels, Stride, S, OX, OY, 0xFF000000u, 256, OutlineFlags);
    // The fill uses a lighter weight than the outline beneath it, which leaves a black rim
    // showing. The next measurement sets the weight and filter again.
    Font.SetWeight(0);
    Font.SetFilter(QFF_Sharper);
    const uint32_t Fill = Colour == -1 ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(Colour);
    Draw(Font, Text, Pixels, Stride, S, OX, OY, Fill, 256, FillFlags);
    // Has to follow the last draw, since TCursorImage promises straight alpha.
    CursorBitmapOps.Unpremultiply(Bitmap, S);

    Out.Size = S;
    Out.OX = OX;
    Out.OY = OY;
    Out.HotX = OX;
    Out.HotY = OY + 1;
    Out.Pixels.resize(size_t(S) * size_t(S));
    // Copied row by row because the bitmap's stride may differ from S * 4.
    for (int32_t Y = 0; Y < S; ++Y)
        std::memcpy(&Out.Pixels[size_t(Y) * size_t(S)], Pixels + ptrdiff_t(Y) * Stride, size_t(S) * 4);
    return TCursorDraw::Drawn;
}
