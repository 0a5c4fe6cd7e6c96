// The desktop dashboard: a window of recipient cards refreshed through a slow backend. Run with
// --help for its options and exit statuses.
#include <QApplication>
#include <QLocale>
#include <QScopeGuard>
#include <QStringList>
#include <QTranslator>
#include <iostream>
#include <memory>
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

  const auto backend = std::make_shared<DelayedRefreshBackend>(DelayedRefreshBackend::Options{
      .delay = options.delay,
      .unreachable = options.unreachable,
      .unreachable_once = options.unreachable_once,
      .service_down = options.service_down,
      .hanging = options.hanging,
      .hanging_hard = options.hanging_hard,
      .log = options.log ? &std::cout : nullptr,
  });
  int status = kExitSuccess;
  {
    // Each card and refresh-all have at most one request in flight, so a worker each; a call whose
    // request ended gives its worker up, and hard-hung ones are held to the runner's quota.
    RefreshRunner runner(backend, RefreshRunner::limits_for(options.cards));
    DashboardWindow window(card_setup(options), runner, options.timeout);
    CloseWhenDestroyedOutside outside_close(window);
    QApplication::instance()->installNativeEventFilter(&outside_close);
    const auto uninstall = qScopeGuard(
        [&outside_close] { QApplication::instance()->removeNativeEventFilter(&outside_close); });
    window.show();
    status = options.screenshot.isEmpty()
                 ? QApplication::exec()
                 : run_screenshot(window, *backend, options.unreachable, options.screenshot);
    // The window goes first, then the runner: the calls in flight are called off and their
    // answers dropped, and the runner returns within 100 ms. Hard-hung calls stay behind on their
    // threads, sharing the backend, until the process ends.
  }
  return status;
}
