#!/bin/sh
# Runs one GoogleTest program for CTest, behind a cross build's emulator if any, and passes on its
# output and its exit status:
#
#   sh skip_only_on_success.sh [EMULATOR...] PROGRAM [ARGUMENT...]
#
# gtest_discover_tests marks every test skipped whose output holds "[  SKIPPED ]", and CTest
# applies that whatever the exit status: a test that printed the mark and then failed, crashed or
# leaked would be reported skipped, and the run would pass. So where the program ends other than
# with 0, each mark in its output is written "[ (not) SKIPPED ]" and a last line says why. A test
# is then skipped only when GoogleTest skipped it and the program succeeded; a program killed by a
# signal is reported killed by that signal, as it would be without this script.
#
# The output is kept in files until the program ends: standard output is passed on first, then
# standard error, each whole.
dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
"$@" >"$dir/out" 2>"$dir/err"
status=$?
if [ "$status" -eq 0 ]; then
  cat "$dir/out"
  cat "$dir/err" >&2
  exit 0
fi
sed 's/\[  SKIPPED \]/[ (not) SKIPPED ]/g' "$dir/out"
sed 's/\[  SKIPPED \]/[ (not) SKIPPED ]/g' "$dir/err" >&2
echo "skip_only_on_success.sh: the program ended with status $status; a test that fails is never skipped" >&2
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  # The shell's status for a program killed by a signal: end with the same signal.
  rm -rf "$dir"
  trap - EXIT
  kill -s "$((status - 128))" $$
fi
exit "$status"
