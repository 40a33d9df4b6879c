// Renders the sheet of the toolkit's glyph fonts shown in the README: every
// cursor of the cursor font drawn as the cursor builder draws it (outline,
// fill, and a row with the soft shadow), its hotspot marked by a red
// pixel, and the menu glyphs "a" to "l", at font heights 16 to 64, through
// the font cache engine and the bitmaps' text drawing.
//
//   glyphsheet FONT_FOLDER OPEN_SANS.ttf OUT.png
#include "fontcache/FontCache.h"
#include "graphics/DIBText.h"
#include "graphics/DIBmp.h"
#include "text/QuickCursors.h"
#include "text/QuickFont.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Background = 0xFFC8CCD0;
constexpr uint32_t Ink = 0xFF202428;

// Straight-alpha picture over the opaque sheet.
void Blend(TDIB& D, const TCursorImage& I, int X0, int Y0)
{
    for (int Y = 0; Y < I.Size; ++Y) {
        uint8_t* Row = D.ScanLine(Y0 + Y) + ptrdiff_t(X0) * 4;
        for (int X = 0; X < I.Size; ++X) {
            const uint32_t P = I.Pixels[size_t(Y) * size_t(I.Size) + size_t(X)];
            const uint32_t A = P >> 24;
            for (int C = 0; C < 3; ++C) {
                const uint32_t S = (P >> (8 * C)) & 0xFF;
                // Adding 127 before the division rounds to nearest. White at alpha 128 over a
                // sheet value of 200 gives (255 * 128 + 200 * 127 + 127) / 255 = 228.
                Row[X * 4 + C] = uint8_t((S * A + Row[X * 4 + C] * (255 - A) + 127) / 255);
            }
        }
    }
    // Written after the picture so that the picture cannot cover the mark. Bytes run blue, green,
    // red, alpha, which makes this opaque red.
    uint8_t* Hot = D.ScanLine(Y0 + I.HotY) + ptrdiff_t(X0 + I.HotX) * 4;
    Hot[0] = 0, Hot[1] = 0, Hot[2] = 255, Hot[3] = 255;
}

void Label(TDIB& D, TQuickFont& F, const std::string& Text, int X, int Y, int W, int H, uint32_t Flags = 0x8018)
{
    // Widens byte by byte without decoding, which is right for ASCII only; the labels built below
    // are all ASCII.
    std::u16string T(Text.begin(), Text.end());
    TRect R{X, Y, X + W, Y + H};
    DrawText(D, F, T.c_str(), R, Flags, Ink, 256);
}

} // namespace

