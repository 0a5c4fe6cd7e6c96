#include "runner/refresh_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace runner {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

namespace {

enum class Phase : std::uint8_t {
  Waiting,    // sent, no worker has it yet
  Running,    // a worker is in its backend call
  Answered,   // its outcome is on its way to the owning thread
  CalledOff,  // its request ended without its answer
};

// One call, from send() until it is delivered or called off; a running call's worker shares it.
struct Job {
  session::Ticket ticket;
  refresh::RefreshCommand command;  // moved out when the call starts
  // What the stranded quota of one command counts: a recipient's id, or absent for refresh-all.
  std::optional<std::string> command_key;
  std::stop_source stop;
  Phase phase = Phase::Waiting;
};

// Every runner thread of the process that has not ended yet, counted from just before it starts
// until its thread-local storage is destroyed, after the last of the runner's objects it held.
std::atomic<std::size_t> threads_alive{0};

struct CountedUntilThreadEnds {
  CountedUntilThreadEnds() = default;
  CountedUntilThreadEnds(const CountedUntilThreadEnds&) = delete;
  CountedUntilThreadEnds& operator=(const CountedUntilThreadEnds&) = delete;
  CountedUntilThreadEnds(CountedUntilThreadEnds&&) = delete;
  CountedUntilThreadEnds& operator=(CountedUntilThreadEnds&&) = delete;
  ~CountedUntilThreadEnds() { threads_alive.fetch_sub(1, std::memory_order_acq_rel); }
};

std::optional<std::string> key_of(const refresh::RefreshCommand& command) {
  if (const auto* recipient = std::get_if<refresh::Recipient>(&command)) {
    return recipient->recipient_id;
  }
  return std::nullopt;
}

}  // namespace

struct RefreshRunner::State {
  State(CallWithNames call_in, Limits limits_in, Post post_in, DeliverWithNames deliver_in)
      : call(std::move(call_in)),
        limits(limits_in),
        post(std::move(post_in)),
        deliver(std::move(deliver_in)) {
    limits.workers = std::max<std::size_t>(limits.workers, 1);
    limits.stranded = std::max<std::size_t>(limits.stranded, 1);
    limits.stranded_per_command = std::max<std::size_t>(limits.stranded_per_command, 1);
  }

  // Set once, read by every worker without the lock.
  const CallWithNames call;
  Limits limits;

  std::mutex mutex;
  std::condition_variable work;  // idle workers wait for a job or for closing
  std::condition_variable gone;  // the destructor waits for the calls to return

  // Guarded by mutex. `post` is cleared by the destructor; `deliver` is only touched on the owning
  // thread.
  Post post;
  DeliverWithNames deliver;
  std::map<session::Ticket, std::shared_ptr<Job>> jobs;  // sent, not yet delivered or called off
  std::deque<std::shared_ptr<Job>> waiting;
  std::size_t threads = 0;
  std::size_t idle = 0;
  std::size_t starting = 0;  // started threads that have not taken the lock yet
  std::size_t running = 0;
  std::size_t stranded = 0;
  std::map<std::optional<std::string>, std::size_t> stranded_by_command;
  bool quitting = false;  // the destructor has begun: no answer is posted or delivered
  bool closing = false;   // ... and the threads end once their calls return

  // The failure a call of `key` gets instead of starting, when a quota is full. Requires mutex.
  std::optional<std::string> refusal(const std::optional<std::string>& key) const {
    if (stranded >= limits.stranded) {
      return "not sent: " + std::to_string(stranded) + " calls to the backend never returned";
    }
    const auto of_command = stranded_by_command.find(key);
    if (of_command != stranded_by_command.end() &&
        of_command->second >= limits.stranded_per_command) {
      return "not sent: " + std::to_string(of_command->second) + " earlier calls for " +
             (key ? *key : std::string("refresh-all")) + " never returned";
    }
    return std::nullopt;
  }

