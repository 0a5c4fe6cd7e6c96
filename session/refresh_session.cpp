/*
 * Tracks refresh requests for a set of cards and keeps what each card shows in step with them. A
 * request puts its cards into the refreshing state and hands out a ticket; an answer, a
 * cancellation or an expiry turns that ticket back into a slot and ends it in one shared place,
 * which decides what the cards show next. A card may be covered by its own request and by a
 * refresh of every card at once, so the newest outcome is kept aside until nothing covers the card
 * any more. Deadlines sit in a heap that is cleaned up lazily as requests end. Callers pass in the
 * current time; no clock is read here.
 */
#include "session/refresh_session.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace session {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

using dashboard::RefreshState;

namespace {

// The home slot of an entry address in a table of `size` slots: a multiplicative hash of the
// address, its top 32 bits scaled to the size.
std::size_t home_slot(const void* entry, std::size_t size) {
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry));
  const std::uint64_t hash = (address * 0x9e37'79b9'7f4a'7c15U) >> 32;
  // The hash is below 2^32, so the scaled result is always below `size`: a hash of 2^31 in a table
  // of 9 slots gives 4.
  return static_cast<std::size_t>((hash * size) >> 32);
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

// Positions follow the order in which ids first appear in `cards`. A repeated id does not grow the
// table and so gets no second position.
RefreshSession::RefreshSession(std::span<const CardSetup> cards) {
  std::vector<const std::string*> order;
  order.reserve(cards.size());
  for (const CardSetup& setup : cards) {
    const std::size_t before = view_.cards.size();
    view_.set_card_refresh_control(setup.recipient_id, setup.control);
    if (view_.cards.size() != before) order.push_back(&setup.recipient_id);
  }
  // Every card is in the table now, so its entry stays where it is for the session's life.
  std::vector<Entry*> entries;
  entries.reserve(order.size());
  for (const std::string* recipient_id : order) entries.push_back(view_.cards.find(*recipient_id));
  build_records(entries);
}

RefreshSession::RefreshSession(RefreshSession&&) noexcept = default;
RefreshSession& RefreshSession::operator=(RefreshSession&&) noexcept = default;
RefreshSession::~RefreshSession() = default;

// The copy has the same cards at the same positions, and tickets issued before the copy work on
// either session independently. Entries are looked up again by key because the records must point
// into the copy's own table, and new addresses hash to new record slots.
RefreshSession RefreshSession::clone() const {
  RefreshSession copy;
  copy.view_.cards = view_.cards;
  std::vector<Entry*> entries;
  entries.reserve(positions_.size());
  for (const std::uint32_t slot : positions_) {
    entries.push_back(copy.view_.cards.find(records_[slot].entry->key()));
  }
  copy.build_records(entries);
  // The copy's records sit at other slots: requests follow their cards there.
  std::vector<std::uint32_t> moved(records_.size());
  for (std::size_t position = 0; position < positions_.size(); ++position) {
    CardRecord& card = copy.records_[copy.positions_[position]];
    const CardRecord& original = records_[positions_[position]];
    card.last_success = original.last_success;
    // Spell numbers can be copied as they are, since the spell pool is copied whole and in order.
    card.spell = original.spell;
    card.own_in_flight = original.own_in_flight;
    card.has_success = original.has_success;
    // Maps a record slot here to that card's slot in the copy: if a card moved from slot 2 to slot
    // 5, `moved[2]` is 5.
    moved[positions_[position]] = copy.positions_[position];
  }
  copy.spells_ = spells_;
  copy.free_spells_ = free_spells_;
  copy.slots_ = slots_;
  for (Slot& slot : copy.slots_) {
    // Free slots are skipped, and a refresh-all holds kAllCards, which is no index into `moved`.
    if (slot.sequence != 0 && slot.card != kAllCards) slot.card = moved[slot.card];
  }
  copy.free_slots_ = free_slots_;
  copy.deadlines_ = deadlines_;
  copy.all_slot_ = all_slot_;
  copy.next_sequence_ = next_sequence_;
  copy.in_flight_count_ = in_flight_count_;
  copy.refreshing_count_ = refreshing_count_;
  copy.failed_count_ = failed_count_;
  copy.last_refresh_all_success_ = last_refresh_all_success_;
  return copy;
}

// Builds a hash table from entry address to record, with linear probing, and the way back from
// position to record. With 8 cards it has 9 slots, and with none it still has 1. The entries must
// be distinct and must not move afterwards, as their addresses are the keys.
void RefreshSession::build_records(const std::vector<Entry*>& entries) {
  // At most 8/9 full, and never full, so that every probe ends soon.
  const std::size_t size = entries.size() + std::max<std::size_t>(entries.size() / 8, 1);
  records_.assign(size, CardRecord{});
  positions_.resize(entries.size());
  for (std::uint32_t position = 0; position < entries.size(); ++position) {
    std::size_t slot = home_slot(entries[position], size);
    while (records_[slot].entry != nullptr) slot = slot + 1 == size ? 0 : slot + 1;
    records_[slot].entry = entries[position];
    records_[slot].position = position;
    positions_[position] = static_cast<std::uint32_t>(slot);
  }
}

// Probes as build_records did, but stops only at the entry itself and not at an empty slot, so
// `entry` must be one of this session's cards.
std::uint32_t RefreshSession::record_of(const Entry& entry) const noexcept {
  const std::size_t size = records_.size();
  std::size_t slot = home_slot(&entry, size);
  while (records_[slot].entry != &entry) slot = slot + 1 == size ? 0 : slot + 1;
  return static_cast<std::uint32_t>(slot);
}

std::optional<std::size_t> RefreshSession::position(std::string_view recipient_id) const noexcept {
  const Entry* entry = view_.cards.find(recipient_id);
  if (entry == nullptr) return std::nullopt;
  return records_[record_of(*entry)].position;
}

// The position is not checked; it must be one that position() can return.
const std::string& RefreshSession::recipient_id(std::size_t position) const noexcept {
  return records_[positions_[position]].entry->key();
}

const dashboard::CardViewState& RefreshSession::card(std::size_t position) const noexcept {
  return records_[positions_[position]].entry->value;
}

std::optional<TimePoint> RefreshSession::last_success(std::size_t position) const noexcept {
  const CardRecord& card = records_[positions_[position]];
  // A separate flag marks a card that has never succeeded, as every value of the time itself could
  // be a real one.
  if (card.has_success == 0) return std::nullopt;
  return card.last_success;
}

// A card's request and its answer are the session's hot path: each is compiled as one body, its
// helpers inlined (docs/benchmarks.md, "Refresh sessions").
[[gnu::flatten]] RequestResult RefreshSession::request(std::string_view recipient_id, TimePoint now,
                                                       std::chrono::milliseconds timeout) noexcept {
  // All refusals come before the first change, so a refused request leaves the session as it was.
  Entry* entry = view_.cards.find(recipient_id);
  if (entry == nullptr) return Refusal::NoSuchCard;
  if (!entry->value.should_show_refresh_control()) return Refusal::NoRefreshControl;
  if (entry->value.is_refresh_disabled()) return Refusal::RefreshDisabled;
  const std::uint32_t record = record_of(*entry);
  CardRecord& card = records_[record];
  start_spell(card);
  // Tells request_all and end_request that the card has a request of its own, besides a possible
  // refresh-all.
  card.own_in_flight = 1;
  return Request{issue(record, now, timeout), refresh::Recipient{entry->key()}};
}

RequestResult RefreshSession::request_all(TimePoint now,
                                          std::chrono::milliseconds timeout) noexcept {
  // At most one refresh-all is in flight, so a single optional slot is enough to track it.
  if (all_slot_) return Refusal::RefreshAllInFlight;
  for (CardRecord& card : records_) {
    // A card with its own request is refreshing already; starting it again would count it twice.
    // Empty table slots have no entry.
    if (card.entry != nullptr && card.own_in_flight == 0) start_spell(card);
  }
  const Ticket ticket = issue(kAllCards, now, timeout);
  all_slot_ = ticket.slot;
  return Request{ticket, refresh::All{}};
}

Ticket RefreshSession::issue(std::uint32_t card, TimePoint now, std::chrono::milliseconds timeout) {
  // A negative timeout counts as zero, so the request is due at `now` itself.
  timeout = std::max(timeout, std::chrono::milliseconds::zero());
  std::uint32_t slot;
  if (free_slots_.empty()) {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
  }
  const std::uint64_t sequence = next_sequence_++;
  const std::optional<TimePoint> deadline =
      timeout == kNoTimeout ? std::nullopt : deadline_after(now, timeout);
  // The timeout is kept for the message that expire() writes.
  slots_[slot] = Slot{sequence, timeout, card};
  // Without a deadline the request never enters the heap, and only an answer or a cancellation
  // ends it.
  if (deadline) {
    deadlines_.push_back(Deadline{*deadline, sequence, slot});
    std::push_heap(deadlines_.begin(), deadlines_.end(),
                   [](const Deadline& left, const Deadline& right) { return later(left, right); });
  }
  ++in_flight_count_;
  return Ticket{sequence, slot};
}

// Slots are reused but sequences keep rising, so an old ticket stops matching. If sequence 1 held
// slot 0 and has ended, and sequence 2 now holds slot 0, the ticket {1, 0} is turned down.
// Sequence 0 marks a free slot and is refused outright, or it would match one.
std::optional<std::uint32_t> RefreshSession::slot_of(Ticket ticket) const noexcept {
  if (ticket.sequence == 0 || ticket.slot >= slots_.size() ||
      slots_[ticket.slot].sequence != ticket.sequence) {
    return std::nullopt;
  }
  return ticket.slot;
}

// Returns false and changes nothing when the request has already ended, as with an answer that
// arrives after its expiry.
[[gnu::flatten]] bool RefreshSession::answer(Ticket ticket, refresh::RefreshOutcome outcome,
                                             TimePoint now) noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot) return false;
  if (outcome.succeeded) {
    end_request(*slot, Ending{Ending::Kind::Succeeded, now, nullptr});
  } else {
    // A failed ending must point to a message, so a failure without one gets an empty text.
    if (!outcome.error) outcome.error.emplace();
    end_request(*slot, Ending{Ending::Kind::Failed, now, &*outcome.error});
  }
  return true;
}

