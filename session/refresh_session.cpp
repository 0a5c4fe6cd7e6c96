#include "session/refresh_session.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace session {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

using dashboard::RefreshState;

namespace {

// The walks over every card (a refresh-all's start and end) write each card's view state, which
// sits in its entry wherever the table placed it by its hash, so that cards in the records' order
// touch cache lines in no order at all. Each walk asks for the entry this many cards ahead while it
// handles the current one, so that the loads overlap instead of waiting one by one.
constexpr std::size_t kFetchAhead = 16;

// Asks the processor to start loading `address`'s cache line to write it; no effect on the
// program. always_inline, as text_map.h's prefetch: g++ drops a fetch in a helper of its own.
[[gnu::always_inline]] inline void fetch_for_writing(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 1);
#else
  static_cast<void>(address);
#endif
}

// Where an entry address goes in the index of positions: a multiplicative hash of the address,
// whose top 32 bits scaled to the index's size give the home slot, and whose 8 bits below them
// tag the slot that holds its position, so that a search passes over the other positions in its
// way without loading their records. An index slot holds the tag above the 23 bits of the
// position; a free one, kAllCards, has its top bit set, which no tag has.
struct IndexPlace {
  std::size_t home;
  std::uint32_t tagged;  // the tag, shifted to where the slot holds it
};

constexpr int kPositionBits = 23;
constexpr std::uint32_t kPositionMask = (std::uint32_t{1} << kPositionBits) - 1;

IndexPlace index_place(const void* entry, std::size_t size) {
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry));
  const std::uint64_t hash = address * 0x9e37'79b9'7f4a'7c15U;
  return {static_cast<std::size_t>(((hash >> 32) * size) >> 32),
          static_cast<std::uint32_t>((hash >> 24) & 0xff) << kPositionBits};
}

// `now` + `timeout`, or absent when that is past the clock's range or the timeout is kNoTimeout.
std::optional<TimePoint> deadline_after(TimePoint now, std::chrono::milliseconds timeout) {
  constexpr auto kLongest =
      std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::duration::max());
  // Tested before the cast below, which could overflow for a longer timeout.
  if (timeout >= kLongest) return std::nullopt;
  const auto wait = std::chrono::duration_cast<TimePoint::duration>(timeout);
  // Compares against the room left before the maximum, because computing `now + wait` first could
  // itself overflow.
  if (now > TimePoint::max() - wait) return std::nullopt;
  return now + wait;
}

// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest deadline there. Equal times go by sequence: of two requests due at the same moment, the
// one issued first expires first.
bool later(const auto& left, const auto& right) {
  return std::tie(left.at, left.sequence) > std::tie(right.at, right.sequence);
}

}  // namespace

std::string_view to_string(Refusal refusal) {
  switch (refusal) {
    case Refusal::NoSuchCard:
      return "there is no such card";
    case Refusal::NoRefreshControl:
      return "the card shows no refresh control";
    case Refusal::RefreshDisabled:
      return "the card is refreshing already";
    case Refusal::RefreshAllInFlight:
      return "a refresh of every card is in flight already";
  }
  return "unknown refusal";
}

std::string_view to_string(CardMove move) {
  switch (move) {
    case CardMove::Request:
      return "request";
    case CardMove::RefreshAll:
      return "refresh-all";
    case CardMove::EndStillCovered:
      return "end, still covered";
    case CardMove::EndWithSuccess:
      return "end with success";
    case CardMove::EndWithFailure:
      return "end with failure";
    case CardMove::EndWithoutOutcome:
      return "end without outcome";
  }
  return "unknown move";
}

std::string_view to_string(RequestEnd end) {
  switch (end) {
    case RequestEnd::Succeeded:
      return "succeeded";
    case RequestEnd::Failed:
      return "failed";
    case RequestEnd::Expired:
      return "expired";
    case RequestEnd::Cancelled:
      return "cancelled";
  }
  return "unknown end";
}

std::string_view to_string(ViewCause cause) {
  switch (cause) {
    case ViewCause::None:
      return "none";
    case ViewCause::Request:
      return "request";
    case ViewCause::RefreshAll:
      return "refresh-all";
    case ViewCause::Deadline:
      return "deadline";
    case ViewCause::Cancel:
      return "cancel";
  }
  return "unknown cause";
}

namespace {

// A tag for a new session that no other session of the process has (until 2^32 sessions were made,
// when tags start over, skipping 0). Sessions are made on any thread, hence the atomic.
std::uint32_t new_tag() noexcept {
  static std::atomic<std::uint32_t> next{1};
  std::uint32_t tag = next.fetch_add(1, std::memory_order_relaxed);
  while (tag == 0) tag = next.fetch_add(1, std::memory_order_relaxed);
  return tag;
}

}  // namespace

RefreshSession::RefreshSession() noexcept : tag_(new_tag()) {}

