/*
 * Stages two refresh requests whose answers come back in the opposite order to their sending, and
 * records what the session makes of each. Worker threads make the backend calls and push the
 * answers as closures into a queue; the calling thread pops and runs them, so the session is used
 * from one thread and needs no lock here. A promise holds back r-1's own call until the
 * refresh-all's answer has been run, which makes the order certain instead of a matter of timing.
 */
#include "crossing_answers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <variant>

#include "refresh/refresh.h"
#include "runner/refresh_runner.h"
#include "session/refresh_session.h"

namespace dashboard_app {
namespace {

using namespace std::chrono_literals;

// A queue that one thread reads and any thread writes.
template <typename Item>
class Channel {
 public:
  void push(Item item) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    // Notified after the lock is released, so the woken reader can take the mutex at once.
    ready_.notify_one();
  }
  Item pop() {
    std::unique_lock lock(mutex_);
    // The predicate catches an item pushed before this wait began as well as a spurious wakeup;
    // front() on an empty deque would be undefined.
    ready_.wait(lock, [this] { return !items_.empty(); });
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> items_;
};

// Refreshes every card at once; r-1 alone answers only once `r1_may_answer` is ready, and then
// fails. Safe to call from several workers: it only reads.
class CrossingBackend {
 public:
  explicit CrossingBackend(std::shared_future<void> r1_may_answer)
      : r1_may_answer_(std::move(r1_may_answer)) {}

  // NOLINTNEXTLINE(readability-convert-member-functions-to-static): a backend operation
  refresh::RefreshResult refresh_all() const { return refresh::RefreshSuccess{}; }
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const {
    if (recipient_id != "r-1") return refresh::RefreshSuccess{};
    // This holds one worker until the promise is set, so the refresh-all needs the second one to
    // answer meanwhile.
    r1_may_answer_.wait();
    return refresh::RefreshFailure{"cannot reach r-1"};
  }

 private:
  std::shared_future<void> r1_may_answer_;
};
static_assert(refresh::RefreshBackend<CrossingBackend>);

}  // namespace

CrossingResult run_crossing_answers() {
  const std::vector<session::CardSetup> cards = {{"r-1"}, {"r-2"}};
  session::RefreshSession session(cards);
  std::promise<void> r1_may_answer;
  // The runner posts each answer here, and this thread, the session's, runs it.
  Channel<std::function<void()>> tasks;
  // Each answer delivered, and whether it still ended its request.
  std::vector<std::pair<session::Ticket, bool>> answered;
  CrossingResult result;
  {
    runner::RefreshRunner runner(
        std::make_shared<const CrossingBackend>(r1_may_answer.get_future().share()), {.workers = 2},
        [&tasks](std::function<void()> task) { tasks.push(std::move(task)); },
        [&](session::Ticket ticket, refresh::RefreshOutcome outcome) {
          const bool ended =
              static_cast<bool>(session.answer(ticket, std::move(outcome), session::Clock::now()));
          answered.emplace_back(ticket, ended);
        });
    const auto send = [&](session::RequestResult requested) {
      auto request = std::get<session::Request>(std::move(requested));
      // Copied before the request is moved into the runner; it is compared with the answers'
      // tickets later.
      const session::Ticket ticket = request.ticket;
      runner.send(std::move(request));
      return ticket;
    };
    const auto now = session::Clock::now();
    const session::Ticket own = send(session.request("r-1", now, 5s));
    const session::Ticket all = send(session.request_all(now, 5s));

    while (answered.empty()) tasks.pop()();
    result.answered_in_crossed_order = answered.front().first == all;
    // Released only after an answer has been run: with r-1's call still blocked, that first answer
    // can only be the refresh-all's.
    r1_may_answer.set_value();
    while (answered.size() < 2) tasks.pop()();
    result.late_answer_applied = answered.back() == std::pair(own, true);
  }
  for (std::size_t position = 0; position < session.card_count(); ++position) {
    const dashboard::CardViewState& card = session.card(position);
    std::string shown(dashboard::to_string(card.refresh_state));
    if (card.error_message) shown += ": " + *card.error_message;
    if (session.last_success(position)) shown += ", refreshed";
    result.cards.push_back({session.recipient_id(position), std::move(shown)});
  }
  return result;
}

}  // namespace dashboard_app
