// DelayedRefreshBackend: the desktop dashboard's refresh backend. It stands in for a remote
// service: every call takes a while (a fixed delay) and fails for the recipients it is told cannot
// be reached. It keeps a record of its calls, and it can hold its answers until told to let them
// go, so that a test or a scripted screenshot can look at the window while a refresh is surely in
// flight.
//
// Thread safety: the application calls refresh_all and refresh_recipient on worker threads, several
// at once; every member function may be called from any thread at any time.
#ifndef DESKTOP_DASHBOARD_DELAYED_BACKEND_H_
#define DESKTOP_DASHBOARD_DELAYED_BACKEND_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "refresh/refresh.h"

namespace desktop_dashboard {

class DelayedRefreshBackend {
 public:
  struct Options {
    // How long each call takes before it answers.
    std::chrono::milliseconds delay{500};
    // Recipients whose refresh fails with "cannot reach <id>".
    std::vector<std::string> unreachable;
    // Whether refresh_all fails ("cannot reach the service").
    bool refresh_all_fails = false;
    // Where each call is written as a line (the same text calls() records); null writes nothing.
    std::ostream* log = nullptr;
  };

  explicit DelayedRefreshBackend(Options options);

  // Refreshes every card: records "refresh_all", waits while answers are held, then for the delay.
  refresh::RefreshResult refresh_all() const;

  // Refreshes one card: records "refresh_recipient <id>", waits as refresh_all does, then fails
  // exactly when the recipient is unreachable.
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const;

  // Every call so far, in the order the calls began.
  std::vector<std::string> calls() const;

  // Which recipients are unreachable from now on; calls already past their wait are not affected.
  void set_unreachable(std::vector<std::string> unreachable);

  // While held, a call waits before its delay begins; releasing lets every waiting call go on.
  void hold_answers();
  void release_answers();

 private:
  // Records `call`, waits while answers are held, then for the delay. Returns whether the call
  // fails, as the backend stands when the hold ends.
  bool record_and_wait(std::string call, std::string_view recipient_id, bool is_all) const;

  const std::chrono::milliseconds delay_;
  std::ostream* const log_;
  const bool refresh_all_fails_;

  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  // Guarded by mutex_; changed through const access because the dispatcher borrows the backend
  // read-only.
  mutable std::vector<std::string> calls_;
  std::vector<std::string> unreachable_;
  bool held_ = false;
};

static_assert(refresh::RefreshBackend<DelayedRefreshBackend>);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DELAYED_BACKEND_H_
