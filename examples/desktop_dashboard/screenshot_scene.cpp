/*
 * Brings a live dashboard window into a mixed scene and saves a picture of it, while the event
 * loop keeps running on the calling thread. Control runs from run_screenshot through
 * write_screenshot to stage_screenshot_scene, which waits in turn_event_loop_until for answers to
 * come back. The backend's hold is the shared state: staging sets it and write_screenshot lifts it
 * once the picture is grabbed.
 */
#include "screenshot_scene.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <iostream>

#include "app_options.h"
#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"

namespace desktop_dashboard {

bool turn_event_loop_until(const std::function<bool()>& done, QDeadlineTimer deadline) {
  // Wakes the loop now and then, so that the deadline is seen even when no event comes.
  QTimer wake;
  wake.start(20);
  // The condition is tested before the deadline, so one that already holds succeeds even when the
  // time is up.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool stage_screenshot_scene(DashboardWindow& window, DelayedRefreshBackend& backend,
                            const std::vector<std::string>& failing, std::string_view refreshing,
                            QDeadlineTimer deadline) {
  for (const std::string& recipient_id : failing) window.refresh_card(recipient_id);
  const bool failures_shown = turn_event_loop_until(
      [&] {
        return std::ranges::all_of(failing, [&](const std::string& recipient_id) {
          const dashboard::CardViewState* card =
              dashboard::find_card(window.session().view().cards, recipient_id);
          // A card that is not found counts as finished, so an unknown id does not keep the wait
          // going until the deadline.
          return card == nullptr || !card->is_refresh_disabled();
        });
      },
      deadline);
  if (!failures_shown) return false;
  // The hold comes after the failing cards have settled, or their answers would be held too, and
  // before the next refresh, whose answer could otherwise arrive ahead of the picture.
  backend.hold_answers();
  window.refresh_card(refreshing);
  return true;
}

std::optional<QImage> write_screenshot(DashboardWindow& window, DelayedRefreshBackend& backend,
                                       const std::vector<std::string>& failing, const QString& file,
                                       QString& error) {
  const bool staged = stage_screenshot_scene(window, backend, failing, "r-2",
                                             QDeadlineTimer(std::chrono::seconds(30)));
  // Lets the window paint what the scene changed before the picture is taken.
  QCoreApplication::processEvents();
  const QImage picture = window.grab().toImage();
  // Released before either early return, so that a failed staging or save does not leave the
  // backend holding answers.
  backend.release_answers();
  if (!staged) {
    error = QCoreApplication::translate("Screenshot", "the backend did not answer in time");
    return std::nullopt;
  }
  if (!picture.save(file, "PNG")) {
    error = QCoreApplication::translate("Screenshot", "cannot write '%1'").arg(file);
    return std::nullopt;
  }
  return picture;
}

int run_screenshot(DashboardWindow& window, DelayedRefreshBackend& backend,
                   const std::vector<std::string>& failing, const QString& file) {
  QString error;
  if (!write_screenshot(window, backend, failing, file, error)) {
    std::cerr << "desktop_dashboard: " << error.toStdString() << '\n';
    return kExitFailure;
  }
  std::cout << "desktop_dashboard: wrote " << file.toStdString() << '\n';
  return kExitSuccess;
}

}  // namespace desktop_dashboard
