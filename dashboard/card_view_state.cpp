/*
 * Gives each refresh state its text name through one switch, which the stream operator reuses, so
 * returned and printed names agree.
 */
#include "dashboard/card_view_state.h"

#include <ostream>

namespace dashboard {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

std::string_view to_string(RefreshState state) {
  switch (state) {
    case RefreshState::Idle:
      return "Idle";
    case RefreshState::Refreshing:
      return "Refreshing";
    case RefreshState::Error:
      return "Error";
  }
  // Reached only by a value cast from outside the enumerators.
  return "RefreshState(invalid)";
}

std::ostream& operator<<(std::ostream& os, RefreshState state) { return os << to_string(state); }

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace dashboard
