#!/usr/bin/env bash
# Builds and runs the benchmarks: the Windows ones under Wine, the native
# ones in an optimised tree without sanitizers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target plugin_bench
scripts/wine-run build/windows/bin/plugin_bench.exe
cmake --build --preset windows --target editor_bench
scripts/wine-run build/windows/bin/editor_bench.exe
cmake --build --preset windows --target timer_bench
scripts/wine-run build/windows/bin/timer_bench.exe
cmake --preset native -B build/native-bench -DDUMMY_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/native-bench -j4
for b in build/native-bench/bench/*/*_bench; do
  [ -x "$b" ] && "$b"
done
exit 0
