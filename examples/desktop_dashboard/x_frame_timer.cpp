// Measures, from outside the program, how long a window takes to repaint after a key: presses
// each key through the X server (XTest) and waits for the window's next XDamage rectangle that
// reaches below BELOW (the cards, under the filter bar: the field's own echo of a keystroke does
// not count), as a user's eye waits for the screen. The times are a key press's to that damage, in
// milliseconds ("first"), and to the last damage before the window stopped repainting (no damage
// for 150 ms: "settled"), which shows a repaint that comes late; between presses it waits until
// the window has stopped repainting, so that each press is timed on its own.
//
//   x_frame_timer WINDOW_ID BELOW ROUNDS KEY [KEY...]
//
// Each round presses every KEY in order (X keysym names, such as "x", "BackSpace", "F5", with
// "ctrl+" before one held with Control). Prints one line a key: its name, then the median and the
// largest of each time over the rounds, in ms. Exits 0 when every press was followed by a repaint
// within 5 s, 1 when one was not, 2 for a wrong command line or no X server, XTest or XDamage.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Key {
  std::string name;
  KeyCode code = 0;
  bool control = false;
};

// The next damage rectangle of the window that reaches below `below`, within `timeout`; true
// when one came.
bool wait_for_damage(Display* display, int damage_event, Clock::duration timeout, int below) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.area.y + damage.area.height > below) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left.count()));
  }
}

// `text` as a whole number, or -1 when it is none.
int number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text || *end != '\0' || value < 0 || value > 1'000'000 ? -1
                                                                       : static_cast<int>(value);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    static_cast<void>(
        std::fprintf(stderr, "usage: x_frame_timer WINDOW_ID BELOW ROUNDS KEY [KEY...]\n"));
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int below = number(argv[2]);
  const int rounds = number(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0;
  int damage_error = 0;
  int xtest_event = 0;
  int xtest_error = 0;
  int major = 0;
  int minor = 0;
  if (display == nullptr || rounds < 1 || below < 0 ||
      XDamageQueryExtension(display, &damage_event, &damage_error) == False ||
      XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor) == False) {
    static_cast<void>(std::fprintf(
        stderr, "x_frame_timer: no X server with XTest and XDamage, or a wrong BELOW or ROUNDS\n"));
    return 2;
  }
  std::vector<Key> keys;
  for (int i = 4; i < argc; ++i) {
    Key key;
    key.name = argv[i];
    std::string symbol = key.name;
    if (symbol.rfind("ctrl+", 0) == 0) {
      key.control = true;
      symbol = symbol.substr(5);
    }
    const KeySym keysym = XStringToKeysym(symbol.c_str());
    key.code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (key.code == 0) {
      static_cast<void>(std::fprintf(stderr, "x_frame_timer: no key %s\n", argv[i]));
      return 2;
    }
    keys.push_back(key);
  }
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  // Every damaged rectangle, so that the one over the cards is seen after the field's own.
  const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);

  std::vector<std::vector<double>> times(keys.size());
  std::vector<std::vector<double>> settled(keys.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // Quiet first: whatever the last key started has been painted.
      do {
        XDamageSubtract(display, damage, None, None);
        XSync(display, False);
      } while (wait_for_damage(display, damage_event, std::chrono::milliseconds(100), -1));
      if (keys[k].control) XTestFakeKeyEvent(display, control, True, CurrentTime);
      const Clock::time_point pressed = Clock::now();
      XTestFakeKeyEvent(display, keys[k].code, True, CurrentTime);
      XTestFakeKeyEvent(display, keys[k].code, False, CurrentTime);
      if (keys[k].control) XTestFakeKeyEvent(display, control, False, CurrentTime);
      XFlush(display);
      if (!wait_for_damage(display, damage_event, std::chrono::seconds(5), below)) {
        static_cast<void>(std::fprintf(stderr, "x_frame_timer: no repaint within 5 s of %s\n",
                                       keys[k].name.c_str()));
        return 1;
      }
      times[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
      Clock::time_point last = Clock::now();
      while (wait_for_damage(display, damage_event, std::chrono::milliseconds(150), -1)) {
        last = Clock::now();
      }
      settled[k].push_back(std::chrono::duration<double, std::milli>(last - pressed).count());
    }
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    static_cast<void>(std::printf(
        "%s first median %.1f ms, max %.1f ms; settled median %.1f ms, max %.1f ms; %d presses\n",
        keys[k].name.c_str(), median(times[k]), *std::max_element(times[k].begin(), times[k].end()),
        median(settled[k]), *std::max_element(settled[k].begin(), settled[k].end()), rounds));
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
