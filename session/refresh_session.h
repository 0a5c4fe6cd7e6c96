// RefreshSession: what every card of a dashboard shows while refresh requests and their answers
// cross. It owns the dashboard's DashboardViewState and the requests in flight: it turns a user's
// request into a ticket and the RefreshCommand to dispatch, and applies each answer, cancel and
// expired deadline to the cards by its ticket. It makes no backend calls and knows nothing of
// threads or widgets; the caller dispatches each command (dispatch_refresh_command) wherever it
// likes and hands the outcome back with its ticket.
//
// The rules (docs/refresh_session.md has them as a table, and a diagram of a card's states):
// - Refreshing. A card is Refreshing exactly while some request that covers it is in flight, so its
//   control is disabled exactly then. A card's request covers that card; a refresh-all covers
//   every card of the session.
// - Requests. A card's request is refused when there is no such card, the card shows no control,
//   or its control is disabled (it is refreshing). A refresh-all is refused while another is in
//   flight; it may start while single cards refresh.
// - The newest request wins. A card's busy spell runs from the request that made it Refreshing to
//   the end of the last request covering it. When that last request ends, the card shows the
//   outcome of the most recently issued covering request of the spell that ended with an outcome
//   (an answer, or an expired deadline), whatever the order the answers arrived in: Idle on
//   success, Error with the message on failure. A late answer to an older request never overrides
//   a newer one.
// - Deadlines. Every request has one. A request whose deadline has come when expire() is called
//   ends as a failure with the message "no answer within N ms"; its answer, if it ever comes, is
//   dropped.
// - Cancels. A cancelled request ends without an outcome. If no request of the spell ended with
//   one, the card shows again what it showed before the spell: Idle, or Error with its message.
// - Answers nothing waits for. An answer or a cancel for a ticket that is unknown, or whose request
//   has already ended (answered, expired or cancelled), changes nothing and returns false.
// - A failed refresh-all puts every card it decides into Error with its message.
// - Last success. A card's last-success time moves only when the card ends its spell showing a
//   success; it becomes the time that success was answered at.
//
// Running out of memory ends the process, as it does in the card setters, so that no change is
// ever half made. A session's cards are fixed when it is made. Its view state is read-only to
// everyone else, and every change to a card goes through the rules above, so that the view state's
// cards, the counts and the requests always agree.
//
// Threads: one thread owns a session (in a desktop application, the UI thread). Its const members
// may run on several threads at once while no other member runs, like a standard container's.
//
// Costs, for a session of n cards with k requests in flight: a card's request, one search of the
// view state's card table and O(log k) for its deadline; its answer or cancel, no search and
// O(log k); a refresh-all request, answer or cancel, O(n) with no search; expire() O(1) when
// nothing is due, and O(log k) per request it ends; position(), one search; every other read O(1),
// but tickets_in_flight(), O(k log k). Memory beyond the view state: about
// 31 bytes a card, and for each request in flight a slot and a deadline of 48 bytes together
// (docs/benchmarks.md measures both), plus a saved error message for each card that was in Error
// when a request came to cover it.
#ifndef SESSION_REFRESH_SESSION_H_
#define SESSION_REFRESH_SESSION_H_

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dashboard/abi_namespace.h"
#include "dashboard/card_view_state.h"
#include "dashboard/dashboard_view_state.h"
#include "refresh/refresh.h"

