#include "runner/refresh_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "refresh/refresh.h"
#include "session/refresh_session.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using session::Ticket;

// How long a test waits for something that should happen at once before it fails, rather than
// hang: a guard against a hang, never what a test measures.
constexpr auto kGuard = 20s;

// What a backend call does.
enum class Behaviour : std::uint8_t {
  Answer,       // answers success at once
  Fail,         // answers failure "down" at once
  HangStops,    // waits until released, or until its token is stopped
  HangIgnores,  // waits until released, whatever its token says
};

// A backend whose calls behave as told per target ("all" or a recipient id), and which counts
// them. Shared by the test and the runner's threads.
class ScriptedBackend {
 public:
  void set(const std::string& target, Behaviour behaviour) {
    const std::lock_guard lock(mutex_);
    behaviours_[target] = behaviour;
  }
  // The recipients a failed refresh-all names through the addition, each with "cannot reach <id>".
  void name_on_failure(std::vector<std::string> ids) {
    const std::lock_guard lock(mutex_);
    named_ = std::move(ids);
  }
  // Lets every hanging call return, now and from now on.
  void release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

  refresh::RefreshResult call(const std::string& target, const std::stop_token& stop) const {
    // Wakes this call when its stop is requested. Made before the lock is taken, since a stop
    // already requested runs it at once, and kept until the backend goes: a stop_callback
    // destroyed while its callback runs on another thread waits for it on a semaphore, and
    // libstdc++ 12 can miss that semaphore's release and wait for good (GCC bug 104928; seen
    // under Wine as a hung stress test).
    auto wake = std::make_unique<std::stop_callback<std::function<void()>>>(
        stop, std::function<void()>([this] {
          const std::lock_guard lock(mutex_);
          changed_.notify_all();
        }));
    std::unique_lock lock(mutex_);
    wakers_.push_back(std::move(wake));
    ++entered_[target];
    ++entered_total_;
    ++inside_;
    max_inside_ = std::max(max_inside_, inside_);
    const auto found = behaviours_.find(target);
    const Behaviour behaviour = found == behaviours_.end() ? Behaviour::Answer : found->second;
    changed_.notify_all();
    if (behaviour == Behaviour::HangStops) {
      changed_.wait(lock, [&] { return released_ || stop.stop_requested(); });
      if (stop.stop_requested()) ++stopped_[target];
    } else if (behaviour == Behaviour::HangIgnores) {
      changed_.wait(lock, [this] { return released_; });
    }
    --inside_;
    ++returned_;
    changed_.notify_all();
    if (behaviour == Behaviour::Fail) return refresh::RefreshFailure{"down"};
    return refresh::RefreshSuccess{};
  }

  // A refresh-all through the addition: the call "all" makes, and on a failure the names.
  refresh::RefreshAllAnswer call_by_recipient(const std::stop_token& stop) const {
    {
      const std::lock_guard lock(mutex_);
      ++by_recipient_;
    }
    refresh::RefreshAllAnswer answer{call("all", stop), {}};
    if (std::holds_alternative<refresh::RefreshFailure>(answer.result)) {
      const std::lock_guard lock(mutex_);
      for (const std::string& id : named_) answer.failed.push_back({id, "cannot reach " + id});
    }
    return answer;
  }

  // Each waits until the count reaches `n`, or fails.
  bool wait_entered(std::size_t n) const {
    return wait([&] { return entered_total_ >= n; });
  }
  bool wait_entered(const std::string& target, std::size_t n) const {
    return wait([&] { return count(entered_, target) >= n; });
  }
  bool wait_returned(std::size_t n) const {
    return wait([&] { return returned_ >= n; });
  }
  bool wait_inside(std::size_t n) const {
    return wait([&] { return inside_ == n; });
  }

  std::size_t entered(const std::string& target) const {
    const std::lock_guard lock(mutex_);
    return count(entered_, target);
  }
  std::size_t stopped(const std::string& target) const {
    const std::lock_guard lock(mutex_);
    return count(stopped_, target);
  }
  std::size_t by_recipient() const {
    const std::lock_guard lock(mutex_);
    return by_recipient_;
  }
  std::size_t entered_total() const {
    const std::lock_guard lock(mutex_);
    return entered_total_;
  }
  std::size_t inside() const {
    const std::lock_guard lock(mutex_);
    return inside_;
  }
  std::size_t max_inside() const {
    const std::lock_guard lock(mutex_);
    return max_inside_;
  }

