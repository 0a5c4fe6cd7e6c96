#!/bin/sh
# The windows build's CMAKE_CROSSCOMPILING_EMULATOR: runs one Windows program under Wine for CTest
# and the test scripts, with the program's exit status and output.
#
#   sh wine_run.sh WINE PROGRAM [ARGUMENT...]
#
# On a loaded machine Wine now and then ends a program with status 1 before the program starts.
# Such a start, and only such a start, is tried again, twice at most: every program of the windows
# build writes a start marker into the folder named by DASHBOARD_REFRESH_START_MARKERS as it starts
# (testing/start_marker.cpp), so a run that leaves no marker never reached the program. A run that
# left one stands as it ended, however it ended. Each try again is a line on standard error,
# before the program's own output, followed by whatever that start printed, each line with the
# same prefix (the test scripts take such notes out before they compare standard error):
#   wine_run.sh: PROGRAM did not start (status 1); trying again (2 of 3)
# Three starts in a row that leave no marker fail the run with status 125, also when Wine ended
# them with 0: that program demonstrably checked nothing.
#
# A crash must fail the run. Wine's crash debugger is kept from starting (winedbg.exe=d), since it
# can make a crashed program end with 0; and where Wine reports an unhandled exception
# ("wine: Unhandled page fault ...") of a program that then ended with 0, the run fails with
# status 70, with a line saying so.
#
# The output of each start is kept in files until it ends, and then passed on: standard output
# first, then standard error, each whole.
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
attempts=3
attempt=1
while :; do
  rm -rf "$dir/markers"
  mkdir "$dir/markers" || exit 125
  "$wine" "$@" >"$dir/out" 2>"$dir/err"
  status=$?
  if [ -n "$(ls -A "$dir/markers")" ]; then
    break
  fi
  if [ "$attempt" -eq "$attempts" ]; then
    cat "$dir/out"
    cat "$dir/err" >&2
    echo "wine_run.sh: $name did not start in $attempts tries (status $status); the run fails" >&2
    exit 125
  fi
  attempt=$((attempt + 1))
  echo "wine_run.sh: $name did not start (status $status); trying again ($attempt of $attempts)" >&2
  # What Wine printed for the start it dropped, as notes of the same kind.
  sed 's/^/wine_run.sh:   /' "$dir/out" "$dir/err" >&2
done
cat "$dir/out"
cat "$dir/err" >&2
if [ "$status" -eq 0 ] && grep -q '^wine: Unhandled ' "$dir/err"; then
  echo "wine_run.sh: Wine reported an unhandled exception in $name, which ended with 0; the run fails" >&2
  exit 70
fi
exit "$status"
