#!/usr/bin/env bash
# Runs the desktop dashboard under a real X server (Xvfb, Qt's xcb platform), presses F5 through
# the X server with xdotool, and checks that exactly one refresh-all reached the backend and nothing
# else did; then quits with Ctrl+Q while that refresh-all (a minute long) is in flight, and checks
# that the application ends at once, with status 0 and nothing on standard error. Then it runs the
# window tests on the same X server, so that what they see is what xcb paints. Every wait polls for
# what it waits for, up to a deadline.
#
# After F5, a grab of the window from the X server must show every card Refreshing.
#
# A second run with --hang r-1 and a short --timeout-ms: F5's refresh-all never answers, every card
# shows Refreshing until the deadline and then none does, and Ctrl+Q still ends the program at once
# while the hung call waits. A third run's window is destroyed from outside (xdotool windowclose),
# which must end the program.
#
#   f5_under_xvfb_test.sh path/to/desktop_dashboard path/to/desktop_dashboard_test \
#     path/to/desktop_dashboard_x_window_probe
set -euo pipefail
app=$1
window_tests=$2
probe=$3
test_name=f5_under_xvfb_test
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"

QT_QPA_PLATFORM=xcb "$app" --log --delay-ms 60000 >"$work/app.log" 2>"$work/app-stderr.log" &
client=$!

window=""
find_window() { window=$(xdotool search --onlyvisible --name '^Desktop dashboard$' 2>/dev/null | head -1); [[ -n $window ]]; }
wait_for 30 find_window || fail "the window did not appear"
# With no window manager, focus goes where it is put; the key then reaches the window.
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"
# Before F5 no card is refreshing, so the count below cannot come from anything else.
refreshing=$(QT_QPA_PLATFORM=xcb "$probe" "$window" 2>/dev/null) || fail "cannot grab the window"
((refreshing == 0)) || fail "before F5 the window shows $refreshing cards refreshing"
xdotool key F5
refresh_all_called() { grep -qx 'refresh_all' "$work/app.log"; }
wait_for 30 refresh_all_called || fail "F5 did not reach the backend"
# The default six cards, all in sight.
refreshing=""
all_refreshing() { refreshing=$(QT_QPA_PLATFORM=xcb "$probe" "$window" 2>/dev/null) && ((refreshing >= 6)); }
wait_for 10 all_refreshing || fail "after F5 the window shows ${refreshing:-no} cards refreshing, not 6"
echo "f5_under_xvfb_test: the window grabbed from the X server shows $refreshing cards refreshing"

# A second F5 while the first is in flight sends nothing.
xdotool key F5

# Presses Ctrl+Q and checks that the application ends within 10 s, with status 0 and nothing on
# the standard error it wrote to `stderr_log`.
quit_at_once() {
  local stderr_log=$1
  xdotool key ctrl+q
  application_ended() { ! kill -0 "$client" 2>/dev/null; }
  wait_for 10 application_ended || fail "Ctrl+Q did not end the application within 10 s"
  local status=0
  wait "$client" || status=$?
  client=""
  ((status == 0)) || fail "the application exited with $status"
  [[ ! -s $stderr_log ]] || fail "the application wrote on standard error"
}

# The refresh-all takes a minute; quitting must not wait for it.
quit_at_once "$work/app-stderr.log"

calls=$(cat "$work/app.log")
[[ $calls == "refresh_all" ]] || fail "expected exactly one refresh_all call, got: $calls"
echo "f5_under_xvfb_test: F5 under Xvfb made exactly one refresh_all call; Ctrl+Q ended it at once"

# The same window with a backend that never answers a call covering r-1.
QT_QPA_PLATFORM=xcb "$app" --log --hang r-1 --timeout-ms 1500 >"$work/hang.log" 2>"$work/hang-stderr.log" &
client=$!
wait_for 30 find_window || fail "the window did not appear (--hang)"
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus (--hang)"
xdotool key F5
hung_call_made() { grep -qx 'refresh_all' "$work/hang.log"; }
wait_for 30 hung_call_made || fail "F5 did not reach the backend (--hang)"
wait_for 10 all_refreshing || fail "after F5 the window shows ${refreshing:-no} cards refreshing, not 6 (--hang)"
none_refreshing() { refreshing=$(QT_QPA_PLATFORM=xcb "$probe" "$window" 2>/dev/null) && ((refreshing == 0)); }
wait_for 10 none_refreshing || fail "the hung refresh-all's deadline did not end it: $refreshing cards refreshing"
quit_at_once "$work/hang-stderr.log"
echo "f5_under_xvfb_test: with --hang r-1 the refresh-all ended at its deadline; Ctrl+Q ended the hung call at once"

# A window that another X client destroys (as xdotool windowclose does) ends the program, with
# status 0 and nothing on standard error.
QT_QPA_PLATFORM=xcb "$app" --delay-ms 0 >"$work/destroyed.log" 2>"$work/destroyed-stderr.log" &
client=$!
wait_for 30 find_window || fail "the window did not appear (windowclose)"
xdotool windowclose "$window"
program_ended() { ! kill -0 "$client" 2>/dev/null; }
wait_for 10 program_ended || fail "the program ran on after its window was destroyed"
status=0
wait "$client" || status=$?
client=""
((status == 0)) || fail "the program whose window was destroyed exited with $status"
[[ ! -s $work/destroyed-stderr.log ]] || fail "the program whose window was destroyed wrote on standard error"
echo "f5_under_xvfb_test: a window destroyed from outside ended the program with status 0"

QT_QPA_PLATFORM=xcb "$window_tests" >"$work/window-tests.log" 2>&1 ||
  fail "the window tests failed under Xvfb"
grep -E '^Totals' "$work/window-tests.log"
