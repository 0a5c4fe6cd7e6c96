/*
 * Copies the id into a refresh::Recipient that owns its string, dispatches it as a command and
 * returns the outcome.
 */
#include "card_refresher.h"

#include <string>

#include "refresh/dispatch.h"

namespace dashboard_app {

refresh::RefreshOutcome dispatch_card_refresh(const InMemoryRefreshBackend& backend,
                                              std::string_view recipient_id) {
  return refresh::dispatch_refresh_command(backend, refresh::Recipient{std::string(recipient_id)});
}

}  // namespace dashboard_app
