# Sourced by the tests under a real X server: makes a work folder (removed on exit), starts an Xvfb
# server on a free display with its own cookie and exports DISPLAY and XAUTHORITY for it. Defines
# fail MESSAGE (prints MESSAGE and every log in the work folder, and exits 1) and wait_for SECONDS
# COMMAND... A script sets test_name first, and `client` to the pid of a program it starts, which
# is killed on exit if it still runs.
work=$(mktemp -d)
# Qt warns on standard error without a runtime folder; a session has one.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
server=""
client=""

cleanup() {
  if [[ -n $client ]] && kill -0 "$client" 2>/dev/null; then kill "$client"; fi
  if [[ -n $server ]] && kill -0 "$server" 2>/dev/null; then kill "$server"; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$test_name: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; cat "$log" >&2; done
  exit 1
}

# Polls `command...` every 50 ms until it succeeds or `seconds` pass.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# A free display: the first number with no server's lock or socket; a server that loses a race
# for it exits, and the next number is tried.
#
# -noreset: by default an X server resets when its last client leaves, and drops a client that
# connects while it resets ("could not connect to display"). The tests start one client after
# another (the program, xdotool, the window tests), and on a loaded machine the next one often
# arrives during that reset.
export XAUTHORITY=$work/Xauthority
touch "$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
for number in $(seq 90 189); do
  [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
  xauth -q add ":$number" . "$cookie"
  Xvfb ":$number" -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
  server=$!
  export DISPLAY=:$number
  # Up when it answers under our cookie; a server that lost the race has exited by then.
  server_settled() { ! kill -0 "$server" 2>/dev/null || xdotool getdisplaygeometry >/dev/null 2>&1; }
  if wait_for 10 server_settled && kill -0 "$server" 2>/dev/null; then break; fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done
[[ -n $server ]] || fail "no Xvfb server could start"
