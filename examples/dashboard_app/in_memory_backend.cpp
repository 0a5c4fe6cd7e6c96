/*
 * Answers a refresh at once from a fixed list of unreachable ids, which refresh_all ignores; both
 * calls count themselves before deciding the result, so a failed refresh raises the count as well.
 */
#include "in_memory_backend.h"

#include <algorithm>
#include <utility>

namespace dashboard_app {

InMemoryRefreshBackend::InMemoryRefreshBackend(std::vector<std::string> unreachable)
    : unreachable_(std::move(unreachable)) {}

refresh::RefreshResult InMemoryRefreshBackend::refresh_all() const {
  ++refresh_count_;
  return refresh::RefreshSuccess{};
}

refresh::RefreshResult InMemoryRefreshBackend::refresh_recipient(
    std::string_view recipient_id) const {
  ++refresh_count_;
  if (std::find(unreachable_.begin(), unreachable_.end(), recipient_id) != unreachable_.end()) {
    return refresh::RefreshFailure{"cannot reach " + std::string(recipient_id)};
  }
  return refresh::RefreshSuccess{};
}

}  // namespace dashboard_app
