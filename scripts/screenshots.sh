#!/usr/bin/env bash
# Screenshots of the toolkit's windows on a virtual X display (Xvfb) with
# Wine's X11 driver: build/windows/bin/screenshow.exe shows each scene with
# real windows and real input, says when it stands, and the picture is
# taken with ImageMagick's import while it waits, then cropped to the
# scene's windows.
#   scripts/screenshots.sh    writes docs/screen-{buttons,forms,scrollers,menu}.png
# Uses the X11-driver Wine prefix it shares with screenshot.sh (build/wineprefix-x11), so the tests'
# headless prefix keeps its null driver. Fails when a scene fails.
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
  echo "screenshots: installing ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
cmake --preset windows >/dev/null
cmake --build --preset windows -j5 --target screenshow

# A display number nobody uses (other clones may run Xvfb too).
n=92
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=:$n
export WINEPREFIX="$root/build/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
out=build/screenshots
xvfb=""
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
kill -0 "$xvfb" 2>/dev/null || { echo "screenshots: Xvfb did not start on $display"; exit 1; }

if [ ! -f "$WINEPREFIX/.dummy-x11-ready" ]; then
  echo "screenshots: creating Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  reg=$(mktemp --suffix=.reg)
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="x11"\r\n' > "$reg"
  "$wine" regedit "$reg" >/dev/null 2>&1
  rm -f "$reg"
  "$wineserver" -w
  touch "$WINEPREFIX/.dummy-x11-ready"
fi

rm -rf "$out"; mkdir -p "$out"
winout="Z:${root//\//\\}\\${out//\//\\}"
shot() {
  local scene=$1 rc=0
  "$wine" build/windows/bin/screenshow.exe "$scene" "$winout" </dev/null &
  local prog=$!
  # A minute: the first scene in a new prefix waits for Wine to settle.
  for _ in $(seq 600); do
    [ -f "$out/$scene.ready" ] && break
    kill -0 "$prog" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$out/$scene.ready" ]; then
    echo "screenshots: $scene: the program did not show its windows"
    touch "$out/$scene.done"; wait "$prog" || true
    return 1
  fi
  sleep 0.5
  import -display "$display" -window root "$out/$scene-screen.png"
  touch "$out/$scene.done"
  wait "$prog" || rc=$?
  local x y w h
  read -r x y w h < "$out/$scene.ready"
  convert "$out/$scene-screen.png" -crop "${w}x${h}+${x}+${y}" +repage +profile '*' -units PixelsPerInch -density 96 \
    -define png:exclude-chunks=date,time "docs/screen-$scene.png"
  echo "screenshots: docs/screen-$scene.png (${w}x${h} at ${x},${y})"
  [ "$rc" = 0 ] || { echo "screenshots: $scene: the program failed ($rc)"; return 1; }
}
failed=0
for scene in buttons forms scrollers menu; do shot "$scene" || failed=1; done
exit $failed