bool RefreshSession::cancel(Ticket ticket) noexcept {
  const std::optional<std::uint32_t> slot = slot_of(ticket);
  if (!slot) return false;
  // The time is a filler: end_request reads it for successes only.
  end_request(*slot, Ending{Ending::Kind::Cancelled, TimePoint{}, nullptr});
  return true;
}

std::vector<Ticket> RefreshSession::expire(TimePoint now) noexcept {
  std::vector<Ticket> expired;
  // Ended requests never stay on top (drop_ended_deadlines), so the top is the earliest deadline
  // in flight.
  while (!deadlines_.empty() && deadlines_.front().at <= now) {
    // Copied, because end_request removes this element from the heap. That removal is also what
    // moves the loop on.
    const Deadline due = deadlines_.front();
    expired.push_back(Ticket{due.sequence, due.slot});
    // A timeout of 1500 ms reads "no answer within 1500 ms".
    std::string message =
        "no answer within " + std::to_string(slots_[due.slot].timeout.count()) + " ms";
    end_request(due.slot, Ending{Ending::Kind::Failed, now, &message});
  }
  return expired;
}

std::vector<Ticket> RefreshSession::tickets_in_flight() const {
  std::vector<Ticket> tickets;
  tickets.reserve(in_flight_count_);
  for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot].sequence != 0) tickets.push_back(Ticket{slots_[slot].sequence, slot});
  }
  // Slot order is not issue order once slots have been reused, hence the sort.
  std::sort(tickets.begin(), tickets.end());
  return tickets;
}

