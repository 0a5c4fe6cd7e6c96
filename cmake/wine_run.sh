#!/bin/sh
# The windows build's CMAKE_CROSSCOMPILING_EMULATOR: runs one Windows program under Wine for CTest
# and the test scripts, with the program's exit status and output.
#
#   sh wine_run.sh [--retry-log FILE] WINE PROGRAM [ARGUMENT...]
#
# On a loaded machine Wine now and then ends a program with status 1 before the program starts,
# printing nothing. Such a start, and only such a start, is tried again, twice at most: every
# program of the windows build writes a start marker into the folder named by
# DASHBOARD_REFRESH_START_MARKERS before any static constructor of its own runs, at any priority
# (testing/start_marker.cpp says how). A start is tried again only when it left no marker, printed nothing
# and Wine reported no unhandled exception; any other start stands as it ended, however it ended.
# A start that left no marker and still printed something, or crashed, is reported as such and
# fails the run (with its own status, or 125 where that was 0).
#
# Each try again is a line on standard error, before the program's own output (the test scripts
# take such notes out before they compare standard error, and show them in their own output). It
# says what the wrapper knows: the marker is written before any static constructor of the program,
# whatever its priority, so a start without one ended before any code of the program ran:
#   wine_run.sh: PROGRAM left no start marker and printed nothing (status 1): it ended before any
#   code of its own ran; trying again (2 of 3)
# With --retry-log, each such line is also added to FILE, where the test run's last step shows it
# on CTest's console (cmake/wine_test_server.cmake), also for a test that then passed.
# Three starts in a row that leave no marker fail the run with status 125, also when Wine ended
# them with 0: that program demonstrably checked nothing.
#
# A crash must fail the run. Wine's crash debugger is kept from starting (winedbg.exe=d), since it
# can make a crashed program end with 0; and where Wine reports an unhandled exception
# ("wine: Unhandled page fault ...") of a program that then ended with 0, the run fails with
# status 70, with a line saying so.
#
# Where standard output and standard error are one (under testing/gtest_ctest_runner.cpp, which
# merges them as CTest does), the output of each start is passed on as it comes, in its order, so
# a test that CTest stops at its timeout keeps what it printed; a copy is kept to tell whether the
# start printed anything. Where they are apart (the test scripts that check each), the output of
# each start is kept in files until it ends, and then passed on: standard output first, then
# standard error, each whole.
retry_log=
if [ "${1-}" = "--retry-log" ]; then
  retry_log=$2
  shift 2
fi
wine=$1
shift
dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
name=${1##*/}
case ";${WINEDLLOVERRIDES-};" in
  *";winedbg.exe=d;"*) ;;
  *) WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d" ;;
esac
export WINEDLLOVERRIDES
DASHBOARD_REFRESH_START_MARKERS=$dir/markers
export DASHBOARD_REFRESH_START_MARKERS

merged=
[ /proc/self/fd/1 -ef /proc/self/fd/2 ] && merged=1

# Runs one start, and sets status to its exit status.
start() {
  if [ -n "$merged" ]; then
    : >"$dir/err"
    { "$wine" "$@" 2>&1; echo $? >"$dir/status"; } | tee "$dir/out"
    read -r status <"$dir/status"
  else
    "$wine" "$@" >"$dir/out" 2>"$dir/err"
    status=$?
  fi
}

# Passes on what the last start printed, where it was not passed on as it came.
pass_output() {
  [ -n "$merged" ] && return
  cat "$dir/out"
  cat "$dir/err" >&2
}

attempts=3
attempt=1
while :; do
  rm -rf "$dir/markers"
  mkdir "$dir/markers" || exit 125
  start "$@"
  if [ -n "$(ls -A "$dir/markers")" ]; then
    break
  fi
  # Wine drops a start silently; one that crashed or printed anything was not dropped by Wine, and
  # trying it again could hide a program that fails now and then before it marks its start.
  if grep -q '^wine: Unhandled ' "$dir/err" "$dir/out"; then
    pass_output
    echo "wine_run.sh: $name crashed before it marked its start (status $status); not tried again" >&2
    [ "$status" -eq 0 ] && exit 70
    exit "$status"
  fi
  if [ -s "$dir/out" ] || [ -s "$dir/err" ]; then
    pass_output
    echo "wine_run.sh: $name printed output but did not mark its start (status $status); not tried again" >&2
    [ "$status" -eq 0 ] && exit 125
    exit "$status"
  fi
  if [ "$attempt" -eq "$attempts" ]; then
    echo "wine_run.sh: $name left no start marker and printed nothing in $attempts tries (last status $status): no code of its own ran; the run fails" >&2
    exit 125
  fi
  attempt=$((attempt + 1))
  note="wine_run.sh: $name left no start marker and printed nothing (status $status): it ended before any code of its own ran; trying again ($attempt of $attempts)"
  echo "$note" >&2
  # One short line, appended at once, so that the notes of tests that run at the same time do not
  # mix; a log that cannot be written loses the line, which standard error still has.
  [ -n "$retry_log" ] && printf '%s\n' "$note" 2>/dev/null >>"$retry_log"
done
pass_output
if [ "$status" -eq 0 ] && grep -q '^wine: Unhandled ' "$dir/err" "$dir/out"; then
  echo "wine_run.sh: Wine reported an unhandled exception in $name, which ended with 0; the run fails" >&2
  exit 70
fi
exit "$status"
