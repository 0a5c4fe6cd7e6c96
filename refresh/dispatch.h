// The one entry point through which every dashboard refresh request reaches a backend.
#ifndef REFRESH_DISPATCH_H_
#define REFRESH_DISPATCH_H_

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "refresh/refresh.h"

namespace refresh {

namespace dispatch_internal {

inline RefreshOutcome make_outcome(std::optional<std::string> recipient_id, RefreshResult result) {
  RefreshOutcome outcome{std::move(recipient_id), true, std::nullopt};
  if (auto* failure = std::get_if<RefreshFailure>(&result)) {
    outcome.succeeded = false;
    outcome.error = std::move(failure->message);
  }
  return outcome;
}

}  // namespace dispatch_internal

// Makes exactly one call on `backend` for `command` and reports its answer: `refresh_all` for All,
// `refresh_recipient` with a view of the id for Recipient. A backend failure is reported in the
// outcome, never thrown. The command's id and the backend's message move into the outcome
// unchanged; the dispatcher itself allocates nothing and keeps nothing once it returns. An
// exception thrown by the backend passes through untouched and no outcome is produced.
//
// `backend` is borrowed for the call only. Safe to call from several threads at once as far as the
// dispatcher goes; whether `backend` tolerates that is up to the backend.
template <RefreshBackend Backend>
RefreshOutcome dispatch_refresh_command(const Backend& backend, RefreshCommand command) {
  if (auto* recipient = std::get_if<Recipient>(&command)) {
    RefreshResult result = backend.refresh_recipient(recipient->recipient_id);
    return dispatch_internal::make_outcome(std::move(recipient->recipient_id), std::move(result));
  }
  static_assert(std::variant_size_v<RefreshCommand> == 2, "dispatch every alternative");
  return dispatch_internal::make_outcome(std::nullopt, backend.refresh_all());
}

}  // namespace refresh

#endif  // REFRESH_DISPATCH_H_
