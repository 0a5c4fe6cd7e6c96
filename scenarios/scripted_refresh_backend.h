// ScriptedRefreshBackend: the refresh backend the scenarios dispatch against. It refreshes nothing;
// it logs every call it receives, in order, and fails on demand.
//
// Its three fields are public and can be read and changed through const access, as the dispatcher
// only ever holds the backend by const reference. Each field is a CheckedCell named after the
// field: an access that conflicts with an open one throws ConflictingAccess, whose message names
// the field and the places of both accesses. A backend belongs to one thread.
#ifndef SCENARIOS_SCRIPTED_REFRESH_BACKEND_H_
#define SCENARIOS_SCRIPTED_REFRESH_BACKEND_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refresh/refresh.h"
#include "scenarios/checked_cell.h"

namespace scenarios {

class ScriptedRefreshBackend {
 public:
  // Appends "all" to `calls`, then fails with "global refresh failed" if `fail_global` is set.
  refresh::RefreshResult refresh_all() const;

  // Appends "recipient:" followed by the id, verbatim, to `calls`, then fails with "recipient
  // refresh failed" if `failing_recipient` holds exactly this id (same bytes, same length).
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const;

  // One entry per operation call, in call order. It only grows.
  CheckedCell<std::vector<std::string>> calls{"calls"};
  // When set, refresh_recipient fails for exactly this id. It does not affect refresh_all.
  CheckedCell<std::optional<std::string>> failing_recipient{"failing_recipient"};
  // When true, refresh_all fails. It does not affect refresh_recipient.
  CheckedCell<bool> fail_global{"fail_global", false};
};

static_assert(refresh::RefreshBackend<ScriptedRefreshBackend>);

}  // namespace scenarios

#endif  // SCENARIOS_SCRIPTED_REFRESH_BACKEND_H_