RefreshSession::RefreshSession(std::span<const CardSetup> cards) : RefreshSession() {
  std::vector<const std::string*> order;
  order.reserve(cards.size());
  for (const CardSetup& setup : cards) {
    const std::size_t before = view_.cards.size();
    view_.set_card_refresh_control(setup.recipient_id, setup.control);
    if (view_.cards.size() != before) order.push_back(&setup.recipient_id);
  }
  // Every card is in the table now, so its entry stays where it is for the session's life.
  records_.resize(order.size());
  for (std::size_t position = 0; position < order.size(); ++position) {
    records_[position].entry = view_.cards.find(*order[position]);
  }
  build_index();
  // A repeated id's later setup decides its last success, as it decides its control.
  for (const CardSetup& setup : cards) {
    set_last_success(records_[position_of(*view_.cards.find(setup.recipient_id))],
                     setup.last_success);
  }
}

RefreshSession::RefreshSession(RefreshSession&& other) noexcept : RefreshSession() {
  take_from(other);
}

RefreshSession& RefreshSession::operator=(RefreshSession&& other) noexcept {
  if (this != &other) take_from(other);
  return *this;
}

RefreshSession::~RefreshSession() = default;

void RefreshSession::take_from(RefreshSession& other) noexcept {
  view_ = std::move(other.view_);
  records_ = std::move(other.records_);
  index_ = std::move(other.index_);
  spells_ = std::move(other.spells_);
  free_spells_ = std::move(other.free_spells_);
  slots_ = std::move(other.slots_);
  free_slots_ = std::move(other.free_slots_);
  deadlines_ = std::move(other.deadlines_);
  newest_deadline_ = other.newest_deadline_;
  all_slot_ = other.all_slot_;
  all_failure_message_ = std::move(other.all_failure_message_);
  next_sequence_ = other.next_sequence_;
  tag_ = other.tag_;
  in_flight_count_ = other.in_flight_count_;
  refreshing_count_ = other.refreshing_count_;
  failed_count_ = other.failed_count_;
  last_refresh_all_success_ = other.last_refresh_all_success_;
  ended_.clear();
  changed_cards_.clear();
  every_card_changed_ = false;
  move_observer_ = other.move_observer_;
  move_context_ = other.move_context_;
  // The other is left as a new session without cards, under a tag of its own.
  other.view_ = dashboard::DashboardViewState();
  other.records_.clear();
  other.index_.clear();
  other.spells_.clear();
  other.free_spells_.clear();
  other.slots_.clear();
  other.free_slots_.clear();
  other.deadlines_.clear();
  other.newest_deadline_.slot = kNoSlot;
  other.all_slot_.reset();
  other.all_failure_message_.clear();
  other.next_sequence_ = 1;
  other.tag_ = new_tag();
  other.in_flight_count_ = 0;
  other.refreshing_count_ = 0;
  other.failed_count_ = 0;
  other.last_refresh_all_success_.reset();
  other.ended_.clear();
  other.changed_cards_.clear();
  other.every_card_changed_ = false;
}

RefreshSession RefreshSession::clone() const {
  RefreshSession copy;
  copy.view_.cards = view_.cards;
  copy.records_ = records_;
  for (CardRecord& card : copy.records_) card.entry = copy.view_.cards.find(card.entry->key());
  copy.build_index();
  copy.spells_ = spells_;
  copy.free_spells_ = free_spells_;
  copy.slots_ = slots_;
  copy.free_slots_ = free_slots_;
  copy.deadlines_ = deadlines_;
  copy.newest_deadline_ = newest_deadline_;
  copy.all_slot_ = all_slot_;
  copy.all_failure_message_ = all_failure_message_;
  copy.next_sequence_ = next_sequence_;
  copy.tag_ = tag_;
  copy.in_flight_count_ = in_flight_count_;
  copy.refreshing_count_ = refreshing_count_;
  copy.failed_count_ = failed_count_;
  copy.last_refresh_all_success_ = last_refresh_all_success_;
  copy.move_observer_ = move_observer_;
  copy.move_context_ = move_context_;
  return copy;
}

void RefreshSession::build_index() {
  // At most 8/9 full, and never full, so that every probe ends soon.
  const std::size_t size = records_.size() + std::max<std::size_t>(records_.size() / 8, 1);
  index_.assign(size, kAllCards);
  for (std::uint32_t position = 0; position < records_.size(); ++position) {
    const IndexPlace place = index_place(records_[position].entry, size);
    std::size_t slot = place.home;
    while (index_[slot] != kAllCards) slot = slot + 1 == size ? 0 : slot + 1;
    index_[slot] = place.tagged | position;
  }
}

std::optional<std::size_t> RefreshSession::add_card(const CardSetup& setup,
                                                    std::optional<std::size_t> position) {
  if (view_.cards.find(setup.recipient_id) != nullptr) return std::nullopt;
  const auto at =
      static_cast<std::uint32_t>(position ? std::min(*position, records_.size()) : records_.size());
  rebuild_cards(kAllCards, &setup, at);
  // The cards from its position on moved one up, and their requests with them.
  shift_requests(at, 1);
  return at;
}

