// An optional addition to a RefreshBackend: a refresh-all that says which recipients it failed
// for, each with its own part of the message, so that a dashboard shows only those cards failed.
// A backend without it is dispatched as before (dispatch_refresh_command's refresh_all), and its
// failed refresh-all then fails for every recipient. A backend whose calls can be called off may
// take a stop token with the addition as well (ReportsRecipientFailuresWithStop).
//
// Plain values with a single owner, like the rest of the refresh vocabulary.
#ifndef REFRESH_RECIPIENT_FAILURES_H_
#define REFRESH_RECIPIENT_FAILURES_H_

#include <concepts>
#include <optional>
#include <stop_token>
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

// The addition for a backend whose calls can be called off: refresh_all_by_recipient also takes a
// std::stop_token, and should return soon after a stop is requested on it, as the operations of a
// StoppableRefreshBackend do.
template <typename Backend>
concept ReportsRecipientFailuresWithStop = StoppableRefreshBackend<Backend> &&
    requires(const Backend& backend, std::stop_token stop) {
  { backend.refresh_all_by_recipient(stop) } -> std::same_as<RefreshAllAnswer>;
};

// What a dispatch of All reports: the outcome dispatch_refresh_command reports, and the recipients
// a failure failed for (empty for a success, and for a backend without the addition).
struct RefreshAllOutcome {
  RefreshOutcome outcome;
  std::vector<RecipientFailure> failed;
};

namespace dispatch_internal {

// The addition's answer as an outcome, its messages moved.
inline RefreshAllOutcome outcome_of(RefreshAllAnswer answer) {
  RefreshAllOutcome result;
  if (RefreshFailure* failure = std::get_if<RefreshFailure>(&answer.result)) {
    result.outcome = {std::nullopt, false, std::move(failure->message)};
    result.failed = std::move(answer.failed);
  } else {
    result.outcome = {std::nullopt, true, std::nullopt};
  }
  return result;
}

}  // namespace dispatch_internal

// Makes exactly one call on `backend` to refresh every card: refresh_all_by_recipient when the
// backend has it, else refresh_all through dispatch_refresh_command. The messages move into the
// outcome unchanged.
template <RefreshBackend Backend>
RefreshAllOutcome dispatch_refresh_all(const Backend& backend) {
  if constexpr (ReportsRecipientFailures<Backend>) {
    return dispatch_internal::outcome_of(backend.refresh_all_by_recipient());
  } else {
    return {dispatch_refresh_command(backend, All{}), {}};
  }
}

// Dispatches All as above, with a call that can be called off through `stop`, by the rules of
// dispatch_refresh_command with a stop token: the addition gets `stop` when it takes one (one
// without a token is called without it, even when the backend's refresh_all takes one), a stop
// requested before the dispatch makes no call, and once a stop has been requested the outcome is
// a failure with kCalledOffMessage that names no recipient, whatever the backend answered. A
// backend without the addition gets the refresh_all that dispatch_refresh_command would call,
// and names no one.
template <typename Backend>
requires RefreshBackend<Backend> || StoppableRefreshBackend<Backend> RefreshAllOutcome
dispatch_refresh_all(const Backend& backend, std::stop_token stop) {
  const auto called_off = [] {
    return RefreshAllOutcome{{std::nullopt, false, std::string(kCalledOffMessage)}, {}};
  };
  if (stop.stop_requested()) return called_off();
  RefreshAllAnswer answer = [&]() -> RefreshAllAnswer {
    if constexpr (ReportsRecipientFailuresWithStop<Backend>) {
      return backend.refresh_all_by_recipient(stop);
    } else if constexpr (ReportsRecipientFailures<Backend>) {
      return backend.refresh_all_by_recipient();
    } else if constexpr (StoppableRefreshBackend<Backend>) {
      return {backend.refresh_all(stop), {}};
    } else {
      return {backend.refresh_all(), {}};
    }
  }();
  if (stop.stop_requested()) return called_off();
  return dispatch_internal::outcome_of(std::move(answer));
}

}  // namespace refresh

#endif  // REFRESH_RECIPIENT_FAILURES_H_
