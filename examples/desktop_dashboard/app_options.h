// The desktop dashboard's command line: what it accepts, and what it does with a command line it
// cannot run. Parsing needs no application object and no display, so --help, --version and option
// errors work anywhere.
#ifndef DESKTOP_DASHBOARD_APP_OPTIONS_H_
#define DESKTOP_DASHBOARD_APP_OPTIONS_H_

#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "session/refresh_session.h"

namespace desktop_dashboard {

// The exit statuses the help text states.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the screenshot could not be staged or written
inline constexpr int kExitUsage = 2;    // the command line was wrong

// A command line the application can run.
struct AppOptions {
  int cards = 6;
  std::chrono::milliseconds delay{500};
  std::vector<std::string> unreachable;
  std::vector<std::string> unreachable_once;
  bool service_down = false;
  std::vector<std::string> hanging;
  // Hung calls that also ignore being called off.
  std::vector<std::string> hanging_hard;
  std::vector<std::string> without_control;
  // The cards whose control is an icon; every other card's is a push button.
  std::vector<std::string> icon_control;
  // Each request's deadline.
  std::chrono::milliseconds timeout{30'000};
  bool log = false;
  // Where --screenshot writes its picture; empty to run the window.
  QString screenshot;
};

// What to do instead of running: print `text` (on standard error when `to_stderr`) and exit with
// `status`. For --help, --version and every command line error.
struct ExitNow {
  int status = kExitSuccess;
  QString text;
  bool to_stderr = false;
};

// The most cards the application shows.
inline constexpr int kMaxCards = 100'000;

// The cards r-1 to r-N: each carries a push button as its refresh control, the cards named by
// --icon an icon instead, and the cards named by --no-control none.
std::vector<session::CardSetup> card_setup(const AppOptions& options);

// `arguments` without the options Qt's application objects take for themselves (-style NAME,
// -platform NAME, -reverse and the others, with one dash or two, or as -style=NAME), which are left
// in argv for them. The program's name stays first; after "--" nothing is removed.
QStringList without_qt_arguments(const QStringList& arguments);

// `arguments` as a program gets them, the program's name first. Qt's own options are passed over.
std::variant<AppOptions, ExitNow> parse_app_options(const QStringList& arguments);

// Mirrors the application when the default locale is written right to left. Qt itself mirrors only
// for -reverse or a translation that asks for it. Call once the application object exists.
void follow_the_locales_direction();

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_APP_OPTIONS_H_