void RefreshSession::shift_requests(std::uint32_t first, int by) noexcept {
  for (Slot& slot : slots_) {
    if (slot.sequence != 0 && slot.card != kAllCards && slot.card >= first) {
      slot.card = static_cast<std::uint32_t>(static_cast<int>(slot.card) + by);
    }
  }
}

std::optional<std::size_t> RefreshSession::remove_card(std::string_view recipient_id) {
  const std::optional<std::size_t> found = position(recipient_id);
  if (!found) return std::nullopt;
  const auto removed = static_cast<std::uint32_t>(*found);
  CardRecord& card = records_[removed];
  if (card.own_slot != kNoSlot) free_slot(card.own_slot);
  const RefreshState state = card.entry->value.refresh_state;
  refreshing_count_ -= state == RefreshState::Refreshing ? 1 : 0;
  failed_count_ -= state == RefreshState::Error ? 1 : 0;
  if (card.spell != 0) {
    spells_[card.spell - 1] = Spell{};
    free_spells_.push_back(card.spell - 1);
  }
  rebuild_cards(removed, nullptr, 0);
  // The requests of the cards after it follow them one position down.
  shift_requests(removed + 1, -1);
  return removed;
}

void RefreshSession::rebuild_cards(std::uint32_t removed, const CardSetup* added,
                                   std::uint32_t added_at) {
  // The table has no single-entry removal, and an insertion may move every entry, so the cards go
  // into a new table, sized once so that it never grows, and the records are pointed at the new
  // entries. The old table is walked in its own order rather than the records in position order:
  // a key's home in the new table is where it was in the old one (the same hash, and as many
  // groups but across a growth), so both tables are read and written from start to end instead of
  // at random.
  const Entry* const skipped = removed == kAllCards ? nullptr : records_[removed].entry;
  // Each old entry's position, by its slot: the table keeps its entries inline in one array, so
  // an entry's distance from the lowest of them is its slot's. Filled from the records in position
  // order, which writes at random but reads nothing at random, where finding each entry's record
  // through the index as the table is walked would read two places at random.
  const Entry* lowest = nullptr;
  const Entry* highest = nullptr;
  for (const CardRecord& card : records_) {
    if (lowest == nullptr || std::less<>()(card.entry, lowest)) lowest = card.entry;
    if (highest == nullptr || std::less<>()(highest, card.entry)) highest = card.entry;
  }
  const auto slot_in_old = [lowest](const Entry& entry) {
    return static_cast<std::size_t>(&entry - lowest);
  };
  const std::unique_ptr<std::uint32_t[]> position_by_slot(
      new std::uint32_t[lowest == nullptr ? 1 : slot_in_old(*highest) + 1]);
  for (std::uint32_t position = 0; position < records_.size(); ++position) {
    position_by_slot[slot_in_old(*records_[position].entry)] = position;
  }
  dashboard::CardMap cards;
  cards.reserve(view_.cards.size() + (added != nullptr ? 1 : 0) - (skipped != nullptr ? 1 : 0));
  const Entry* made_first = nullptr;
  const Entry* made_first_at = nullptr;
  for (Entry& entry : view_.cards) {
    if (&entry == skipped) continue;
    Entry& made = cards.try_emplace(std::string(entry.key()), std::move(entry.value)).first;
    records_[position_by_slot[slot_in_old(entry)]].entry = &made;
    if (made_first == nullptr) {
      made_first = &entry;
      made_first_at = &made;
    }
  }
  if (added != nullptr) {
    dashboard::CardViewState fresh;
    fresh.refresh_control = added->control;
    cards.try_emplace(added->recipient_id, std::move(fresh));
  }
  // An insertion into room the table has moves no entry, but for one that moves the table to its
  // keyed hash (ids that collide), which moves every entry into a new block, once in the table's
  // life (text_map.h). So the entry made first, still where it was made, shows that none moved;
  // else every card's entry is searched for by its id, which the old entries still hold.
  if (made_first != nullptr && cards.find(made_first->key()) != made_first_at) [[unlikely]] {
    for (const Entry& entry : view_.cards) {
      if (&entry != skipped) {
        records_[position_by_slot[slot_in_old(entry)]].entry = cards.find(entry.key());
      }
    }
  }
  if (skipped != nullptr) records_.erase(records_.begin() + removed);
  if (added != nullptr) {
    // Grown by a sixteenth rather than doubled, so that a session that has had a card added still
    // holds at most 32 bytes a card.
    if (records_.size() == records_.capacity()) records_.reserve(records_.size() * 17 / 16 + 1);
    CardRecord& fresh = *records_.emplace(records_.begin() + added_at);
    fresh.entry = cards.find(added->recipient_id);
    set_last_success(fresh, added->last_success);
  }
  view_.cards = std::move(cards);
  build_index();
}

void RefreshSession::set_last_success(CardRecord& card, std::optional<TimePoint> when) noexcept {
  card.has_success = when ? 1 : 0;
  card.last_success = when.value_or(TimePoint{});
}

