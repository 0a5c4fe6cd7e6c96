"""The desktop dashboard driven through the accessibility bus alone, as a screen reader user would.

Run by atspi_under_xvfb_test.sh inside a private D-Bus session on an Xvfb display, with Debian's own
python3 (the one python3-pyatspi is installed for):

    atspi_test.py path/to/desktop_dashboard path/to/desktop_dashboard_test WORK_FOLDER

It switches the accessibility bus on, then for each scenario starts the program with --log, finds
its objects through AT-SPI (every card's Refresh push button, the menu item and the tool bar button
of Refresh all), presses them with their Press action, reads their states and names back, and
checks the backend's log of calls. F5 goes through the X server with xdotool. It types into the
filter field through the bus and reads the list of cards it leaves. With pyatspi's event listener
it hears what a screen reader hears: one alert for a failed refresh-all, a card's busy state,
children-changed as the filter changes, and nothing where nothing changed. It checks that every
control on the bus has a name. Last, it runs the
window tests with the bridge on, so that their accessibility events are seen too. Every wait polls
for what it waits for, up to a deadline. Exits 1 at the first check that fails.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP, WINDOW_TESTS, WORK = sys.argv[1:4]
ENVIRONMENT = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


def fail(message):
    print("atspi_test: " + message, file=sys.stderr)
    sys.exit(1)


def pump_events():
    """Delivers the bus events that have come to the listeners (pyatspi's run on GLib's loop)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, what, seconds=20):
    """Polls condition() every 50 ms until it is true, or fails after `seconds` saying `what`."""
    deadline = time.monotonic() + seconds
    while True:
        pump_events()
        try:
            if condition():
                return
        except Exception:  # an object that went away while it was read: poll on
            pass
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def switch_the_bus_on():
    # What a screen reader does as it starts: Qt's bridge goes on only when the bus says so.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   check=True, stdout=subprocess.DEVNULL)


def find_all(root, wanted, limit=2000):
    """Every object under root (breadth first, at most `limit` visited) for which wanted() holds."""
    found, queue, visited = [], [root], 0
    while queue and visited < limit:
        node = queue.pop(0)
        visited += 1
        if node is None:
            continue
        if wanted(node):
            found.append(node)
        queue.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return found


def find_one(root, role, name, what):
    holder = []

    def found():
        holder[:] = find_all(root, lambda node: node.getRole() == role and node.name == name)
        return len(holder) == 1
    wait_for(found, "exactly one %s named %r (%s)" % (pyatspi.Accessible.getRoleName(root), name,
                                                      what))
    return holder[0]


def has(node, state):
    return node.getState().contains(state)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names and "press" not in names:
        fail("%r offers no Press action, only %s" % (node.name, names))
    action.doAction(names.index("Press") if "Press" in names else names.index("press"))


class Dashboard:
    """The program, started with `arguments`, and its application object on the bus."""

    def __init__(self, name, *arguments):
        self.log = os.path.join(WORK, name + ".log")
        self.errors = os.path.join(WORK, name + "-stderr.log")
        with open(self.log, "w") as log, open(self.errors, "w") as err:
            # Settings of its own: what one run keeps (its filter, say) is no other run's start.
            environment = dict(ENVIRONMENT, XDG_CONFIG_HOME=os.path.join(WORK, name + "-config"))
            self.process = subprocess.Popen([APP, "--log", *arguments], stdout=log, stderr=err,
                                            env=environment)
        holder = []

        def registered():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.process.pid:
                    holder.append(app)
                    return True
            return False
        wait_for(registered, "the program to appear on the accessibility bus")
        self.app = holder[0]

    def card(self, recipient_id):
        holder = []

        def found():
            holder[:] = find_all(self.app, lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM
                                 and node.name.startswith(recipient_id + ":"))
            return len(holder) == 1
        wait_for(found, "the card " + recipient_id)
        return holder[0]

    def refresh_button(self, recipient_id):
        return find_one(self.card(recipient_id), pyatspi.ROLE_PUSH_BUTTON,
                        "Refresh " + recipient_id, "the card's control")

    def calls(self):
        with open(self.log) as log:
            return [line.strip() for line in log if line.strip()]

    def window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "^Desktop dashboard$"],
                               capture_output=True, text=True).stdout.split()
        if not found:
            fail("no window of the program's on the X server")
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True, timeout=10)
        return found[0]

    def key(self, key):
        self.window()
        subprocess.run(["xdotool", "key", key], check=True)

    def close(self):
        # Quits as a user does, so that the program ends as it would (a sanitizer's leak check
        # included), even with a call in flight that never answers.
        self.key("ctrl+q")
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("Ctrl+Q did not end the program within 10 s")
        with open(self.errors) as errors:
            written = errors.read()
        if status != 0 or written:
            fail("the program ended with status %d, writing: %s" % (status, written))


