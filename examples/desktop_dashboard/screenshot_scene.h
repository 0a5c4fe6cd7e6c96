// The scripted sequence behind the application's --screenshot: it brings a window into a scene
// that shows each kind of card at once, and writes a picture of it.
#ifndef DESKTOP_DASHBOARD_SCREENSHOT_SCENE_H_
#define DESKTOP_DASHBOARD_SCREENSHOT_SCENE_H_

#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard_window.h"
#include "delayed_backend.h"

namespace desktop_dashboard {

// Turns the calling thread's event loop until `done` holds or `deadline` passes; returns whether
// `done` held.
bool turn_event_loop_until(const std::function<bool()>& done, QDeadlineTimer deadline);

// Refreshes each card in `failing` (whose refresh the backend fails) and waits for the answers, so
// that they show Error; then holds the backend's answers and refreshes `refreshing`, which
// therefore stays Refreshing. Every other card stays Idle. Returns false when an answer did not
// arrive before `deadline`. The caller lets the answers go (backend.release_answers()) once it has
// taken its picture.
bool stage_screenshot_scene(DashboardWindow& window, DelayedRefreshBackend& backend,
                            const std::vector<std::string>& failing, std::string_view refreshing,
                            QDeadlineTimer deadline);

// Stages the scene on a shown window, writes the window's picture to `file` as PNG and lets the
// answers go. Returns the picture written, or nothing (with `error` set) when the scene could not
// be staged or the file not written.
std::optional<QImage> write_screenshot(DashboardWindow& window, DelayedRefreshBackend& backend,
                                       const std::vector<std::string>& failing, const QString& file,
                                       QString& error);

// The program's --screenshot: writes the picture as write_screenshot does, says so on standard
// output, or says why not on standard error, and returns the exit status the help text states.
int run_screenshot(DashboardWindow& window, DelayedRefreshBackend& backend,
                   const std::vector<std::string>& failing, const QString& file);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_SCREENSHOT_SCENE_H_