std::uint32_t RefreshSession::position_of(const Entry& entry) const noexcept {
  const std::size_t size = index_.size();
  const IndexPlace place = index_place(&entry, size);
  for (std::size_t slot = place.home;; slot = slot + 1 == size ? 0 : slot + 1) {
    const std::uint32_t held = index_[slot];
    if ((held & ~kPositionMask) == place.tagged && records_[held & kPositionMask].entry == &entry) {
      return held & kPositionMask;
    }
  }
}

std::optional<std::size_t> RefreshSession::position(std::string_view recipient_id) const noexcept {
  const Entry* entry = view_.cards.find(recipient_id);
  if (entry == nullptr) return std::nullopt;
  return position_of(*entry);
}

const std::string& RefreshSession::recipient_id(std::size_t position) const noexcept {
  return records_[position].entry->key();
}

const dashboard::CardViewState& RefreshSession::card(std::size_t position) const noexcept {
  return records_[position].entry->value;
}

std::string_view RefreshSession::message(std::size_t position) const noexcept {
  const CardRecord& card = records_[position];
  const dashboard::CardViewState& view = card.entry->value;
  if (view.refresh_state != RefreshState::Error) return {};
  if (card.shows_all_failure != 0) return all_failure_message_;
  return view.error_message ? std::string_view(*view.error_message) : std::string_view();
}

ViewCause RefreshSession::cause(std::size_t position) const noexcept {
  return static_cast<ViewCause>(records_[position].cause);
}

std::optional<RefreshState> RefreshSession::state_before_spell(
    std::size_t position) const noexcept {
  const CardRecord& card = records_[position];
  if (card.entry->value.refresh_state != RefreshState::Refreshing) return std::nullopt;
  return card.error_before_spell != 0 ? RefreshState::Error : RefreshState::Idle;
}

std::optional<TimePoint> RefreshSession::last_success(std::size_t position) const noexcept {
  const CardRecord& card = records_[position];
  if (card.has_success == 0) return std::nullopt;
  return card.last_success;
}

std::optional<Ticket> RefreshSession::own_request(std::size_t position) const noexcept {
  const std::uint32_t slot = records_[position].own_slot;
  if (slot == kNoSlot) return std::nullopt;
  return Ticket{slots_[slot].sequence, slot, tag_};
}

std::optional<Ticket> RefreshSession::refresh_all_request() const noexcept {
  if (!all_slot_) return std::nullopt;
  return Ticket{slots_[*all_slot_].sequence, *all_slot_, tag_};
}

std::optional<std::size_t> RefreshSession::card_of(Ticket ticket) const noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot || slots_[*slot].card == kAllCards) return std::nullopt;
  return slots_[*slot].card;
}

// A card's request and its answer are the session's hot path: each is compiled as one body, its
// helpers inlined (docs/benchmarks.md, "Refresh sessions").
// The result's variant is set only to the alternative it then reads, so its bad_variant_access
// cannot come, and running out of memory ends the process.
// NOLINTNEXTLINE(bugprone-exception-escape)
[[gnu::flatten]] RequestResult RefreshSession::request(std::string_view recipient_id, TimePoint now,
                                                       std::chrono::milliseconds timeout) noexcept {
  // Every path returns `result`, so that it is built where the caller receives it and the id is
  // copied once, into the command; a Request made and then moved would copy it twice more.
  RequestResult result(Refusal::NoSuchCard);
  Entry* entry = view_.cards.find(recipient_id);
  if (entry == nullptr) return result;
  if (!entry->value.should_show_refresh_control()) {
    result = Refusal::NoRefreshControl;
    return result;
  }
  if (entry->value.is_refresh_disabled()) {
    result = Refusal::RefreshDisabled;
    return result;
  }
  const std::uint32_t position = position_of(*entry);
  CardRecord& card = records_[position];
  start_spell(card, ViewCause::Request);
  Request& accepted = result.emplace<Request>();
  accepted.ticket = issue(position, now, timeout);
  card.own_slot = accepted.ticket.slot;
  std::get_if<refresh::Recipient>(&accepted.command)->recipient_id.assign(entry->key());
  return result;
}

RequestResult RefreshSession::request_all(TimePoint now,
                                          std::chrono::milliseconds timeout) noexcept {
  if (all_slot_) return Refusal::RefreshAllInFlight;
  for (std::size_t position = 0; position < records_.size(); ++position) {
    if (position + kFetchAhead < records_.size()) {
      fetch_for_writing(&records_[position + kFetchAhead].entry->value);
    }
    CardRecord& card = records_[position];
    card.covered_by_all = 1;
    if (card.own_slot == kNoSlot) {
      start_spell(card, ViewCause::RefreshAll);
    } else {
      note_move(RefreshState::Refreshing, CardMove::RefreshAll, RefreshState::Refreshing);
    }
  }
  const Ticket ticket = issue(kAllCards, now, timeout);
  all_slot_ = ticket.slot;
  return Request{ticket, refresh::All{}};
}

