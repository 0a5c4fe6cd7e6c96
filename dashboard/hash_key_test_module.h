// Test-only: card operations compiled into a shared module of their own, so that a test can write
// cards from one binary and read them from another (shared_hash_key_test.cpp). The module is built
// with hidden visibility, so every inline function of the card operations and the table it
// instantiates is the module's own copy; only these entry points and what it does not define
// itself (the text table's process keys) cross into the test's binary.
#ifndef DASHBOARD_HASH_KEY_TEST_MODULE_H_
#define DASHBOARD_HASH_KEY_TEST_MODULE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/dashboard_view_state.h"

#define HASH_KEY_TEST_MODULE_API [[gnu::visibility("default")]]

namespace dashboard::hash_key_test_module {

// Marks the card of each of `ids` Refreshing in `state`, creating the cards, with the module's
// copy of set_card_refreshing.
HASH_KEY_TEST_MODULE_API void set_cards_refreshing(DashboardViewState& state,
                                                   const std::vector<std::string>& ids);

// The ids among `ids` whose card find_card, as the module compiled it, finds in `cards`, in the
// order given.
HASH_KEY_TEST_MODULE_API std::vector<std::string> ids_found(const CardMap& cards,
                                                            const std::vector<std::string>& ids);

// The fast and the keyed hash of `text` as the module's copy of text_table::TextHash computes
// them. A table uses the keyed one only once ids pile up under the fast one, which the card ids
// of a test do not, so the test compares the hashes themselves.
struct Hashes {
  std::size_t fast;
  std::size_t keyed;
};
HASH_KEY_TEST_MODULE_API Hashes hashes_in_module(std::string_view text);

// The address of the module's own find_card, for the test to see that the module's card code is
// not the test's.
using FindCard = const CardViewState* (*)(const CardMap&, std::string_view);
HASH_KEY_TEST_MODULE_API FindCard find_card_in_module();

}  // namespace dashboard::hash_key_test_module

#endif  // DASHBOARD_HASH_KEY_TEST_MODULE_H_
