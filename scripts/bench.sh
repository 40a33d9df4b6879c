#!/usr/bin/env bash
# Builds and runs every benchmark program: the Windows ones under Wine, the
# native ones in an optimised tree without sanitizers. Each program checks
# that both sides of every row gave the same result, then times them in
# interleaved repetitions and prints one line per row (bench/BenchTable.h);
# this script gathers the lines into one table of ratios and targets.
# It fails when a program is missing or fails (two sides disagreed, or it
# crashed); a missed target is shown in the table and counted, but is not a
# failure. A target is met or missed only by more than the row's spread.
#   scripts/bench.sh           the figures (a quiet machine gives the best)
#   scripts/bench.sh --quick   every program once with three short
#                              repetitions, in the test trees (sanitizers
#                              on): the same checks of both sides, no
#                              figure judged (scripts/test.sh runs it)
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  ""|--quick) ;;
  *) echo "$(basename "$0"): unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# A new build tree uses Ninja where it is installed; a tree keeps the
# generator it was made with.
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}; fi
quick=0
[ "${1:-}" = --quick ] && quick=1
scripts/setup.sh
jobs=${BENCH_JOBS:-8}

windows_programs=(plugin_bench editor_bench cursor_bench timer_bench buttons_bench scroller_bench menu_bench
  dib_draw_bench dsp_bench)
native_programs=(dsp_bench fontcache_bench dib_formats_bench dib_draw_bench text_bench agg_renderer_bench
  frames_bench)

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target "${windows_programs[@]}" >/dev/null
if [ $quick = 1 ]; then
  native=build/native
  cmake --preset native >/dev/null
  export DUMMY_BENCH_QUICK=1
else
  native=build/native-bench
  cmake --preset native -B "$native" -DDUMMY_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# A program whose peer was not found is not configured: the build names it.
cmake --build "$native" -j"$jobs" --target "${native_programs[@]}" >/dev/null

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
failed=()
run() {
  local name=$1 program=$2 out status=0
  echo "bench: $name" >&2
  if [ ! -f "$program" ]; then
    echo "bench: $program is missing" >&2
    failed+=("$name (missing)")
    return
  fi
  if [[ $program == *.exe ]]; then
    out=$(scripts/wine-run "$program") || status=$?
  else
    out=$("$program") || status=$?
  fi
  printf '%s\n' "$out" | tr -d '\r' | grep '^ROW' >>"$rows" || true
  # A program's own lines (figures outside the table) are shown as they are.
  printf '%s\n' "$out" | tr -d '\r' | grep -v '^ROW' >&2 || true
  if [ "$status" -ne 0 ]; then failed+=("$name"); fi
}
for b in "${windows_programs[@]}"; do
  # The rows of a program that runs on both sides say where they ran.
  if [[ " ${native_programs[*]} " == *" $b "* ]]; then
    before=$(wc -l <"$rows")
    run "$b (Wine)" build/windows/bin/$b.exe
    sed -i "$((before + 1)),\$ s/^ROW\t/ROW\t[Wine] /" "$rows"
  else
    run "$b" build/windows/bin/$b.exe
  fi
done
for b in "${native_programs[@]}"; do
  program=$(ls "$native"/bench/*/"$b" 2>/dev/null | head -1)
  run "$b" "${program:-$native/bench/$b}"
done

echo
echo "load: $(uptime)"
if [ $quick = 1 ]; then
  echo "bench (quick): $(wc -l <"$rows") rows, both sides agreed in every program that ran; no figure judged"
else
  awk -F'\t' '
    BEGIN { printf "| %s | %s | %s | %s | %s | %s | %s |\n", "row", "ours", "reference", "ratio",
              "spread of ratio (ours/ref)", "target", "met";
            print "|---|---:|---:|---:|---|---|---|" }
    { printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $6, $7, $8, $9;
      if ($9 == "yes") met++; else if ($9 == "NO") missed++; else if ($9 == "within noise") noise++ }
    END { printf "\n%d targets met, %d missed, %d within noise (margin no larger than the spread of the ratio over the repetitions)\n",
                 met, missed, noise;
          print "ratio: speed rows (>=) give the reference time over ours, time rows (<=) ours over the reference" }
  ' "$rows"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: FAILED (missing, results differ or the program failed): ${failed[*]}" >&2
  exit 1
fi
exit 0
