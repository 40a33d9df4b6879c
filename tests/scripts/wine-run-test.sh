#!/usr/bin/env bash
# The Windows test runner with a fake in place of Wine's loader: a run that
# failed without printing a byte is run once more and says so on stderr; a
# run that printed anything, or succeeded, is never run again; what the run
# that counts printed, its stdin and its exit code pass through unchanged;
# the runner ends with its program, whatever the program left behind.
#   wine-run-test.sh RUNNER
set -u
runner=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DUMMY_WINE_LOADER=$here/fake-wine FAKE_WINE_STARTS=$work/starts FAKE_WINE_WORK=$work
# A process that keeps the program's stdout and stderr open until the test ends.
left='( while [ -d "$FAKE_WINE_WORK" ]; do sleep 0.05; done ) & '

retried='wine-run: prog.exe printed nothing and exited with 1; retried once\n'
failed=0

# check NAME STREAMS STARTS STATUS OUT ERR CODE1 CODE2 [ARGS...]
#   STREAMS  apart: stdout and stderr into two files; joined: both into one
#   OUT ERR  printf formats of what must arrive there (ERR unused when joined)
#   CODE1/2  what the fake loader does on its first and later starts
# The runner gets "in" on stdin; one that hangs is stopped after 20 s.
check() {
  local name=$1 streams=$2 starts=$3 status=$4 out=$5 err=$6 got why=""
  shift 6
  rm -f "$work"/*
  if [ "$streams" = joined ]; then
    printf in | timeout 20 "$runner" prog.exe "$@" >"$work/out" 2>&1
  else
    printf in | timeout 20 "$runner" prog.exe "$@" >"$work/out" 2>"$work/err"
  fi
  got=$?
  printf "$out" >"$work/want-out"
  printf "$err" >"$work/want-err"
  [ "$got" -eq "$status" ] || why+=" exit status $got, not $status;"
  [ "$(cat "$work/starts")" = "$starts" ] || why+=" $(cat "$work/starts") start(s), not $starts;"
  cmp -s "$work/out" "$work/want-out" || why+=" stdout [$(od -An -c "$work/out" | tr -s ' \n' ' ')];"
  if [ "$streams" = apart ] && ! cmp -s "$work/err" "$work/want-err"; then
    why+=" stderr [$(od -An -c "$work/err" | tr -s ' \n' ' ')];"
  fi
  if [ -n "$why" ]; then echo "FAIL $name:$why"; failed=1; else echo "ok   $name"; fi
}

check RetriesASilentFailureOnce     apart  2 0 'ok\r\n' "$retried" 'exit 1' 'printf "ok\r\n"'
check FailsWhenTheRetryFailsToo     apart  2 3 ''       "$retried" 'exit 1' 'exit 3'
check KeepsTheRetrysOwnOutput       apart  2 4 'o'      "${retried}e" 'exit 1' 'printf o; printf e >&2; exit 4'
check NeverRetriesAfterStdout       apart  1 1 'x'      ''  'printf x; exit 1'        'printf again'
check NeverRetriesAfterStderr       apart  1 2 ''       'e' 'printf e >&2; exit 2'   'printf again'
check OneNulByteIsPrinting          apart  1 1 '\0'     ''  'printf "\0"; exit 1'     'printf again'
check LeavesASilentSuccessAlone     apart  1 0 ''       ''  'exit 0'                  'printf again'
check PassesBytesAndStatusThrough   apart  1 7 'a\0b\r\nd' 'c' 'printf "a\0b\r\n"; printf c >&2; printf d; exit 7' 'printf again'
check GivesStdinToTheRun            apart  1 0 'in'     ''  'cat'                     'printf again'
check GivesStdinToTheRetry          apart  2 0 'in'     "$retried" 'exit 1' 'cat'
check GivesTheArgumentsToBothRuns   apart  2 0 '[a b][][c]' "$retried" 'exit 1' 'printf "[%s]" "$@"' 'a b' '' c
check KeepsTwoStreamsTwo            apart  1 0 'apart'  ''  '[ /dev/stdout -ef /dev/stderr ] && printf one || printf apart' 'printf again'
check KeepsOneStreamOne             joined 1 0 'one'    -   '[ /dev/stdout -ef /dev/stderr ] && printf one || printf apart' 'printf again'
check SaysSoInTheOneStream          joined 2 0 "${retried}ok" - 'exit 1' 'printf ok'
check NeverRetriesAfterTheOneStream joined 1 5 'e'      -   'printf e >&2; exit 5'   'printf again'
check NeverWaitsForWhatTheRunLeft   apart  1 0 'ok'     ''  "${left}printf ok"        'printf again'
check NeverWaitsInTheOneStream      joined 1 0 'ok'     -   "${left}printf ok"        'printf again'
check NeverRetriesWhileOutputIsOpen apart  1 1 ''       ''  "${left}exit 1"           'printf again'

# Ending the runner ends its program, which is not run again.
rm -f "$work"/*
timeout 20 "$runner" prog.exe 'echo $$ >"$FAKE_WINE_WORK/pid"; kill -TERM $PPID; exec sleep 30' 'printf again' \
  >"$work/out" 2>&1
got=$?
for _ in {1..200}; do kill -0 "$(cat "$work/pid")" 2>/dev/null || break; sleep 0.01; done
if [ "$got" -ne 143 ] || [ "$(cat "$work/starts")" != 1 ] || kill -0 "$(cat "$work/pid")" 2>/dev/null; then
  echo "FAIL EndingTheRunnerEndsTheRun: exit status $got, $(cat "$work/starts") start(s), program $(kill -0 "$(cat "$work/pid")" 2>/dev/null && echo running || echo ended)"
  kill "$(cat "$work/pid")" 2>/dev/null
  failed=1
else
  echo "ok   EndingTheRunnerEndsTheRun"
fi
exit $failed
