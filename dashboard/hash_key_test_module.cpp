/*
 * Runs card writes, card lookups and text hashing inside the module's binary on data the caller
 * owns, so that their results can be compared with the caller's own.
 */
#include "dashboard/hash_key_test_module.h"

#include "text_table/text_hash.h"

namespace dashboard::hash_key_test_module {

void set_cards_refreshing(DashboardViewState& state, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) state.set_card_refreshing(id, true);
}

std::vector<std::string> ids_found(const CardMap& cards, const std::vector<std::string>& ids) {
  std::vector<std::string> found;
  for (const std::string& id : ids) {
    // An id given twice is returned twice; a missing one is left out.
    if (find_card(cards, id) != nullptr) found.push_back(id);
  }
  return found;
}

Hashes hashes_in_module(std::string_view text) {
  return {text_table::TextHash::fast(text), text_table::TextHash::keyed(text)};
}

FindCard find_card_in_module() { return &find_card; }

}  // namespace dashboard::hash_key_test_module
