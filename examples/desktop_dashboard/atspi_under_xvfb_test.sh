#!/usr/bin/env bash
# Runs atspi_test.py, which drives the desktop dashboard through the accessibility bus (AT-SPI) as
# a screen reader user would, inside a private D-Bus session on an Xvfb display of its own. The
# Python is Debian's own /usr/bin/python3, the one python3-pyatspi is installed for, whatever
# python3 comes first on PATH.
#
#   atspi_under_xvfb_test.sh path/to/desktop_dashboard path/to/desktop_dashboard_test
set -euo pipefail
app=$1
window_tests=$2
test_name=atspi_under_xvfb_test
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"

# dbus-run-session ends the session's bus, and the accessibility bus it started, with the script.
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_test.py" "$app" "$window_tests" "$work" ||
  fail "the run through the accessibility bus failed"
