// DelayedRefreshBackend: the desktop dashboard's refresh backend. It stands in for a remote
// service: every call takes a while (a fixed delay), and some recipients cannot be reached.
//
// It tells one story about who can be reached. A recipient is unreachable for good (`unreachable`)
// or for one call (`unreachable_once`), and every call that covers it fails: its own refresh with
// "cannot reach <id>", and refresh-all, which covers every card, with "cannot reach <id>, <id>..."
// naming each unreachable recipient. A one-call failure is used up by the first call that reports
// it, so the next refresh of that card, or the next refresh-all, can succeed. With the whole
// service down every call fails with "cannot reach the service".
//
// It says which recipients a failed refresh-all failed for (refresh_all_by_recipient, the
// addition of refresh/recipient_failures.h), each with its own "cannot reach <id>", so that only
// their cards fail. With the service down it names no one: that refresh-all failed for every
// card. Options::names_failures turns the naming off, as for a backend without the addition.
//
// A recipient can also hang (`hanging`): every call that covers it (its own refresh, and every
// refresh-all) never answers, as a remote service that stopped responding, so that the window's
// deadlines can be seen at work. Such a call ends when it is called off (its stop token, when it
// was called with one) or at stop(). A recipient that hangs hard (`hanging_hard`) is one whose
// calls ignore their stop tokens as well, as a client library that cannot be interrupted: only
// stop() ends them.
//
// It keeps a record of its calls (with the thread each came on), it can hold its answers until told
// to let them go (so that a test or a scripted screenshot can look at the window while a refresh is
// surely in flight), and stop() cuts every wait short, hung calls included, so that an application
// can quit at once.
//
// Thread safety: the application calls refresh_all and refresh_recipient on worker threads, several
// at once; every member function may be called from any thread at any time.
#ifndef DESKTOP_DASHBOARD_DELAYED_BACKEND_H_
#define DESKTOP_DASHBOARD_DELAYED_BACKEND_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"

namespace desktop_dashboard {

class DelayedRefreshBackend {
 public:
  struct Options {
    // How long each call takes before it answers.
    std::chrono::milliseconds delay{500};
    // Recipients that cannot be reached, for every call.
    std::vector<std::string> unreachable{};
    // Recipients that cannot be reached for the first call that covers them.
    std::vector<std::string> unreachable_once{};
    // The whole service is down: every call fails.
    bool service_down = false;
    // A failed refresh-all names the recipients it failed for. When false it names no one, as a
    // backend without refresh_all_by_recipient, and fails for every card it covers.
    bool names_failures = true;
    // Recipients whose calls never answer: their own refresh and every refresh-all wait until
    // stop().
    std::vector<std::string> hanging{};
    // Recipients whose calls never answer and ignore their stop tokens: only stop() ends them.
    std::vector<std::string> hanging_hard{};
    // Where each call is written as a line (the same text calls() records); null writes nothing.
    std::ostream* log = nullptr;
  };

  // One call the backend got.
  struct Call {
    std::string text;  // "refresh_all" or "refresh_recipient <id>"
    std::thread::id thread;
  };

  explicit DelayedRefreshBackend(Options options);

  // Refreshes every card: records "refresh_all", waits while answers are held, then for the delay.
  // Fails when the service is down or any recipient is unreachable. A stop requested on `stop`
  // ends every wait but a hard hang's, with the failure "called off".
  refresh::RefreshResult refresh_all(const std::stop_token& stop) const;
  refresh::RefreshResult refresh_all() const { return refresh_all(std::stop_token()); }

  // The same one call, recorded as "refresh_all", that also names each unreachable recipient on a
  // failure, with "cannot reach <id>"; one that is stopped or called off names no one.
  refresh::RefreshAllAnswer refresh_all_by_recipient(const std::stop_token& stop) const;
  refresh::RefreshAllAnswer refresh_all_by_recipient() const {
    return refresh_all_by_recipient(std::stop_token());
  }

  // Refreshes one card: records "refresh_recipient <id>", waits as refresh_all does, then fails
  // exactly when the service is down or the recipient is unreachable.
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id,
                                           const std::stop_token& stop) const;
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const {
    return refresh_recipient(recipient_id, std::stop_token());
  }

  // The text of every call so far, in the order the calls began.
  std::vector<std::string> calls() const;
  // Every call so far with the thread it came on.
  std::vector<Call> calls_with_threads() const;

  // Every recipient can be reached from now on (the service too); calls already past their wait
  // are not affected.
  void make_everything_reachable();

  // While held, a call waits before its delay begins; releasing lets every waiting call go on. A
  // hold never stops a call on the thread that set it: that thread could then never release it, and
  // such a call shows in calls_with_threads() at once instead.
  void hold_answers();
  void release_answers();

  // Ends every wait now and makes later calls answer at once, with "stopped" as their failure. For
  // an application that is quitting; there is no way back.
  void stop();

  // How many calls stop() cut short.
  std::size_t interrupted_calls() const;
  // How many calls ended because they were called off through their stop tokens.
  std::size_t called_off_calls() const;

 private:
  // How a call failed: its message, and the unreachable recipients it covered (none when the
  // service is down, or the call was stopped).
  struct Failure {
    std::string message;
    std::vector<std::string> unreachable;
  };

  // Records `call`, waits while answers are held, then for the delay (for ever when the call covers
  // a hanging recipient, until stop()); then reports the failure the call ends with, if any.
  // `recipient_id` is absent for refresh-all.
  std::optional<Failure> call(std::string text, std::optional<std::string_view> recipient_id,
                              const std::stop_token& stop) const;
  // The failure of a call covering `recipient_id` (absent: every card), using up one-call
  // failures. Requires mutex_ held.
  std::optional<Failure> failure_for(std::optional<std::string_view> recipient_id) const;

  const std::chrono::milliseconds delay_;
  const bool names_failures_;
  std::ostream* const log_;
  const std::vector<std::string> hanging_;
  const std::vector<std::string> hanging_hard_;

  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
  // All guarded by mutex_. Changed through const access where a call changes them, because the
  // dispatcher borrows the backend read-only.
  mutable std::vector<Call> calls_;
  std::vector<std::string> unreachable_;
  mutable std::vector<std::string> unreachable_once_;
  bool service_down_;
  bool held_ = false;
  std::thread::id holder_;
  bool stopped_ = false;
  mutable std::size_t interrupted_ = 0;
  mutable std::size_t called_off_ = 0;
  // The stop callbacks of the calls that could be called off, kept until the backend goes: one
  // destroyed while another thread runs it waits for it on a semaphore, and libstdc++ 12 can miss
  // that semaphore's release and wait for good (GCC bug 104928). A few dozen bytes a call.
  using Waker = std::stop_callback<std::function<void()>>;
  mutable std::vector<std::unique_ptr<Waker>> wakers_;
};

static_assert(refresh::RefreshBackend<DelayedRefreshBackend>);
static_assert(refresh::StoppableRefreshBackend<DelayedRefreshBackend>);
static_assert(refresh::ReportsRecipientFailuresWithStop<DelayedRefreshBackend>);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DELAYED_BACKEND_H_
