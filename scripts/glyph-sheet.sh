#!/usr/bin/env bash
# Renders docs/cursor-glyph-sheet.png: every cursor of KVCursors.kvfont as
# the cursor builder draws it and the menu glyphs of KVGlyphsEx.kvfont, at
# font heights 16 to 64 (the native build's glyphsheet tool).
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "$(basename "$0"): takes no arguments (see --help)" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# A new build tree uses Ninja where it is installed; a tree keeps the
# generator it was made with.
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}; fi
cmake --preset native >/dev/null
cmake --build --preset native --target glyphsheet
build/native/tools/glyphsheet build/native/fonts /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf \
  docs/cursor-glyph-sheet.png
echo "docs/cursor-glyph-sheet.png"
