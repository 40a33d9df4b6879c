#!/usr/bin/env bash
# Checks a release zip: it holds exactly the files a user needs, and under
# Wine its installer installs into an empty plug-in folder, its check finds
# all good, the demo host's probe loads every copy and creates its plug-in,
# and its uninstall leaves the plug-in folder and the shared folder empty
# again. The shared folder is named by a paths key of this run's own.
#   tests/package/check_package.sh dist/Dummy-x64-<version>.zip
# Needs the windows preset's dummyhost.exe (scripts/test.sh builds it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
case "${1:-}" in
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  ""|-*) echo "usage: $0 ZIP (see --help)" >&2; exit 2 ;;
esac
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -f "$zip" ] || { echo "check_package: no file $1" >&2; exit 2; }
host="$root/build/windows/bin/dummyhost.exe"
[ -f "$host" ] || { echo "check_package: $host is missing: build the windows preset first" >&2; exit 2; }
top=$(basename "$zip" .zip)
fail() { echo "check_package: FAILED: $*" >&2; exit 1; }

expected="$top/Dummy_x64.dll
$top/Dummy_x64_Setup.exe
$top/INSTALL.txt
$top/LICENSE.txt
$top/Optional shared files/Artwork/Fonts/KVCursors.kvfont
$top/Optional shared files/Artwork/Fonts/KVGlyphsEx.kvfont
$top/Optional shared files/Artwork/Fonts/OpenSans-CondLight.ttf
$top/Optional shared files/Artwork/Fonts/OpenSans-Regular.ttf
$top/Optional shared files/RovizOdovEzuza_x64.dll
$top/Optional shared files/dsp_ippv2_x64.dll
$top/THIRD-PARTY-NOTICES.txt"
listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[ "$listed" = "$expected" ] || fail "the zip's contents differ:
$(diff <(echo "$expected") <(echo "$listed") || true)"
echo "check_package: the zip holds the $(echo "$listed" | wc -l) expected files"

work=$(mktemp -d "${TMPDIR:-/tmp}/check-package.XXXXXX")
key="Software\\Korvane\\Shared\\PackageCheck$$"
cleanup() {
  "$root/scripts/wine-run" reg delete "HKCU\\$key" /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
python3 -m zipfile -e "$zip" "$work/unpacked"
mkdir -p "$work/plugins" "$work/shared"
win() { local p=${1//\//\\}; echo "Z:$p"; }
setup=(env "$root/scripts/wine-run" "$work/unpacked/$top/Dummy_x64_Setup.exe")
"$root/scripts/wine-run" reg add "HKCU\\$key" /v "Shared DLLs" /d "$(win "$work/shared")" /f >/dev/null 2>&1 ||
  fail "cannot write the paths key"

out=$("${setup[@]}" install --plugins "$(win "$work/plugins")" --paths-key "$key" 2>&1) ||
  fail "install: $out"
echo "check_package: install: $(echo "$out" | grep -c ': installed (') copies installed"
out=$("${setup[@]}" check --plugins "$(win "$work/plugins")" --paths-key "$key" 2>&1) || fail "check: $out"
echo "$out" | grep -q '^Result: all good.' || fail "check: $out"
echo "check_package: check: all good"
out=$("$root/scripts/wine-run" "$host" --probe "$(win "$work/plugins")" 2>&1) || fail "probe: $out"
echo "check_package: probe: $(echo "$out" | tail -1 | tr -d '\r')"
out=$("${setup[@]}" uninstall --plugins "$(win "$work/plugins")" --paths-key "$key" 2>&1) || fail "uninstall: $out"
left=$(cd "$work" && find plugins shared -mindepth 1)
[ -z "$left" ] || fail "the uninstall left: $left"
echo "check_package: uninstall: the plug-in folder and the shared folder are empty again"
