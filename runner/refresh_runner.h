// RefreshRunner: carries a refresh session's commands to worker threads and their answers back to
// the thread that owns the session, and calls a call off when its request ends without its answer.
//
// The application sends each request the session accepts (send), and tells the runner when the
// session ended requests without their answers (call_off with what an expire or a cancel
// reported, call_off_ended after a change that reports nothing, or call_off with a ticket). The
// runner runs the command on a worker thread through dispatch_refresh_command with a stop token of
// the request's own. The outcome goes back through two functions the application supplies: `post`,
// which hands a task to the owning thread (Qt posts a queued call; a console application pushes it
// onto a queue it drains), and `deliver`, which the task calls there with the ticket and the
// outcome. An application's `deliver` hands them to RefreshSession::answer.
//
// Named failures. A backend may say which recipients a failed refresh-all failed for
// (refresh/recipient_failures.h). To show that, an application gives the runner a
// DeliverWithNames: every answer then arrives as a refresh::RefreshAllOutcome, for
// RefreshSession::answer_refresh_all. A refresh-all is dispatched with dispatch_refresh_all and
// carries the names its backend gave; every other answer names no one (a card's refresh, a
// backend without the addition, a call refused without reaching the backend). Every command's
// answer takes the one type, rather than refresh-all taking a path of its own, so that one queue
// of tasks and one set of rules serve both. With a plain Deliver the runner works as it always
// did: a refresh-all calls refresh_all, and `deliver` gets the outcome alone.
//
// Call-off. When a request ends without its answer (its deadline, a cancel, or the runner going
// away), its call is asked to stop at once: a StoppableRefreshBackend sees its token stopped, a
// plain backend is left to return in its own time. A call that has not started yet never starts. A
// called-off call's answer, "called off" or any other, is dropped: it never reaches `deliver`.
//
// Containment, with W = Limits::workers and S = Limits::stranded:
// - At most W calls of live requests run at once; more wait, in the order they were sent, until a
//   worker is free or their request ends. A call whose request ended never counts against the W:
//   the runner starts another thread in its place, so a live request never waits for a call that
//   is over.
// - A called-off call that has not returned yet is *stranded*. A call starts only while fewer than
//   S calls are stranded, and fewer than Limits::stranded_per_command of the same command (the
//   refresh-all, or one recipient's refresh), so that one stuck recipient cannot use up the
//   quota of the others. Otherwise its request is answered at once, without a backend call, with a
//   failure that says how many calls never returned, such as
//   "not sent: 2 earlier calls for refresh-all never returned" or
//   "not sent: 32 calls to the backend never returned". A call that returns frees its place.
// - So the runner never has more than 2W + S - 1 threads, however many calls never return: W
//   running live calls, fewer than S + W stranded ones (up to W may be called off while S - 1
//   already are), and the rest idle, and idle threads never outnumber W minus the live calls.
//
// Quitting. Unless Limits::finish_on_quit, the destructor asks every call to stop, drops every
// answer not delivered yet, waits up to Limits::quit_wait (100 ms; quitting takes no longer,
// whatever the backend does) for every call to return, and then leaves the calls that ignore the
// stop behind, on their threads, which end when their calls return. What they use stays alive with
// them: the runner keeps the backend through the shared_ptr it was given (or the copy of the call
// it was given), and shares its own state with its threads; whichever lets go of them last, maybe a
// thread left behind, destroys them. Neither `post` nor `deliver` is called, or kept, once the
// destructor has returned, so they may borrow objects the application destroys next.
//
// Threads. One thread owns the runner, the thread that owns the session: every member is called
// there, and `deliver` is called only there, from the tasks `post` hands over. `post` is called on
// worker threads, and also in send() for an answer given at once, with the runner's lock held: it
// must only hand the task over, never run it or call the runner. The backend is called from
// several workers at once and must tolerate that. An exception that escapes the backend ends the
// process (std::terminate), as from any thread. A thread that cannot be started leaves its
// request waiting, as when every worker is busy, until a worker is free or its deadline comes.
//
// Costs, for k calls sent and not yet delivered or called off: send, O(log k) and one heap
// allocation for the call's record, plus a thread start when no idle worker is free; call_off,
// O(log k), and O(w) more for a call still waiting among w; call_off with a session's Changes,
// O(log k) for each request they ended; call_off_ended, O(k) over the session's tickets in flight,
// after the session's own tickets_in_flight() (O(k log k) and one vector). Each answer takes one
// allocation for its task, one `post` and one `deliver`. Threads are started on
// demand and kept while they have work to wait for, up to W idle.
#ifndef RUNNER_REFRESH_RUNNER_H_
#define RUNNER_REFRESH_RUNNER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <variant>

#include "dashboard/abi_namespace.h"
#include "refresh/dispatch.h"
#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace runner {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

class RefreshRunner {
 public:
  // One backend call for a command, which should return soon after its token is stopped.
  using Call = std::function<refresh::RefreshOutcome(refresh::RefreshCommand, std::stop_token)>;
  // Hands `task` to the owning thread, to run there later.
  using Post = std::function<void(std::function<void()> task)>;
  // Takes an answer on the owning thread.
  using Deliver = std::function<void(session::Ticket, refresh::RefreshOutcome)>;
  // A call whose outcome may name the recipients a failed refresh-all failed for, and the
  // `deliver` that takes such an outcome; see "Named failures" above.
  using CallWithNames =
      std::function<refresh::RefreshAllOutcome(refresh::RefreshCommand, std::stop_token)>;
  using DeliverWithNames = std::function<void(session::Ticket, refresh::RefreshAllOutcome)>;