Ticket RefreshSession::issue(std::uint32_t card, TimePoint now, std::chrono::milliseconds timeout) {
  timeout = std::max(timeout, std::chrono::milliseconds::zero());
  std::uint32_t slot;
  if (free_slots_.empty()) {
    slot = new_slot();
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
  }
  const std::uint64_t sequence = next_sequence_++;
  const std::optional<TimePoint> deadline =
      timeout == kNoTimeout ? std::nullopt : deadline_after(now, timeout);
  slots_[slot] = Slot{sequence, timeout, card};
  if (deadline) {
    if (newest_deadline_.slot != kNoSlot) push_newest_deadline();
    newest_deadline_ = Deadline{*deadline, sequence, slot};
  }
  ++in_flight_count_;
  return Ticket{sequence, slot, tag_};
}

std::uint32_t RefreshSession::new_slot() {
  slots_.emplace_back();
  // Room to free every slot, so that ending a request never allocates.
  free_slots_.reserve(slots_.capacity());
  return static_cast<std::uint32_t>(slots_.size() - 1);
}

void RefreshSession::push_newest_deadline() {
  deadlines_.push_back(newest_deadline_);
  std::push_heap(deadlines_.begin(), deadlines_.end(),
                 [](const Deadline& left, const Deadline& right) { return later(left, right); });
  newest_deadline_.slot = kNoSlot;
}

std::optional<std::uint32_t> RefreshSession::slot_of(Ticket ticket) const noexcept {
  if (ticket.session != tag_ || ticket.sequence == 0 || ticket.slot >= slots_.size() ||
      slots_[ticket.slot].sequence != ticket.sequence) {
    return std::nullopt;
  }
  return ticket.slot;
}

[[gnu::flatten]] Changes RefreshSession::answer(Ticket ticket, refresh::RefreshOutcome outcome,
                                                TimePoint now) noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot) return Changes{};
  if (outcome.succeeded)
    return end_only_request(*slot, Ending{RequestEnd::Succeeded, now, nullptr});
  if (!outcome.error) outcome.error.emplace();
  return end_only_request(*slot, Ending{RequestEnd::Failed, now, &*outcome.error});
}

Changes RefreshSession::answer_refresh_all(Ticket ticket, refresh::RefreshAllOutcome outcome,
                                           TimePoint now) noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot || slots_[*slot].card != kAllCards || outcome.outcome.succeeded ||
      outcome.failed.empty()) {
    return answer(ticket, std::move(outcome.outcome), now);
  }
  begin_report();
  named_.clear();
  for (refresh::RecipientFailure& failure : outcome.failed) {
    if (const std::optional<std::size_t> found = position(failure.recipient_id)) {
      named_.emplace_back(static_cast<std::uint32_t>(*found), &failure.message);
    }
  }
  // Sorted by position, the first naming of each card first, which is the one that counts: the
  // messages sit in the outcome's vector in naming order, so their addresses order them too, and a
  // plain sort, unlike a stable one, takes no buffer from the heap.
  std::sort(named_.begin(), named_.end());
  named_.erase(
      std::unique(named_.begin(), named_.end(),
                  [](const auto& left, const auto& right) { return left.first == right.first; }),
      named_.end());
  if (!outcome.outcome.error) outcome.outcome.error.emplace();
  end_request(*slot, Ending{RequestEnd::Failed, now, &*outcome.outcome.error, &named_});
  return finish_report();
}

Changes RefreshSession::cancel(Ticket ticket) noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot) return Changes{};
  return end_only_request(*slot, Ending{RequestEnd::Cancelled, TimePoint{}, nullptr});
}

Changes RefreshSession::cancel(std::string_view recipient_id) noexcept {
  const std::optional<std::size_t> found = position(recipient_id);
  if (!found || records_[*found].own_slot == kNoSlot) return Changes{};
  return cancel(*own_request(*found));
}

Changes RefreshSession::expire(TimePoint now) noexcept {
  // Ended requests never stay on top (drop_ended_deadlines), so the top is the earliest deadline
  // in flight.
  if (newest_deadline_.slot != kNoSlot && newest_deadline_.at <= now) push_newest_deadline();
  const auto due = [this, now] { return !deadlines_.empty() && deadlines_.front().at <= now; };
  if (!due()) return Changes{};
  const auto expiry = [this](std::uint32_t slot) {
    return "no answer within " + std::to_string(slots_[slot].timeout.count()) + " ms";
  };
  // The next deadline after the top is one of its children in the heap: when neither has come,
  // this call ends one request alone.
  const auto child_due = [this, now](std::size_t child) {
    return child < deadlines_.size() && deadlines_[child].at <= now;
  };
  if (!child_due(1) && !child_due(2)) {
    std::string message = expiry(deadlines_.front().slot);
    return end_only_request(deadlines_.front().slot, Ending{RequestEnd::Expired, now, &message});
  }
  begin_report();
  while (due()) {
    std::string message = expiry(deadlines_.front().slot);
    end_request(deadlines_.front().slot, Ending{RequestEnd::Expired, now, &message});
  }
  return finish_report();
}

std::vector<Ticket> RefreshSession::tickets_in_flight() const {
  std::vector<Ticket> tickets;
  tickets.reserve(in_flight_count_);
  for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot].sequence != 0) tickets.push_back(Ticket{slots_[slot].sequence, slot, tag_});
  }
  std::sort(tickets.begin(), tickets.end());
  return tickets;
}

