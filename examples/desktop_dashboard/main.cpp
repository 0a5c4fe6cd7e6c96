// The desktop dashboard: a window of recipient cards refreshed through a slow backend. Run with
// --help for its options and exit statuses.
#include <QApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QStringList>
#include <QTranslator>
#include <algorithm>
#include <iostream>
#include <variant>

#include "app_options.h"
#include "dashboard_window.h"
#include "delayed_backend.h"
#include "outside_close.h"
#include "refresh_runner.h"
#include "screenshot_scene.h"
#include "translation.h"

int main(int argc, char* argv[]) {
  using namespace desktop_dashboard;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::variant<AppOptions, ExitNow> parsed = parse_app_options(arguments);
  if (const auto* exit_now = std::get_if<ExitNow>(&parsed)) {
    (exit_now->to_stderr ? std::cerr : std::cout) << exit_now->text.toStdString() << std::flush;
    return exit_now->status;
  }
  const AppOptions& options = *std::get_if<AppOptions>(&parsed);

  const QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("DashboardRefresh"));
  QApplication::setApplicationName(QStringLiteral("desktop_dashboard"));
  QTranslator translator;
  if (load_translation(translator, QLocale())) QApplication::installTranslator(&translator);
  follow_the_locales_direction();

  DelayedRefreshBackend backend({
      .delay = options.delay,
      .unreachable = options.unreachable,
      .unreachable_once = options.unreachable_once,
      .service_down = options.service_down,
      .hanging = options.hanging,
      .log = options.log ? &std::cout : nullptr,
  });
  // Each card and refresh-all have at most one request in flight; more workers than that would
  // only sit idle, and a few are plenty for a person clicking. (A call that hangs keeps its worker
  // after its deadline, so retries of a hung card use workers up one by one.)
  RefreshRunner runner(backend, std::min(options.cards + 1, 64));
  int status = kExitSuccess;
  {
    DashboardWindow window(card_setup(options), runner, options.timeout);
    CloseWhenDestroyedOutside outside_close(window);
    QApplication::instance()->installNativeEventFilter(&outside_close);
    const auto uninstall = qScopeGuard(
        [&outside_close] { QApplication::instance()->removeNativeEventFilter(&outside_close); });
    window.show();
    status = options.screenshot.isEmpty()
                 ? QApplication::exec()
                 : run_screenshot(window, backend, options.unreachable, options.screenshot);
  }
  // Quitting does not wait for the backend: the calls in flight end now, hung ones too, and their
  // answers, with no window left to show them, are dropped as the runner goes.
  backend.stop();
  return status;
}
