/*
 * Runs a single refresh-all against a backend that fails for one of three recipients and names it,
 * then turns each card's state into a line of text. The one worker makes the call and stores the
 * answer as a closure in a slot guarded by a mutex; the calling thread waits for it, runs it and
 * so applies the outcome to the session. The cards are read only after that.
 */
#include "named_failures.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard/card_view_state.h"
#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "runner/refresh_runner.h"
#include "session/refresh_session.h"

namespace dashboard_app {
namespace {

// r-2 cannot be reached; a refresh-all says so, naming it. It keeps no state.
struct OneUnreachableBackend {
  static refresh::RefreshResult refresh_all() {
    return refresh::RefreshFailure{"cannot reach r-2"};
  }
  static refresh::RefreshResult refresh_recipient(std::string_view recipient_id) {
    if (recipient_id == "r-2") return refresh::RefreshFailure{"cannot reach r-2"};
    return refresh::RefreshSuccess{};
  }
  static refresh::RefreshAllAnswer refresh_all_by_recipient() {
    // The first part is the answer as a whole; the second names the recipient it failed for, with
    // a message of its own.
    return {refresh_all(), {{"r-2", "cannot reach r-2"}}};
  }
};
static_assert(refresh::ReportsRecipientFailures<OneUnreachableBackend>);

}  // namespace

NamedFailuresResult run_named_failures() {
  const std::vector<session::CardSetup> cards = {{"r-1"}, {"r-2"}, {"r-3"}};
  session::RefreshSession session(cards);
  // The one task the runner posts, handed from a worker to this thread.
  std::mutex mutex;
  std::condition_variable ready;
  std::function<void()> posted;
  {
    runner::RefreshRunner runner(
        std::make_shared<const OneUnreachableBackend>(), {.workers = 1},
        [&](std::function<void()> task) {
          {
            const std::lock_guard lock(mutex);
            posted = std::move(task);
          }
          ready.notify_one();
        },
        // An answer with names: for answer_refresh_all, which reads them for a refresh-all.
        runner::RefreshRunner::DeliverWithNames(
            [&session](session::Ticket ticket, refresh::RefreshAllOutcome outcome) {
              static_cast<void>(
                  session.answer_refresh_all(ticket, std::move(outcome), session::Clock::now()));
            }));
    // std::get throws std::bad_variant_access if the session returned something other than a
    // request to send.
    runner.send(std::get<session::Request>(
        session.request_all(session::Clock::now(), session::RefreshSession::kNoTimeout)));
    std::function<void()> task;
    {
      std::unique_lock lock(mutex);
      // An empty std::function tests false, so a task stored before this wait began is seen too
      // and no wakeup is lost.
      ready.wait(lock, [&] { return static_cast<bool>(posted); });
      task = std::move(posted);
    }
    // Run after the lock is released, while the runner still exists.
    task();
  }
  NamedFailuresResult result;
  result.message = std::string(session.refresh_all_failure());
  for (std::size_t position = 0; position < session.card_count(); ++position) {
    std::string shown = session.recipient_id(position) + ": ";
    shown += dashboard::to_string(session.card(position).refresh_state);
    if (!session.message(position).empty()) shown += ": " + std::string(session.message(position));
    result.cards.push_back(std::move(shown));
  }
  return result;
}

}  // namespace dashboard_app
