/*
 * Simulates a slow, partly failing service by blocking the calling thread on a condition variable.
 * The three refresh methods funnel into call(), which records the call, sits out any hold, then
 * hangs or waits for the delay, and finally asks failure_for() for the outcome; the wrappers only
 * reshape that outcome into their own result types. One mutex guards the changing state, and a
 * wait gives it up, so calls overlap while they sleep. Releasing a hold, stopping and a token's
 * callback all wake every waiter, and each rechecks its own condition.
 */
#include "delayed_backend.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace desktop_dashboard {

namespace {

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The log stream is kept as a bare pointer and written by later calls, so it must outlive them.
DelayedRefreshBackend::DelayedRefreshBackend(Options options)
    : delay_(options.delay),
      names_failures_(options.names_failures),
      log_(options.log),
      hanging_(std::move(options.hanging)),
      hanging_hard_(std::move(options.hanging_hard)),
      unreachable_(std::move(options.unreachable)),
      unreachable_once_(std::move(options.unreachable_once)),
      service_down_(options.service_down) {}

std::optional<DelayedRefreshBackend::Failure> DelayedRefreshBackend::call(
    std::string text, std::optional<std::string_view> recipient_id,
    const std::stop_token& stop) const {
  const auto covers = [&](const std::vector<std::string>& ids) {
    // A refresh-all covers every card, so one entry in the list is enough to affect it.
    return recipient_id ? contains(ids, *recipient_id) : !ids.empty();
  };
  // A hard hang waits on no token: nothing but stop() reaches it.
  const std::stop_token none;
  // The choice holds for the whole call: a hard-hanging one ignores its token even while answers
  // are held.
  const std::stop_token& heeded = covers(hanging_hard_) ? none : stop;
  // Wakes the waits below when the call is called off. Made before the lock is taken, since a
  // stop already requested runs it at once.
  std::unique_ptr<Waker> waker;
  if (heeded.stop_possible()) {
    waker = std::make_unique<Waker>(heeded, std::function<void()>([this] {
                                      // Taking the mutex keeps the notification from falling
                                      // between a waiter's check of its condition and its going to
                                      // sleep, where it would be lost.
                                      const std::lock_guard lock(mutex_);
                                      woken_.notify_all();
                                    }));
  }
  std::unique_lock lock(mutex_);
  if (waker) wakers_.push_back(std::move(waker));
  // Written under the lock, so lines from concurrent calls stay whole and in the order of calls_.
  // It has to come before text is moved from.
  if (log_ != nullptr) *log_ << text << std::endl;
  const std::thread::id caller = std::this_thread::get_id();
  calls_.push_back({std::move(text), caller});
  const auto ended = [&]() -> std::optional<Failure> {
    // Tested before the token, so a call that is both stopped and called off counts only as
    // interrupted.
    if (stopped_) {
      ++interrupted_;
      return Failure{"stopped", {}};
    }
    if (heeded.stop_requested()) {
      ++called_off_;
      return Failure{"called off", {}};
    }
    return std::nullopt;
  };
  woken_.wait(lock,
              [&] { return !held_ || holder_ == caller || stopped_ || heeded.stop_requested(); });
  if (auto end = ended()) return end;
  // A hanging call returns from here without reaching failure_for(), so it uses up no one-call
  // failure.
  if (covers(hanging_) || covers(hanging_hard_)) {
    woken_.wait(lock, [&] { return stopped_ || heeded.stop_requested(); });
    return ended();
  }
  // The clock starts only after the hold is over, so time spent held does not shorten the delay.
  const auto end = std::chrono::steady_clock::now() + delay_;
  woken_.wait_until(lock, end, [&] { return stopped_ || heeded.stop_requested(); });
  if (auto stopped_early = ended()) return stopped_early;
  return failure_for(recipient_id);
}

std::optional<DelayedRefreshBackend::Failure> DelayedRefreshBackend::failure_for(
    std::optional<std::string_view> recipient_id) const {
  // Returns before the lists are touched, so one-call failures survive an outage and are reported
  // once the service is back.
  if (service_down_) return Failure{"cannot reach the service", {}};
  std::vector<std::string> failing;
  for (const std::string& id : unreachable_) {
    if (!recipient_id || id == *recipient_id) failing.push_back(id);
  }
  for (const std::string& id : unreachable_once_) {
    // An id in both lists is named once. With unreachable {a, b} and unreachable_once {b, c}, a
    // refresh-all fails with "cannot reach a, b, c", and the next one with "cannot reach a, b".
    if ((!recipient_id || id == *recipient_id) && !contains(failing, id)) failing.push_back(id);
  }
  std::erase_if(unreachable_once_,
                [&](const std::string& id) { return !recipient_id || id == *recipient_id; });
  if (failing.empty()) return std::nullopt;
  std::string message = "cannot reach ";
  for (std::size_t i = 0; i < failing.size(); ++i) {
    if (i > 0) message += ", ";
    message += failing[i];
  }
  return Failure{std::move(message), std::move(failing)};
}

refresh::RefreshResult DelayedRefreshBackend::refresh_all(const std::stop_token& stop) const {
  if (std::optional<Failure> failure = call("refresh_all", std::nullopt, stop)) {
    return refresh::RefreshFailure{std::move(failure->message)};
  }
  return refresh::RefreshSuccess{};
}

refresh::RefreshAllAnswer DelayedRefreshBackend::refresh_all_by_recipient(
    const std::stop_token& stop) const {
  std::optional<Failure> failure = call("refresh_all", std::nullopt, stop);
  if (!failure) return {refresh::RefreshSuccess{}, {}};
  refresh::RefreshAllAnswer answer{refresh::RefreshFailure{std::move(failure->message)}, {}};
  // Only the list of names is left out; the overall failure and its message stay.
  if (!names_failures_) return answer;
  answer.failed.reserve(failure->unreachable.size());
  for (std::string& id : failure->unreachable) {
    // Built before id is moved into the answer, since it reads id.
    std::string message = "cannot reach " + id;
    answer.failed.push_back({std::move(id), std::move(message)});
  }
  return answer;
}

refresh::RefreshResult DelayedRefreshBackend::refresh_recipient(std::string_view recipient_id,
                                                                const std::stop_token& stop) const {
  // The recipient's view is read again after the wait, so its characters must stay valid until the
  // call returns.
  if (std::optional<Failure> failure =
          call("refresh_recipient " + std::string(recipient_id), recipient_id, stop)) {
    return refresh::RefreshFailure{std::move(failure->message)};
  }
  return refresh::RefreshSuccess{};
}

std::vector<std::string> DelayedRefreshBackend::calls() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(calls_.size());
  for (const Call& call : calls_) texts.push_back(call.text);
  return texts;
}

std::vector<DelayedRefreshBackend::Call> DelayedRefreshBackend::calls_with_threads() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

// Hanging recipients keep hanging, as those lists are fixed at construction.
void DelayedRefreshBackend::make_everything_reachable() {
  const std::lock_guard lock(mutex_);
  unreachable_.clear();
  unreachable_once_.clear();
  service_down_ = false;
}

// Holds do not nest: a second one replaces the exempt thread, and a single release ends both.
void DelayedRefreshBackend::hold_answers() {
  const std::lock_guard lock(mutex_);
  held_ = true;
  holder_ = std::this_thread::get_id();
}

void DelayedRefreshBackend::release_answers() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  woken_.notify_all();
}

void DelayedRefreshBackend::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  woken_.notify_all();
}

std::size_t DelayedRefreshBackend::interrupted_calls() const {
  const std::lock_guard lock(mutex_);
  return interrupted_;
}

std::size_t DelayedRefreshBackend::called_off_calls() const {
  const std::lock_guard lock(mutex_);
  return called_off_;
}

}  // namespace desktop_dashboard
