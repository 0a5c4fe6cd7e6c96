#include "delayed_backend.h"

#include <algorithm>
#include <ostream>
#include <thread>
#include <utility>

namespace desktop_dashboard {

DelayedRefreshBackend::DelayedRefreshBackend(Options options)
    : delay_(options.delay),
      log_(options.log),
      refresh_all_fails_(options.refresh_all_fails),
      unreachable_(std::move(options.unreachable)) {}

bool DelayedRefreshBackend::record_and_wait(std::string call, std::string_view recipient_id,
                                            bool is_all) const {
  std::unique_lock lock(mutex_);
  if (log_ != nullptr) *log_ << call << std::endl;
  calls_.push_back(std::move(call));
  released_.wait(lock, [this] { return !held_; });
  const bool fails = is_all ? refresh_all_fails_
                            : std::find(unreachable_.begin(), unreachable_.end(), recipient_id) !=
                                  unreachable_.end();
  lock.unlock();
  std::this_thread::sleep_for(delay_);
  return fails;
}

refresh::RefreshResult DelayedRefreshBackend::refresh_all() const {
  if (record_and_wait("refresh_all", {}, true)) {
    return refresh::RefreshFailure{"cannot reach the service"};
  }
  return refresh::RefreshSuccess{};
}

refresh::RefreshResult DelayedRefreshBackend::refresh_recipient(
    std::string_view recipient_id) const {
  if (record_and_wait("refresh_recipient " + std::string(recipient_id), recipient_id, false)) {
    return refresh::RefreshFailure{"cannot reach " + std::string(recipient_id)};
  }
  return refresh::RefreshSuccess{};
}

std::vector<std::string> DelayedRefreshBackend::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

void DelayedRefreshBackend::set_unreachable(std::vector<std::string> unreachable) {
  const std::lock_guard lock(mutex_);
  unreachable_ = std::move(unreachable);
}

void DelayedRefreshBackend::hold_answers() {
  const std::lock_guard lock(mutex_);
  held_ = true;
}

void DelayedRefreshBackend::release_answers() {
  {
    const std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

}  // namespace desktop_dashboard