std::optional<TimePoint> RefreshSession::next_deadline() const noexcept {
  std::optional<TimePoint> next;
  if (!deadlines_.empty()) next = deadlines_.front().at;
  if (newest_deadline_.slot != kNoSlot && (!next || newest_deadline_.at < *next)) {
    next = newest_deadline_.at;
  }
  return next;
}

void RefreshSession::begin_report() noexcept {
  ended_.clear();
  changed_cards_.clear();
  messages_.clear();
  report_text_.clear();
  every_card_changed_ = false;
}

void RefreshSession::report_end(Ticket ticket, RequestEnd end, std::uint32_t card,
                                const std::string* message) {
  EndedRequest ended{ticket, end, std::nullopt, {}};
  if (card != kAllCards) ended.card = card;
  ended_.push_back(ended);
  // A refresh-all's failure is viewed where the session keeps it; every other message is copied,
  // since the card or spell that takes it may give it up again within the same call.
  MessageRef reference;
  if (message != nullptr && card == kAllCards && end == RequestEnd::Failed) {
    reference.of_all = true;
  } else if (message != nullptr) {
    reference.offset = report_text_.size();
    reference.length = message->size();
    report_text_ += *message;
  }
  messages_.push_back(reference);
}

void RefreshSession::report_card(std::uint32_t position) { changed_cards_.push_back(position); }

Changes RefreshSession::finish_report() noexcept {
  // The views are made last, once the text they view no longer grows.
  for (std::size_t i = 0; i < ended_.size(); ++i) {
    const MessageRef& reference = messages_[i];
    ended_[i].message =
        reference.of_all
            ? std::string_view(all_failure_message_)
            : std::string_view(report_text_).substr(reference.offset, reference.length);
  }
  return Changes{ended_, every_card_changed_, changed_cards_};
}

void RefreshSession::note_move(RefreshState from, CardMove move, RefreshState to) const {
  if (move_observer_ != nullptr) [[unlikely]] {
    move_observer_(move_context_, CardTransition{from, move, to});
  }
}

Changes RefreshSession::report_one(Ticket ticket, RequestEnd end, std::uint32_t position,
                                   std::string_view message) noexcept {
  single_ended_ = EndedRequest{ticket, end, position, message};
  single_card_ = position;
  return Changes{std::span(&single_ended_, 1), false, std::span(&single_card_, 1)};
}

Changes RefreshSession::end_only_request(std::uint32_t slot, const Ending& ending) {
  const std::uint32_t position = slots_[slot].card;
  if (position != kAllCards) {
    CardRecord& card = records_[position];
    if (card.covered_by_all == 0 && card.decided_by_all == 0) {
      // The request is the last that covers the card, and its outcome is the spell's newest: the
      // card shows it, or again what it showed before the spell. A failure's message then stays in
      // the card until the next call, which is as long as the report may view it.
      const Ticket ticket{slots_[slot].sequence, slot, tag_};
      free_slot(slot);
      card.own_slot = kNoSlot;
      if (ending.kind == RequestEnd::Succeeded) {
        show_success(card, ending.at, ViewCause::Request);
      } else if (ending.kind == RequestEnd::Cancelled) {
        show_fallback(card);
      } else {
        show_failure(card, std::move(*ending.message),
                     ending.kind == RequestEnd::Expired ? ViewCause::Deadline : ViewCause::Request);
        return report_one(ticket, ending.kind, position, *card.entry->value.error_message);
      }
      return report_one(ticket, ending.kind, position, {});
    }
  }
  return end_and_report(slot, ending);
}

Changes RefreshSession::end_and_report(std::uint32_t slot, const Ending& ending) {
  begin_report();
  end_request(slot, ending);
  return finish_report();
}

void RefreshSession::end_request(std::uint32_t slot, const Ending& ending) {
  const std::uint32_t position = slots_[slot].card;
  report_end(Ticket{slots_[slot].sequence, slot, tag_}, ending.kind, position, ending.message);
  free_slot(slot);
  if (position == kAllCards) {
    end_refresh_all(ending);
    return;
  }
  CardRecord& card = records_[position];
  card.own_slot = kNoSlot;
  if (card.covered_by_all != 0) {
    // A refresh-all still covers the card, and was issued after this request.
    if (ending.kind != RequestEnd::Cancelled && card.decided_by_all == 0) {
      spell_of(card).fallback = shown_of(ending, false, true);
    }
    note_move(RefreshState::Refreshing, CardMove::EndStillCovered, RefreshState::Refreshing);
    return;
  }
  report_card(position);
  if (card.decided_by_all != 0 || ending.kind == RequestEnd::Cancelled) {
    show_fallback(card);
  } else if (ending.kind == RequestEnd::Succeeded) {
    show_success(card, ending.at, ViewCause::Request);
  } else {
    show_failure(card, std::move(*ending.message),
                 ending.kind == RequestEnd::Expired ? ViewCause::Deadline : ViewCause::Request);
  }
}

