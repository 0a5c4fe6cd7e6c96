// An application's uses of the card operations and of a text table, compiled against the installed
// package by check_inlined_calls.sh, which reads its object code for calls that the headers mean
// to be inlined. Each use is a function of its own with external linkage, so that each is compiled
// and kept; some make several calls, as an application's code does.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard/dashboard_view_state.h"
#include "text_table/text_table.h"

using dashboard::DashboardViewState;
using dashboard::RefreshControl;

void refresh_started(DashboardViewState& view, std::string_view id) {
  view.set_card_refreshing(id, true);
}

void refresh_ended(DashboardViewState& view, std::string_view id) {
  view.set_card_refreshing(id, false);
}

void refresh_failed(DashboardViewState& view, std::string_view id, std::string message) {
  view.set_card_refresh_failed(id, std::move(message));
}

void refresh_all(DashboardViewState& view, const std::vector<std::string>& ids,
                 RefreshControl control) {
  for (const std::string& id : ids) view.set_card_refresh_control(id, control);
  for (const std::string& id : ids) view.set_card_refreshing(id, true);
}

bool is_refresh_disabled(const DashboardViewState& view, std::string_view id) {
  const dashboard::CardViewState* card = dashboard::find_card(view.cards, id);
  return card != nullptr && card->is_refresh_disabled();
}

std::size_t most_frequent_count(const std::vector<std::string>& words) {
  text_table::TextMap<std::size_t> counts;
  std::size_t most = 0;
  for (const std::string& word : words) {
    std::size_t& count =
        counts.try_emplace(text_table::TextMap<std::size_t>::HashedKey(counts, word)).first.value;
    most = std::max(most, ++count);
  }
  const auto* the = counts.find("the");
  return the == nullptr ? most : most + the->value;
}