// Exits with 2 for a wrong argument count and 1 for a missing input or an exception. A cursor that
// fails to draw is only reported on stderr and does not change the exit code.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: glyphsheet FONT_FOLDER OPEN_SANS.ttf OUT.png\n");
        return 2;
    }
    // A missing input would give an empty sheet that looks like a result.
    const std::string Folder = std::string(argv[1]) + "/";
    for (const std::string& File : {Folder + "KVCursors.kvfont", Folder + "KVGlyphsEx.kvfont", std::string(argv[2])}) {
        std::error_code E;
        // The error_code overload returns false instead of throwing, which matters because this
        // check runs outside the try block.
        if (!std::filesystem::is_regular_file(File, E)) {
            std::fprintf(stderr, "glyphsheet: %s is missing\n", File.c_str());
            return 1;
        }
    }
    try {
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        DIBmpStartup();
        AddFontFolder(argv[1]);
        TQuickFont LabelFont;
        LabelFont.SetName(argv[2]);
        LabelFont.SetHeight(13);
        TQuickFont Cursors;
        Cursors.SetName("KVCursors.kvfont");
        Cursors.SetRenderFlags(Cursors.RenderFlags() | 0x20);
        Cursors.SetWeightAspect(1.0f);
        Cursors.SetHinting(QFH_Internal);
        TQuickFont Glyphs;
        Glyphs.SetName("KVGlyphsEx.kvfont");
        Glyphs.SetRenderFlags(Glyphs.RenderFlags() | 0x20);
        Glyphs.SetFilter(QFF_Sharper);
        Glyphs.SetHinting(QFH_Internal);

        // Several cursors can share a glyph, so the codes of both ranges are pooled and reduced to
        // one entry each. unique drops only neighbouring duplicates and therefore needs the sort
        // first: 7, 0, 7, 3 becomes 0, 3, 7, and removing 0 leaves 3, 7.
        std::vector<uint16_t> Codes;
        for (int32_t I = FirstToolkitCursor; I <= LastToolkitCursor; ++I) Codes.push_back(CursorGlyph(I, 0));
        for (int32_t I = LastStandardCursor; I <= 0; ++I) Codes.push_back(CursorGlyph(I, 0));
        Codes.push_back(CursorGlyph(0, 1));
        std::sort(Codes.begin(), Codes.end());
        Codes.erase(std::unique(Codes.begin(), Codes.end()), Codes.end());
        Codes.erase(std::remove(Codes.begin(), Codes.end(), uint16_t(0)), Codes.end());

        struct Row {
            int32_t Height;
            bool Shadow;
        };
        // Pictures and Cells are filled in this order and read back by the same index.
        const Row Rows[] = {{16, false}, {16, true}, {24, false}, {32, false}, {48, false}, {64, false}};
        const int Margin = 12, LabelW = 120, Columns = 14;
        // Cells as wide as the largest picture of their row, plus a label.
        std::vector<std::vector<TCursorImage>> Pictures;
        std::vector<int> Cells;
        int Width = 0, Height = Margin;
        // First pass: draws every picture into memory, because the sheet can be allocated only
        // once the largest picture of each row is known.
        for (const Row& R : Rows) {
            Pictures.emplace_back();
            int Cell = 0;
            for (uint16_t C : Codes) {
                TCursorImage I;
                if (DrawCursorImage(Cursors, C, -1, R.Shadow, R.Height, I) != TCursorDraw::Drawn)
                    std::fprintf(stderr, "glyphsheet: cursor %u at %d not drawn\n", C, R.Height);
                Cell = std::max(Cell, I.Size);
                // Stored even if drawing failed, so that Pictures[K][N] keeps matching Codes[N].
                Pictures.back().push_back(std::move(I));
            }
            Cells.push_back(Cell);
            // Rounds up to whole lines: 30 codes in 14 columns give 43 / 14 = 3. The drawing pass
            // repeats this formula and the Cell + 18 line pitch, so a change must be made in both
            // places.
            const int Lines = int((Codes.size() + Columns - 1) / Columns);
            Height += Lines * (Cell + 18) + Margin;
            Width = std::max(Width, Margin + LabelW + Columns * (Cell + 6) + Margin);
        }
        const int GlyphCell = 80;
        const int GlyphRows = 5;
        Height += GlyphRows * GlyphCell + Margin + 20;
        // The menu glyph block sets a minimum width of 12 + 120 + 12 * 80 + 12 = 1104 pixels.
        Width = std::max(Width, Margin + LabelW + 12 * GlyphCell + Margin);

        TDIB Sheet(Width, Height, 32, true);
        Sheet.FillRect(TRect{0, 0, Width, Height}, Background, 256);
        int Y = Margin;
        for (size_t K = 0; K < std::size(Rows); ++K) {
            const int Cell = Cells[K];
            Label(Sheet, LabelFont,
                  "height " + std::to_string(Rows[K].Height) + (Rows[K].Shadow ? ", shadow" : ""), Margin, Y,
                  LabelW, Cell, 0x8008 | 0x10 * 0 | 0x18);
            for (size_t N = 0; N < Codes.size(); ++N) {
                // With Cell 32, entry 17 lands in column 3 of the second line: X = 12 + 120 + 3 *
                // 38 = 246 and CY = Y + 50.
                const int X = Margin + LabelW + int(N % Columns) * (Cell + 6);
                const int CY = Y + int(N / Columns) * (Cell + 18);
                const TCursorImage& I = Pictures[K][N];
                // Blend would set the hotspot pixel even for an empty picture, so those are
                // skipped; the code below still gets its label and shows which one is absent.
                if (I.Size) Blend(Sheet, I, X, CY);
                Label(Sheet, LabelFont, std::to_string(Codes[N]), X, CY + Cell, Cell, 16, 0x801A);
            }
            Y += int((Codes.size() + Columns - 1) / Columns) * (Cell + 18) + Margin;
        }
        Label(Sheet, LabelFont, "KVGlyphsEx \"a\" to \"l\"", Margin, Y, 400, 20, 0x8000);
        Y += 20;
        for (int R = 0; R < GlyphRows; ++R) {
            // Gives the heights 16, 28, 40, 52 and 64; the one Glyphs font is resized for each
            // row.
            const int H = 16 + R * 12;
            Glyphs.SetHeight(float(H));
            Label(Sheet, LabelFont, "height " + std::to_string(H), Margin, Y, LabelW, GlyphCell, 0x8018);
            for (int G = 0; G < 12; ++G) {
                const int X = Margin + LabelW + G * GlyphCell;
                // The tile is inset by 4 pixels on each side, leaving 8 between neighbours, while
                // the glyph is laid out in the full cell.
                Sheet.FillRect(TRect{X + 4, Y + 4, X + GlyphCell - 4, Y + GlyphCell - 4}, 0xFFF4F4F4, 256);
                const char16_t T[2] = {char16_t(u'a' + G), 0};
                TRect Box{X, Y, X + GlyphCell, Y + GlyphCell};
                DrawText(Sheet, Glyphs, T, Box, 0x801A, Ink, 256);
            }
            Y += GlyphCell;
        }
        for (int G = 0; G < 12; ++G)
            Label(Sheet, LabelFont, std::string(1, char('a' + G)), Margin + LabelW + G * GlyphCell, Y, GlyphCell, 18,
                  0x801A);
        Sheet.SetOpaque(TRect{0, 0, Width, Height});
        Sheet.SaveToFile(argv[3]);
        DIBmpShutdown();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "glyphsheet: %s\n", E.what());
        return 1;
    }
    return 0;
}
