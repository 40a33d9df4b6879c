// The toolkit's font-drawn cursors: which glyph of the cursor font stands
// for which cursor index, the size the cursors are drawn at, and the
// drawing of one cursor picture (black outline, optional soft shadow,
// coloured fill). Portable; the platform part (QuickCursors_win) makes
// cursors of the pictures and installs them in the screen's table.
#pragma once

#include <cstdint>
#include <vector>

class TQuickFont;

// Index value of BuildCursor that only returns the cursor.
constexpr int32_t CursorReturnOnly = 2147483647;
// The toolkit's own cursors, and the platform's standard ones (0 the
// default, -1 none ... -22 size all).
constexpr int32_t FirstToolkitCursor = 200, LastToolkitCursor = 213;
constexpr int32_t LastStandardCursor = -22;
// A cursor picture larger than this on a side is not made: a font whose
// glyph bounds are huge would otherwise ask for an enormous bitmap.
constexpr int32_t MaxCursorSide = 256;

// The glyph code of a cursor index, 0 when the platform's cursor is kept
// (unknown indices included). The default cursor (0) is the touch point
// when the input device type is not 0.
uint16_t CursorGlyph(int32_t Index, int32_t InputDeviceType);

// The cursor size from the system's cursor size and "Cursors PPI": the
// system's, or PPI x 32 / 96 on both sides when PPI is at least 96.
void CursorSizeFor(int32_t SystemWidth, int32_t SystemHeight, int32_t PPI, int32_t& Width, int32_t& Height);
// The font height the glyphs are drawn at: half the smaller side, 16..64.
int32_t CursorGlyphHeight(int32_t Width, int32_t Height);

// The scratch bitmap a picture is drawn in, lent by the bitmap module
// while it is started (the cursor code sits below the bitmaps). Acquire
// gives a 32-bit Size x Size bitmap cleared to transparent black, its
// first row and the bytes per row; Blur is the box blur of the bitmap
// drawing over the whole bitmap; Unpremultiply turns premultiplied
// pixels into straight alpha.
struct TCursorBitmapOps {
    void* (*Acquire)(int32_t Size, uint8_t** Pixels, int32_t* Stride) = nullptr;
    void (*Blur)(void* Bitmap, int32_t Size, int32_t MaskWidth, int32_t MaskHeight, int32_t AnchorX,
                 int32_t AnchorY) = nullptr;
    void (*Unpremultiply)(void* Bitmap, int32_t Size) = nullptr;
    void (*Release)(void* Bitmap) = nullptr;
};
extern TCursorBitmapOps CursorBitmapOps;

// One drawn cursor: Size x Size pixels, rows top-down, 0xAARRGGBB with
// straight alpha, and the hotspot.
struct TCursorImage {
    int32_t Size = 0;
    int32_t HotX = 0, HotY = 0;
    int32_t OX = 0, OY = 0;     // where the glyph's origin was drawn
    std::vector<uint32_t> Pixels;
};

enum class TCursorDraw {
    Drawn,
    NoFont,      // the engine cannot serve the font (file or library missing)
    NoGlyph,     // the glyph has no ink in this font
    TooLarge,    // the picture would exceed MaxCursorSide
    NoBitmap,    // no scratch bitmap to draw in
};

// Steps up to the placement only: whether DrawCursorImage would draw, and
// the picture's side (Size) and glyph origin (OX, OY) when it would.
TCursorDraw MeasureCursorImage(TQuickFont& Font, uint16_t Glyph, bool Shadow, int32_t GlyphHeight, int32_t& Size,
                               int32_t& OX, int32_t& OY);

// Draws Glyph with Font at GlyphHeight: measures it, places its origin,
// draws the shadow (when Shadow), the outline and the fill in Colour
// (0xRRGGBB, drawn opaque; -1 white). Font's weight,
// filter and height are changed as the drawing needs.
TCursorDraw DrawCursorImage(TQuickFont& Font, uint16_t Glyph, int32_t Colour, bool Shadow, int32_t GlyphHeight,
                            TCursorImage& Out);
