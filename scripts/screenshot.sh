#!/usr/bin/env bash
# A screenshot of the demo host's window with HESK's editor in it, taken on a
# virtual X display with Wine's X11 driver, and compared pixel for pixel with
# the picture the editor gives the host (command 35).
#   scripts/screenshot.sh     writes build/screenshot/<ppi>/{screen,editor-screen,editor-picture}.png
#                             for a "Main PPI" of 96 and of 192 (twice the size), and
#                             docs/editor-screenshot.png, docs/editor-screenshot-192ppi.png
#                             (the host's window fits the editor; each says its PPI)
# Uses a Wine prefix of its own (build/wineprefix-x11), so the tests' headless
# prefix keeps its null driver.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "$(basename "$0"): takes no arguments (see --help)" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
missing=()
for p in xvfb imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
cmake --preset windows >/dev/null
cmake --build --preset windows --target dummyhost

display=:91
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
export WINEPREFIX="$root/build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
cleanup() { "$wineserver" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
sleep 1
if [ ! -f "$WINEPREFIX/.dummy-x11-ready" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
  reg=$(mktemp --suffix=.reg)
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="x11"\r\n' > "$reg"
  "$wine" regedit "$reg" >/dev/null 2>&1
  rm -f "$reg"
  "$wineserver" -w
  touch "$WINEPREFIX/.dummy-x11-ready"
fi

shot() {
  local ppi=$1 out=build/screenshot/$1
  rm -rf "$out"; mkdir -p "$out"
  "$wine" build/windows/bin/dummyhost.exe --main-ppi "$ppi" --screenshot "Z:${root//\//\\}\\build\\screenshot\\$ppi" &
  local host=$!
  for _ in $(seq 100); do [ -f "$out/panel.txt" ] && break; sleep 0.3; done
  [ -f "$out/panel.txt" ] || { echo "screenshot: the host did not show the editor"; return 1; }
  sleep 1
  import -display "$display" -window root "$out/screen.png"
  touch "$out/done"
  wait "$host" || { echo "screenshot: the host failed at Main PPI $ppi"; return 1; }
  local x y w h
  read -r x y w h < "$out/panel.txt"
  convert "$out/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/editor-screen.png"
  local diff
  diff=$(compare -metric AE "$out/editor-screen.png" "$out/editor-picture.png" null: 2>&1 || true)
  echo "screenshot: Main PPI $ppi: editor at ${x},${y} ${w}x${h}; pixels differing from the command-35 picture: $diff"
  [ "$diff" = 0 ] || return 1
  local doc=docs/editor-screenshot.png
  [ "$ppi" = 96 ] || doc=docs/editor-screenshot-${ppi}ppi.png
  convert "$out/editor-screen.png" +profile '*' -units PixelsPerInch -density "$ppi" \
    -define png:exclude-chunks=date,time "$doc"
  local said
  said=$(identify -units PixelsPerInch -format '%x' "$doc")
  [ "$(printf '%.0f' "$said")" = "$ppi" ] || { echo "screenshot: $doc says $said PPI, not $ppi"; return 1; }
  echo "screenshot: $doc ($ppi PPI)"
}
shot 96
shot 192