  struct Limits {
    // How many calls of live requests run at once. At least 1.
    std::size_t workers = 4;
    // How many called-off calls may be stranded before no call starts. At least 1.
    std::size_t stranded = 32;
    // How many of those may be of one command (refresh-all, or one recipient's). At least 1.
    std::size_t stranded_per_command = 2;
    // How long the destructor waits for the calls to return. kWaitForEver, for a backend that
    // is borrowed rather than shared, waits until every call has returned.
    std::chrono::milliseconds quit_wait{100};

    static constexpr std::chrono::milliseconds kWaitForEver = std::chrono::milliseconds::max();

    // The destructor calls nothing off: it lets every call sent run, waiting ones included, and
    // waits until all have returned, dropping their answers, however long that takes. For a
    // backend that is borrowed, and that the application stops itself before it quits.
    bool finish_on_quit = false;
  };

  // How busy the runner is; for tests and status lines.
  struct Load {
    std::size_t threads = 0;   // every thread the runner started that has not ended
    std::size_t running = 0;   // calls of live requests running
    std::size_t waiting = 0;   // calls waiting for a worker
    std::size_t stranded = 0;  // called-off calls that have not returned
  };

  // Runs each call with dispatch_refresh_command(*backend, command, stop). The runner and every
  // thread it leaves behind share `backend`.
  template <typename Backend>
  requires refresh::RefreshBackend<Backend> || refresh::StoppableRefreshBackend<Backend>
  RefreshRunner(std::shared_ptr<const Backend> backend, Limits limits, Post post, Deliver deliver)
      : RefreshRunner(CallWithNames([backend = std::move(backend)](refresh::RefreshCommand command,
                                                                   std::stop_token stop) {
                        refresh::RefreshOutcome outcome = refresh::dispatch_refresh_command(
                            *backend, std::move(command), std::move(stop));
                        return refresh::RefreshAllOutcome{std::move(outcome), {}};
                      }),
                      limits, std::move(post), without_names(std::move(deliver))) {}

  // The same, with named failures: a refresh-all is dispatched with
  // dispatch_refresh_all(*backend, stop), which names the recipients it failed for when the
  // backend says, and a card's refresh with dispatch_refresh_command, naming no one.
  template <typename Backend>
  requires refresh::RefreshBackend<Backend> || refresh::StoppableRefreshBackend<Backend>
  RefreshRunner(std::shared_ptr<const Backend> backend, Limits limits, Post post,
                DeliverWithNames deliver)
      : RefreshRunner(CallWithNames([backend = std::move(backend)](refresh::RefreshCommand command,
                                                                   std::stop_token stop) {
                        if (std::holds_alternative<refresh::All>(command)) {
                          return refresh::dispatch_refresh_all(*backend, std::move(stop));
                        }
                        refresh::RefreshOutcome outcome = refresh::dispatch_refresh_command(
                            *backend, std::move(command), std::move(stop));
                        return refresh::RefreshAllOutcome{std::move(outcome), {}};
                      }),
                      limits, std::move(post), std::move(deliver)) {}

  // Runs each call through `call`, which the runner and every thread it leaves behind share.
  RefreshRunner(Call call, Limits limits, Post post, Deliver deliver);
  RefreshRunner(CallWithNames call, Limits limits, Post post, DeliverWithNames deliver);

  RefreshRunner(const RefreshRunner&) = delete;
  RefreshRunner& operator=(const RefreshRunner&) = delete;
  RefreshRunner(RefreshRunner&&) = delete;
  RefreshRunner& operator=(RefreshRunner&&) = delete;
  // Calls everything off and returns within Limits::quit_wait, or with Limits::finish_on_quit
  // lets every call finish first; see "Quitting" above.
  ~RefreshRunner();

  // Runs `command`, the command of `ticket`'s request, on a worker; its outcome reaches `deliver`
  // with `ticket`, unless the request is called off first. REQUIRES: the ticket is not in the
  // runner already.
  void send(session::Ticket ticket, refresh::RefreshCommand command);
  void send(session::Request request) { send(request.ticket, std::move(request.command)); }

  // Calls `ticket`'s call off: a waiting call never starts, a running one is asked to stop, and
  // its answer is dropped. Returns false when the runner has no call of that ticket that is still
  // to be delivered.
  bool call_off(session::Ticket ticket);
  // Calls off the calls of the requests that `changes` reports ended; returns how many it called
  // off (an answered request's call, already delivered, is not one). For right after the
  // session's expire() or cancel(), before the session's next change: it reads the session's
  // own storage.
  std::size_t call_off(const session::Changes& changes);
  // Calls off every call whose request `session` no longer has in flight; returns how many. For
  // after anything that ends requests without reporting them, such as remove_card.
  std::size_t call_off_ended(const session::RefreshSession& session);

  Load load() const;

  // The threads of every runner in the process that have not ended, those left behind included:
  // each holds nothing of its runner once it is no longer counted. A program that must see every
  // thread end before it exits (under a leak checker) waits for this to reach zero, after letting
  // its backend's calls return.
  static std::size_t threads_in_process();

 private:
  struct State;

  // `deliver` as a DeliverWithNames that passes the outcome alone.
  static DeliverWithNames without_names(Deliver deliver);

  std::shared_ptr<State> state_;
};

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace runner

#endif  // RUNNER_REFRESH_RUNNER_H_
