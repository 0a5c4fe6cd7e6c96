// The round trip of one request through the refresh runner beside the same round trip through a
// minimal pool written by hand, run in the same process.
//
//   BM_RunnerRoundTrip: the owning thread sends a card's command, a worker dispatches it to a
//     backend that answers at once and posts the answer back, and the owning thread runs the
//     posted task, which delivers it. One request at a time, so each iteration is a whole trip:
//     two thread hand-offs, a dispatch and a delivery.
//   BM_RunnerRoundTrip_HandPool: the same trip through four threads on a mutex, a condition
//     variable and a queue of tasks, with the same backend, dispatch and answer queue. It knows
//     nothing of tickets, call-off or quotas: the floor the runner is measured against.
//   BM_RunnerRoundTripWithIgnoredStops: BM_RunnerRoundTrip with 1,000 calls in the runner that
//     were called off and ignore it, each still holding its thread, for as long as the row runs.
//
// Run the rows interleaved, so that the machine's load falls on all three alike; docs/benchmarks.md
// has the command and the figures.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"
#include "runner/refresh_runner.h"
#include "session/refresh_session.h"

namespace {

constexpr std::size_t kWorkers = 4;
constexpr std::size_t kIgnoringCalls = 1000;

// Answers at once, but every call for a recipient whose id starts with "hang" waits until
// released, whatever its stop token says.
class Backend {
 public:
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static): a backend operation
  refresh::RefreshResult refresh_all(const std::stop_token& /*stop*/) const {
    return refresh::RefreshSuccess{};
  }
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id,
                                           const std::stop_token& /*stop*/) const {
    if (recipient_id.starts_with("hang")) {
      std::unique_lock lock(mutex_);
      ++hanging_;
      counted_.notify_all();
      released_cv_.wait(lock, [this] { return released_; });
    }
    return refresh::RefreshSuccess{};
  }
  void wait_hanging(std::size_t n) const {
    std::unique_lock lock(mutex_);
    counted_.wait(lock, [&] { return hanging_ == n; });
  }
  void release() const {
    const std::lock_guard lock(mutex_);
    released_ = true;
    released_cv_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  // Apart, so that each new hanging call wakes only the thread counting them.
  mutable std::condition_variable counted_;
  mutable std::condition_variable released_cv_;
  mutable std::size_t hanging_ = 0;
  mutable bool released_ = false;
};

// The owning thread's queue of posted tasks.
class Inbox {
 public:
  void post(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  void run_one() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !tasks_.empty(); });
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

// A fixed number of threads that run queued tasks; the destructor lets them finish.
class HandPool {
 public:
  explicit HandPool(std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) {
      threads_.emplace_back([this] {
        for (;;) {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
          if (tasks_.empty()) return;
          std::function<void()> task = std::move(tasks_.front());
          tasks_.pop_front();
          lock.unlock();
          task();
        }
      });
    }
  }
  HandPool(const HandPool&) = delete;
  HandPool& operator=(const HandPool&) = delete;
  HandPool(HandPool&&) = delete;
  HandPool& operator=(HandPool&&) = delete;
  ~HandPool() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  void post(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// A runner on the owning thread's inbox, with `ignoring` calls that were called off and ignore it,
// each holding a thread, until it goes.
class RunnerWithIgnoredCalls {
 public:
  explicit RunnerWithIgnoredCalls(std::size_t ignoring)
      : runner_(
            backend_, {.workers = kWorkers, .stranded = ignoring + 32},
            [this](std::function<void()> task) { inbox_.post(std::move(task)); },
            [this](session::Ticket /*ticket*/, const refresh::RefreshOutcome& outcome) {
              delivered_ += outcome.succeeded ? 1 : 0;
            }) {
    for (std::size_t i = 0; i < ignoring; ++i) {
      runner_.send({++sequence_, 0}, refresh::Recipient{"hang-" + std::to_string(i)});
      backend_->wait_hanging(i + 1);
      runner_.call_off({sequence_, 0});
    }
  }
  RunnerWithIgnoredCalls(const RunnerWithIgnoredCalls&) = delete;
  RunnerWithIgnoredCalls& operator=(const RunnerWithIgnoredCalls&) = delete;
  RunnerWithIgnoredCalls(RunnerWithIgnoredCalls&&) = delete;
  RunnerWithIgnoredCalls& operator=(RunnerWithIgnoredCalls&&) = delete;
  // The calls left behind end once released; the runner does not wait for them.
  ~RunnerWithIgnoredCalls() { backend_->release(); }

  void round_trip() {
    runner_.send({++sequence_, 0}, refresh::Recipient{"r-1"});
    inbox_.run_one();
  }
  std::size_t delivered() const { return delivered_; }

 private:
  std::shared_ptr<const Backend> backend_ = std::make_shared<const Backend>();
  Inbox inbox_;
  std::size_t delivered_ = 0;
  std::uint64_t sequence_ = 0;
  runner::RefreshRunner runner_;
};

void run_round_trips(benchmark::State& state, RunnerWithIgnoredCalls& runner) {
  const std::size_t before = runner.delivered();
  for (auto _ : state) runner.round_trip();
  if (runner.delivered() - before != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("an answer was lost");
  }
}

void BM_RunnerRoundTrip(benchmark::State& state) {
  RunnerWithIgnoredCalls runner(0);
  run_round_trips(state, runner);
}
BENCHMARK(BM_RunnerRoundTrip)->UseRealTime();

void BM_RunnerRoundTripWithIgnoredStops(benchmark::State& state) {
  // Made once for the whole program: 1,000 threads are slow to start and to end, and each run of
  // the row would otherwise pay for them.
  static RunnerWithIgnoredCalls runner(kIgnoringCalls);
  run_round_trips(state, runner);
}
BENCHMARK(BM_RunnerRoundTripWithIgnoredStops)->UseRealTime();

void BM_RunnerRoundTrip_HandPool(benchmark::State& state) {
  const Backend backend;
  Inbox inbox;
  std::size_t delivered = 0;
  {
    HandPool pool(kWorkers);
    std::uint64_t sequence = 0;
    for (auto _ : state) {
      const session::Ticket ticket{++sequence, 0};
      pool.post([&backend, &inbox, &delivered, ticket] {
        refresh::RefreshOutcome outcome =
            refresh::dispatch_refresh_command(backend, refresh::Recipient{"r-1"}, {});
        inbox.post([&delivered, ticket, outcome = std::move(outcome)] {
          benchmark::DoNotOptimize(ticket);
          delivered += outcome.succeeded ? 1 : 0;
        });
      });
      inbox.run_one();
    }
  }
  if (delivered != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("an answer was lost");
  }
}
BENCHMARK(BM_RunnerRoundTrip_HandPool)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
