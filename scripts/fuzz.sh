#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time on the generated seed corpus.
#   scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  ""|*[!0-9]*) [ -z "${1:-}" ] || { echo "fuzz.sh: the argument is a number of seconds (see --help)" >&2; exit 2; } ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# A new build tree uses Ninja where it is installed; a tree keeps the
# generator it was made with.
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}; fi
seconds=${1:-20}
tree=build/fuzz
CC=clang CXX=clang++ cmake --preset native -B "$tree" >/dev/null
cmake --build "$tree" -j4 --target fuzz_bmp fuzz_png fuzz_tga fuzz_vector fuzz_ico fuzz_fontcache dib_testfiles make_font_seeds \
  fontcache_test_fonts
# The replay tests make the seed corpora first (their fixtures) and check
# the committed regression inputs.
ctest --test-dir "$tree" -R 'fuzz|dibfiles.Generate' --output-on-failure
work=$tree/corpus
rm -rf "$work"
status=0
# run NAME BINARY SEEDS...: fuzzes for the bounded time; a crash fails the
# run and leaves its input in $work/NAME-crash-*. No reader needs more than
# 256 MB at once for an input of the fuzzer's lengths, so a larger request
# is a finding (an input that makes a reader trust a header), and so is a
# process that grows past 2 GB.
run() {
  local name=$1 binary=$2; shift 2
  mkdir -p "$work/$name"
  for seeds in "$@"; do cp "$seeds"/* "$work/$name"/ 2>/dev/null || true; done
  if "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
       -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
    echo "$name: $(grep -m1 -o 'number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') executions in ${seconds}s, no findings"
  else
    echo "$name: FINDING"; tail -40 "$work/$name.log"; status=1
  fi
}
run bmp "$tree/fuzz/fuzz_bmp" "$tree/dib-testfiles/bmp"
run png "$tree/fuzz/fuzz_png" "$tree/dib-testfiles/png"
run tga "$tree/fuzz/fuzz_tga" "$tree/dib-testfiles/tga"
# The reader tests' generated fonts add a symbol-only map and split kerning.
run font "$tree/fuzz/fontcache/fuzz_fontcache" "$tree/fontcache-seeds" "$tree/tests/fontcache/fonts"
run vector "$tree/fuzz/fuzz_vector" "$root/fuzz/regressions/vector"
run ico "$tree/fuzz/fuzz_ico" "$root/fuzz/regressions/ico"
exit $status