void RefreshSession::end_refresh_all(const Ending& ending) {
  const bool failed = ending.kind == RequestEnd::Failed || ending.kind == RequestEnd::Expired;
  all_slot_.reset();
  every_card_changed_ = true;
  const ViewCause cause =
      ending.kind == RequestEnd::Expired ? ViewCause::Deadline : ViewCause::RefreshAll;
  if (ending.kind == RequestEnd::Succeeded) {
    last_refresh_all_success_ = ending.at;
    // Every card this refresh-all covered is decided by it now, or will be: none shows an
    // older failure's message again.
    std::string().swap(all_failure_message_);
  } else if (failed) {
    all_failure_message_ = std::move(*ending.message);
  }
  if (ending.named != nullptr) {
    end_named_refresh_all(ending);
    return;
  }
  for (std::size_t position = 0; position < records_.size(); ++position) {
    if (position + kFetchAhead < records_.size()) {
      fetch_for_writing(&records_[position + kFetchAhead].entry->value);
    }
    CardRecord& card = records_[position];
    if (card.covered_by_all == 0) continue;  // added since the refresh-all was issued
    card.covered_by_all = 0;
    if (card.own_slot != kNoSlot) {
      // Still busy with its own, older request: this outcome is the newest of the spell.
      if (ending.kind != RequestEnd::Cancelled) {
        spell_of(card).fallback = shown_of(ending, true, false);
        card.decided_by_all = 1;
      }
      note_move(RefreshState::Refreshing, CardMove::EndStillCovered, RefreshState::Refreshing);
    } else if (ending.kind == RequestEnd::Succeeded) {
      show_success(card, ending.at, cause);
    } else if (failed) {
      show_all_failure(card, cause);
    } else {
      show_fallback(card);
    }
  }
}

void RefreshSession::end_named_refresh_all(const Ending& ending) {
  auto next_named = ending.named->begin();
  for (std::uint32_t position = 0; position < records_.size(); ++position) {
    if (position + kFetchAhead < records_.size()) {
      fetch_for_writing(&records_[position + kFetchAhead].entry->value);
    }
    CardRecord& card = records_[position];
    std::string* message = nullptr;
    if (next_named != ending.named->end() && next_named->first == position) {
      message = next_named->second;
      ++next_named;
    }
    if (card.covered_by_all == 0) continue;  // added since the refresh-all was issued
    card.covered_by_all = 0;
    if (card.own_slot != kNoSlot) {
      Shown shown{RefreshState::Idle, ViewCause::RefreshAll, false, {}, ending.at};
      if (message != nullptr)
        shown = {RefreshState::Error, ViewCause::RefreshAll, false, std::move(*message),
                 std::nullopt};
      spell_of(card).fallback = std::move(shown);
      card.decided_by_all = 1;
      note_move(RefreshState::Refreshing, CardMove::EndStillCovered, RefreshState::Refreshing);
    } else if (message != nullptr) {
      show_failure(card, std::move(*message), ViewCause::RefreshAll);
    } else {
      show_success(card, ending.at, ViewCause::RefreshAll);
    }
  }
}

RefreshSession::Shown RefreshSession::shown_of(const Ending& ending, bool of_all,
                                               bool take_message) {
  const ViewCause cause = ending.kind == RequestEnd::Expired ? ViewCause::Deadline
                          : of_all                           ? ViewCause::RefreshAll
                                                             : ViewCause::Request;
  if (ending.kind == RequestEnd::Succeeded) {
    return Shown{RefreshState::Idle, cause, false, {}, ending.at};
  }
  if (of_all) return Shown{RefreshState::Error, cause, true, {}, std::nullopt};
  return Shown{RefreshState::Error, cause, false,
               take_message ? std::move(*ending.message) : *ending.message, std::nullopt};
}

void RefreshSession::free_slot(std::uint32_t slot) noexcept {
  // The newest request's deadline is not in the heap; the one issued before it is last in the
  // heap, until another is pushed, a leaf that goes without disturbing the heap's order.
  const std::uint64_t sequence = slots_[slot].sequence;
  slots_[slot].sequence = 0;
  free_slots_.push_back(slot);
  --in_flight_count_;
  if (newest_deadline_.slot == slot && newest_deadline_.sequence == sequence) {
    // The heap holds nothing of it, and holds what it held.
    newest_deadline_.slot = kNoSlot;
    return;
  }
  if (!deadlines_.empty() && deadlines_.back().slot == slot &&
      deadlines_.back().sequence == sequence) {
    deadlines_.pop_back();
  }
  drop_ended_deadlines();
}

void RefreshSession::drop_ended_deadlines() noexcept {
  const auto ended = [this](const Deadline& deadline) {
    // Comparing sequences also catches a slot that a newer request has taken over.
    return slots_[deadline.slot].sequence != deadline.sequence;
  };
  const auto heap_order = [](const Deadline& left, const Deadline& right) {
    return later(left, right);
  };
  // Compacted when most of it has ended, so that its size stays within twice the requests in
  // flight (plus a little), whatever order requests end in.
  if (deadlines_.size() > 2 * in_flight_count_ + 16) {
    std::erase_if(deadlines_, ended);
    std::make_heap(deadlines_.begin(), deadlines_.end(), heap_order);
    return;
  }
  // Ended elements deeper in the heap may stay; only the front has to be in flight for expire()
  // and next_deadline().
  while (!deadlines_.empty() && ended(deadlines_.front())) {
    std::pop_heap(deadlines_.begin(), deadlines_.end(), heap_order);
    deadlines_.pop_back();
  }
}

