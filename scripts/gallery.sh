#!/usr/bin/env bash
# Draws the gallery of frame styles and borders into docs/frame-gallery.png
# with the Windows build under Wine.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "$(basename "$0"): takes no arguments (see --help)" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target framegallery
scripts/wine-run build/windows/bin/framegallery.exe docs/frame-gallery.png   # and docs/scroller-gallery.png
