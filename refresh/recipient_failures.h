// An optional addition to a RefreshBackend: a refresh-all that says which recipients it failed
// for, each with its own part of the message, so that a dashboard shows only those cards failed.
// A backend without it is dispatched as before (dispatch_refresh_command's refresh_all), and its
// failed refresh-all then fails for every recipient.
//
// Plain values with a single owner, like the rest of the refresh vocabulary.
#ifndef REFRESH_RECIPIENT_FAILURES_H_
#define REFRESH_RECIPIENT_FAILURES_H_

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"

namespace refresh {

// One recipient a refresh-all failed for, and its part of the failure's message.
struct RecipientFailure {
  friend bool operator==(const RecipientFailure&, const RecipientFailure&) = default;

  std::string recipient_id;
  std::string message;
};

// A refresh-all's answer through the addition: `result` is what refresh_all would answer, and on a
// failure `failed` names the recipients it failed for. A failure with nothing in `failed` failed
// for every recipient.
struct RefreshAllAnswer {
  RefreshResult result;
  std::vector<RecipientFailure> failed;
};

// A backend with the addition: refresh_all_by_recipient makes the same one call as refresh_all,
// and says which recipients failed.
template <typename Backend>
concept ReportsRecipientFailures = RefreshBackend<Backend> && requires(const Backend& backend) {
  { backend.refresh_all_by_recipient() } -> std::same_as<RefreshAllAnswer>;
};

// What a dispatch of All reports: the outcome dispatch_refresh_command reports, and the recipients
// a failure failed for (empty for a success, and for a backend without the addition).
struct RefreshAllOutcome {
  RefreshOutcome outcome;
  std::vector<RecipientFailure> failed;
};

// Makes exactly one call on `backend` to refresh every card: refresh_all_by_recipient when the
// backend has it, else refresh_all through dispatch_refresh_command. The messages move into the
// outcome unchanged.
template <RefreshBackend Backend>
RefreshAllOutcome dispatch_refresh_all(const Backend& backend) {
  if constexpr (ReportsRecipientFailures<Backend>) {
    RefreshAllAnswer answer = backend.refresh_all_by_recipient();
    RefreshAllOutcome result;
    if (RefreshFailure* failure = std::get_if<RefreshFailure>(&answer.result)) {
      result.outcome = {std::nullopt, false, std::move(failure->message)};
      result.failed = std::move(answer.failed);
    } else {
      result.outcome = {std::nullopt, true, std::nullopt};
    }
    return result;
  } else {
    return {dispatch_refresh_command(backend, All{}), {}};
  }
}

}  // namespace refresh

#endif  // REFRESH_RECIPIENT_FAILURES_H_