def pressing_a_cards_button_refreshes_that_card_alone():
    # r-1's call never answers, so r-1 stays Refreshing for as long as the test looks.
    dashboard = Dashboard("a", "--hang", "r-1")
    r1, r2 = dashboard.refresh_button("r-1"), dashboard.refresh_button("r-2")
    if not has(r1, pyatspi.STATE_ENABLED) or not has(r2, pyatspi.STATE_ENABLED):
        fail("(a) the buttons are not enabled before any refresh")
    press(r1)
    card = dashboard.card("r-1")
    wait_for(lambda: has(card, pyatspi.STATE_BUSY), "(a) r-1 to report busy")
    wait_for(lambda: not has(r1, pyatspi.STATE_ENABLED), "(a) r-1's button to be disabled")
    if not card.name.startswith("r-1: Refreshing"):
        fail("(a) r-1 reads %r" % card.name)
    if not has(r2, pyatspi.STATE_ENABLED) or has(dashboard.card("r-2"), pyatspi.STATE_BUSY):
        fail("(a) r-2 changed with r-1's refresh")
    wait_for(lambda: dashboard.calls() == ["refresh_recipient r-1"], "(a) one call for r-1")
    dashboard.close()
    print("atspi_test: (a) Press on r-1's Refresh: r-1 busy, its button disabled, r-2's enabled")


def a_failure_reads_as_an_error_and_a_retry_clears_it():
    dashboard = Dashboard("b", "--fail-once", "r-1", "--delay-ms", "0")
    button = dashboard.refresh_button("r-1")
    press(button)
    wait_for(lambda: dashboard.card("r-1").name == "r-1: Error, cannot reach r-1",
             "(b) r-1 to read Error with its message")
    wait_for(lambda: has(button, pyatspi.STATE_ENABLED), "(b) r-1's button to be enabled again")
    press(button)
    wait_for(lambda: dashboard.card("r-1").name == "r-1: Idle", "(b) r-1 to read Idle")
    wait_for(lambda: dashboard.calls() == ["refresh_recipient r-1"] * 2,
             "(b) two calls for r-1, and no other")
    dashboard.close()
    print("atspi_test: (b) Press: Error with its message; Press again: Idle; two calls")


def each_way_to_refresh_all_sends_one_call():
    dashboard = Dashboard("c", "--delay-ms", "0")
    menu_item = find_one(dashboard.app, pyatspi.ROLE_MENU_ITEM, "Refresh all", "the menu item")
    tool_bar = find_one(dashboard.app, pyatspi.ROLE_TOOL_BAR, "Dashboard", "the tool bar")
    tool_button = find_one(tool_bar, pyatspi.ROLE_PUSH_BUTTON, "Refresh all", "its button")

    def after(count, what):
        wait_for(lambda: dashboard.calls() == ["refresh_all"] * count, "(c) %s: %d calls" %
                 (what, count))
        # The refresh-all has ended once its button is enabled again; then nothing more comes.
        wait_for(lambda: has(tool_button, pyatspi.STATE_ENABLED), "(c) refresh-all to end")
        time.sleep(0.3)
        if dashboard.calls() != ["refresh_all"] * count:
            fail("(c) after %s the backend got %s" % (what, dashboard.calls()))

    press(menu_item)
    after(1, "the menu item's Press")
    press(tool_button)
    after(2, "the tool bar button's Press")
    dashboard.key("F5")
    after(3, "F5 through the X server")
    dashboard.close()
    print("atspi_test: (c) the menu item's Press, the tool bar button's Press and F5: one call each")


