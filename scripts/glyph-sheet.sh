#!/usr/bin/env bash
# Renders docs/cursor-glyph-sheet.png: every cursor of KVCursors.kvfont as
# the cursor builder draws it and the menu glyphs of KVGlyphsEx.kvfont, at
# font heights 16 to 64 (the native build's glyphsheet tool).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake --preset native >/dev/null
cmake --build --preset native --target glyphsheet
build/native/tools/glyphsheet build/native/fonts /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf \
  docs/cursor-glyph-sheet.png
echo "docs/cursor-glyph-sheet.png"
