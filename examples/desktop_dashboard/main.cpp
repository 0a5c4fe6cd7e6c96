// The desktop dashboard: a window of recipient cards refreshed through a slow backend.
//
//   desktop_dashboard [--cards N] [--delay-ms MS] [--fail ID]... [--fail-all] [--no-control ID]...
//                     [--log] [--screenshot FILE]
//
// With --screenshot the application shows its window, stages a scene (each --fail card in Error,
// r-2 Refreshing, the rest Idle), writes a PNG picture of the window to FILE and exits. A bad
// command line, or a screenshot that cannot be staged or written, exits with status 2.
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard_cards.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "refresh_runner.h"
#include "screenshot_scene.h"

namespace {

std::vector<std::string> to_ids(const QStringList& values) {
  std::vector<std::string> ids;
  ids.reserve(values.size());
  for (const QString& value : values) ids.push_back(value.toStdString());
  return ids;
}

int fail(const QString& message) {
  std::cerr << "desktop_dashboard: " << message.toStdString() << '\n';
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("desktop_dashboard"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A dashboard of recipient cards, refreshed one by one or all at once (F5)."));
  parser.addHelpOption();
  const QCommandLineOption cards_option(QStringLiteral("cards"),
                                        QStringLiteral("Show cards r-1 to r-N (default 6)."),
                                        QStringLiteral("N"), QStringLiteral("6"));
  const QCommandLineOption delay_option(
      QStringLiteral("delay-ms"), QStringLiteral("Each backend call takes MS milliseconds (500)."),
      QStringLiteral("MS"), QStringLiteral("500"));
  const QCommandLineOption fail_option(
      QStringLiteral("fail"), QStringLiteral("The backend cannot reach recipient ID (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption fail_all_option(QStringLiteral("fail-all"),
                                           QStringLiteral("Refresh-all fails."));
  const QCommandLineOption no_control_option(
      QStringLiteral("no-control"),
      QStringLiteral("Recipient ID's card shows no refresh control (repeatable)."),
      QStringLiteral("ID"));
  const QCommandLineOption log_option(QStringLiteral("log"),
                                      QStringLiteral("Print each backend call on stdout."));
  const QCommandLineOption screenshot_option(
      QStringLiteral("screenshot"),
      QStringLiteral("Stage a scene, write a PNG picture of the window to FILE and exit."),
      QStringLiteral("FILE"));
  parser.addOptions({cards_option, delay_option, fail_option, fail_all_option, no_control_option,
                     log_option, screenshot_option});
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) {
    return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }

  bool number = false;
  const int card_count = parser.value(cards_option).toInt(&number);
  if (!number || card_count < 1 || card_count > 100) {
    return fail(QStringLiteral("--cards needs a number from 1 to 100"));
  }
  const int delay_ms = parser.value(delay_option).toInt(&number);
  if (!number || delay_ms < 0)
    return fail(QStringLiteral("--delay-ms needs a number of 0 or more"));
  const std::vector<std::string> unreachable = to_ids(parser.values(fail_option));
  const std::vector<std::string> without_control = to_ids(parser.values(no_control_option));

  std::vector<desktop_dashboard::CardSetup> setup;
  for (int i = 1; i <= card_count; ++i) {
    std::string recipient_id = "r-" + std::to_string(i);
    // Odd cards carry a push button, even cards an icon: both are refresh controls.
    dashboard::RefreshControl control =
        i % 2 == 1 ? dashboard::RefreshControl::Button : dashboard::RefreshControl::Icon;
    if (std::find(without_control.begin(), without_control.end(), recipient_id) !=
        without_control.end()) {
      control = dashboard::RefreshControl::None;
    }
    setup.push_back({std::move(recipient_id), control});
  }

  desktop_dashboard::DelayedRefreshBackend backend({
      .delay = std::chrono::milliseconds(delay_ms),
      .unreachable = unreachable,
      .refresh_all_fails = parser.isSet(fail_all_option),
      .log = parser.isSet(log_option) ? &std::cout : nullptr,
  });
  // Each card and refresh-all have at most one request in flight.
  desktop_dashboard::RefreshRunner runner(backend, card_count + 1);
  desktop_dashboard::DashboardWindow window(desktop_dashboard::DashboardCards(setup), runner);
  window.show();

  if (!parser.isSet(screenshot_option)) return QApplication::exec();

  if (card_count < 2) return fail(QStringLiteral("--screenshot needs at least 2 cards"));
  const bool staged = desktop_dashboard::stage_screenshot_scene(
      window, backend, unreachable, "r-2", QDeadlineTimer(std::chrono::seconds(30)));
  const QPixmap picture = window.grab();
  backend.release_answers();
  if (!staged) return fail(QStringLiteral("the backend did not answer in time"));
  const QString file = parser.value(screenshot_option);
  if (!picture.save(file, "PNG")) return fail(QStringLiteral("cannot write '%1'").arg(file));
  std::cout << "desktop_dashboard: wrote " << file.toStdString() << '\n';
  return 0;
}
