#!/usr/bin/env bash
# The runner with Wine's real loader dying at start (wine-heap-over-usd):
# such a start exits with 1 and prints nothing; the runner runs it once more,
# and the program's output and exit status are those of that second run.
#   wine-start-test.sh RUNNER     exits with 77 where the layout cannot be fixed
set -u
runner=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
setarch -R true 2>/dev/null || { echo "setarch -R does not work here"; exit 77; }
export DUMMY_WINE_LOADER=$here/wine-heap-over-usd HEAP_OVER_USD_STARTS=$work/starts
retried='wine-run: cmd printed nothing and exited with 1; retried once'
failed=0

# run TIMES: cmd /c through the runner, the first TIMES starts made to die
run() {
  rm -f "$work"/*
  HEAP_OVER_USD_TIMES=$1 "$runner" cmd /c "echo ok& exit 6" >"$work/out" 2>"$work/err"
  status=$?
}
expect() {  # NAME STATUS OUT ERR
  local why=""
  [ "$status" -eq "$2" ] || why+=" exit status $status, not $2;"
  [ "$(cat "$work/out")" = "$3" ] || why+=" stdout [$(cat -A "$work/out")];"
  [ "$(cat "$work/err")" = "$4" ] || why+=" stderr [$(cat -A "$work/err")];"
  [ "$(cat "$work/starts")" = 2 ] || why+=" $(cat "$work/starts") start(s), not 2;"
  if [ -n "$why" ]; then echo "FAIL $1:$why"; failed=1; else echo "ok   $1"; fi
}

# Both starts die: what a run of the dying start gives, exactly once more.
run 2
expect BothStartsDieSilentlyWithOne 1 "" "$retried"
run 1
expect TheSecondStartRunsTheProgram 6 $'ok\r' "$retried"
exit $failed
