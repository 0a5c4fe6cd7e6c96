// Ends a top-level window whose X window another program destroyed (`xdotool windowclose`, a
// window manager that kills a window it cannot close): Qt's xcb platform forgets the X window but
// keeps the widget, so the process would run on with no window at all. The window is closed as if
// the user had closed it, so that it keeps its settings and the application quits as it does when
// its last window closes.
//
// Only the xcb platform has X windows; elsewhere the filter never matches.
//
// Threads: the UI thread only; install it on the application, and let it go before the window.
#ifndef DESKTOP_DASHBOARD_OUTSIDE_CLOSE_H_
#define DESKTOP_DASHBOARD_OUTSIDE_CLOSE_H_

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPointer>
#include <QWidget>

namespace desktop_dashboard {

class CloseWhenDestroyedOutside : public QAbstractNativeEventFilter {
 public:
  explicit CloseWhenDestroyedOutside(QWidget& window) : window_(&window) {}

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_OUTSIDE_CLOSE_H_
