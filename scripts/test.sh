#!/usr/bin/env bash
# Builds both presets and runs every test: the Windows build under Wine, the
# portable code natively with sanitizers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
status=0
for preset in native windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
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
