// Measures, from outside the program, how long a window takes to repaint after a key: presses
// each key through the X server (XTest) and waits for the window's next XDamage rectangle that
// reaches below BELOW (the cards, under the filter bar: the field's own echo of a keystroke does
// not count), as a user's eye waits for the screen. The times are a key press's to that damage, in
// milliseconds ("first"), and to the last damage before the window stopped repainting (no damage
// for 150 ms: "settled"), which shows a repaint that comes late; between presses it waits until
// the window has stopped repainting, so that each press is timed on its own.
//
//   x_frame_timer [--pixels] WINDOW_ID BELOW ROUNDS KEY [KEY...]
//
// Each round presses every KEY in order (X keysym names, such as "x", "BackSpace", "F5", with
// "ctrl+" before one held with Control). Prints one line a key: its name, then the median and the
// largest of each time over the rounds, in ms. "below settled" is the last damage that reached
// below BELOW, apart from damage above it (the filter field's own animations).
//
// --pixels reads the window's area below BELOW (XGetImage) at each damage that reaches it, and
// adds "final": the time from the key to the damage after which that area showed what it showed
// once the window had settled, such as the moment the last card is gone after a keystroke that
// matches none. A damage that paints the same pixels again does not move it, nor does one above
// BELOW. Reading the area costs the X server a copy per damage, so the other times are a little
// longer with it.
//
// --schedstat PID (repeatable) prints a line a press: its times, and how long each process PID
// (the program's main thread, the X server) ran on a processor and waited for one meanwhile, from
// /proc/PID/schedstat; a late press whose processes waited, not ran, was the machine's.
//
// Exits 0 when every press was followed by a repaint within 5 s, 1 when one was not, 2 for a wrong
// command line or no X server, XTest or XDamage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// when one came. `area`, when given, is set to the rectangle.
bool wait_for_damage(Display* display, int damage_event, Clock::duration timeout, int below,
                     XRectangle* area = nullptr) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.area.y + damage.area.height > below) {
        if (area != nullptr) *area = damage.area;
        return true;
      }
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

// The window's pixels from row `top` down, as the X server holds them now.
class LowerArea {
 public:
  LowerArea(Display* display, Window window, int top) : display_(display), window_(window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    top_ = std::min(top, attributes.height - 1);
    width_ = static_cast<unsigned>(attributes.width);
    height_ = static_cast<unsigned>(attributes.height - top_);
  }