namespace session {
inline namespace DASHBOARD_REFRESH_ABI_NAMESPACE {

// Deadlines and answer times are points on a monotonic clock, which no change of the wall clock
// moves.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// One card of a new session.
struct CardSetup {
  std::string recipient_id;
  dashboard::RefreshControl control = dashboard::RefreshControl::Button;
};

// Names one request of the session that issued it, and means nothing to any other session.
// Tickets order as their requests were issued.
struct Ticket {
  friend auto operator<=>(const Ticket&, const Ticket&) = default;

  std::uint64_t sequence = 0;  // 1 for the session's first request, then counting up
  std::uint32_t slot = 0;      // where the session keeps the request while it is in flight
};

// An accepted request: its ticket, and the command to dispatch for it.
struct Request {
  Ticket ticket;
  refresh::RefreshCommand command;
};

// Why a request was refused.
enum class Refusal : std::uint8_t {
  NoSuchCard,          // the session has no card of that recipient id
  NoRefreshControl,    // the card shows no refresh control
  RefreshDisabled,     // the card's control is disabled: the card is refreshing
  RefreshAllInFlight,  // a refresh-all is in flight already
};

// A sentence a user can be shown, such as "the card is refreshing already".
std::string_view to_string(Refusal refusal);

using RequestResult = std::variant<Request, Refusal>;

// What moves a card from one RefreshState to another, as the rules above make it.
enum class CardMove : std::uint8_t {
  Request,            // the card's own request
  RefreshAll,         // a refresh-all, which covers every card
  EndStillCovered,    // a covering request ends while another still covers the card
  EndWithSuccess,     // the last covering request ends, and the spell's newest outcome is a success
  EndWithFailure,     // ... and it is a failure: an answer, or an expired deadline
  EndWithoutOutcome,  // ... and no request of the spell ended with an outcome (cancels only)
};

// The move's name, such as "end with success".
std::string_view to_string(CardMove move);

struct CardTransition {
  dashboard::RefreshState from;
  CardMove move;
  dashboard::RefreshState to;
};

// Every transition a card of a session can make, and no other. docs/refresh_session.dot draws
// this list, and the session's tests check both against what a session does.
inline constexpr CardTransition kCardTransitions[] = {
    {dashboard::RefreshState::Idle, CardMove::Request, dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Idle, CardMove::RefreshAll, dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Error, CardMove::Request, dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Error, CardMove::RefreshAll, dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Refreshing, CardMove::RefreshAll,
     dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Refreshing, CardMove::EndStillCovered,
     dashboard::RefreshState::Refreshing},
    {dashboard::RefreshState::Refreshing, CardMove::EndWithSuccess, dashboard::RefreshState::Idle},
    {dashboard::RefreshState::Refreshing, CardMove::EndWithFailure, dashboard::RefreshState::Error},
    // A cancel shows again what the card showed before its spell.
    {dashboard::RefreshState::Refreshing, CardMove::EndWithoutOutcome,
     dashboard::RefreshState::Idle},
    {dashboard::RefreshState::Refreshing, CardMove::EndWithoutOutcome,
     dashboard::RefreshState::Error},
};

class RefreshSession {
 public:
  // The timeout of a request that waits for ever.
  static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();

  // One Idle card per setup, in this order, which is also the cards' positions. A repeated id
  // names the card it named first; its later setup sets that card's control.
  explicit RefreshSession(std::span<const CardSetup> cards);

  RefreshSession(const RefreshSession&) = delete;
  RefreshSession& operator=(const RefreshSession&) = delete;
  // A copy has the same cards, requests and tickets: an answer for a ticket of the original does
  // the same to the copy. For tests that explore many futures of one state.
  RefreshSession clone() const;
  RefreshSession(RefreshSession&&) noexcept;
  RefreshSession& operator=(RefreshSession&&) noexcept;
  ~RefreshSession();

  // Asks to refresh `recipient_id`'s card, issued at `now`, with its deadline `timeout` later (a
  // negative timeout counts as zero; kNoTimeout, or a deadline past the clock's range, never
  // comes). On success the card is Refreshing and the Recipient command carries a copy of the id.
  RequestResult request(std::string_view recipient_id, TimePoint now,
                        std::chrono::milliseconds timeout) noexcept;
  // Asks to refresh every card, with a deadline as above; every card is then Refreshing and the
  // command is All.
  RequestResult request_all(TimePoint now, std::chrono::milliseconds timeout) noexcept;

  // Applies the answer to `ticket`'s request, answered at `now`: success when outcome.succeeded,
  // else a failure with outcome.error's message (the empty text when it has none). The ticket alone
  // says which request this answers; the outcome's recipient id is not read. Returns false, and
  // changes nothing, when no request waits for this ticket.
  bool answer(Ticket ticket, refresh::RefreshOutcome outcome, TimePoint now) noexcept;
  // Ends `ticket`'s request without an outcome. Returns false, and changes nothing, when no
  // request waits for this ticket.
  bool cancel(Ticket ticket) noexcept;
  // Ends every request whose deadline is at or before `now` as a failure stating its timeout, in
  // the order of their deadlines, and returns their tickets (empty, allocating nothing, when none
  // is due).
  std::vector<Ticket> expire(TimePoint now) noexcept;

  // The view state, with one card per recipient id of the session.
  const dashboard::DashboardViewState& view() const noexcept { return view_; }

  std::size_t card_count() const noexcept { return positions_.size(); }
  // The position of `recipient_id`'s card, or absent when the session has none.
  std::optional<std::size_t> position(std::string_view recipient_id) const noexcept;
  // The recipient id and the card at `position`. REQUIRES: position < card_count().
  const std::string& recipient_id(std::size_t position) const noexcept;
  const dashboard::CardViewState& card(std::size_t position) const noexcept;
  // When the card at `position` last ended a spell showing a success; absent before the first.
  std::optional<TimePoint> last_success(std::size_t position) const noexcept;

  // How many cards are Refreshing, and how many in Error.
  std::size_t refreshing_count() const noexcept { return refreshing_count_; }
  std::size_t failed_count() const noexcept { return failed_count_; }

  // Whether request_all would be accepted now: no refresh-all is in flight.
  bool is_refresh_all_allowed() const noexcept { return !all_slot_.has_value(); }
  // When the last refresh-all that ended with a success was answered; absent before the first.
  std::optional<TimePoint> last_refresh_all_success() const noexcept {
    return last_refresh_all_success_;
  }

  // The requests in flight: how many, their tickets in the order they were issued, and the
  // earliest deadline among them (absent when none is in flight or none of theirs ever comes).
  std::size_t in_flight_count() const noexcept { return in_flight_count_; }
  std::vector<Ticket> tickets_in_flight() const;
  std::optional<TimePoint> next_deadline() const noexcept;

 private:
  using Entry = dashboard::CardMap::Entry;

  // The card a request covers: its slot in records_, or every card.
  static constexpr std::uint32_t kAllCards = 0xffff'ffff;

  // What a card shows once it leaves Refreshing: Idle or Error. An Idle that a success answer
  // decided carries the time it was answered at, which becomes the card's last success.
  struct Shown {
    dashboard::RefreshState state = dashboard::RefreshState::Idle;
    std::string message;                    // Error's message
    std::optional<TimePoint> succeeded_at;  // the answer's time, for a success
  };

  // What a busy card will show if no newer outcome comes: at first what it showed before its
  // spell, then the outcome of the newest request of the spell that ended with one. Only cards
  // whose fallback is not a plain Idle have one.
  struct Spell {
    Shown fallback;
    // A refresh-all decided the fallback. The card's own request, the one that can still be in
    // flight then, was issued before any refresh-all of the spell, so its answer no longer counts.
    bool decided_by_all = false;
  };

  // A card's record, in records_ at the slot its entry's address hashes to.
  struct CardRecord {
    Entry* entry = nullptr;  // the card's entry in view_.cards (its id and view state); null: free
    TimePoint last_success{};
    std::uint32_t position = 0;
    std::uint32_t spell : 30 = 0;  // 1 + its index in spells_, or 0 for none
    std::uint32_t own_in_flight : 1 = 0;
    std::uint32_t has_success : 1 = 0;
  };

  // How a request ended. A failure's message is the caller's, to copy or to move from.
  struct Ending {
    enum class Kind : std::uint8_t { Cancelled, Succeeded, Failed } kind;
    TimePoint at;          // when it was answered or expired
    std::string* message;  // a failure's
  };

  struct Slot {
    std::uint64_t sequence = 0;  // 0 while the slot is free
    std::chrono::milliseconds timeout{};
    std::uint32_t card = 0;  // the card's slot in records_, or kAllCards
  };

  struct Deadline {
    TimePoint at;
    std::uint64_t sequence;
    std::uint32_t slot;
  };

  RefreshSession() = default;

  std::optional<std::uint32_t> slot_of(Ticket ticket) const noexcept;
  // The record of the card whose entry this is. REQUIRES: a card of this session.
  std::uint32_t record_of(const Entry& entry) const noexcept;
  void build_records(const std::vector<Entry*>& entries);
  Ticket issue(std::uint32_t card, TimePoint now, std::chrono::milliseconds timeout);
  void end_request(std::uint32_t slot, const Ending& ending);
  // The ending as a fallback, with its message copied, or moved when `take_message`.
  static Shown shown_of(const Ending& ending, bool take_message);
  void free_slot(std::uint32_t slot) noexcept;
  void drop_ended_deadlines() noexcept;
  void start_spell(CardRecord& card);
  Spell& spell_of(CardRecord& card);
  // Each ends the card's spell, showing a success, a failure or its fallback.
  void show_success(CardRecord& card, TimePoint answered_at);
  void show_failure(CardRecord& card, std::string message);
  void show_fallback(CardRecord& card);
  void end_spell(CardRecord& card) noexcept;

  dashboard::DashboardViewState view_;
  // The cards' records, found by their entry's address with open addressing and linear probing,
  // at most 8/9 full: the view state's table already holds every id, and its entries never move,
  // since no card is ever added after the session is made. A search of that table, for an id, then
  // leads straight to the card's record.
  std::vector<CardRecord> records_;
  std::vector<std::uint32_t> positions_;  // each position's slot in records_
  std::vector<Spell> spells_;
  std::vector<std::uint32_t> free_spells_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  // A min-heap on (deadline, sequence) of the requests in flight that have a deadline. An ended
  // request leaves its entry behind until it reaches the top or the heap is compacted.
  std::vector<Deadline> deadlines_;
  std::optional<std::uint32_t> all_slot_;
  std::uint64_t next_sequence_ = 1;
  std::size_t in_flight_count_ = 0;
  std::size_t refreshing_count_ = 0;
  std::size_t failed_count_ = 0;
  std::optional<TimePoint> last_refresh_all_success_;
};

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace session

#endif  // SESSION_REFRESH_SESSION_H_
