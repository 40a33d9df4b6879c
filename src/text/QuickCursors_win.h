// The font-drawn cursors made into platform cursors and installed in the
// screen's cursor table, replacing the platform's own.
#pragma once

#include "text/QuickCursors.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class TQuickFont;

// A colour cursor (not an icon) of the Width x Height straight-alpha
// pixels (0xAARRGGBB, rows top-down) with an empty mask; null on failure.
HCURSOR CreateCursorFromDIB(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT Hotspot);
// Replaceable so that tests can make the creation fail.
extern HCURSOR (*CreateCursorProc)(const uint32_t* Pixels, int32_t Width, int32_t Height, POINT Hotspot);

// Draws Glyph (with Font, or the cursor font when null) and makes it a
// cursor; unless Index is CursorReturnOnly it is also installed as the
// screen's cursor of Index, which then owns it. Null when the font, the
// glyph, the picture or the cursor could not be made: the index keeps
// the cursor it had.
HCURSOR BuildCursor(uint16_t Glyph, int32_t Index, int32_t Colour, TQuickFont* Font = nullptr);
// Every index of the table with a glyph: 200..213, then -22..0 (the
// default chosen by the input device type).
void BuildCursors();
// The same for the start-ups: each glyph is measured and placed now (an
// index whose glyph cannot be drawn keeps the platform's cursor), the
// picture and the platform cursor are made when the screen's table is
// first asked for it. Making a cursor
// is what costs (about half a millisecond each under Wine), and most are
// never shown.
void PrepareCursors();
// The indices that hold a font-drawn cursor, made or prepared.
const std::vector<int32_t>& BuiltCursorIndices();
// Gives every index that was built the platform's cursor back and frees
// the cursor font. Safe to call again.
void ResetCursors();
// Rebuilds the cursors when they were built, for a changed input device
// type (the touch input hands its changes over here).
void ReloadCursors();

// The cursor size and glyph height as fixed on first use (0 before).
int32_t CursorWidth();
int32_t CursorHeight();

// The cursor module's start-up: builds the cursors unless the display
// metrics' start-up did already; its shutdown resets them.
void CursorsStartup();
void CursorsShutdown();
// When the last instance goes but the library stays: destroys the platform
// cursors that were made and lets each index make its default glyph's
// cursor again on next use. Does nothing when none was made.
void ReleaseCursorHandles();
// After the GUI settings were read again: a changed "Cursors PPI" sizes the
// cursors anew (the size is fixed on first use).
void FollowCursorSettings();
// Frees the cursor font's memory only, for an unload under the loader lock:
// its font stays with the font cache (TQuickFont::AbandonEngineFont).
void FreeCursorFontAtUnload();
