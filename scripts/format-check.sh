#!/usr/bin/env bash
# Checks that the lines this branch changed follow .clang-format
# (clang-format 14): against the merge base with origin/main when the branch
# has commits of its own, else against the previous commit. Skips cleanly
# when there is nothing to compare with (a repository of one commit).
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "$(basename "$0"): takes no arguments (see --help)" >&2; exit 2 ;;
esac
cd "$(dirname "${BASH_SOURCE[0]}")/.."
gcf=$(command -v git-clang-format-14 || command -v git-clang-format || true)
if [ -z "$gcf" ]; then echo "format-check: git-clang-format not installed, skipped"; exit 0; fi
head=$(git rev-parse HEAD)
base=""
if git rev-parse -q --verify origin/main >/dev/null; then
  base=$(git merge-base HEAD origin/main || true)
  [ "$base" = "$head" ] && base=""
fi
if [ -z "$base" ]; then
  if ! base=$(git rev-parse -q --verify HEAD~1); then
    echo "format-check: no parent commit to compare with, skipped"
    exit 0
  fi
fi
out=$("$gcf" --binary "$(command -v clang-format-14 || command -v clang-format)" --diff --extensions cpp,h "$base" -- src tests bench fuzz tools || true)
case "$out" in
  ""|"no modified files to format"|"clang-format did not modify any files")
    echo "format-check: the lines changed since ${base:0:10} follow .clang-format" ;;
  *)
    echo "$out"
    echo "format-check: the lines above differ from .clang-format (since ${base:0:10})" >&2
    exit 1 ;;
esac
