// Drives random sequences of card operations on a DashboardViewState and checks every answer
// against a plain reference model that applies the rules of the card operations directly:
// get-or-create, refresh control stored unchanged, refreshing true makes the card Refreshing and
// clears its error message, false makes it Idle, lookups never create. The model is a
// std::unordered_map with std::hash, not the dashboard's hash; a hash map rather than a tree,
// because the fuzzer traces every key comparison and a tree makes many.
//
// The lookup of the id just used and the card count are compared after every operation; the whole
// table is walked on request, at the end, and every kWalkInterval operations if a setter ran since
// the last walk.
//
// The input is a stream of records, one operation each:
//   op byte o, then by o & 7:
//     0  set_card_refresh_control(id, RefreshControl((o >> 3) % 3))
//     1  set_card_refreshing(id, (o >> 3) & 1)
//     2  find_card(id); so do 6 and 7
//     3  plant field values on id's card, if it has one: a flags byte f, a byte for extra_value,
//        and, when f asks for them, a length byte and text for error_message and for extra_text.
//        Nothing in this program writes those fields, yet the setters must keep them (or, for
//        error_message, clear it on starting a refresh), so they are written through the card
//        find_card found.
//     4  create byte + 1 cards under fresh ids "bulk:N", alternating the two setters, so
//        that a short input grows the table many times; bulk creation stops at kBulkCardLimit
//        cards, which keeps the walks of a long input well inside the time limit
//     5  walk the whole table
//   followed by the operation's id (fuzz_input.h), for operations 0 to 3, 6 and 7.
//
// Of the card table's interface this uses only iteration over its entries (key() and value),
// size() and find_card.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "fuzz/fuzz_input.h"

namespace {

using dashboard::CardViewState;
using dashboard::DashboardViewState;
using dashboard::RefreshControl;
using dashboard::RefreshState;

constexpr std::size_t kWalkInterval = 16;
constexpr std::size_t kBulkCardLimit = 2048;

// The expected card of one id, and the number of the last walk that met its key.
struct ModelCard {
  CardViewState card;
  std::size_t last_walk = 0;
};

struct Model {
  std::unordered_map<std::string, ModelCard> cards;
  std::size_t walks = 0;
};

// The card the model expects for `id` must be exactly the card the view state holds, and the view
// state's queries must answer from its fields.
void check_card(const DashboardViewState& view, const Model& model, const std::string& id) {
  const CardViewState* card = dashboard::find_card(view.cards, id);
  const auto expected = model.cards.find(id);
  if (expected == model.cards.end()) {
    FUZZ_CHECK(card == nullptr);
  } else {
    const CardViewState& want = expected->second.card;
    FUZZ_CHECK(card != nullptr);
    FUZZ_CHECK(*card == want);
    FUZZ_CHECK(card->should_show_refresh_control() ==
               (want.refresh_control != RefreshControl::None));
    FUZZ_CHECK(card->is_refresh_disabled() == (want.refresh_state == RefreshState::Refreshing));
  }
  FUZZ_CHECK(view.cards.size() == model.cards.size());
}

// Every entry of the table is a card of the model with the same key and value, each key appears
// once, and no model card is missing.
void check_whole_table(const DashboardViewState& view, Model& model) {
  FUZZ_CHECK(view.cards.size() == model.cards.size());
  const std::size_t walk = ++model.walks;
  std::size_t entries = 0;
  for (const auto& entry : view.cards) {
    const auto expected = model.cards.find(entry.key());
    FUZZ_CHECK(expected != model.cards.end());
    FUZZ_CHECK(entry.value == expected->second.card);
    FUZZ_CHECK(expected->second.last_walk != walk);
    expected->second.last_walk = walk;
    ++entries;
  }
  FUZZ_CHECK(entries == model.cards.size());
}

void set_refresh_control(DashboardViewState& view, Model& model, const std::string& id,
                         RefreshControl value) {
  view.set_card_refresh_control(id, value);
  model.cards[id].card.refresh_control = value;
}

void set_refreshing(DashboardViewState& view, Model& model, const std::string& id,
                    bool refreshing) {
  view.set_card_refreshing(id, refreshing);
  CardViewState& card = model.cards[id].card;
  if (refreshing) {
    card.refresh_state = RefreshState::Refreshing;
    card.error_message.reset();
  } else {
    card.refresh_state = RefreshState::Idle;
  }
}

void plant_fields(DashboardViewState& view, Model& model, const std::string& id,
                  fuzz::ByteReader& input) {
  const std::uint8_t flags = input.byte();
  CardViewState planted;
  planted.refresh_state = static_cast<RefreshState>(flags % 3);
  planted.extra_value = input.byte();
  planted.extra_flag = (flags & 0x04) != 0;
  if ((flags & 0x08) != 0) planted.error_message = input.text(input.byte());
  if ((flags & 0x10) != 0) planted.extra_text = input.text(input.byte());

  // A mutable lookup of the view state's own map: the application may change a card in place.
  dashboard::CardMap::Entry* found = view.cards.find(id);
  const auto expected = model.cards.find(id);
  FUZZ_CHECK((found == nullptr) == (expected == model.cards.end()));
  if (found == nullptr) return;
  for (CardViewState* target : {&found->value, &expected->second.card}) {
    target->refresh_state = planted.refresh_state;
    target->error_message = planted.error_message;
    target->extra_value = planted.extra_value;
    target->extra_flag = planted.extra_flag;
    target->extra_text = planted.extra_text;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  fuzz::IdSource ids;
  DashboardViewState view;
  Model model;
  std::size_t bulk_ids = 0;
  // The periodic walk is skipped while no setter has run since the last one; an explicit walk
  // always runs, so a lookup that changed the table would still show.
  bool walked_since_change = false;

  for (std::size_t operation = 1; !input.empty(); ++operation) {
    const std::uint8_t op = input.byte();
    switch (op & 7) {
      case 0: {
        const std::string id = ids.next(input);
        set_refresh_control(view, model, id, static_cast<RefreshControl>((op >> 3) % 3));
        walked_since_change = false;
        check_card(view, model, id);
        break;
      }
      case 1: {
        const std::string id = ids.next(input);
        set_refreshing(view, model, id, ((op >> 3) & 1) != 0);
        walked_since_change = false;
        check_card(view, model, id);
        break;
      }
      case 2:
      case 6:
      case 7: {
        const std::string id = ids.next(input);
        check_card(view, model, id);
        break;
      }
      case 3: {
        const std::string id = ids.next(input);
        plant_fields(view, model, id, input);
        walked_since_change = false;
        check_card(view, model, id);
        break;
      }
      case 4: {
        const std::size_t count = std::size_t{input.byte()} + 1;
        for (std::size_t i = 0; i < count && model.cards.size() < kBulkCardLimit; ++i) {
          const std::string id = "bulk:" + std::to_string(bulk_ids++);
          if (i % 2 == 0) {
            set_refresh_control(view, model, id, static_cast<RefreshControl>(i % 3));
          } else {
            set_refreshing(view, model, id, i % 4 == 1);
          }
          check_card(view, model, id);
        }
        walked_since_change = false;
        break;
      }
      default:
        check_whole_table(view, model);
        walked_since_change = true;
        break;
    }
    if (operation % kWalkInterval == 0 && !walked_since_change) {
      check_whole_table(view, model);
      walked_since_change = true;
    }
  }
  check_whole_table(view, model);
  return 0;
}
