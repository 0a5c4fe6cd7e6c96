// How the application refreshes one card: the card is marked refreshing (its control disabled,
// every other card's control still usable) while the dispatch runs, and idle again afterwards.
#ifndef DASHBOARD_APP_CARD_REFRESHER_H_
#define DASHBOARD_APP_CARD_REFRESHER_H_

#include <string_view>

#include "dashboard/dashboard_view_state.h"
#include "in_memory_backend.h"
#include "refresh/refresh.h"

namespace dashboard_app {

// Dispatches a refresh of `recipient_id`'s card to `backend`.
refresh::RefreshOutcome dispatch_card_refresh(const InMemoryRefreshBackend& backend,
                                              std::string_view recipient_id);

// Refreshes `recipient_id`'s card through `backend` and returns the outcome. `while_refreshing` is
// called with the view state while the card is marked refreshing.
template <typename WhileRefreshing>
refresh::RefreshOutcome refresh_card(dashboard::DashboardViewState& view,
                                     const InMemoryRefreshBackend& backend,
                                     std::string_view recipient_id,
                                     WhileRefreshing&& while_refreshing) {
  view.set_card_refreshing(recipient_id, true);
  while_refreshing(static_cast<const dashboard::DashboardViewState&>(view));
  refresh::RefreshOutcome outcome = dispatch_card_refresh(backend, recipient_id);
  view.set_card_refreshing(recipient_id, false);
  return outcome;
}

}  // namespace dashboard_app

#endif  // DASHBOARD_APP_CARD_REFRESHER_H_
