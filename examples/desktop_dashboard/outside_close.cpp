#include "outside_close.h"

#include <QMetaObject>

#if DESKTOP_DASHBOARD_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace desktop_dashboard {

bool CloseWhenDestroyedOutside::nativeEventFilter(const QByteArray& event_type, void* message,
                                                  qintptr* /*result*/) {
#if DESKTOP_DASHBOARD_HAS_XCB
  if (window_ == nullptr || event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event another client sent.
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  if (!window_->testAttribute(Qt::WA_WState_Created) || destroyed->window != window_->winId()) {
    return false;
  }
  // After Qt has seen the event too: the close runs from the event loop.
  QMetaObject::invokeMethod(window_.data(), &QWidget::close, Qt::QueuedConnection);
#else
  static_cast<void>(event_type);
  static_cast<void>(message);
#endif
  return false;
}

}  // namespace desktop_dashboard
