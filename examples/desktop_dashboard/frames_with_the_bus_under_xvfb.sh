#!/usr/bin/env bash
# Times F5 (a refresh-all that fails) from a real key press to the repaint over the cards while a
# screen reader's bus listens and has read every card: on its own Xvfb display and private D-Bus
# session, switches the accessibility bus on, starts the program with CARDS cards, reads every
# card's name through AT-SPI (Debian's /usr/bin/python3 with python3-pyatspi), then runs
# x_frame_timer for F5. A tool for the figures in docs/desktop_dashboard.md, not a test:
#
#   frames_with_the_bus_under_xvfb.sh path/to/desktop_dashboard path/to/x_frame_timer [CARDS [ROUNDS]]
set -euo pipefail
if [[ ${1:-} != --in-session ]]; then
  test_name=frames_with_the_bus_under_xvfb
  # shellcheck source=xvfb_session.sh
  source "$(dirname "$0")/xvfb_session.sh"
  dbus-run-session -- "$0" --in-session "$@" 2> >(grep -v 'dbus-daemon' >&2)
  exit
fi
shift
app=$1
timer=$2
cards=${3:-10000}
rounds=${4:-10}
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" --cards "$cards" --delay-ms 0 \
  --fail r-3 >/dev/null 2>&1 &
client=$!
trap 'kill "$client" 2>/dev/null || true' EXIT
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Desktop dashboard$' 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "the window did not appear" >&2; exit 1; }
/usr/bin/python3 - "$client" <<'PY'
import sys
import time

import pyatspi

pid = int(sys.argv[1])
deadline = time.monotonic() + 60
app = None
while app is None and time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(i)
        if candidate is not None and candidate.get_process_id() == pid:
            app = candidate
    time.sleep(0.1)


def cards_of(node, depth=0):
    if node.getRole() == pyatspi.ROLE_LIST and node.name == "Cards":
        return node
    for i in range(node.childCount if depth < 12 else 0):
        child = node.getChildAtIndex(i)
        found = cards_of(child, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


cards = cards_of(app)
started = time.monotonic()
names = [cards.getChildAtIndex(i).name for i in range(cards.childCount)]
print("frames_with_the_bus: read %d cards through AT-SPI in %.1f s" %
      (len(names), time.monotonic() - started))
PY
timeout 10 xdotool windowfocus --sync "$window"
# From the filter field to the cards.
xdotool key Tab Tab Tab
height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
"$timer" "$window" $((height / 2)) "$rounds" F5
