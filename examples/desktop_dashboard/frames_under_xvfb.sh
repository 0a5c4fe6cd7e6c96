#!/usr/bin/env bash
# Times the desktop dashboard's repaints from a real key event under Xvfb (x_frame_timer: XTest
# and XDamage): a filter keystroke that matches cards ("5", then BackSpace), one that matches none
# ("x"), a state-choice change, F5 (a refresh-all that fails, painted), and Ctrl+End on the cards,
# each to the first repaint over the cards.
# CTest runs it with few cards and rounds, so that it keeps working: it fails only when a key is
# never followed by a repaint; the times decide nothing. For the figures, run it by hand:
#
#   frames_under_xvfb.sh [--pixels] [--trace] [--schedstat] path/to/desktop_dashboard \
#     path/to/x_frame_timer [CARDS [ROUNDS]]
#
# --pixels and --trace are the timer's (the time to the cards' final picture; every damage
# rectangle); --schedstat has the timer print, for each press, how long the program's main thread
# and the X server ran and waited for a processor.
set -euo pipefail
timer_options=()
schedstat=false
while [[ ${1-} == --* ]]; do
  case $1 in
    --pixels | --trace) timer_options+=("$1") ;;
    --schedstat) schedstat=true ;;
    *) echo "frames_under_xvfb: no option $1" >&2; exit 2 ;;
  esac
  shift
done
app=$1
timer=$2
cards=${3:-100000}
rounds=${4:-20}
test_name=frames_under_xvfb
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"

# r-3 always fails, so each F5 ends in a failed refresh-all whose bar and cards are painted.
QT_QPA_PLATFORM=xcb "$app" --cards "$cards" --delay-ms 0 --fail r-3 >"$work/app.log" \
  2>"$work/app-stderr.log" &
client=$!
window=""
find_window() { window=$(xdotool search --onlyvisible --name '^Desktop dashboard$' 2>/dev/null | head -1); [[ -n $window ]]; }
wait_for 60 find_window || fail "the window did not appear"
if $schedstat; then timer_options+=(--schedstat "$client" --schedstat "$server"); fi
timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"

# Only repaints that reach the lower half of the window count: the cards, not the field's echo.
height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
below=$((height / 2))
echo "frames_under_xvfb: $cards cards, $rounds rounds, repaints reaching below y=$below"
# The filter field (Ctrl+F), then keystrokes in it.
xdotool key ctrl+f
"$timer" "${timer_options[@]}" "$window" "$below" "$rounds" 5 BackSpace || fail "a filter keystroke was not repainted"
"$timer" "${timer_options[@]}" "$window" "$below" "$rounds" x BackSpace || fail "a no-match keystroke was not repainted"
# The state choice (Tab from the field), then Down and Up through its items.
xdotool key Tab
"$timer" "${timer_options[@]}" "$window" "$below" "$rounds" Down Up || fail "a state-choice change was not repainted"
# The cards (Tab from the choice): a refresh-all and its failure, then Ctrl+End and Ctrl+Home.
xdotool key Tab
"$timer" "${timer_options[@]}" "$window" "$below" "$rounds" F5 ctrl+End ctrl+Home || fail "F5 or Ctrl+End was not repainted"
xdotool key ctrl+q
