#!/usr/bin/env bash
# The demo: builds the library and the host stand-in, lays out a plug-in
# installation in build/demo with a copy of the library in the folder of
# every identity, and drives each one through the host interface.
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
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target dummyhost
mkdir -p build/demo
exec scripts/wine-run build/windows/bin/dummyhost.exe --install "Z:${root//\//\\}\\build\\demo"
