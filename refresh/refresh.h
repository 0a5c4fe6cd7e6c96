// The vocabulary of a dashboard refresh: what to refresh (RefreshCommand), what a backend answers
// (RefreshResult), what a dispatch reports (RefreshOutcome), and the contract a backend meets
// (RefreshBackend, and StoppableRefreshBackend for a backend whose calls can be called off).
//
// All of these are plain values with a single owner. Texts are owned std::strings that move from
// the command and the backend's answer into the outcome; nothing here copies them. The types hold
// no shared state, so values on different threads are independent.
#ifndef REFRESH_REFRESH_H_
#define REFRESH_REFRESH_H_

#include <concepts>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

namespace refresh {

// Refresh the card of one recipient. Any text is an id, the empty text included; it is passed on
// byte for byte and never validated.
struct Recipient {
  std::string recipient_id;
};

// Refresh every card. The dashboard's refresh-all control and the F5 key both send this.
struct All {};

// What to refresh.
using RefreshCommand = std::variant<Recipient, All>;

// A backend operation that worked.
struct RefreshSuccess {};

// A backend operation that failed, with the backend's message. Any text is a message, the empty
// text included.
struct RefreshFailure {
  std::string message;
};

// The answer of one backend operation.
using RefreshResult = std::variant<RefreshSuccess, RefreshFailure>;

// What one dispatch reports.
//
// Invariants: `error` is absent exactly when `succeeded` is true; `recipient_id` is present exactly
// when the command was a Recipient, and a present id may be the empty text.
struct RefreshOutcome {
  // The refreshed recipient's id for a Recipient command, whatever the answer; absent for All.
  std::optional<std::string> recipient_id;
  // True exactly when the backend answered success.
  bool succeeded = false;
  // The backend's message, unchanged, when it answered a failure.
  std::optional<std::string> error;

  friend bool operator==(const RefreshOutcome&, const RefreshOutcome&) = default;
};

// A backend that refreshes cards. Both operations are called through const access: a backend that
// changes its own state when called must allow that through const (for example with mutable
// members). `refresh_recipient` gets a view of the id that is valid only for the call; a backend
// that keeps the id must copy it.
template <typename Backend>
concept RefreshBackend = requires(const Backend& backend, std::string_view recipient_id) {
  { backend.refresh_all() } -> std::same_as<RefreshResult>;
  { backend.refresh_recipient(recipient_id) } -> std::same_as<RefreshResult>;
};

// A backend whose calls can be called off: each operation also takes a std::stop_token, and
// should return soon after a stop is requested on it (what it answers then is not read; see
// dispatch_refresh_command). It may have the plain operations of RefreshBackend as well, or only
// these. A stop is requested on a call whose request has ended, from another thread, so a backend
// waits on the token (std::condition_variable_any, std::stop_callback) rather than polling it.
// (With libstdc++ 12, a stop_callback destroyed while the stopping thread still runs it can wait
// for it for good, GCC bug 104928: keep each until no stop can run it any more.)
template <typename Backend>
concept StoppableRefreshBackend = requires(const Backend& backend, std::string_view recipient_id,
                                           std::stop_token stop) {
  { backend.refresh_all(stop) } -> std::same_as<RefreshResult>;
  { backend.refresh_recipient(recipient_id, stop) } -> std::same_as<RefreshResult>;
};

// The message of a call that was called off: what a dispatch given a stop token answers once a
// stop was requested on it.
inline constexpr std::string_view kCalledOffMessage = "called off";

}  // namespace refresh

#endif  // REFRESH_REFRESH_H_