  // Hands the answer of `ticket` to the owning thread. Requires mutex, and not quitting.
  void post_answer(const std::shared_ptr<State>& self, session::Ticket ticket,
                   refresh::RefreshAllOutcome outcome) const {
    post([self, ticket, outcome = std::move(outcome)]() mutable {
      self->take_answer(ticket, std::move(outcome));
    });
  }

  // On the owning thread: delivers the answer unless its request was called off meanwhile.
  void take_answer(session::Ticket ticket, refresh::RefreshAllOutcome outcome) {
    {
      const std::lock_guard lock(mutex);
      if (quitting) return;
      const auto found = jobs.find(ticket);
      if (found == jobs.end() || found->second->phase != Phase::Answered) return;
      jobs.erase(found);
    }
    deliver(ticket, std::move(outcome));
  }

  // Starts threads for the waiting calls that may run now. Requires mutex.
  void start_workers(const std::shared_ptr<State>& self) {
    const std::size_t may_run =
        std::min(waiting.size(), limits.workers - std::min(limits.workers, running));
    for (std::size_t i = 0; i < waiting.size() && i < may_run; ++i) work.notify_one();
    while (idle + starting < may_run) {
      threads_alive.fetch_add(1, std::memory_order_acq_rel);
      try {
        // The thread's copy of `self` goes with the thread's function, before its thread-local
        // storage.
        std::thread([self] {
          thread_local const CountedUntilThreadEnds counted;
          static_cast<void>(counted);
          self->work_loop(self);
        }).detach();
      } catch (const std::system_error&) {
        threads_alive.fetch_sub(1, std::memory_order_acq_rel);
        return;  // the calls wait for a worker that frees, or for their deadlines
      }
      ++threads;
      ++starting;
    }
  }

  void called_off(Job& job) {
    if (job.phase == Phase::Running) {
      --running;
      ++stranded;
      ++stranded_by_command[job.command_key];
      job.stop.request_stop();
    }
    job.phase = Phase::CalledOff;
  }

  void work_loop(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    --starting;
    for (;;) {
      ++idle;
      work.wait(lock, [this] { return closing || (!waiting.empty() && running < limits.workers); });
      --idle;
      if (closing) break;
      const std::shared_ptr<Job> job = std::move(waiting.front());
      waiting.pop_front();
      if (std::optional<std::string> refused = refusal(job->command_key)) {
        job->phase = Phase::Answered;
        if (!quitting) {
          post_answer(self, job->ticket, {{key_of(job->command), false, std::move(*refused)}, {}});
        }
        if (quitting) gone.notify_all();
        continue;
      }
      job->phase = Phase::Running;
      ++running;
      refresh::RefreshCommand command = std::move(job->command);
      const std::stop_token stop = job->stop.get_token();
      lock.unlock();
      refresh::RefreshAllOutcome outcome = call(std::move(command), stop);
      lock.lock();
      if (job->phase == Phase::CalledOff) {
        --stranded;
        const auto of_command = stranded_by_command.find(job->command_key);
        if (--of_command->second == 0) stranded_by_command.erase(of_command);
      } else {
        --running;
        job->phase = Phase::Answered;
        if (!quitting) post_answer(self, job->ticket, std::move(outcome));
      }
      if (quitting) gone.notify_all();
      if (closing || running + idle + starting >= limits.workers) break;
    }
    --threads;
    gone.notify_all();
  }
};

RefreshRunner::RefreshRunner(Call call, Limits limits, Post post, Deliver deliver)
    // A call's outcome carries no names, and `deliver` takes the outcome alone.
    : RefreshRunner(CallWithNames([call = std::move(call)](refresh::RefreshCommand command,
                                                           std::stop_token stop) {
                      refresh::RefreshOutcome outcome = call(std::move(command), std::move(stop));
                      return refresh::RefreshAllOutcome{std::move(outcome), {}};
                    }),
                    limits, std::move(post), without_names(std::move(deliver))) {}

RefreshRunner::DeliverWithNames RefreshRunner::without_names(Deliver deliver) {
  return
      [deliver = std::move(deliver)](session::Ticket ticket, refresh::RefreshAllOutcome outcome) {
        deliver(ticket, std::move(outcome.outcome));
      };
}

