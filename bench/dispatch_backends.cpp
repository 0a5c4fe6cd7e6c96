/*
 * Answers refreshes from the flag given at construction, building each failure's message anew.
 */
#include "bench/dispatch_backends.h"

#include <string>
#include <string_view>

namespace dispatch_bench {

refresh::RefreshResult OpaqueBackend::refresh_all() const {
  if (fails_) return refresh::RefreshFailure{std::string("all failed")};
  return refresh::RefreshSuccess{};
}

refresh::RefreshResult OpaqueBackend::refresh_recipient(std::string_view recipient_id) const {
  // An empty id fails even when `fails_` is false: "" gives "card failed".
  if (fails_ || recipient_id.empty()) return refresh::RefreshFailure{std::string("card failed")};
  return refresh::RefreshSuccess{};
}

}  // namespace dispatch_bench
