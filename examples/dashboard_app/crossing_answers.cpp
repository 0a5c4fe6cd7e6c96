#include "crossing_answers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"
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
    ready_.notify_one();
  }
  Item pop() {
    std::unique_lock lock(mutex_);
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

// A fixed number of workers that run posted tasks; the destructor waits for them all.
class WorkerPool {
 public:
  explicit WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) {
      threads_.emplace_back([this] {
        while (std::function<void()> task = tasks_.pop()) task();
      });
    }
  }
  ~WorkerPool() {
    for (std::size_t i = 0; i < threads_.size(); ++i) tasks_.push(nullptr);
    for (std::thread& thread : threads_) thread.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task) { tasks_.push(std::move(task)); }

 private:
  Channel<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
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
    r1_may_answer_.wait();
    return refresh::RefreshFailure{"cannot reach r-1"};
  }

 private:
  std::shared_future<void> r1_may_answer_;
};
static_assert(refresh::RefreshBackend<CrossingBackend>);

struct Answer {
  session::Ticket ticket;
  refresh::RefreshOutcome outcome;
};

}  // namespace

CrossingResult run_crossing_answers() {
  const std::vector<session::CardSetup> cards = {{"r-1"}, {"r-2"}};
  session::RefreshSession session(cards);
  std::promise<void> r1_may_answer;
  const CrossingBackend backend(r1_may_answer.get_future().share());
  Channel<Answer> answers;
  CrossingResult result;
  {
    WorkerPool pool(2);
    const auto send = [&](session::RequestResult requested) {
      auto request = std::get<session::Request>(std::move(requested));
      pool.post([&backend, &answers, ticket = request.ticket,
                 command = std::move(request.command)]() mutable {
        answers.push({ticket, refresh::dispatch_refresh_command(backend, std::move(command))});
      });
      return request.ticket;
    };
    const auto now = session::Clock::now();
    const session::Ticket own = send(session.request("r-1", now, 5s));
    const session::Ticket all = send(session.request_all(now, 5s));

    Answer first = answers.pop();
    result.answered_in_crossed_order = first.ticket == all;
    static_cast<void>(
        session.answer(first.ticket, std::move(first.outcome), session::Clock::now()));
    r1_may_answer.set_value();
    Answer second = answers.pop();
    result.late_answer_applied =
        second.ticket == own &&
        session.answer(second.ticket, std::move(second.outcome), session::Clock::now());
  }
  for (std::size_t position = 0; position < session.card_count(); ++position) {
    const dashboard::CardViewState& card = session.card(position);
    std::string shown(dashboard::to_string(card.refresh_state));
    if (card.refresh_state == dashboard::RefreshState::Error) {
      shown += ": " + std::string(session.message(position));
    }
    if (session.last_success(position)) shown += ", refreshed";
    result.cards.push_back({session.recipient_id(position), std::move(shown)});
  }
  return result;
}

}  // namespace dashboard_app