void RefreshSession::start_spell(CardRecord& card, ViewCause cause) {
  dashboard::CardViewState& view = card.entry->value;
  const RefreshState from = view.refresh_state;
  card.error_before_spell = from == RefreshState::Error ? 1 : 0;
  card.all_failure_before_spell = 0;
  if (from == RefreshState::Error) {
    if (card.shows_all_failure != 0) {
      // Its message is the session's; the record's bits say all there is to show again.
      card.all_failure_before_spell = 1;
    } else {
      Spell& spell = spell_of(card);
      spell.fallback.state = RefreshState::Error;
      spell.fallback.cause = ViewCause::Cancel;
      spell.fallback.message = std::move(view.error_message).value_or(std::string());
    }
    --failed_count_;
  }
  card.shows_all_failure = 0;
  card.decided_by_all = 0;
  card.cause = static_cast<std::uint32_t>(cause);
  dashboard::mark_card_refreshing(view, true);
  ++refreshing_count_;
  note_move(from, cause == ViewCause::Request ? CardMove::Request : CardMove::RefreshAll,
            RefreshState::Refreshing);
}

RefreshSession::Spell& RefreshSession::spell_of(CardRecord& card) {
  if (card.spell == 0) {
    if (free_spells_.empty()) {
      spells_.emplace_back();
      // Room to free every spell, so that ending one never allocates.
      free_spells_.reserve(spells_.capacity());
      card.spell = static_cast<std::uint32_t>(spells_.size());
    } else {
      card.spell = free_spells_.back() + 1;
      free_spells_.pop_back();
    }
  }
  return spells_[card.spell - 1];
}

void RefreshSession::show_success(CardRecord& card, TimePoint answered_at, ViewCause cause) {
  dashboard::mark_card_refreshing(card.entry->value, false);
  card.last_success = answered_at;
  card.has_success = 1;
  card.cause = static_cast<std::uint32_t>(cause);
  end_spell(card);
  note_move(RefreshState::Refreshing,
            cause == ViewCause::Cancel ? CardMove::EndWithoutOutcome : CardMove::EndWithSuccess,
            RefreshState::Idle);
}

void RefreshSession::show_failure(CardRecord& card, std::string message, ViewCause cause) {
  dashboard::mark_card_refresh_failed(card.entry->value, std::move(message));
  ++failed_count_;
  card.cause = static_cast<std::uint32_t>(cause);
  end_spell(card);
  note_move(RefreshState::Refreshing,
            cause == ViewCause::Cancel ? CardMove::EndWithoutOutcome : CardMove::EndWithFailure,
            RefreshState::Error);
}

void RefreshSession::show_all_failure(CardRecord& card, ViewCause cause) {
  show_failure(card, std::string(kRefreshAllFailedText), cause);
  card.shows_all_failure = 1;
}

void RefreshSession::show(CardRecord& card, Shown shown) {
  if (shown.state == RefreshState::Error) {
    if (shown.all_failure) {
      show_all_failure(card, shown.cause);
    } else {
      show_failure(card, std::move(shown.message), shown.cause);
    }
  } else if (shown.succeeded_at) {
    show_success(card, *shown.succeeded_at, shown.cause);
  } else {
    dashboard::mark_card_refreshing(card.entry->value, false);
    card.cause = static_cast<std::uint32_t>(shown.cause);
    end_spell(card);
    note_move(RefreshState::Refreshing, CardMove::EndWithoutOutcome, RefreshState::Idle);
  }
}

void RefreshSession::show_fallback(CardRecord& card) {
  if (card.spell != 0) {
    show(card, std::move(spells_[card.spell - 1].fallback));
  } else if (card.all_failure_before_spell != 0) {
    show_all_failure(card, ViewCause::Cancel);
  } else {
    show(card, Shown{});
  }
}

void RefreshSession::end_spell(CardRecord& card) noexcept {
  --refreshing_count_;
  card.error_before_spell = 0;
  card.all_failure_before_spell = 0;
  card.decided_by_all = 0;
  if (card.spell != 0) release_spell(card);
}

void RefreshSession::release_spell(CardRecord& card) noexcept {
  spells_[card.spell - 1] = Spell{};
  free_spells_.push_back(card.spell - 1);
  card.spell = 0;
  // Once every spell has ended, a large store of them goes back to the allocator: a refresh-all
  // over many cards in Error would otherwise hold one per card for good.
  if (free_spells_.size() == spells_.size() && spells_.capacity() > kKeptSpells) {
    std::vector<Spell>().swap(spells_);
    std::vector<std::uint32_t>().swap(free_spells_);
  }
}

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace session
