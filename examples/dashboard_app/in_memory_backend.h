// A refresh backend that keeps its cards in memory and cannot reach some recipients: enough to show
// how an application plugs its own backend into dispatch_refresh_command.
#ifndef DASHBOARD_APP_IN_MEMORY_BACKEND_H_
#define DASHBOARD_APP_IN_MEMORY_BACKEND_H_

#include <string>
#include <string_view>
#include <vector>

#include "refresh/refresh.h"

namespace dashboard_app {

class InMemoryRefreshBackend {
 public:
  explicit InMemoryRefreshBackend(std::vector<std::string> unreachable);

  // Refreshes every card; always works.
  refresh::RefreshResult refresh_all() const;

  // Refreshes one card; fails for a recipient that cannot be reached.
  refresh::RefreshResult refresh_recipient(std::string_view recipient_id) const;

  // How many refreshes were asked of this backend so far.
  int refresh_count() const { return refresh_count_; }

 private:
  std::vector<std::string> unreachable_;
  // Counted through const access, as the dispatcher only borrows the backend read-only.
  mutable int refresh_count_ = 0;
};

static_assert(refresh::RefreshBackend<InMemoryRefreshBackend>);

}  // namespace dashboard_app

#endif  // DASHBOARD_APP_IN_MEMORY_BACKEND_H_
