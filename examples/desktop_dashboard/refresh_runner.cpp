#include "refresh_runner.h"

#include <QMetaObject>
#include <utility>

#include "refresh/dispatch.h"

namespace desktop_dashboard {

RefreshRunner::RefreshRunner(const DelayedRefreshBackend& backend, int max_in_flight,
                             QObject* parent)
    : QObject(parent), backend_(backend) {
  workers_.setMaxThreadCount(max_in_flight);
}

RefreshRunner::~RefreshRunner() {
  // Before the QObject part goes: a worker may still post its answer to this object until it
  // returns, and ~QObject then discards what was posted.
  workers_.waitForDone();
}

void RefreshRunner::send(refresh::RefreshCommand command) {
  workers_.start([this, command = std::move(command)]() mutable {
    refresh::RefreshOutcome outcome =
        refresh::dispatch_refresh_command(backend_, std::move(command));
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)] { emit answered(outcome); },
        Qt::QueuedConnection);
  });
}

}  // namespace desktop_dashboard