  std::vector<char> read() const {
    XImage* image = XGetImage(display_, window_, 0, top_, width_, height_, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const char* data = image->data;
    std::vector<char> pixels(
        data, data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* display_;
  Window window_;
  int top_ = 0;
  unsigned width_ = 0;
  unsigned height_ = 0;
};

// Nanoseconds that process `pid` has run on a processor and waited in its run queue so far, or
// zeros when its /proc file cannot be read.
struct Scheduled {
  double ran_ms = 0;
  double waited_ms = 0;
};
Scheduled scheduled(long pid) {
  Scheduled result;
  const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, file) != nullptr) {
      char* end = nullptr;
      const unsigned long long ran = std::strtoull(line, &end, 10);
      const unsigned long long waited = std::strtoull(end, nullptr, 10);
      result = {static_cast<double>(ran) / 1e6, static_cast<double>(waited) / 1e6};
    }
    static_cast<void>(std::fclose(file));
  }
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool pixels = false;
  bool trace = false;
  std::vector<long> watched;
  for (; argc > 1 && std::strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
    if (std::strcmp(argv[1], "--pixels") == 0) {
      pixels = true;
    } else if (std::strcmp(argv[1], "--trace") == 0) {
      trace = true;
    } else if (std::strcmp(argv[1], "--schedstat") == 0 && argc > 2 && number(argv[2]) > 0) {
      watched.push_back(number(argv[2]));
      --argc;
      ++argv;
    } else {
      argc = 0;
      break;
    }
  }
  if (argc < 5) {
    static_cast<void>(std::fprintf(stderr,
                                   "usage: x_frame_timer [--pixels] [--trace] [--schedstat PID]... "
                                   "WINDOW_ID BELOW ROUNDS KEY [KEY...]\n"));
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

  const LowerArea lower(display, window, below);
  const auto since = [](Clock::time_point pressed, Clock::time_point then) {
    return std::chrono::duration<double, std::milli>(then - pressed).count();
  };
  std::vector<std::vector<double>> times(keys.size());
  std::vector<std::vector<double>> settled(keys.size());
  std::vector<std::vector<double>> below_settled(keys.size());
  std::vector<std::vector<double>> final(keys.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // Quiet first: whatever the last key started has been painted.
      do {
        XDamageSubtract(display, damage, None, None);
        XSync(display, False);
      } while (wait_for_damage(display, damage_event, std::chrono::milliseconds(100), -1));
      // What the lower area shows at each damage that reaches it, the picture before the key
      // first: a key that changes nothing there has its final picture at the press.
      struct Picture {
        Clock::time_point at;
        std::vector<char> pixels;
      };
      std::vector<Picture> pictures;
      if (pixels) pictures.push_back({Clock::now(), lower.read()});
      std::vector<Scheduled> before;
      before.reserve(watched.size());
      for (const long pid : watched) before.push_back(scheduled(pid));
      if (keys[k].control) XTestFakeKeyEvent(display, control, True, CurrentTime);
      const Clock::time_point pressed = Clock::now();
      XTestFakeKeyEvent(display, keys[k].code, True, CurrentTime);
      XTestFakeKeyEvent(display, keys[k].code, False, CurrentTime);
      if (keys[k].control) XTestFakeKeyEvent(display, control, False, CurrentTime);
      XFlush(display);
      XRectangle area{};
      if (!wait_for_damage(display, damage_event, std::chrono::seconds(5), below, &area)) {
        static_cast<void>(std::fprintf(stderr, "x_frame_timer: no repaint within 5 s of %s\n",
                                       keys[k].name.c_str()));
        return 1;
      }
      Clock::time_point last = Clock::now();
      Clock::time_point last_below = last;
      times[k].push_back(since(pressed, last));
      const auto traced = [&] {
        if (trace) {
          static_cast<void>(std::printf("%s %d: %.1f ms, %dx%d at %d,%d\n", keys[k].name.c_str(),
                                        round, since(pressed, last), area.width, area.height,
                                        area.x, area.y));
        }
      };
      traced();
      if (pixels) pictures.push_back({last, lower.read()});
      while (wait_for_damage(display, damage_event, std::chrono::milliseconds(150), -1, &area)) {
        last = Clock::now();
        traced();
        if (area.y + area.height <= below) continue;
        last_below = last;
        if (pixels) pictures.push_back({last, lower.read()});
      }
      settled[k].push_back(since(pressed, last));
      below_settled[k].push_back(since(pressed, last_below));
      if (!watched.empty()) {
        static_cast<void>(std::printf("%s %d: first %.1f ms, settled %.1f ms", keys[k].name.c_str(),
                                      round, times[k].back(), settled[k].back()));
        for (std::size_t p = 0; p < watched.size(); ++p) {
          const Scheduled after = scheduled(watched[p]);
          static_cast<void>(std::printf("; %ld ran %.1f ms, waited %.1f ms", watched[p],
                                        after.ran_ms - before[p].ran_ms,
                                        after.waited_ms - before[p].waited_ms));
        }
        static_cast<void>(std::printf("\n"));
      }
      if (pixels) {
        // The earliest picture from which on the area held its settled pixels.
        const std::vector<char> settled_pixels = lower.read();
        std::size_t first_final = pictures.size();
        while (first_final > 0 && pictures[first_final - 1].pixels == settled_pixels) --first_final;
        final[k].push_back(first_final == pictures.size() ? since(pressed, Clock::now())
                           : first_final == 0             ? 0.0
                                              : since(pressed, pictures[first_final].at));
      }
    }
  }
  const auto largest = [](const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  };
  for (std::size_t k = 0; k < keys.size(); ++k) {
    static_cast<void>(
        std::printf("%s first median %.1f ms, max %.1f ms; settled median %.1f ms, max %.1f ms; "
                    "below settled median %.1f ms, max %.1f ms",
                    keys[k].name.c_str(), median(times[k]), largest(times[k]), median(settled[k]),
                    largest(settled[k]), median(below_settled[k]), largest(below_settled[k])));
    if (pixels) {
      static_cast<void>(
          std::printf("; final median %.1f ms, max %.1f ms", median(final[k]), largest(final[k])));
    }
    static_cast<void>(std::printf("; %d presses\n", rounds));
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
