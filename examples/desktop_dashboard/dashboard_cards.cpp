/*
 * Keeps an in-flight record for each card beside the view state and moves the two together. A
 * request sets a flag, own_refresh for one card or refresh_all_in_flight_ for the whole dashboard,
 * and puts what it covers into Refreshing. The answer goes through apply, which clears the
 * matching flag, stores the result in last_error and calls settle. Both flags can cover one card
 * at once, so settle changes what a card shows only when both are clear.
 */
#include "dashboard_cards.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace desktop_dashboard {

DashboardCards::DashboardCards(const std::vector<CardSetup>& cards) {
  for (const CardSetup& setup : cards) {
    // try_emplace leaves the record of a repeated id as it is. Ids A, B, A give A position 0 and B
    // position 1, and the third entry only passes its control on for A.
    const auto [entry, added] = in_flight_.try_emplace(setup.recipient_id);
    if (added) {
      entry->second.position = recipient_ids_.size();
      recipient_ids_.push_back(setup.recipient_id);
    }
    view_.set_card_refresh_control(setup.recipient_id, setup.control);
  }
}

const dashboard::CardViewState& DashboardCards::card(std::string_view recipient_id) const {
  return *dashboard::find_card(view_.cards, recipient_id);
}

std::optional<std::size_t> DashboardCards::position(std::string_view recipient_id) const {
  const auto found = in_flight_.find(recipient_id);
  if (found == in_flight_.end()) return std::nullopt;
  return found->second.position;
}

std::optional<std::chrono::system_clock::time_point> DashboardCards::last_refreshed(
    std::string_view recipient_id) const {
  const auto found = in_flight_.find(recipient_id);
  if (found == in_flight_.end()) return std::nullopt;
  return found->second.last_refreshed;
}

std::size_t DashboardCards::count(dashboard::RefreshState state) const {
  // Straight through the card table: a lookup per id would cost a search per card.
  return static_cast<std::size_t>(
      std::count_if(view_.cards.begin(), view_.cards.end(),
                    [state](const auto& entry) { return entry.value.refresh_state == state; }));
}

std::size_t DashboardCards::refreshing_count() const {
  return count(dashboard::RefreshState::Refreshing);
}

std::size_t DashboardCards::failed_count() const { return count(dashboard::RefreshState::Error); }

std::optional<refresh::RefreshCommand> DashboardCards::request_card_refresh(
    std::string_view recipient_id) {
  const auto found = in_flight_.find(recipient_id);
  if (found == in_flight_.end()) return std::nullopt;
  const dashboard::CardViewState& shown = card(recipient_id);
  if (!shown.should_show_refresh_control() || shown.is_refresh_disabled()) return std::nullopt;
  found->second.own_refresh = true;
  view_.set_card_refreshing(recipient_id, true);
  return refresh::Recipient{found->first};
}

std::optional<refresh::RefreshCommand> DashboardCards::request_refresh_all() {
  if (refresh_all_in_flight_) return std::nullopt;
  refresh_all_in_flight_ = true;
  for (const std::string& recipient_id : recipient_ids_) {
    view_.set_card_refreshing(recipient_id, true);
  }
  return refresh::All{};
}

void DashboardCards::apply(const refresh::RefreshOutcome& outcome,
                           std::chrono::system_clock::time_point now) {
  if (outcome.recipient_id) {
    const auto found = in_flight_.find(*outcome.recipient_id);
    if (found == in_flight_.end() || !found->second.own_refresh) return;
    // Cleared before settle, which returns early while this flag is set.
    found->second.own_refresh = false;
    found->second.last_error = outcome.error;
    settle(found->first, found->second, now);
    return;
  }
  if (!refresh_all_in_flight_) return;
  refresh_all_in_flight_ = false;
  if (outcome.succeeded) last_refresh_all_ = now;
  // A card whose own refresh is still in flight takes the error here too, but stays Refreshing. If
  // refresh-all fails and the card's own answer then succeeds, that answer empties last_error and
  // the card ends Idle.
  for (auto& [recipient_id, in_flight] : in_flight_) {
    in_flight.last_error = outcome.error;
    settle(recipient_id, in_flight, now);
  }
}

void DashboardCards::settle(const std::string& recipient_id, InFlight& in_flight,
                            std::chrono::system_clock::time_point now) {
  if (in_flight.own_refresh || refresh_all_in_flight_) return;
  if (in_flight.last_error) {
    view_.set_card_refresh_failed(recipient_id, *in_flight.last_error);
  } else {
    // Only this branch stamps the time, so a failure keeps the time of the earlier success.
    view_.set_card_refreshing(recipient_id, false);
    in_flight.last_refreshed = now;
  }
}

}  // namespace desktop_dashboard
