#!/bin/sh
# The windows build's CMAKE_CROSSCOMPILING_EMULATOR: runs one Windows program under Wine for CTest
# and the test scripts, with the program's exit status and output.
#
#   sh wine_run.sh WINE PROGRAM [ARGUMENT...]
#
# On a loaded machine Wine now and then ends a program with status 1 before the program starts,
# having printed nothing at all (seen in about one run in twenty of the whole windows test set).
# Every program the tests run prints something once it starts, or exits 0, so a run that ends
# non-zero with no output at all is taken for such a start and tried again, twice at most. To tell,
# the output is kept in files until the program ends and then passed on: standard output first,
# then standard error, each whole.
wine=$1
shift
dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$dir/out" 2>"$dir/err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$dir/out" ] || [ -s "$dir/err" ]; then
    break
  fi
done
cat "$dir/out"
cat "$dir/err" >&2
exit "$status"
