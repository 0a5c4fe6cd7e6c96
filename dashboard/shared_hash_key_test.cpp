// The card map's entries are written by the dashboard library and read by its callers, each with
// its own inline copy of the table's code. Both must hash under the one process key, also when the
// dashboard and the text table are shared libraries; were each to draw a key, a card written by the
// library could not be found by the caller's lookups, and the other way round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/dashboard_view_state.h"

namespace dashboard {
namespace {

// Enough ids that a split key cannot hide behind a lucky bucket for every one of them.
std::vector<std::string> some_recipient_ids() {
  constexpr int kCount = 32;
  std::vector<std::string> ids;
  ids.reserve(kCount);
  for (int i = 0; i < kCount; ++i) ids.push_back("r-" + std::to_string(i));
  return ids;
}

TEST(SharedHashKeyTest, CardsTheLibraryWritesAreFoundByTheCallersLookups) {
  DashboardViewState state;
  for (const std::string& id : some_recipient_ids()) state.set_card_refreshing(id, true);

  for (const std::string& id : some_recipient_ids()) {
    EXPECT_NE(state.cards.find(id), nullptr) << id << " was hashed differently by the library";
  }
}

TEST(SharedHashKeyTest, CardsTheCallerWritesAreFoundByTheLibrary) {
  CardMap cards;
  for (const std::string& id : some_recipient_ids()) cards.try_emplace(id);

  for (const std::string& id : some_recipient_ids()) {
    EXPECT_NE(find_card(cards, id), nullptr) << id << " was hashed differently by the library";
  }
}

}  // namespace
}  // namespace dashboard
