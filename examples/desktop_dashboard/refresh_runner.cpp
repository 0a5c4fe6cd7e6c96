#include "refresh_runner.h"

#include <QMetaObject>
#include <algorithm>
#include <functional>
#include <utility>

namespace desktop_dashboard {

runner::RefreshRunner::Limits RefreshRunner::limits_for(int cards) {
  runner::RefreshRunner::Limits limits;
  limits.workers = static_cast<std::size_t>(std::clamp(cards + 1, 1, 64));
  return limits;
}

RefreshRunner::RefreshRunner(std::shared_ptr<const DelayedRefreshBackend> backend,
                             runner::RefreshRunner::Limits limits, QObject* parent)
    : QObject(parent),
      runner_(std::make_unique<runner::RefreshRunner>(
          std::move(backend), limits,
          // On a worker: a queued call to this object, which Qt drops if the object is gone.
          [this](std::function<void()> task) {
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
          },
          runner::RefreshRunner::DeliverWithNames(
              [this](session::Ticket ticket, const refresh::RefreshAllOutcome& outcome) {
                emit answered(ticket, outcome);
              }))) {}

RefreshRunner::RefreshRunner(const DelayedRefreshBackend& backend, int max_in_flight,
                             QObject* parent)
    // Shares nothing: the destructor lets every call sent run and waits for it instead.
    : RefreshRunner(
          std::shared_ptr<const DelayedRefreshBackend>(
              std::shared_ptr<const DelayedRefreshBackend>(), &backend),
          [max_in_flight] {
            runner::RefreshRunner::Limits limits;
            limits.workers = static_cast<std::size_t>(std::max(max_in_flight, 1));
            limits.quit_wait = runner::RefreshRunner::Limits::kWaitForEver;
            limits.finish_on_quit = true;
            return limits;
          }(),
          parent) {}

// The library's runner goes first: it may post to this object until it has returned.
RefreshRunner::~RefreshRunner() { runner_.reset(); }

void RefreshRunner::send(session::Ticket ticket, refresh::RefreshCommand command) {
  runner_->send(ticket, std::move(command));
}

void RefreshRunner::call_off_ended(const session::RefreshSession& session) {
  runner_->call_off_ended(session);
}

}  // namespace desktop_dashboard