 private:
  static std::size_t count(const std::map<std::string, std::size_t>& counts,
                           const std::string& target) {
    const auto found = counts.find(target);
    return found == counts.end() ? 0 : found->second;
  }
  template <typename Done>
  bool wait(Done done) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGuard, done);
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  mutable std::vector<std::unique_ptr<std::stop_callback<std::function<void()>>>> wakers_;
  std::map<std::string, Behaviour> behaviours_;
  bool released_ = false;
  std::vector<std::string> named_;
  mutable std::size_t by_recipient_ = 0;
  mutable std::map<std::string, std::size_t> entered_;
  mutable std::map<std::string, std::size_t> stopped_;
  mutable std::size_t entered_total_ = 0;
  mutable std::size_t returned_ = 0;
  mutable std::size_t inside_ = 0;
  mutable std::size_t max_inside_ = 0;
};

// The backend as one that takes a stop token, and as one with only the plain operations, which
// never sees a stop.
struct StoppableBackend {
  std::shared_ptr<ScriptedBackend> script;
  refresh::RefreshResult refresh_all(const std::stop_token& stop) const {
    return script->call("all", stop);
  }
  refresh::RefreshResult refresh_recipient(std::string_view id, const std::stop_token& stop) const {
    return script->call(std::string(id), stop);
  }
};
struct PlainBackend {
  std::shared_ptr<ScriptedBackend> script;
  refresh::RefreshResult refresh_all() const { return script->call("all", {}); }
  refresh::RefreshResult refresh_recipient(std::string_view id) const {
    return script->call(std::string(id), {});
  }
};
// Each with the addition that names a failed refresh-all's recipients, in its form.
struct StoppableNamingBackend : StoppableBackend {
  refresh::RefreshAllAnswer refresh_all_by_recipient(const std::stop_token& stop) const {
    return script->call_by_recipient(stop);
  }
};
struct PlainNamingBackend : PlainBackend {
  refresh::RefreshAllAnswer refresh_all_by_recipient() const {
    return script->call_by_recipient({});
  }
};
static_assert(refresh::ReportsRecipientFailuresWithStop<StoppableNamingBackend>);
static_assert(refresh::ReportsRecipientFailures<PlainNamingBackend>);
static_assert(refresh::StoppableRefreshBackend<StoppableBackend>);
static_assert(refresh::RefreshBackend<PlainBackend> &&
              !refresh::StoppableRefreshBackend<PlainBackend>);

// The threads of this process as the system counts them, or 0 where this cannot be read. A runner
// thread leaves RefreshRunner::threads_in_process() as its thread-local storage goes, and frees the
// rest of what the C library gave it (its block of thread-local pointers) a moment later; a test
// that ends in that moment ends the program with the block still held, which a leak checker
// reports. The thread's entry here goes once it has freed everything.
// ThreadSanitizer starts a thread of its own when the first thread starts, which this count would
// wait for in vain; it reports no leaks, so there is nothing to wait for under it.
#if defined(__SANITIZE_THREAD__)
#define DASHBOARD_REFRESH_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DASHBOARD_REFRESH_UNDER_TSAN 1
#endif
#endif
std::size_t threads_of_process() {
#if defined(__linux__) && !defined(DASHBOARD_REFRESH_UNDER_TSAN)
  // A thread that ends while the list is read can fail the read (its entry is gone); read again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error)) {
      ++count;
    }
    if (!error) return count;
  }
  return 0;
#else
  return 0;
#endif
}

// How an Owner's runner is made, and how it calls off the calls of ended requests.
struct RunnerSetup {
  bool stoppable = true;        // the backend takes stop tokens
  bool names_failures = false;  // the backend has the addition that names a refresh-all's failures
  bool deliver_names = false;   // the runner delivers RefreshAllOutcomes (DeliverWithNames)
  // Calls off with what expire() and cancel() report, and then checks that call_off_ended finds
  // nothing left to call off; else with call_off_ended alone.
  bool call_off_by_changes = false;
};

