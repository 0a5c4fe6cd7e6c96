// Cards written by one binary of a program and read by another: the test writes and reads cards in
// its own code, and a shared module of its own (hash_key_test_module.h) does the same with its own
// copy of the card operations and the table. Every binary must hash under the one process key,
// with static libraries as with shared ones; were a library or a translation unit to draw a key of
// its own, a card written on one side could not be found from the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/dashboard_view_state.h"
#include "dashboard/hash_key_test_module.h"
#include "text_table/text_hash.h"

namespace dashboard {
namespace {

// Enough ids that a split key cannot hide behind a lucky bucket for every one of them, and enough
// that the table grows several times on the writer's side.
std::vector<std::string> some_recipient_ids() {
  constexpr int kCount = 32;
  std::vector<std::string> ids;
  ids.reserve(kCount);
  for (int i = 0; i < kCount; ++i) ids.push_back("r-" + std::to_string(i));
  return ids;
}

TEST(SharedHashKeyTest, TheModuleRunsItsOwnCopyOfTheCardCode) {
  // Without this the other tests could pass with both sides running the test's code.
  EXPECT_NE(hash_key_test_module::find_card_in_module(), &find_card);
}

TEST(SharedHashKeyTest, BothHashesAreTheSameInTheModuleAndHere) {
  for (const std::string& id : some_recipient_ids()) {
    const hash_key_test_module::Hashes there = hash_key_test_module::hashes_in_module(id);
    EXPECT_EQ(there.fast, text_table::TextHash::fast(id)) << id << ": the fast key differs";
    EXPECT_EQ(there.keyed, text_table::TextHash::keyed(id)) << id << ": the keyed key differs";
  }
}

TEST(SharedHashKeyTest, CardsTheModuleWritesAreFoundHere) {
  DashboardViewState state;
  hash_key_test_module::set_cards_refreshing(state, some_recipient_ids());
  ASSERT_EQ(state.cards.size(), some_recipient_ids().size());

  for (const std::string& id : some_recipient_ids()) {
    const CardViewState* card = find_card(state.cards, id);
    ASSERT_NE(card, nullptr) << id << " was written under another key by the module";
    EXPECT_TRUE(card->is_refresh_disabled()) << id;
  }
}

TEST(SharedHashKeyTest, CardsWrittenHereAreFoundByTheModule) {
  DashboardViewState state;
  for (const std::string& id : some_recipient_ids()) state.set_card_refreshing(id, true);

  EXPECT_EQ(hash_key_test_module::ids_found(state.cards, some_recipient_ids()),
            some_recipient_ids())
      << "the module hashes under another key";
}

TEST(SharedHashKeyTest, CardsTheModuleAddsToATableWrittenHereAreFoundOnBothSides) {
  // Both sides insert into one table, so each side's entries sit where the other side's probes
  // look only if both place them under the same hash.
  const std::vector<std::string> ids = some_recipient_ids();
  const std::vector<std::string> here(ids.begin(), ids.begin() + 16);
  const std::vector<std::string> there(ids.begin() + 16, ids.end());
  DashboardViewState state;
  for (const std::string& id : here) state.set_card_refreshing(id, true);
  hash_key_test_module::set_cards_refreshing(state, there);

  EXPECT_EQ(state.cards.size(), ids.size()) << "an id was inserted twice under two hashes";
  EXPECT_EQ(hash_key_test_module::ids_found(state.cards, ids), ids);
  for (const std::string& id : ids) EXPECT_NE(find_card(state.cards, id), nullptr) << id;
}

}  // namespace
}  // namespace dashboard