RefreshRunner::RefreshRunner(CallWithNames call, Limits limits, Post post, DeliverWithNames deliver)
    : state_(
          std::make_shared<State>(std::move(call), limits, std::move(post), std::move(deliver))) {}

RefreshRunner::~RefreshRunner() {
  Post post;
  DeliverWithNames deliver;
  {
    std::unique_lock lock(state_->mutex);
    state_->quitting = true;
    if (state_->limits.finish_on_quit) {
      state_->gone.wait(lock, [this] {
        return state_->waiting.empty() && state_->running == 0 && state_->stranded == 0;
      });
    }
    state_->closing = true;
    for (auto& [ticket, job] : state_->jobs) state_->called_off(*job);
    state_->jobs.clear();
    state_->waiting.clear();
    state_->work.notify_all();
    const auto every_call_returned = [this] {
      return state_->stranded == 0 && state_->idle == 0 && state_->starting == 0;
    };
    if (state_->limits.quit_wait == Limits::kWaitForEver) {
      state_->gone.wait(lock, every_call_returned);
    } else {
      state_->gone.wait_for(lock, state_->limits.quit_wait, every_call_returned);
    }
    // Destroyed here, on the owning thread, and never called again.
    post = std::move(state_->post);
    deliver = std::move(state_->deliver);
    state_->post = nullptr;
    state_->deliver = nullptr;
  }
}

void RefreshRunner::send(session::Ticket ticket, refresh::RefreshCommand command) {
  auto job = std::make_shared<Job>();
  job->ticket = ticket;
  job->command_key = key_of(command);
  job->command = std::move(command);
  const std::lock_guard lock(state_->mutex);
  if (std::optional<std::string> refused = state_->refusal(job->command_key)) {
    job->phase = Phase::Answered;
    state_->jobs.emplace(ticket, job);
    state_->post_answer(state_, ticket, {{key_of(job->command), false, std::move(*refused)}, {}});
    return;
  }
  state_->jobs.emplace(ticket, job);
  state_->waiting.push_back(std::move(job));
  state_->start_workers(state_);
}

bool RefreshRunner::call_off(session::Ticket ticket) {
  const std::lock_guard lock(state_->mutex);
  const auto found = state_->jobs.find(ticket);
  if (found == state_->jobs.end()) return false;
  const std::shared_ptr<Job> job = std::move(found->second);
  state_->jobs.erase(found);
  if (job->phase == Phase::Waiting) {
    std::erase(state_->waiting, job);
  }
  const bool was_running = job->phase == Phase::Running;
  state_->called_off(*job);
  // The worker it held no longer counts: a waiting call may take its place.
  if (was_running) state_->start_workers(state_);
  return true;
}

std::size_t RefreshRunner::call_off(const session::Changes& changes) {
  std::size_t called_off = 0;
  for (const session::EndedRequest& ended : changes.ended) {
    if (call_off(ended.ticket)) ++called_off;
  }
  return called_off;
}

std::size_t RefreshRunner::call_off_ended(const session::RefreshSession& session) {
  const std::vector<session::Ticket> in_flight = session.tickets_in_flight();
  std::vector<session::Ticket> ended;
  {
    const std::lock_guard lock(state_->mutex);
    // Both in ticket order.
    auto live = in_flight.begin();
    for (const auto& [ticket, job] : state_->jobs) {
      while (live != in_flight.end() && *live < ticket) ++live;
      if (live == in_flight.end() || *live != ticket) ended.push_back(ticket);
    }
  }
  for (const session::Ticket ticket : ended) call_off(ticket);
  return ended.size();
}

std::size_t RefreshRunner::threads_in_process() {
  return threads_alive.load(std::memory_order_acquire);
}

RefreshRunner::Load RefreshRunner::load() const {
  const std::lock_guard lock(state_->mutex);
  return {state_->threads, state_->running, state_->waiting.size(), state_->stranded};
}

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace runner
