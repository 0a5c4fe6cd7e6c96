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
// Always inlined: the dispatch is a few instructions around the backend's call, and left to their
// own measure g++ and clang 14 each kept it out of line in a caller's loop, where the call cost
// more than the dispatch (clang 14: 1.35 times the hand-written floor against a backend in another
// file).
template <RefreshBackend Backend>
[[gnu::always_inline]] inline RefreshOutcome dispatch_refresh_command(const Backend& backend,
                                                                      RefreshCommand command) {
  static_assert(std::variant_size_v<RefreshCommand> == 2, "dispatch every alternative");
  // Each outcome is built in a return statement of its own, straight into the caller's object, and
  // every field of it is a run-time value. Both choices are about cost, not behaviour: with g++ 12,
  // a constant anywhere in the initializer (true, std::nullopt) makes it clear all 88 bytes of the
  // outcome first (`rep stosq`), which costs more than the rest of a dispatch; and one return
  // statement shared by several answers hides from the compiler what each answer holds (a
  // message's length, say), so it copies the message with a loop instead of two stores.
  // bench/dispatch_bench.cpp measures this form beside the natural one (a std::visit that fills a
  // default-built outcome, BM_*_Natural) and beside the same form written by hand (BM_*_Baseline).
  // Run bench/run_benchmarks for the figures (docs/benchmarks.md).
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

}  // namespace refresh

#endif  // REFRESH_DISPATCH_H_