def a_filtered_view_lists_and_presses_the_shown_cards():
    dashboard = Dashboard("d", "--delay-ms", "0")
    cards = find_one(dashboard.app, pyatspi.ROLE_LIST, "Cards", "the cards")
    field = find_one(dashboard.app, pyatspi.ROLE_TEXT, "Filter cards", "the filter field")
    # On Linux Qt names a combo box by its current item (a label would name it by a relation).
    find_one(dashboard.app, pyatspi.ROLE_COMBO_BOX, "All cards", "the state choice")
    wait_for(lambda: cards.childCount == 6, "(d) six cards before the filter")
    field.queryEditableText().setTextContents("R-5")
    wait_for(lambda: cards.childCount == 1 and cards.getChildAtIndex(0).name == "r-5: Idle",
             "(d) the filter to leave r-5 alone in the list")
    press(dashboard.refresh_button("r-5"))
    wait_for(lambda: dashboard.calls() == ["refresh_recipient r-5"], "(d) one call for r-5")
    dashboard.close()
    print("atspi_test: (d) the filter field's text R-5: the list holds r-5 alone; its Press "
          "refreshes r-5")


class Heard:
    """Every event of `kinds` from the program's objects, as (type, source name, role, detail1), in
    the order the bus delivered them, from when it is made; pyatspi's own event listener."""

    KINDS = ("object:state-changed:busy", "object:state-changed:enabled",
             "object:state-changed:showing", "object:children-changed")

    def __init__(self, pid):
        self.pid = pid
        self.events = []
        pyatspi.Registry.registerEventListener(self.hear, *self.KINDS)

    def hear(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            self.events.append((event.type, event.source.name, event.source.getRole(),
                                event.detail1))
        except Exception:  # an object that went away before it was read
            pass

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self.hear, *self.KINDS)

    def of(self, kind):
        pump_events()
        return [event for event in self.events if str(event[0]).startswith(kind)]

    def clear(self):
        pump_events()
        self.events.clear()