// The thread that owns the session, as an application's: a queue of tasks that `post` fills from
// any thread and the test drains, a session, a clock of its own and the runner between them.
class Owner {
 public:
  Owner(std::size_t cards, RefreshRunner::Limits limits, bool stoppable)
      : Owner(cards, limits, RunnerSetup{.stoppable = stoppable}) {}
  Owner(std::size_t cards, RefreshRunner::Limits limits, RunnerSetup setup)
      : script_(std::make_shared<ScriptedBackend>()),
        session_(setups(cards)),
        owner_thread_(std::this_thread::get_id()),
        threads_before_(threads_of_process()),
        call_off_by_changes_(setup.call_off_by_changes) {
    RefreshRunner::Post post = [this](std::function<void()> task) {
      {
        const std::lock_guard lock(tasks_mutex_);
        tasks_.push_back(std::move(task));
      }
      tasks_ready_.notify_all();
    };
    RefreshRunner::Deliver deliver = [this](Ticket ticket, refresh::RefreshOutcome outcome) {
      took(ticket, outcome);
      accepted_ += session_.answer(ticket, std::move(outcome), now_) ? 1 : 0;
    };
    RefreshRunner::DeliverWithNames deliver_names = [this](Ticket ticket,
                                                           refresh::RefreshAllOutcome outcome) {
      took(ticket, outcome.outcome);
      names_delivered_ += outcome.failed.size();
      accepted_ += session_.answer_refresh_all(ticket, std::move(outcome), now_) ? 1 : 0;
    };
    const auto make = [&](auto backend) {
      using Backend = decltype(backend);
      if (setup.deliver_names) {
        runner_.emplace(std::make_shared<const Backend>(std::move(backend)), limits,
                        std::move(post), std::move(deliver_names));
      } else {
        runner_.emplace(std::make_shared<const Backend>(std::move(backend)), limits,
                        std::move(post), std::move(deliver));
      }
    };
    if (setup.names_failures) {
      if (setup.stoppable) {
        make(StoppableNamingBackend{{script_}});
      } else {
        make(PlainNamingBackend{{script_}});
      }
    } else if (setup.stoppable) {
      make(StoppableBackend{script_});
    } else {
      make(PlainBackend{script_});
    }
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&&) = delete;
  Owner& operator=(Owner&&) = delete;
  // Lets every call return and waits for every runner thread to end, so that nothing is left
  // running into the next test (or past the end of the program, under a leak checker).
  ~Owner() {
    script_->release();
    runner_.reset();
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    while (RefreshRunner::threads_in_process() > 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    EXPECT_EQ(RefreshRunner::threads_in_process(), 0U) << "runner threads outlived their calls";
    // A read of the list while a thread leaves it can miss another entry too, so the count must
    // hold on two reads in a row.
    const auto threads_gone = [this] {
      return threads_of_process() <= threads_before_ && threads_of_process() <= threads_before_;
    };
    bool gone = threads_gone();
    while (!gone && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
      gone = threads_gone();
    }
    EXPECT_TRUE(gone) << "runner threads did not end: " << threads_of_process() << " threads, "
                      << threads_before_ << " before";
  }

  static std::vector<session::CardSetup> setups(std::size_t cards) {
    std::vector<session::CardSetup> setup;
    for (std::size_t i = 1; i <= cards; ++i) setup.push_back({"r-" + std::to_string(i)});
    return setup;
  }

  ScriptedBackend& backend() { return *script_; }
  session::RefreshSession& session() { return session_; }
  RefreshRunner& runner() { return *runner_; }
  void destroy_runner() { runner_.reset(); }
  session::TimePoint now() const { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  // Sends a request the session accepts; absent when it refused.
  std::optional<Ticket> send(const session::RequestResult& requested) {
    const auto* request = std::get_if<session::Request>(&requested);
    if (request == nullptr) return std::nullopt;
    runner_->send(request->ticket, request->command);
    return request->ticket;
  }
  std::optional<Ticket> refresh(const std::string& id, std::chrono::milliseconds timeout = 1h) {
    return send(session_.request(id, now_, timeout));
  }
  std::optional<Ticket> refresh_all(std::chrono::milliseconds timeout = 1h) {
    return send(session_.request_all(now_, timeout));
  }
  // Ends what is due at `now` and calls off the calls of what ended.
  void expire() { call_off(session_.expire(now_)); }
  void cancel(Ticket ticket) { call_off(session_.cancel(ticket)); }
  // How many calls call_off_ended found to call off after call_off(changes) had called off what
  // the changes reported: calls of ended requests that the changes missed.
  std::size_t missed_by_changes() const { return missed_by_changes_; }

  // Runs the tasks posted so far; returns how many.
  std::size_t drain() {
    std::deque<std::function<void()>> ready;
    {
      const std::lock_guard lock(tasks_mutex_);
      ready.swap(tasks_);
    }
    for (std::function<void()>& task : ready) task();
    return ready.size();
  }
  // Runs posted tasks until `ticket` was delivered; false if it never is.
  bool drain_until_delivered(Ticket ticket) {
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    while (std::find(delivered_.begin(), delivered_.end(), ticket) == delivered_.end()) {
      std::unique_lock lock(tasks_mutex_);
      if (!tasks_ready_.wait_until(lock, give_up, [this] { return !tasks_.empty(); })) return false;
      lock.unlock();
      drain();
    }
    return true;
  }
  // Waits until the runner counts no called-off call as still running; false if it never does.
  bool wait_until_nothing_stranded() {
    const auto give_up = std::chrono::steady_clock::now() + kGuard;
    while (runner_->load().stranded > 0) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // Whether a task is waiting now.
  bool has_task() {
    const std::lock_guard lock(tasks_mutex_);
    return !tasks_.empty();
  }

  const dashboard::CardViewState& card(const std::string& id) {
    return session_.card(*session_.position(id));
  }
  // The card's whole message, a failed refresh-all's included, which the session keeps once.
  std::string_view message(const std::string& id) {
    return session_.message(*session_.position(id));
  }
  const std::vector<Ticket>& delivered() const { return delivered_; }
  std::size_t accepted() const { return accepted_; }
  std::size_t called_off_delivered() const { return called_off_delivered_; }
  bool delivered_on_owner_thread() const { return on_owner_thread_; }
  // How many recipients the delivered outcomes named, all told.
  std::size_t names_delivered() const { return names_delivered_; }

 private:
  void took(Ticket ticket, const refresh::RefreshOutcome& outcome) {
    on_owner_thread_ = on_owner_thread_ && std::this_thread::get_id() == owner_thread_;
    if (outcome.error == refresh::kCalledOffMessage) ++called_off_delivered_;
    delivered_.push_back(ticket);
  }
  void call_off(const session::Changes& changes) {
    if (call_off_by_changes_) {
      runner_->call_off(changes);
      missed_by_changes_ += runner_->call_off_ended(session_);
    } else {
      runner_->call_off_ended(session_);
    }
  }

  std::shared_ptr<ScriptedBackend> script_;
  session::RefreshSession session_;
  session::TimePoint now_{};
  const std::thread::id owner_thread_;
  // The process's threads before the runner started any (threads_of_process()).
  const std::size_t threads_before_;
  std::mutex tasks_mutex_;
  std::condition_variable tasks_ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<Ticket> delivered_;
  std::size_t accepted_ = 0;
  std::size_t called_off_delivered_ = 0;
  bool on_owner_thread_ = true;
  const bool call_off_by_changes_;
  std::size_t missed_by_changes_ = 0;
  std::size_t names_delivered_ = 0;
  std::optional<RefreshRunner> runner_;
};

constexpr RefreshRunner::Limits kLimits{.workers = 4, .stranded = 8, .stranded_per_command = 2};

TEST(RefreshRunnerTest, DeliversEachAnswerWithItsTicketOnTheOwningThread) {
  Owner owner(3, kLimits, true);
  owner.backend().set("r-2", Behaviour::Fail);
  const std::optional<Ticket> first = owner.refresh("r-1");
  const std::optional<Ticket> second = owner.refresh("r-2");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(owner.drain_until_delivered(*first));
  ASSERT_TRUE(owner.drain_until_delivered(*second));
  EXPECT_TRUE(owner.delivered_on_owner_thread()) << "deliver ran on a worker thread";
  EXPECT_EQ(owner.accepted(), 2U);
  EXPECT_EQ(owner.card("r-1").refresh_state, dashboard::RefreshState::Idle);
  EXPECT_EQ(owner.card("r-2").refresh_state, dashboard::RefreshState::Error);
  EXPECT_EQ(owner.message("r-2"), "down");
  EXPECT_EQ(owner.card("r-3").refresh_state, dashboard::RefreshState::Idle);
  EXPECT_EQ(owner.backend().entered("r-3"), 0U);
}

// A request that ends without its answer stops its call at once and drops the answer; another
// request, still live, keeps its call running and gets its answer.
TEST(RefreshRunnerTest, RequestThatEndsStopsItsCallAndOnlyThatOne) {
  enum class End : std::uint8_t { Deadline, Cancel };
  for (const End end : {End::Deadline, End::Cancel}) {
    SCOPED_TRACE(end == End::Deadline ? "deadline" : "cancel");
    Owner owner(2, kLimits, true);
    owner.backend().set("r-1", Behaviour::HangStops);
    owner.backend().set("r-2", Behaviour::HangStops);
    const std::optional<Ticket> ending = owner.refresh("r-1", 100ms);
    const std::optional<Ticket> live = owner.refresh("r-2", 1h);
    ASSERT_TRUE(ending && live);
    ASSERT_TRUE(owner.backend().wait_entered(2));
    if (end == End::Deadline) {
      owner.advance(100ms);
      owner.expire();
    } else {
      owner.cancel(*ending);
    }
    ASSERT_TRUE(owner.backend().wait_returned(1)) << "the ended request's call was never stopped";
    EXPECT_EQ(owner.backend().stopped("r-1"), 1U);
    EXPECT_EQ(owner.backend().stopped("r-2"), 0U) << "a live request's call was stopped";
    EXPECT_EQ(owner.backend().inside(), 1U);

    owner.backend().release();
    ASSERT_TRUE(owner.drain_until_delivered(*live));
    EXPECT_EQ(owner.card("r-2").refresh_state, dashboard::RefreshState::Idle);
    EXPECT_EQ(owner.delivered(), std::vector<Ticket>{*live}) << "a called-off answer was delivered";
    EXPECT_EQ(owner.called_off_delivered(), 0U);
    EXPECT_EQ(owner.card("r-1").refresh_state, end == End::Deadline
                                                   ? dashboard::RefreshState::Error
                                                   : dashboard::RefreshState::Idle);
  }
}

TEST(RefreshRunnerTest, CallThatEndsWhileWaitingForAWorkerNeverStarts) {
  Owner owner(3, {.workers = 1, .stranded = 8, .stranded_per_command = 2}, true);
  owner.backend().set("r-1", Behaviour::HangStops);
  const std::optional<Ticket> busy = owner.refresh("r-1");
  ASSERT_TRUE(owner.backend().wait_entered(1));
  const std::optional<Ticket> waiting = owner.refresh("r-2");
  const std::optional<Ticket> after = owner.refresh("r-3");
  EXPECT_EQ(owner.runner().load().waiting, 2U);
  owner.cancel(*waiting);
  owner.cancel(*busy);
  ASSERT_TRUE(owner.drain_until_delivered(*after));
  EXPECT_EQ(owner.backend().entered("r-2"), 0U);
  EXPECT_EQ(owner.backend().entered("r-3"), 1U);
  EXPECT_EQ(owner.delivered(), std::vector<Ticket>{*after});
}

// The dashboard that hung in the field: refresh-all after refresh-all hangs on a recipient that
// stopped answering, each ends at its deadline, and then a card the backend can reach is
// refreshed. With one worker, so that a single call counted against the workers after its request
// ended would keep that card's call from ever starting.
TEST(RefreshRunnerTest, ThousandHungRefreshAllsLeaveAWorkerForAReachableCard) {
  for (const bool stoppable : {true, false}) {
    SCOPED_TRACE(stoppable ? "backend honours the stop" : "backend without stop support");
    constexpr std::size_t kHung = 1000;
    constexpr RefreshRunner::Limits kOneWorker{
        .workers = 1, .stranded = 8, .stranded_per_command = 2};
    Owner owner(6, kOneWorker, stoppable);
    owner.backend().set("all", stoppable ? Behaviour::HangStops : Behaviour::HangIgnores);
    std::size_t refused = 0;
    for (std::size_t i = 0; i < kHung; ++i) {
      const std::size_t reached = owner.backend().entered("all");
      const std::optional<Ticket> all = owner.refresh_all(300ms);
      ASSERT_TRUE(all) << "refresh-all " << i << " was refused by the session";
      // The runner answers a call it will not start within send(); any other call reaches the
      // backend.
      if (owner.has_task()) {
        ASSERT_TRUE(owner.drain_until_delivered(*all));
        EXPECT_EQ(owner.message("r-2"), "not sent: 2 earlier calls for refresh-all never returned");
        ++refused;
        continue;
      }
      ASSERT_TRUE(owner.backend().wait_entered("all", reached + 1));
      ASSERT_EQ(owner.backend().entered("all"), reached + 1);
      owner.advance(300ms);
      owner.expire();
      // A call that honours the stop has returned, and left the runner, before the next
      // refresh-all is asked for.
      if (stoppable) {
        ASSERT_TRUE(owner.backend().wait_returned(i + 1));
        ASSERT_TRUE(owner.wait_until_nothing_stranded());
      }
    }
    EXPECT_EQ(owner.backend().entered("all"), stoppable ? kHung : 2U);
    EXPECT_EQ(refused, stoppable ? 0U : kHung - 2);
    EXPECT_EQ(owner.backend().stopped("all"), stoppable ? kHung : 0U);

    const std::optional<Ticket> card = owner.refresh("r-2", 300ms);
    ASSERT_TRUE(owner.drain_until_delivered(*card)) << "r-2's call never started";
    EXPECT_EQ(owner.backend().entered("r-2"), 1U);
    EXPECT_EQ(owner.card("r-2").refresh_state, dashboard::RefreshState::Idle);
    EXPECT_EQ(owner.called_off_delivered(), 0U);
  }
}

// Rounds of as many calls as there are workers, every one hung for good and then called off:
// the runner's threads never number more than 2 × workers + stranded - 1, and once the quota is
// used up every request is answered at once with how many calls never returned.
TEST(RefreshRunnerTest, ThreadBoundHoldsAfterTenThousandCallsThatNeverReturn) {
  constexpr std::size_t kCalls = 10'000;
  constexpr std::size_t kWorkers = 4;
  constexpr std::size_t kStranded = 7;
  constexpr std::size_t kBound = 2 * kWorkers + kStranded - 1;
  Owner owner(kCalls, {.workers = kWorkers, .stranded = kStranded, .stranded_per_command = 2},
              false);
  for (std::size_t i = 1; i <= kCalls; ++i) {
    owner.backend().set("r-" + std::to_string(i), Behaviour::HangIgnores);
  }
  std::size_t max_threads = 0;
  std::size_t refused = 0;
  for (std::size_t first = 1; first <= kCalls; first += kWorkers) {
    std::vector<Ticket> round;
    const std::size_t entered_before = owner.backend().entered_total();
    for (std::size_t i = first; i < first + kWorkers; ++i) {
      round.push_back(*owner.refresh("r-" + std::to_string(i)));
    }
    // Every call of the round has either reached the backend or been answered at once.
    const std::size_t answered_at_once = owner.drain();
    ASSERT_TRUE(owner.backend().wait_entered(entered_before + kWorkers - answered_at_once));
    refused += answered_at_once;
    max_threads = std::max(max_threads, owner.runner().load().threads);
    for (const Ticket ticket : round) owner.cancel(ticket);
    max_threads = std::max(max_threads, owner.runner().load().threads);
    ASSERT_LE(owner.runner().load().threads, kBound) << "after " << first + kWorkers - 1;
  }
  EXPECT_LE(max_threads, kBound);
  EXPECT_LE(owner.backend().max_inside(), kBound - kWorkers);
  EXPECT_EQ(owner.backend().entered_total() + refused, kCalls);
  EXPECT_GT(refused, kCalls - kBound);
  EXPECT_EQ(owner.runner().load().stranded, owner.backend().inside());
  EXPECT_EQ(owner.message("r-9999"), "not sent: " + std::to_string(owner.backend().inside()) +
                                         " calls to the backend never returned");
}

// Quitting while calls ignore the stop: the destructor returns with those calls still in the
// backend, which the threads left behind keep alive; nothing is delivered afterwards.
TEST(RefreshRunnerTest, QuittingLeavesCallsThatIgnoreTheStopBehind) {
  Owner owner(4, kLimits, true);
  owner.backend().set("r-1", Behaviour::HangIgnores);
  owner.backend().set("r-2", Behaviour::HangIgnores);
  owner.backend().set("r-3", Behaviour::HangStops);
  for (const char* id : {"r-1", "r-2", "r-3"}) owner.refresh(id);
  ASSERT_TRUE(owner.backend().wait_entered(3));
  owner.destroy_runner();
  ASSERT_TRUE(owner.backend().wait_inside(2))
      << "quitting never stopped the call that honours the stop";
  EXPECT_EQ(owner.backend().stopped("r-3"), 1U);
  owner.backend().release();
  ASSERT_TRUE(owner.backend().wait_returned(3));
  owner.drain();
  EXPECT_TRUE(owner.delivered().empty());
}

// Random requests, answers, cancels and expiries on the owning thread while the workers answer,
// stop and hang. Every answer that reaches the owning thread must find its request still in
// flight, and come on that thread.
void run_random_events(const RunnerSetup& setup) {
  constexpr std::size_t kCards = 6;
  constexpr std::size_t kSteps = 20'000;
  Owner owner(kCards, {.workers = 3, .stranded = 6, .stranded_per_command = 2}, setup);
  owner.backend().name_on_failure({"r-2", "r-5"});
  std::mt19937 random(32);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same events every run
  const auto pick = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  constexpr Behaviour kBehaviours[] = {Behaviour::Answer, Behaviour::Fail, Behaviour::HangStops,
                                       Behaviour::HangIgnores};
  for (std::size_t step = 0; step < kSteps; ++step) {
    const std::string id = "r-" + std::to_string(1 + pick(kCards));
    switch (pick(6)) {
      case 0:
        owner.backend().set(id, kBehaviours[pick(4)]);
        owner.refresh(id, std::chrono::milliseconds(pick(50)));
        break;
      case 1:
        owner.backend().set("all", kBehaviours[pick(3)]);
        owner.refresh_all(std::chrono::milliseconds(pick(50)));
        break;
      case 2: {
        const std::vector<Ticket> in_flight = owner.session().tickets_in_flight();
        if (!in_flight.empty()) owner.cancel(in_flight[pick(in_flight.size())]);
        break;
      }
      case 3:
        owner.advance(std::chrono::milliseconds(pick(30)));
        owner.expire();
        break;
      default:
        owner.drain();
        break;
    }
    ASSERT_LE(owner.runner().load().threads, 2 * 3 + 6 - 1);
  }
  owner.advance(1h);
  owner.expire();
  owner.drain();
  EXPECT_EQ(owner.session().in_flight_count(), 0U);
  EXPECT_EQ(owner.accepted(), owner.delivered().size()) << "an answer came for an ended request";
  EXPECT_EQ(owner.called_off_delivered(), 0U);
  EXPECT_TRUE(owner.delivered_on_owner_thread());
  EXPECT_EQ(owner.missed_by_changes(), 0U)
      << "the calls of requests that expire() or cancel() reported ended were not all called off";
  testing::Test::RecordProperty("delivered", static_cast<int>(owner.delivered().size()));
}

TEST(RefreshRunnerTest, StressOfRandomEventsDeliversOnlyAnswersOfLiveRequests) {
  run_random_events(RunnerSetup{});
}

// The same events, with refresh-alls that name the recipients they failed for, and the calls of
// ended requests called off by what the session reported ended.
TEST(RefreshRunnerTest, StressWithNamedFailuresAndCallOffByReportedChanges) {
  run_random_events(
      RunnerSetup{.names_failures = true, .deliver_names = true, .call_off_by_changes = true});
}

// A refresh-all of 40 cards fails for r-3 and r-5 alone: through the runner, on the owning thread,
// only their cards end in Error, each with its own message, and the other 38 are refreshed. A
// card's own refresh goes through the same runner and names no one.
TEST(RefreshRunnerTest, NamedFailuresOfARefreshAllReachOnlyTheirCards) {
  for (const bool stoppable : {true, false}) {
    SCOPED_TRACE(stoppable ? "the addition takes a stop token" : "the addition without a token");
    Owner owner(40, kLimits,
                RunnerSetup{.stoppable = stoppable, .names_failures = true, .deliver_names = true});
    owner.backend().set("all", Behaviour::Fail);
    owner.backend().name_on_failure({"r-3", "r-5"});
    owner.backend().set("r-7", Behaviour::Fail);
    const std::optional<Ticket> own = owner.refresh("r-7");
    ASSERT_TRUE(owner.drain_until_delivered(*own));
    EXPECT_EQ(owner.message("r-7"), "down");
    const std::optional<Ticket> all = owner.refresh_all();
    ASSERT_TRUE(all);
    ASSERT_TRUE(owner.drain_until_delivered(*all));
    EXPECT_TRUE(owner.delivered_on_owner_thread()) << "deliver ran on a worker thread";
    EXPECT_EQ(owner.backend().by_recipient(), 1U) << "the refresh-all did not ask for names";
    EXPECT_EQ(owner.backend().entered("all"), 1U);
    EXPECT_EQ(owner.names_delivered(), 2U);
    EXPECT_EQ(owner.session().failed_count(), 2U);
    for (std::size_t i = 1; i <= 40; ++i) {
      const std::string id = "r-" + std::to_string(i);
      const bool named = id == "r-3" || id == "r-5";
      EXPECT_EQ(owner.card(id).refresh_state,
                named ? dashboard::RefreshState::Error : dashboard::RefreshState::Idle)
          << id;
      EXPECT_EQ(owner.message(id), named ? "cannot reach " + id : "") << id;
    }
    EXPECT_EQ(owner.session().refresh_all_failure(), "down");
  }
}

// Where no names reach the session, a failed refresh-all fails every card, as before: a backend
// without the addition, a runner with a plain `deliver` (which asks the backend's refresh_all),
// and a refresh-all answered without the backend's answer (its deadline came).
TEST(RefreshRunnerTest, WithoutNamesAFailedRefreshAllFailsEveryCard) {
  struct Case {
    const char* name;
    RunnerSetup setup;
    Behaviour all;
    std::chrono::milliseconds timeout;
    std::string_view message;
    std::size_t by_recipient;  // calls of the addition
  };
  const Case cases[] = {
      {"backend without the addition", {.deliver_names = true}, Behaviour::Fail, 1h, "down", 0},
      {"plain deliver", {.names_failures = true}, Behaviour::Fail, 1h, "down", 0},
      {"deadline before the named answer",
       {.names_failures = true, .deliver_names = true},
       Behaviour::HangStops,
       100ms,
       "no answer within 100 ms",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner(4, kLimits, c.setup);
    owner.backend().set("all", c.all);
    owner.backend().name_on_failure({"r-3"});
    const std::optional<Ticket> all = owner.refresh_all(c.timeout);
    ASSERT_TRUE(all);
    if (c.all == Behaviour::HangStops) {
      ASSERT_TRUE(owner.backend().wait_entered("all", 1));
      owner.advance(c.timeout);
      owner.expire();
      ASSERT_TRUE(owner.backend().wait_returned(1)) << "the refresh-all was never called off";
      ASSERT_TRUE(owner.wait_until_nothing_stranded());
      owner.drain();
      EXPECT_TRUE(owner.delivered().empty()) << "the called-off answer was delivered";
    } else {
      ASSERT_TRUE(owner.drain_until_delivered(*all));
    }
    EXPECT_EQ(owner.backend().by_recipient(), c.by_recipient);
    EXPECT_EQ(owner.names_delivered(), 0U);
    EXPECT_EQ(owner.session().failed_count(), 4U);
    for (const char* id : {"r-1", "r-2", "r-3", "r-4"}) {
      EXPECT_EQ(owner.card(id).refresh_state, dashboard::RefreshState::Error) << id;
      EXPECT_EQ(owner.message(id), c.message) << id;
    }
  }
}

// call_off with what the session reported calls off exactly the requests that ended there: the
// expired one and the cancelled one, not the live one, and nothing for an answer it delivered.
TEST(RefreshRunnerTest, CallOffByReportedChangesStopsExactlyTheEndedCalls) {
  Owner owner(4, kLimits, true);
  for (const char* id : {"r-1", "r-2", "r-3"}) owner.backend().set(id, Behaviour::HangStops);
  const std::optional<Ticket> expiring = owner.refresh("r-1", 100ms);
  const std::optional<Ticket> cancelled = owner.refresh("r-2");
  const std::optional<Ticket> live = owner.refresh("r-3");
  const std::optional<Ticket> answered = owner.refresh("r-4");
  ASSERT_TRUE(owner.drain_until_delivered(*answered));
  ASSERT_TRUE(owner.backend().wait_entered(4));

  owner.advance(100ms);
  EXPECT_EQ(owner.runner().call_off(owner.session().expire(owner.now())), 1U);
  ASSERT_TRUE(owner.backend().wait_returned(2));
  EXPECT_EQ(owner.backend().stopped("r-1"), 1U);
  EXPECT_EQ(owner.runner().call_off(owner.session().cancel(*cancelled)), 1U);
  ASSERT_TRUE(owner.backend().wait_returned(3));
  EXPECT_EQ(owner.backend().stopped("r-2"), 1U);
  EXPECT_EQ(owner.backend().stopped("r-3"), 0U) << "a live request's call was stopped";
  EXPECT_EQ(owner.runner().call_off(owner.session().expire(owner.now())), 0U)
      << "nothing ended, and something was called off";
  EXPECT_EQ(owner.runner().call_off_ended(owner.session()), 0U) << "an ended call was left";

  owner.backend().release();
  ASSERT_TRUE(owner.drain_until_delivered(*live));
  EXPECT_EQ(owner.delivered(), (std::vector<Ticket>{*answered, *live}));
  static_cast<void>(expiring);
}

}  // namespace
}  // namespace runner
