// DashboardViewState: the dashboard's whole in-memory view model, and the operations on its cards.
//
// A view state is a plain value with a single owner, held by value and moved, never copied. Every
// part sits inline; every map and set is a text_table::TextMap or TextSet
// (text_table/text_table.h). A fresh view state holds no heap storage at all: storage is taken only
// when the first card arrives.
//
// A view state belongs to one thread at a time. Setters need exclusive access; lookups and the
// card queries need only shared access, and any number of card references may be held while no
// setter runs. A setter may move every card, so a card reference is valid only until the next
// setter call on the same view state.
#ifndef DASHBOARD_DASHBOARD_VIEW_STATE_H_
#define DASHBOARD_DASHBOARD_VIEW_STATE_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dashboard/abi_namespace.h"
#include "dashboard/card_view_state.h"
#include "text_table/text_table.h"

namespace dashboard {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

// A section's choice among at least three alternatives; Default is the fresh value.
enum class SectionChoice : std::uint8_t {
  First = 0,
  Second = 1,
  Default = 2,
};

// One section of the dashboard. This program only builds and releases sections.
struct SectionViewState {
  friend bool operator==(const SectionViewState&, const SectionViewState&) = default;

  std::string text;
  text_table::TextSet first_set;
  text_table::TextSet second_set;
  SectionChoice choice = SectionChoice::Default;
  std::optional<std::string> optional_text;
  bool flag = false;
};

// Whole seconds and the nanoseconds below them; a point on a clock or a span of time.
struct TimeValue {
  friend bool operator==(const TimeValue&, const TimeValue&) = default;

  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // always below 1'000'000'000
};

// The dashboard's four sections, with a flag and an optional time.
struct SectionGroup {
  static constexpr std::size_t kSectionCount = 4;

  bool flag = false;
  std::array<SectionViewState, kSectionCount> sections;
  std::optional<TimeValue> time;
};

// A 16-byte plain value that owns no storage.
struct AuxiliaryValue {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};
static_assert(sizeof(AuxiliaryValue) == 16);

struct AuxiliaryState {
  text_table::TextMap<AuxiliaryValue> values;
  std::optional<std::filesystem::path> path;
};

// Cards by recipient id. Ids compare byte for byte; the empty text is an id like any other.
using CardMap = text_table::TextMap<CardViewState>;

class DashboardViewState {
 public:
  // A fresh view state: no cards, four fresh sections, everything else at its default.
  DashboardViewState() = default;

  DashboardViewState(const DashboardViewState&) = delete;
  DashboardViewState& operator=(const DashboardViewState&) = delete;
  DashboardViewState(DashboardViewState&&) noexcept = default;
  DashboardViewState& operator=(DashboardViewState&&) noexcept = default;
  ~DashboardViewState() = default;

  // Sets the refresh control of `recipient_id`'s card, creating the card with its defaults when the
  // recipient has none. Changes no other field. Running out of memory ends the process.
  void set_card_refresh_control(std::string_view recipient_id, RefreshControl value) noexcept;

  // Marks `recipient_id`'s card Refreshing (true) or Idle (false), creating the card with its
  // defaults when the recipient has none. Starting a refresh also clears the card's error message;
  // ending one keeps it. Changes no other card. Running out of memory ends the process.
  void set_card_refreshing(std::string_view recipient_id, bool refreshing) noexcept;

  // Puts `recipient_id`'s card into Error with `message` as its error message (any text, the empty
  // text included, stored byte for byte), creating the card with its defaults when the recipient
  // has none. This is how a failed refresh reaches its card; starting the next refresh clears the
  // message again. Changes no other field and no other card. Running out of memory ends the
  // process.
  void set_card_refresh_failed(std::string_view recipient_id, std::string message) noexcept;

  CardMap cards;
  SectionGroup section_group;
  AuxiliaryState auxiliary;

 private:
  CardViewState& card_for(std::string_view recipient_id);
};

// The card of `recipient_id` in `cards`, or null. Never creates a card, copies nothing and
// allocates nothing.
const CardViewState* find_card(const CardMap& cards, std::string_view recipient_id);

// What set_card_refreshing and set_card_refresh_failed do to the card once they have found it, for
// callers that hold the card already (session::RefreshSession): one copy of each card rule.
void mark_card_refreshing(CardViewState& card, bool refreshing) noexcept;
void mark_card_refresh_failed(CardViewState& card, std::string message) noexcept;

// Defined here, below the interface, so that the card operations inline into their callers: each
// is a few instructions around one table search, and none of them is in the library's compiled
// code (docs/benchmarks.md measures them). Each is always inlined: without that, an application
// that calls more than one setter gets card_for as a call of its own (both compilers), and one
// that calls find_card gets a call of that (clang 14); docs/benchmarks.md, "Inlined in every
// binary", has the rows.

// Get-or-create. The id is copied into a new owned key once per call, before the search, and
// hashed once: the key hashes the caller's bytes, which are the copy's, so that hashing need not
// wait for the copy to land. try_emplace then searches once. On a hit the copy is released and the
// entry keeps its original key; on a miss the copy becomes the new entry's key, the card is
// default-built, and the insertion reuses the hash (which may grow the table and move every card).
[[gnu::always_inline]] inline CardViewState& DashboardViewState::card_for(
    std::string_view recipient_id) {
  return cards.try_emplace(CardMap::HashedKey(cards, recipient_id)).first.value;
}

[[gnu::always_inline]] inline void DashboardViewState::set_card_refresh_control(
    std::string_view recipient_id, RefreshControl value) noexcept {
  card_for(recipient_id).refresh_control = value;
}

inline void mark_card_refreshing(CardViewState& card, bool refreshing) noexcept {
  if (refreshing) {
    card.refresh_state = RefreshState::Refreshing;
    card.error_message.reset();
  } else {
    card.refresh_state = RefreshState::Idle;
  }
}

inline void mark_card_refresh_failed(CardViewState& card, std::string message) noexcept {
  card.refresh_state = RefreshState::Error;
  card.error_message = std::move(message);
}

[[gnu::always_inline]] inline void DashboardViewState::set_card_refreshing(
    std::string_view recipient_id, bool refreshing) noexcept {
  mark_card_refreshing(card_for(recipient_id), refreshing);
}

[[gnu::always_inline]] inline void DashboardViewState::set_card_refresh_failed(
    std::string_view recipient_id, std::string message) noexcept {
  mark_card_refresh_failed(card_for(recipient_id), std::move(message));
}

[[gnu::always_inline]] inline const CardViewState* find_card(const CardMap& cards,
                                                             std::string_view recipient_id) {
  const CardMap::Entry* entry = cards.find(recipient_id);
  return entry == nullptr ? nullptr : &entry->value;
}

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace dashboard

#endif  // DASHBOARD_DASHBOARD_VIEW_STATE_H_
