// RefreshRunner: the desktop dashboard's adapter onto the library's runner::RefreshRunner, which
// runs each command on a worker thread, calls a call off when its request ends, and bounds the
// threads that hung calls hold (runner/refresh_runner.h states the rules). The adapter brings each
// answer back to the thread the runner lives on (the UI thread) as a queued call, and emits it
// there as `answered` with the ticket of the request it answers. A refresh-all's answer names the
// recipients it failed for, as the backend says them (refresh_all_by_recipient); every other
// answer names no one.
//
// Threads: every member is called on the runner's own thread, and `answered` is emitted only
// there; a receiver on that thread never needs a lock. The backend is called from several workers
// at once and tolerates it.
//
// Call-off: call_off with what the session reported ended (the window does after every answer,
// cancel, deadline and removal), or call_off_ended(session) to walk every request; their calls are
// asked to stop, and their answers are dropped.
//
// Lifetime: a runner made with a shared backend shares it with the calls it leaves behind, and its
// destructor returns within 100 ms however the backend behaves. A runner made with a borrowed
// backend lets every call sent run and waits in its destructor for each to return, so that none
// outlives the backend; an
// application that quits then stops the backend first (DelayedRefreshBackend::stop). A receiver
// may be destroyed at any time: Qt then stops delivering to it.
#ifndef DESKTOP_DASHBOARD_REFRESH_RUNNER_H_
#define DESKTOP_DASHBOARD_REFRESH_RUNNER_H_

#include <QObject>
#include <memory>

#include "delayed_backend.h"
#include "refresh/recipient_failures.h"
#include "runner/refresh_runner.h"
#include "session/refresh_session.h"

namespace desktop_dashboard {

class RefreshRunner : public QObject {
  Q_OBJECT

 public:
  // The limits for a dashboard of `cards` cards: a worker for each card and one for refresh-all
  // (each has at most one request in flight), at most 64, and the library's quotas of stranded
  // calls.
  static runner::RefreshRunner::Limits limits_for(int cards);

  // Shares `backend` with the calls it leaves behind when it goes.
  RefreshRunner(std::shared_ptr<const DelayedRefreshBackend> backend,
                runner::RefreshRunner::Limits limits, QObject* parent = nullptr);
  // Borrows `backend`, with `max_in_flight` workers for live requests (a command sent while all
  // are busy waits for one), and lets every call sent run and return as it goes.
  RefreshRunner(const DelayedRefreshBackend& backend, int max_in_flight, QObject* parent = nullptr);
  ~RefreshRunner() override;

  RefreshRunner(const RefreshRunner&) = delete;
  RefreshRunner& operator=(const RefreshRunner&) = delete;
  RefreshRunner(RefreshRunner&&) = delete;
  RefreshRunner& operator=(RefreshRunner&&) = delete;

  // Dispatches `command`, the command of `ticket`'s request, on a worker thread; `answered` follows
  // on this runner's thread with the same ticket, unless the request ends first.
  void send(session::Ticket ticket, refresh::RefreshCommand command);
  // Calls off the calls of the requests `changes` reports ended, or of `ticket`'s request.
  void call_off(const session::Changes& changes) { runner_->call_off(changes); }
  void call_off(session::Ticket ticket) { runner_->call_off(ticket); }
  // Calls off the calls of every request `session` no longer has in flight.
  void call_off_ended(const session::RefreshSession& session);

  runner::RefreshRunner::Load load() const { return runner_->load(); }

 signals:
  // The outcome of one command sent earlier, and its request's ticket; for
  // session::RefreshSession::answer_refresh_all.
  void answered(session::Ticket ticket, const refresh::RefreshAllOutcome& outcome);

 private:
  std::unique_ptr<runner::RefreshRunner> runner_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_REFRESH_RUNNER_H_
