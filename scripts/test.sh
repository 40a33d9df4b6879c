#!/usr/bin/env bash
# Builds both presets and runs every test: the Windows build under Wine, the
# portable code natively with sanitizers.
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
status=0
# The lines this branch changed follow .clang-format.
echo "== format"
scripts/format-check.sh || status=1
for preset in native windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
# The release package from a product-only tree, installed from the zip
# under Wine.
echo "== package"
scripts/package.sh --check || status=1
# Every benchmark program once, briefly: a missing one or two sides that
# disagree fail; no timing is judged.
echo "== bench (quick)"
scripts/bench.sh --quick || status=1
# Every reader of outside input is fuzzed for a short bounded time.
echo "== fuzz"
scripts/fuzz.sh 20 || status=1
# A CI machine keeps no background server behind.
[ -n "${CI:-}" ] && scripts/setup.sh stop
exit $status
