#include "dashboard/dashboard_view_state.h"

namespace dashboard {

// Get-or-create. The id is copied into a new owned key once per call, before the search, and
// hashed once: the key hashes the caller's bytes, which are the copy's, so that hashing need not
// wait for the copy to land. try_emplace then searches once. On a hit the copy is released and the
// entry keeps its original key; on a miss the copy becomes the new entry's key, the card is
// default-built, and the insertion reuses the hash (which may grow the table and move every card).
CardViewState& DashboardViewState::card_for(std::string_view recipient_id) {
  return cards.try_emplace(CardMap::Key(cards, recipient_id)).first.value;
}

void DashboardViewState::set_card_refresh_control(std::string_view recipient_id,
                                                  RefreshControl value) noexcept {
  card_for(recipient_id).refresh_control = value;
}

void DashboardViewState::set_card_refreshing(std::string_view recipient_id,
                                             bool refreshing) noexcept {
  CardViewState& card = card_for(recipient_id);
  if (refreshing) {
    card.refresh_state = RefreshState::Refreshing;
    card.error_message.reset();
  } else {
    card.refresh_state = RefreshState::Idle;
  }
}

const CardViewState* find_card(const CardMap& cards, std::string_view recipient_id) {
  const CardMap::Entry* entry = cards.find(recipient_id);
  return entry == nullptr ? nullptr : &entry->value;
}

}  // namespace dashboard
