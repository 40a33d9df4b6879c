#!/usr/bin/env bash
# Prepares this machine for building and testing: Debian packages, the
# project's own Wine prefix (null display driver, so windows work headless)
# and a persistent wineserver. Idempotent; quick when all is in place.
#   scripts/setup.sh          install what is missing, create the prefix, start the server
#   scripts/setup.sh stop     stop the persistent wineserver
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
wineserver=/usr/lib/wine/wineserver
wine=/usr/lib/wine/wine64

case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  ""|stop) ;;
  *) echo "setup.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
if [ "${1:-}" = stop ]; then
  [ -x "$wineserver" ] && [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true
  exit 0
fi

packages=(cmake ninja-build pkgconf g++ clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix
  libz-mingw-w64-dev zlib1g-dev wine64 libstb-dev fonts-open-sans googletest
  libpixman-1-dev libpng-dev libfreetype-dev libagg-dev libcairo2-dev python3-fonttools fonts-dejavu-extra
  fonts-freefont-ttf)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Sources of libraries Debian builds for Linux only, linked into the DLLs.
"$root/scripts/fetch-sources.sh"

mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/.dummy-ready" ]; then
  echo "setup: creating Wine prefix $WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  reg=$(mktemp --suffix=.reg)
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="null"\r\n' > "$reg"
  "$wine" regedit "$reg" >/dev/null 2>&1
  rm -f "$reg"
  "$wineserver" -w
  touch "$WINEPREFIX/.dummy-ready"
fi

# A persistent server makes each test process start in a fraction of a second.
# It must be listening before any program of the prefix starts: a program
# that finds no server starts one of its own, which Debian's wrapper makes
# end with the last program (-p0), and the persistent one then finds the
# prefix taken and exits. The server goes into the background by itself once
# it listens; a second one for the same prefix exits at once with 2.
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
# The first program started also starts Wine's background services, which
# inherit its output handles; start them here, on /dev/null, so that a test
# runner reading a test's output never waits for them.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
# Wine's desktop process starts with the first window and ends a second
# after the last one closes, and every test program would wait for it on its
# way out. A program that keeps one window open holds the desktop for all.
keeper="$WINEPREFIX/.desktop-keeper.pid"
if ! { [ -f "$keeper" ] && kill -0 "$(cat "$keeper")" 2>/dev/null; }; then
  setsid "$wine" notepad.exe </dev/null >/dev/null 2>&1 &
  echo $! > "$keeper"
fi
exit 0
