#!/usr/bin/env bash
# Builds and runs every benchmark program: the Windows ones under Wine, the
# native ones in an optimised tree without sanitizers. Each program checks
# that both sides of every row gave the same result, then times them in
# interleaved repetitions and prints one line per row (bench/BenchTable.h);
# this script gathers the lines into one table of ratios and targets.
# It fails when a program fails (two sides disagreed, or it crashed); a
# missed target is shown in the table and counted, but is not a failure.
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
jobs=${BENCH_JOBS:-8}
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target plugin_bench editor_bench cursor_bench timer_bench buttons_bench scroller_bench >/dev/null
cmake --preset native -B build/native-bench -DDUMMY_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native-bench -j"$jobs" --target dsp_bench fontcache_bench dib_formats_bench dib_draw_bench \
  text_bench agg_renderer_bench frames_bench >/dev/null

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
failed=()
run() {
  local name=$1 out status=0
  shift
  echo "bench: $name" >&2
  out=$("$@") || status=$?
  printf '%s\n' "$out" | tr -d '\r' | grep '^ROW' >>"$rows" || true
  # A program's own lines (figures outside the table) are shown as they are.
  printf '%s\n' "$out" | tr -d '\r' | grep -v '^ROW' >&2 || true
  if [ "$status" -ne 0 ]; then failed+=("$name"); fi
}
run plugin_bench scripts/wine-run build/windows/bin/plugin_bench.exe
run editor_bench scripts/wine-run build/windows/bin/editor_bench.exe
run cursor_bench scripts/wine-run build/windows/bin/cursor_bench.exe
run timer_bench scripts/wine-run build/windows/bin/timer_bench.exe
run buttons_bench scripts/wine-run build/windows/bin/buttons_bench.exe
run scroller_bench scripts/wine-run build/windows/bin/scroller_bench.exe
run menu_bench scripts/wine-run build/windows/bin/menu_bench.exe
for b in build/native-bench/bench/*/*_bench; do
  [ -x "$b" ] && run "$(basename "$b")" "$b"
done

echo
awk -F'\t' '
  BEGIN { printf "| %s | %s | %s | %s | %s | %s | %s |\n", "row", "ours", "reference", "ratio", "spread ours/ref", "target", "met";
          print "|---|---:|---:|---:|---|---|---|" }
  { printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $6, $7, $8, $9;
    if ($9 == "yes") met++; else if ($9 == "NO") missed++ }
  END { printf "\n%d targets met, %d missed; ratio: speed rows (>=) give the reference time over ours, time rows (<=) ours over the reference\n", met, missed }
' "$rows"

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: FAILED (results differ or the program failed): ${failed[*]}" >&2
  exit 1
fi
exit 0