def every_change_is_announced_once():
    # r-3 always fails, so a refresh-all fails.
    dashboard = Dashboard("e", "--fail", "r-3", "--delay-ms", "0")
    heard = Heard(dashboard.process.pid)
    buttons = [dashboard.refresh_button("r-%d" % i) for i in range(1, 7)]
    cards = find_one(dashboard.app, pyatspi.ROLE_LIST, "Cards", "the cards")
    field = find_one(dashboard.app, pyatspi.ROLE_TEXT, "Filter cards", "the filter field")
    menu_item = find_one(dashboard.app, pyatspi.ROLE_MENU_ITEM, "Refresh all", "the menu item")

    # A refresh-all that fails: one alert, shown once, that names what failed.
    press(menu_item)
    wait_for(lambda: dashboard.card("r-3").name.startswith("r-3: Error"), "(e) r-3 to fail")
    wait_for(lambda: heard.of("object:state-changed:showing"), "(e) the failure bar to show")
    alerts = [event for event in heard.of("object:state-changed:showing")
              if event[2] == pyatspi.ROLE_ALERT and event[3] == 1]
    if len(alerts) != 1 or "cannot reach r-3" not in alerts[0][1]:
        fail("(e) the failed refresh-all was announced as %s" % heard.of("object:state-changed"))
    wait_for(lambda: all(has(button, pyatspi.STATE_ENABLED) for button in buttons),
             "(e) every button enabled after the refresh-all")

    # A filter that keeps every card where it was: no event, and no button told it is enabled
    # again; nor is the failure announced again.
    heard.clear()
    field.queryEditableText().setTextContents("r-")
    # The field's own clear button shows now, and says so; the cards, their buttons, the list and
    # the alert have nothing to say.
    wait_for(lambda: [event for event in heard.of("object:state-changed:showing")
                      if event[1] == "Clear the filter"], "(e) the field's clear button to show")
    about_the_cards = [event for event in heard.of("object:")
                       if event[1].startswith(("r-", "Refresh r-", "Cards", "Refresh-all failed"))]
    if about_the_cards:
        fail("(e) a filter that changed nothing raised %s" % about_the_cards)

    # A filter that leaves one card: the list's children go; cleared, they come back.
    field.queryEditableText().setTextContents("r-5")
    wait_for(lambda: cards.childCount == 1, "(e) the filter to leave one card")
    wait_for(lambda: heard.of("object:children-changed:remove"), "(e) children-changed:remove")
    heard.clear()
    field.queryEditableText().setTextContents("")
    wait_for(lambda: cards.childCount == 6, "(e) every card back")
    wait_for(lambda: heard.of("object:children-changed:add"), "(e) children-changed:add")
    told = [event for event in heard.of("object:state-changed")
            if event[1].startswith(("Refresh r-", "Refresh-all failed"))]
    if told:
        fail("(e) the filter told the buttons or the alert what they already were: %s" % told)
    heard.stop()
    dashboard.close()

    # A card that goes busy says so (r-1's call never answers, so it stays busy).
    dashboard = Dashboard("e-busy", "--hang", "r-1")
    heard = Heard(dashboard.process.pid)
    press(dashboard.refresh_button("r-1"))
    wait_for(lambda: [event for event in heard.of("object:state-changed:busy")
                      if event[1].startswith("r-1:") and event[3] == 1],
             "(e) r-1's busy state-change event")
    heard.stop()
    dashboard.close()
    print("atspi_test: (e) one alert naming the failed refresh-all, children-changed on filtering, "
          "no event where nothing changed, and r-1's busy event")


def every_control_has_a_name():
    dashboard = Dashboard("names", "--delay-ms", "0")
    # The window is on the bus once its menu is.
    find_one(dashboard.app, pyatspi.ROLE_MENU_ITEM, "Refresh all", "the menu item")
    controls = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON,
                pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU_ITEM,
                pyatspi.ROLE_MENU, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TOOL_BAR,
                pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)
    unnamed = find_all(dashboard.app, lambda node: node.getRole() in controls
                       and not node.name.strip())
    if unnamed:
        fail("controls without a name: " + ", ".join(node.getRoleName() for node in unnamed))
    dashboard.close()
    print("atspi_test: every control on the bus has a name")


def the_window_tests_with_the_bridge_on():
    result = subprocess.run([WINDOW_TESTS], env=ENVIRONMENT, capture_output=True, text=True)
    totals = [line for line in result.stdout.splitlines() if line.startswith("Totals")]
    if result.returncode != 0:
        fail("the window tests failed with the bridge on:\n" + result.stdout[-4000:])
    skipped = [line for line in result.stdout.splitlines() if line.startswith("SKIP")]
    if skipped:
        fail("window tests were skipped with the bridge on: " + "; ".join(skipped))
    print("atspi_test: window tests with the bridge on: " + " ".join(totals))


switch_the_bus_on()
pressing_a_cards_button_refreshes_that_card_alone()
a_failure_reads_as_an_error_and_a_retry_clears_it()
each_way_to_refresh_all_sends_one_call()
a_filtered_view_lists_and_presses_the_shown_cards()
every_change_is_announced_once()
every_control_has_a_name()
the_window_tests_with_the_bridge_on()
