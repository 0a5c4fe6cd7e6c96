// DashboardCards: the desktop dashboard's cards and the refreshes in flight for them. It owns the
// DashboardViewState the window draws from, turns the user's requests into refresh commands, and
// applies the backend's answers to the view state. It makes no backend calls itself and knows
// nothing of threads or widgets.
//
// What a card shows while refreshes are in flight:
// - Refreshing one card disables that card's control only; every other card stays usable.
// - Refresh-all (its control or F5) puts every card into Refreshing, with every card's control and
//   the refresh-all control disabled, until its answer arrives: a user sees the whole dashboard
//   reload, and cannot ask for a card that is being refreshed already. Refresh-all may start while
//   single cards are still refreshing.
// - A card leaves Refreshing only when no request that covers it is left in flight (its own or a
//   refresh-all). It then shows the answer that arrived last of those: Idle on success, Error with
//   the backend's message on failure. A failed refresh-all puts every card into Error with its
//   message. A refresh-all is one backend call with one answer, so that one message (which names
//   the recipients the backend could not reach) is what every card shows.
// - A card remembers when it last left Refreshing on a successful answer.
//
// Not thread-safe: a DashboardCards belongs to the thread that made it (the UI thread).
#ifndef DESKTOP_DASHBOARD_DASHBOARD_CARDS_H_
#define DESKTOP_DASHBOARD_DASHBOARD_CARDS_H_

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "refresh/refresh.h"

namespace desktop_dashboard {

struct CardSetup {
  std::string recipient_id;
  dashboard::RefreshControl control = dashboard::RefreshControl::Button;
};

class DashboardCards {
 public:
  // One Idle card per entry, in this order. Ids should differ; a repeated id shares one card.
  explicit DashboardCards(const std::vector<CardSetup>& cards);

  // The cards' ids in display order.
  const std::vector<std::string>& recipient_ids() const { return recipient_ids_; }

  // The view state the window draws from.
  const dashboard::DashboardViewState& view() const { return view_; }

  // The card of `recipient_id`; the card must exist.
  const dashboard::CardViewState& card(std::string_view recipient_id) const;

  // The card of `recipient_id`'s place in display order, or absent when there is no such card.
  std::optional<std::size_t> position(std::string_view recipient_id) const;

  // When the card last refreshed successfully; absent before its first success.
  std::optional<std::chrono::system_clock::time_point> last_refreshed(
      std::string_view recipient_id) const;

  // How many cards are Refreshing, and how many in Error.
  std::size_t refreshing_count() const;
  std::size_t failed_count() const;

  // When the last refresh-all answered successfully; absent before the first.
  std::optional<std::chrono::system_clock::time_point> last_refresh_all() const {
    return last_refresh_all_;
  }

  // True while a refresh-all is in flight.
  bool is_refresh_all_disabled() const { return refresh_all_in_flight_; }

  // The user pressed the control of `recipient_id`'s card. Returns the command to send, and marks
  // the card Refreshing; returns nothing (and changes nothing) when there is no such card, it
  // shows no control, or its control is disabled.
  std::optional<refresh::RefreshCommand> request_card_refresh(std::string_view recipient_id);

  // The user asked for refresh-all. Returns the All command and marks every card Refreshing;
  // returns nothing while a refresh-all is in flight.
  std::optional<refresh::RefreshCommand> request_refresh_all();

  // Applies the backend's answer to a command returned above, as it arrives at `now`. An answer
  // nothing is waiting for (an unknown recipient, or a second answer to one request) changes
  // nothing.
  void apply(const refresh::RefreshOutcome& outcome, std::chrono::system_clock::time_point now);

 private:
  struct InFlight {
    bool own_refresh = false;
    // The last answer that covered the card: absent for success, else the message.
    std::optional<std::string> last_error;
    std::optional<std::chrono::system_clock::time_point> last_refreshed;
    std::size_t position = 0;
  };

  // Shows the last answer on `recipient_id`'s card once nothing covering it is in flight.
  void settle(const std::string& recipient_id, InFlight& in_flight,
              std::chrono::system_clock::time_point now);
  std::size_t count(dashboard::RefreshState state) const;

  dashboard::DashboardViewState view_;
  std::vector<std::string> recipient_ids_;
  std::map<std::string, InFlight, std::less<>> in_flight_;
  bool refresh_all_in_flight_ = false;
  std::optional<std::chrono::system_clock::time_point> last_refresh_all_;
};

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_DASHBOARD_CARDS_H_
