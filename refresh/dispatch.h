// The one entry point through which every dashboard refresh request reaches a backend.
#ifndef REFRESH_DISPATCH_H_
#define REFRESH_DISPATCH_H_

#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>

#include "refresh/refresh.h"

namespace refresh {

namespace dispatch_internal {

// An absent text, made by a call rather than written as the constant std::nullopt; see
// dispatch_refresh_command for why.
inline std::optional<std::string> absent_text() { return std::nullopt; }

}  // namespace dispatch_internal

// Makes exactly one call on `backend` for `command` and reports its answer: `refresh_all` for All,
// `refresh_recipient` with a view of the id for Recipient. A backend failure is reported in the
// outcome, never thrown. The command's id and the backend's message move into the outcome
// unchanged; the dispatcher itself allocates nothing and keeps nothing once it returns. An
// exception thrown by the backend passes through untouched, the command releases its id as it
// unwinds, and no outcome is produced.
//
// `backend` is borrowed for the call only. Safe to call from several threads at once as far as the
// dispatcher goes; whether `backend` tolerates that is up to the backend.
//
// Always inlined into its caller: the dispatch is a few instructions around the backend's call,
// and it is meant to cost no more than that call written out by hand (docs/benchmarks.md).
template <RefreshBackend Backend>
[[gnu::always_inline]] inline RefreshOutcome dispatch_refresh_command(const Backend& backend,
                                                                      RefreshCommand command) {
  static_assert(std::variant_size_v<RefreshCommand> == 2, "dispatch every alternative");
  // Each outcome is built in a return statement of its own, straight into the caller's object, and
  // every field of it is a run-time value, never a constant such as true or std::nullopt. The form
  // is about cost, not behaviour: it lets the compiler see what each answer holds and build only
  // that. Keep it when changing this function; bench/dispatch_bench.cpp measures it against the
  // same form written by hand and against a std::visit that fills a default-built outcome, and
  // docs/benchmarks.md says what each costs and why.
  if (Recipient* const recipient = std::get_if<Recipient>(&command)) {
    RefreshResult answer = backend.refresh_recipient(recipient->recipient_id);
    RefreshFailure* const failure = std::get_if<RefreshFailure>(&answer);
    const bool succeeded = failure == nullptr;
    if (succeeded) {
      return {std::move(recipient->recipient_id), succeeded, dispatch_internal::absent_text()};
    }
    return {std::move(recipient->recipient_id), succeeded, std::move(failure->message)};
  }
  RefreshResult answer = backend.refresh_all();
  RefreshFailure* const failure = std::get_if<RefreshFailure>(&answer);
  const bool succeeded = failure == nullptr;
  if (succeeded)
    return {dispatch_internal::absent_text(), succeeded, dispatch_internal::absent_text()};
  return {dispatch_internal::absent_text(), succeeded, std::move(failure->message)};
}

// Dispatches `command` as above, with a call that can be called off through `stop`.
//
// A backend that takes a stop token (StoppableRefreshBackend) gets `stop` with its call; any other
// backend gets its plain call, which nothing can stop. Once a stop has been requested the outcome
// is a failure with kCalledOffMessage, whatever the backend answered: the request it belonged to is
// over, and nothing may take its answer for a real one. A token on which a stop was requested
// before the dispatch makes no backend call at all. Otherwise it is one call, as above: the id and
// the backend's message move into the outcome, and an exception passes through untouched.
template <typename Backend>
requires RefreshBackend<Backend> || StoppableRefreshBackend<Backend> RefreshOutcome
dispatch_refresh_command(const Backend& backend, RefreshCommand command, std::stop_token stop) {
  std::optional<std::string> recipient_id;
  if (Recipient* const recipient = std::get_if<Recipient>(&command)) {
    recipient_id = std::move(recipient->recipient_id);
  }
  if (stop.stop_requested()) {
    return {std::move(recipient_id), false, std::string(kCalledOffMessage)};
  }
  RefreshResult answer = [&] {
    if constexpr (StoppableRefreshBackend<Backend>) {
      return recipient_id ? backend.refresh_recipient(*recipient_id, stop)
                          : backend.refresh_all(stop);
    } else {
      return recipient_id ? backend.refresh_recipient(*recipient_id) : backend.refresh_all();
    }
  }();
  if (stop.stop_requested()) {
    return {std::move(recipient_id), false, std::string(kCalledOffMessage)};
  }
  if (RefreshFailure* const failure = std::get_if<RefreshFailure>(&answer)) {
    return {std::move(recipient_id), false, std::move(failure->message)};
  }
  return {std::move(recipient_id), true, std::nullopt};
}

}  // namespace refresh

#endif  // REFRESH_DISPATCH_H_
