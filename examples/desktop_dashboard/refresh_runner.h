// RefreshRunner: sends refresh commands to the backend on worker threads and brings each answer
// back to the thread the runner lives on (the UI thread), with the ticket of the request it
// answers.
//
// Threads: send() is called on the runner's own thread. Each command runs through QtConcurrent on
// the runner's own thread pool, where dispatch_refresh_command calls the backend, so a slow backend
// never blocks the caller and several commands can be in flight at once. A QFutureWatcher made on
// the runner's thread reports the outcome there, where `answered` is emitted; a receiver on that
// thread therefore sees every outcome on its own thread and never needs a lock. The runner itself
// never calls the backend on its own thread. The backend is shared by the workers and must tolerate
// concurrent calls.
//
// Lifetime: the backend is borrowed and must outlive the runner. Destroying the runner waits for
// the calls in flight to return and drops their answers; an application that quits stops the
// backend first (DelayedRefreshBackend::stop), so that the wait is short, even for a call that
// would never answer otherwise. A receiver may be destroyed at any time: Qt then stops delivering
// to it.
//
// A call whose request has already ended (its deadline passed, or it was cancelled) still holds its
// worker until the backend returns: the backend contract has no way to call a call off.
#ifndef DESKTOP_DASHBOARD_REFRESH_RUNNER_H_
#define DESKTOP_DASHBOARD_REFRESH_RUNNER_H_

#include <QObject>
#include <QThreadPool>

#include "delayed_backend.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

class RefreshRunner : public QObject {
  Q_OBJECT

 public:
  // `max_in_flight` worker threads; a command sent while all are busy waits for one.
  RefreshRunner(const DelayedRefreshBackend& backend, int max_in_flight, QObject* parent = nullptr);
  ~RefreshRunner() override;

  RefreshRunner(const RefreshRunner&) = delete;
  RefreshRunner& operator=(const RefreshRunner&) = delete;
  RefreshRunner(RefreshRunner&&) = delete;
  RefreshRunner& operator=(RefreshRunner&&) = delete;

  // Dispatches `command`, the command of `ticket`'s request, on a worker thread; `answered` follows
  // on this runner's thread with the same ticket.
  void send(session::Ticket ticket, refresh::RefreshCommand command);

 signals:
  // The outcome of one command sent earlier, and its request's ticket.
  void answered(session::Ticket ticket, const refresh::RefreshOutcome& outcome);

 private:
  const DelayedRefreshBackend& backend_;
  QThreadPool workers_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_REFRESH_RUNNER_H_
