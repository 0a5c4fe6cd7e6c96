#include "called_off_call.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "refresh/refresh.h"
#include "runner/refresh_runner.h"
#include "session/refresh_session.h"

namespace dashboard_app {
namespace {

using namespace std::chrono_literals;

// r-1 stopped answering: its call waits until it is called off. Every other call answers at once.
class StuckRecipientBackend {
 public:
  refresh::RefreshResult refresh_all(const std::stop_token& stop) const {
    return refresh_recipient("r-1", stop);
  }
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id,
                                           const std::stop_token& stop) const {
    if (recipient_id != "r-1") return refresh::RefreshSuccess{};
    // Wakes the wait when the call is called off; kept until the backend goes, since one destroyed
    // while the stopping thread runs it waits on a semaphore that libstdc++ 12 can miss for good
    // (GCC bug 104928).
    auto waker = std::make_unique<Waker>(stop, std::function<void()>([this] {
                                           const std::lock_guard lock(mutex_);
                                           changed_.notify_all();
                                         }));
    std::unique_lock lock(mutex_);
    wakers_.push_back(std::move(waker));
    changed_.wait(lock, [&] { return stop.stop_requested(); });
    saw_stop_ = true;
    changed_.notify_all();
    return refresh::RefreshFailure{"stopped"};
  }
  // Whether r-1's call saw its stop, waiting for it until `until`.
  bool saw_stop(session::TimePoint until) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [this] { return saw_stop_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  using Waker = std::stop_callback<std::function<void()>>;
  mutable std::vector<std::unique_ptr<Waker>> wakers_;
  mutable bool saw_stop_ = false;
};

// The tasks the runner posts to the session's thread, which waits for them until a deadline.
class TaskQueue {
 public:
  void post(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  // The next task, or none when `until` comes first.
  std::optional<std::function<void()>> next(session::TimePoint until) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, until, [this] { return !tasks_.empty(); })) return std::nullopt;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace

CalledOffResult run_called_off_call() {
  const std::vector<session::CardSetup> cards = {{"r-1"}, {"r-2"}};
  session::RefreshSession session(cards);
  auto backend = std::make_shared<const StuckRecipientBackend>();
  TaskQueue tasks;
  CalledOffResult result;
  {
    runner::RefreshRunner runner(
        backend, {.workers = 2},
        [&tasks](std::function<void()> task) { tasks.post(std::move(task)); },
        [&](session::Ticket ticket, refresh::RefreshOutcome outcome) {
          if (outcome.recipient_id == "r-1") result.called_off_answer_dropped = false;
          // The card's view is printed once every request has ended, so what changed is not read.
          static_cast<void>(session.answer(ticket, std::move(outcome), session::Clock::now()));
        });
    const auto now = session::Clock::now();
    for (const char* id : {"r-1", "r-2"}) {
      runner.send(std::get<session::Request>(session.request(id, now, 50ms)));
    }
    // The session's thread: run what the runner posts, and end what is due when its deadline
    // comes, until nothing is in flight.
    while (session.in_flight_count() > 0) {
      const session::TimePoint deadline = *session.next_deadline();
      if (std::optional<std::function<void()>> task = tasks.next(deadline)) {
        (*task)();
      } else {
        // What the expiry ended is what is called off.
        runner.call_off(session.expire(session::Clock::now()));
      }
    }
  }
  // A called-off call returns on its worker in its own time; this one does as soon as it sees the
  // stop.
  result.call_saw_the_stop = backend->saw_stop(session::Clock::now() + 5s);
  for (std::size_t position = 0; position < session.card_count(); ++position) {
    const dashboard::CardViewState& card = session.card(position);
    std::string shown = session.recipient_id(position) + ": ";
    shown += dashboard::to_string(card.refresh_state);
    if (card.error_message) shown += ": " + *card.error_message;
    result.cards.push_back(std::move(shown));
  }
  return result;
}

}  // namespace dashboard_app
