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

// Writes the backend's answer into `outcome`, moving a failure's message.
inline void record_answer(RefreshOutcome& outcome, RefreshResult& answer) {
  if (auto* failure = std::get_if<RefreshFailure>(&answer)) {
    outcome.error.emplace(std::move(failure->message));
  } else {
    outcome.succeeded = true;
  }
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
  static_assert(std::variant_size_v<RefreshCommand> == 2, "dispatch every alternative");
  RefreshOutcome outcome;
  if (auto* recipient = std::get_if<Recipient>(&command)) {
    RefreshResult answer = backend.refresh_recipient(recipient->recipient_id);
    outcome.recipient_id.emplace(std::move(recipient->recipient_id));
    dispatch_internal::record_answer(outcome, answer);
  } else {
    RefreshResult answer = backend.refresh_all();
    dispatch_internal::record_answer(outcome, answer);
  }
  return outcome;
}

}  // namespace refresh

#endif  // REFRESH_DISPATCH_H_
