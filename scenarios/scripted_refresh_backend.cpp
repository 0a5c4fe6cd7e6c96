#include "scenarios/scripted_refresh_backend.h"

namespace scenarios {

using refresh::RefreshFailure;
using refresh::RefreshResult;
using refresh::RefreshSuccess;

// The log is written, and its access closed, before a switch is read: a failing call is logged
// exactly like a successful one.

RefreshResult ScriptedRefreshBackend::refresh_all() const {
  calls.write()->emplace_back("all");
  if (*fail_global.read()) return RefreshFailure{"global refresh failed"};
  return RefreshSuccess{};
}

RefreshResult ScriptedRefreshBackend::refresh_recipient(std::string_view recipient_id) const {
  constexpr std::string_view kPrefix = "recipient:";
  std::string entry;
  entry.reserve(kPrefix.size() + recipient_id.size());
  entry.append(kPrefix).append(recipient_id);
  calls.write()->push_back(std::move(entry));

  if (*failing_recipient.read() == recipient_id) return RefreshFailure{"recipient refresh failed"};
  return RefreshSuccess{};
}

}  // namespace scenarios