std::optional<TimePoint> RefreshSession::next_deadline() const noexcept {
  if (deadlines_.empty()) return std::nullopt;
  return deadlines_.front().at;
}

// Ends one request and settles its cards. A card refreshing under a refresh-all cannot be
// requested, so when both cover a card, its own request is the older one. Example: r-1 is
// requested, then all cards; the refresh-all succeeds at time 5 and is kept as r-1's fallback;
// r-1's own request then fails, and the card shows the success of time 5, not the failure.
void RefreshSession::end_request(std::uint32_t slot, const Ending& ending) {
  const std::uint32_t record = slots_[slot].card;
  free_slot(slot);
  if (record == kAllCards) {
    all_slot_.reset();
    if (ending.kind == Ending::Kind::Succeeded) last_refresh_all_success_ = ending.at;
    for (CardRecord& card : records_) {
      if (card.entry == nullptr) continue;
      if (card.own_in_flight != 0) {
        // Still busy with its own, older request: this outcome is the newest of the spell.
        if (ending.kind != Ending::Kind::Cancelled) {
          Spell& spell = spell_of(card);
          spell.fallback = shown_of(ending, false);
          spell.decided_by_all = true;
        }
      } else if (ending.kind == Ending::Kind::Succeeded) {
        show_success(card, ending.at);
      } else if (ending.kind == Ending::Kind::Failed) {
        // Copies the message, since other cards may need it as well.
        show_failure(card, *ending.message);
      } else {
        show_fallback(card);
      }
    }
    return;
  }
  CardRecord& card = records_[record];
  card.own_in_flight = 0;
  if (all_slot_) {
    // A refresh-all still covers the card, and was issued after this request.
    if (ending.kind != Ending::Kind::Cancelled) {
      Spell& spell = spell_of(card);
      // An earlier refresh-all may have ended during this spell and a second one begun. Its
      // outcome is newer than this request's and must not be overwritten.
      if (!spell.decided_by_all) spell.fallback = shown_of(ending, true);
    }
    return;
  }
  const bool all_decided = card.spell != 0 && spells_[card.spell - 1].decided_by_all;
  if (all_decided || ending.kind == Ending::Kind::Cancelled) {
    // Either a newer refresh-all has already decided the card, or this request brought no outcome,
    // so the card shows what the spell has kept.
    show_fallback(card);
  } else if (ending.kind == Ending::Kind::Succeeded) {
    show_success(card, ending.at);
  } else {
    show_failure(card, std::move(*ending.message));
  }
}

