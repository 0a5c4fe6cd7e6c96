#include "refresh_runner.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <utility>

#include "refresh/dispatch.h"

namespace desktop_dashboard {

RefreshRunner::RefreshRunner(const DelayedRefreshBackend& backend, int max_in_flight,
                             QObject* parent)
    : QObject(parent), backend_(backend) {
  workers_.setMaxThreadCount(max_in_flight);
}

RefreshRunner::~RefreshRunner() {
  // Before the QObject part goes: the watchers are this object's children, and a worker still
  // running would otherwise report to a watcher being destroyed.
  workers_.waitForDone();
}

void RefreshRunner::send(session::Ticket ticket, refresh::RefreshCommand command) {
  // The watcher belongs to this thread and reports here; it goes with its one answer.
  auto* watcher = new QFutureWatcher<refresh::RefreshOutcome>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
    emit answered(ticket, watcher->result());
    watcher->deleteLater();
  });
  watcher->setFuture(QtConcurrent::run(&workers_, [this, command = std::move(command)]() mutable {
    return refresh::dispatch_refresh_command(backend_, std::move(command));
  }));
}

}  // namespace desktop_dashboard