// Turns a success or failure into what a card would show; callers keep cancellations out, as those
// carry no message. `take_message` empties the caller's string, so it is set only where no other
// card needs the text.
RefreshSession::Shown RefreshSession::shown_of(const Ending& ending, bool take_message) {
  if (ending.kind == Ending::Kind::Succeeded) return Shown{RefreshState::Idle, {}, ending.at};
  return Shown{RefreshState::Error, take_message ? std::move(*ending.message) : *ending.message,
               std::nullopt};
}

void RefreshSession::free_slot(std::uint32_t slot) noexcept {
  // From here on neither the ticket nor the heap element matches the slot, so both count as ended
  // without being searched for.
  slots_[slot].sequence = 0;
  free_slots_.push_back(slot);
  // Must come before the clean-up, which measures the heap against this count.
  --in_flight_count_;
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

// Puts a card that is not refreshing into the refreshing state; both callers make sure of that
// first. An error on show is saved as the fallback, so that cancelling the request brings it back.
// An idle card needs no spell record.
void RefreshSession::start_spell(CardRecord& card) {
  dashboard::CardViewState& view = card.entry->value;
  if (view.refresh_state == RefreshState::Error) {
    Spell& spell = spell_of(card);
    spell.fallback.state = RefreshState::Error;
    spell.fallback.message = std::move(view.error_message).value_or(std::string());
    --failed_count_;
  }
  // What set_card_refreshing(id, true) does, on the card in hand.
  view.refresh_state = RefreshState::Refreshing;
  view.error_message.reset();
  ++refreshing_count_;
}

// Returns the card's spell, taking one from the pool if it has none. `card.spell` is the index
// plus one, with 0 for none: the first spell ever is number 1 and lives in `spells_[0]`. The
// reference holds only until the next call, as growing the pool may move it.
RefreshSession::Spell& RefreshSession::spell_of(CardRecord& card) {
  if (card.spell == 0) {
    if (free_spells_.empty()) {
      spells_.emplace_back();
      card.spell = static_cast<std::uint32_t>(spells_.size());
    } else {
      // The free list holds plain indexes, hence the added one.
      card.spell = free_spells_.back() + 1;
      free_spells_.pop_back();
    }
  }
  return spells_[card.spell - 1];
}

void RefreshSession::show_success(CardRecord& card, TimePoint answered_at) {
  // What set_card_refreshing(id, false) does.
  card.entry->value.refresh_state = RefreshState::Idle;
  // May lie before the request that just ended, when the success comes from a fallback.
  card.last_success = answered_at;
  card.has_success = 1;
  end_spell(card);
}

// Takes the message by value, because it may come from the very spell that end_spell clears. The
// time of the last success is left alone.
void RefreshSession::show_failure(CardRecord& card, std::string message) {
  // What set_card_refresh_failed does.
  dashboard::CardViewState& view = card.entry->value;
  view.refresh_state = RefreshState::Error;
  view.error_message = std::move(message);
  ++failed_count_;
  end_spell(card);
}

// Shows the newest outcome kept during the spell, or else what was there before it. Without a
// spell record the card was idle and had no other outcome, so it goes back to idle with its last
// success unchanged.
void RefreshSession::show_fallback(CardRecord& card) {
  if (card.spell == 0) {
    card.entry->value.refresh_state = RefreshState::Idle;
    end_spell(card);
    return;
  }
  Shown& fallback = spells_[card.spell - 1].fallback;
  if (fallback.state == RefreshState::Error) {
    show_failure(card, std::move(fallback.message));
  } else if (fallback.succeeded_at) {
    show_success(card, *fallback.succeeded_at);
  } else {
    card.entry->value.refresh_state = RefreshState::Idle;
    end_spell(card);
  }
}

void RefreshSession::end_spell(CardRecord& card) noexcept {
  --refreshing_count_;
  if (card.spell != 0) {
    // Cleared before reuse, or the next card to take it would inherit the old fallback and
    // `decided_by_all`.
    spells_[card.spell - 1] = Spell{};
    free_spells_.push_back(card.spell - 1);
    card.spell = 0;
  }
}

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace session
