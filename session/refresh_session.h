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
// - Answers nothing waits for. An answer or a cancel for a ticket that is unknown, of another
//   session, or whose request has already ended (answered, expired or cancelled), changes nothing
//   and reports nothing.
// - A failed refresh-all puts every card it decides into Error. Its message, which may name every
//   recipient it could not reach, is kept once, by the session (message()); each card it decides
//   carries the short kRefreshAllFailedText as its view state's error message.
// - Last success. A card's last-success time moves only when the card ends its spell showing a
//   success; it becomes the time that success was answered at.
//
// Running out of memory ends the process, as it does in the card setters, so that no change is
// ever half made. Cards may be added and removed while requests are in flight. Its view state is
// read-only to everyone else, and every change to a card goes through the rules above, so that the
// view state's cards, the counts and the requests always agree.
//
// Threads: one thread owns a session (in a desktop application, the UI thread). Its const members
// may run on several threads at once while no other member runs, like a standard container's.
// Sessions on different threads are independent.
//
// Costs, for a session of n cards with k requests in flight: a card's request, one search of the
// view state's card table and O(log k) for its deadline (O(1) when the request before it has
// ended); its answer or cancel, no search and O(log k) (O(1) for the newest request); a refresh-all
// request, answer or cancel, O(n) with no search; expire() O(1) when nothing is due, and O(log k)
// per request it ends; position(), one search; every other read O(1), but tickets_in_flight(),
// O(k log k). Memory beyond the view state (docs/benchmarks.md measures it): 28.5 bytes a card in
// every state, a refresh-all over cards in Error included, and 30 once a card was added, since the
// records then grow by a sixteenth (from 1,000 cards up; a few hundred bytes a session more
// below); for each request in flight a slot, its place in the list of free slots
// and a deadline, 52 bytes together, in vectors that grow by doubling, which made 53 bytes a
// request measured at 1,000 requests and 85 at 10,000; the message of the last failed refresh-all
// once; and the message of each card in Error with a message of its own while a request covers it.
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
#include "refresh/recipient_failures.h"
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
  // When the card last showed a success, for a card brought back (a removal undone); absent for a
  // card that never refreshed.
  std::optional<TimePoint> last_success = std::nullopt;
};

// Names one request of the session that issued it, and means nothing to any other session: each
// session (and its clones) stamps its tickets with a tag of its own, which no other session in the
// process has, and a session that is moved from takes a new one. Tickets of one session order as
// their requests were issued.
struct Ticket {
  friend auto operator<=>(const Ticket&, const Ticket&) = default;

  std::uint64_t sequence = 0;  // 1 for the session's first request, then counting up
  std::uint32_t slot = 0;      // where the session keeps the request while it is in flight
  std::uint32_t session = 0;   // the issuing session's tag; 0 is no session's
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

// How a request ended.
enum class RequestEnd : std::uint8_t {
  Succeeded,  // answered with a success
  Failed,     // answered with a failure
  Expired,    // its deadline came first
  Cancelled,  // cancelled: it ended without an outcome
};

// The end's name, such as "expired".
std::string_view to_string(RequestEnd end);

// One request that a call ended.
struct EndedRequest {
  Ticket ticket;
  RequestEnd end = RequestEnd::Cancelled;
  // The position of the card the request covered; absent for a refresh-all.
  std::optional<std::size_t> card;
  // A failure's or an expiry's whole message; empty otherwise.
  std::string_view message;
};

// What one answer, cancel or expire changed, so that a view repaints exactly that. It views the
// session's own storage: it is valid until the session's next non-const call, and allocates
// nothing of its own. False when the call changed nothing (no request waited for the ticket, or
// nothing was due).
struct Changes {
  explicit operator bool() const noexcept { return !ended.empty(); }

  // The requests that ended, in the order they ended.
  std::span<const EndedRequest> ended;
  // A refresh-all ended: the view of every card it covered changed, but those of the cards whose
  // own request is still in flight (own_request() tells), which stay Refreshing; cards added since
  // it was issued did not change.
  bool every_card = false;
  // The positions of the cards whose view changed, each once, when every_card is false; when it is
  // true, those of the cards whose own request ended.
  std::span<const std::uint32_t> cards;
};

// What decided what a card shows now.
enum class ViewCause : std::uint8_t {
  None,        // nothing yet: the card shows what it showed when the session was made
  Request,     // its own request: its start while the card is Refreshing, else its answer
  RefreshAll,  // a refresh-all: its start while the card is Refreshing, else its answer
  Deadline,    // the deadline of a request that covered the card (its own or a refresh-all)
  Cancel,      // a cancel ended the card's spell, and the card shows again what it showed before
};

// The cause's name, such as "refresh-all".
std::string_view to_string(ViewCause cause);

class RefreshSession {
 public:
  // The timeout of a request that waits for ever.
  static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();
  // What the view state of a card that a failed refresh-all decided carries as its error message;
  // message() reads the whole message. Short enough that a string holds it without the heap.
  static constexpr std::string_view kRefreshAllFailedText = "not refreshed";

  // One Idle card per setup, in this order, which is also the cards' positions. A repeated id
  // names the card it named first; its later setup sets that card's control. At most 2^23 - 1
  // cards.
  explicit RefreshSession(std::span<const CardSetup> cards);

  RefreshSession(const RefreshSession&) = delete;
  RefreshSession& operator=(const RefreshSession&) = delete;
  // A copy has the same cards, requests and tickets: an answer for a ticket of the original does
  // the same to the copy. For tests that explore many futures of one state.
  RefreshSession clone() const;
  // The new session takes over the other's cards, requests and tickets; the other is left a
  // session without cards or requests, whose tickets, old and new, mean nothing to this one.
  RefreshSession(RefreshSession&& other) noexcept;
  RefreshSession& operator=(RefreshSession&& other) noexcept;
  ~RefreshSession();

  // Asks to refresh `recipient_id`'s card, issued at `now`, with its deadline `timeout` later (a
  // negative timeout counts as zero; kNoTimeout, or a deadline past the clock's range, never
  // comes). On success the card is Refreshing and the Recipient command carries a copy of the id.
  [[nodiscard]] RequestResult request(std::string_view recipient_id, TimePoint now,
                                      std::chrono::milliseconds timeout) noexcept;
  // Asks to refresh every card, with a deadline as above; every card is then Refreshing and the
  // command is All.
  [[nodiscard]] RequestResult request_all(TimePoint now,
                                          std::chrono::milliseconds timeout) noexcept;

  // Applies the answer to `ticket`'s request, answered at `now`: success when outcome.succeeded,
  // else a failure with outcome.error's message (the empty text when it has none). The ticket alone
  // says which request this answers; the outcome's recipient id is not read. Reports nothing, and
  // changes nothing, when no request waits for this ticket.
  [[nodiscard]] Changes answer(Ticket ticket, refresh::RefreshOutcome outcome,
                               TimePoint now) noexcept;
  // The same for an answer that may name the recipients a failed refresh-all failed for
  // (refresh::dispatch_refresh_all). When it names any, only their cards show Error, each with its
  // own part of the message, and every other card the refresh-all decides shows a success; ids the
  // session has no card of are passed over (naming only such ids fails no card), and a repeated
  // id counts once, as named first. The
  // refresh-all itself failed: its whole message is refresh_all_failure(), and its own last
  // success does not move. Names are not read for a card's request.
  [[nodiscard]] Changes answer_refresh_all(Ticket ticket, refresh::RefreshAllOutcome outcome,
                                           TimePoint now) noexcept;
  // Ends `ticket`'s request without an outcome. Reports nothing, and changes nothing, when no
  // request waits for this ticket.
  [[nodiscard]] Changes cancel(Ticket ticket) noexcept;
  // Adds an Idle card of `setup`, with its last success, at `position` (after every other card when
  // absent or past them),
  // while any requests are in flight: none of them covers it, and no other card changes but for
  // those from `position` on moving one position up. Returns its position; absent, changing
  // nothing, when the session has a card of that id already. O(n): the view state's card table is
  // made again, so that every card's entry stays where the session can find it; a reference to a
  // card is valid until the next add_card or remove_card.
  std::optional<std::size_t> add_card(const CardSetup& setup,
                                      std::optional<std::size_t> position = std::nullopt);
  // Removes `recipient_id`'s card: its own request in flight ends without an outcome, so that its
  // answer is then dropped; a refresh-all in flight goes on covering the other cards; every other
  // card keeps what it shows and its last success, and those after it move one position down.
  // Returns the position the card had; absent, changing nothing, when there is no such card. O(n),
  // as add_card.
  std::optional<std::size_t> remove_card(std::string_view recipient_id);

  // Cancels the own request of `recipient_id`'s card; reports nothing when it has none in flight.
  [[nodiscard]] Changes cancel(std::string_view recipient_id) noexcept;
  // Ends every request whose deadline is at or before `now` as a failure stating its timeout, in
  // the order of their deadlines (requests with the same deadline in the order they were issued).
  [[nodiscard]] Changes expire(TimePoint now) noexcept;

  // The view state, with one card per recipient id of the session.
  const dashboard::DashboardViewState& view() const noexcept { return view_; }

  std::size_t card_count() const noexcept { return records_.size(); }
  // The position of `recipient_id`'s card, or absent when the session has none.
  std::optional<std::size_t> position(std::string_view recipient_id) const noexcept;
  // The recipient id and the card at `position`. REQUIRES: position < card_count().
  const std::string& recipient_id(std::size_t position) const noexcept;
  const dashboard::CardViewState& card(std::size_t position) const noexcept;
  // The whole message of the card at `position` while it is in Error (a failed refresh-all's
  // message when that decided it), else the empty text. Valid until the next non-const call.
  std::string_view message(std::size_t position) const noexcept;
  // Whether the card at `position` shows a failed refresh-all's Error, whose message is the
  // session's (refresh_all_failure()).
  bool shows_refresh_all_failure(std::size_t position) const noexcept {
    return records_[position].shows_all_failure != 0;
  }
  // What decided what the card at `position` shows now.
  ViewCause cause(std::size_t position) const noexcept;
  // What the card at `position` showed before its busy spell began, Idle or Error, while it is
  // Refreshing; absent when it is not.
  std::optional<dashboard::RefreshState> state_before_spell(std::size_t position) const noexcept;
  // When the card at `position` last ended a spell showing a success; absent before the first.
  std::optional<TimePoint> last_success(std::size_t position) const noexcept;
  // The ticket of the card's own request in flight, which cancel(ticket) ends; absent when the
  // card has none (a refresh-all may still cover it).
  std::optional<Ticket> own_request(std::size_t position) const noexcept;

  // How many cards are Refreshing, and how many in Error.
  std::size_t refreshing_count() const noexcept { return refreshing_count_; }
  std::size_t failed_count() const noexcept { return failed_count_; }

  // Whether request_all would be accepted now: no refresh-all is in flight.
  bool is_refresh_all_allowed() const noexcept { return !all_slot_.has_value(); }
  // The ticket of the refresh-all in flight; absent when none is.
  std::optional<Ticket> refresh_all_request() const noexcept;
  // The message of the last refresh-all that failed (or expired), while no later one has
  // succeeded; the empty text otherwise.
  std::string_view refresh_all_failure() const noexcept { return all_failure_message_; }
  // When the last refresh-all that ended with a success was answered; absent before the first.
  std::optional<TimePoint> last_refresh_all_success() const noexcept {
    return last_refresh_all_success_;
  }

  // Whether `ticket`'s request is in flight, and the position of the card it covers while it is:
  // absent for a refresh-all and for a ticket nothing waits for.
  bool is_in_flight(Ticket ticket) const noexcept { return slot_of(ticket).has_value(); }
  std::optional<std::size_t> card_of(Ticket ticket) const noexcept;

  // The requests in flight: how many, their tickets in the order they were issued, and the
  // earliest deadline among them (absent when none is in flight or none of theirs ever comes).
  std::size_t in_flight_count() const noexcept { return in_flight_count_; }
  std::vector<Ticket> tickets_in_flight() const;
  std::optional<TimePoint> next_deadline() const noexcept;

 private:
  friend struct SessionDebugAccess;
  using Entry = dashboard::CardMap::Entry;

  // The card a request covers: its position, or every card.
  static constexpr std::uint32_t kAllCards = 0xffff'ffff;
  static constexpr std::uint32_t kNoSlot = 0xffff'ffff;
  // How many ended spells' records a session keeps for reuse once none is in use.
  static constexpr std::size_t kKeptSpells = 64;

  // What a card shows once it leaves Refreshing: Idle or Error, and what decided it. An Idle that a
  // success answer decided carries the time it was answered at, which becomes the card's last
  // success; an Error of a failed refresh-all carries no message, since the session keeps it once.
  struct Shown {
    dashboard::RefreshState state = dashboard::RefreshState::Idle;
    ViewCause cause = ViewCause::Cancel;
    bool all_failure = false;               // the failed refresh-all's Error
    std::string message;                    // any other Error's message
    std::optional<TimePoint> succeeded_at;  // the answer's time, for a success
  };

  // What a busy card will show if no newer outcome comes, when that is more than its record's bits
  // say: a message of its own to show again, or an outcome of its spell. Only such cards have one.
  struct Spell {
    Shown fallback;
  };

  // A card's record, at its position in records_.
  struct CardRecord {
    Entry* entry = nullptr;  // the card's entry in view_.cards (its id and view state)
    TimePoint last_success{};
    std::uint32_t own_slot = kNoSlot;  // the slot of its own request in flight
    std::uint32_t spell : 23 = 0;      // 1 + its index in spells_, or 0 for none
    std::uint32_t has_success : 1 = 0;
    std::uint32_t cause : 3 = 0;  // a ViewCause
    // Its Error is the failed refresh-all's, whose message the session keeps.
    std::uint32_t shows_all_failure : 1 = 0;
    // While Refreshing: it was in Error when its spell began, and, without a spell record, that
    // Error was the failed refresh-all's.
    std::uint32_t error_before_spell : 1 = 0;
    std::uint32_t all_failure_before_spell : 1 = 0;
    // A refresh-all decided its fallback: the card's own request, the one that can still be in
    // flight then, was issued before any refresh-all of the spell, so its answer no longer counts.
    std::uint32_t decided_by_all : 1 = 0;
    // The refresh-all in flight covers it: it was a card of the session when that was issued.
    std::uint32_t covered_by_all : 1 = 0;
  };

  // How a request ended. A failure's message is the caller's, to copy or to move from.
  struct Ending {
    RequestEnd kind;
    TimePoint at;          // when it was answered or expired
    std::string* message;  // a failure's or an expiry's
    // The recipients a failed refresh-all failed for, when it named them, by position and each
    // with its message to move from; sorted by position.
    const std::vector<std::pair<std::uint32_t, std::string*>>* named = nullptr;
  };

  struct Slot {
    std::uint64_t sequence = 0;  // 0 while the slot is free
    std::chrono::milliseconds timeout{};
    std::uint32_t card = 0;  // the card's position, or kAllCards
  };

  struct Deadline {
    TimePoint at;
    std::uint64_t sequence;
    std::uint32_t slot;
  };

  RefreshSession() noexcept;

  std::optional<std::uint32_t> slot_of(Ticket ticket) const noexcept;
  // The position of the card whose entry this is. REQUIRES: a card of this session.
  std::uint32_t position_of(const Entry& entry) const noexcept;
  void build_index();
  // Makes the view state's card table again without the card at `removed` (none when kAllCards)
  // and with a new card of `added`, when given, whose record goes to position `added_at`; points
  // the records at the new entries and makes the index again.
  void rebuild_cards(std::uint32_t removed, const CardSetup* added, std::uint32_t added_at);
  // Gives a new card the last success its setup brings.
  static void set_last_success(CardRecord& card, std::optional<TimePoint> when) noexcept;
  // Moves the requests of the cards from `first` on by `by` positions, after a card was added or
  // removed there.
  void shift_requests(std::uint32_t first, int by) noexcept;
  Ticket issue(std::uint32_t card, TimePoint now, std::chrono::milliseconds timeout);
  [[gnu::noinline]] std::uint32_t new_slot();
  void end_request(std::uint32_t slot, const Ending& ending);
  // Ends the request in `slot` as the only request the call ends, and reports it. The common case,
  // a card's request that no refresh-all covers, is reported without the report's buffers.
  Changes end_only_request(std::uint32_t slot, const Ending& ending);
  // The same through the report's buffers, for any request.
  [[gnu::noinline]] Changes end_and_report(std::uint32_t slot, const Ending& ending);
  // The cards a refresh-all decides as it ends; out of line, so that a card's answer, the hot path,
  // stays small.
  [[gnu::noinline]] void end_refresh_all(const Ending& ending);
  // The cards a failed refresh-all decides when it named the recipients it failed for.
  void end_named_refresh_all(const Ending& ending);
  // The ending as a fallback, with its message copied, or moved when `take_message`.
  static Shown shown_of(const Ending& ending, bool of_all, bool take_message);
  void free_slot(std::uint32_t slot) noexcept;
  // Moves newest_deadline_ into the heap. REQUIRES: there is one.
  [[gnu::noinline]] void push_newest_deadline();
  [[gnu::noinline]] void drop_ended_deadlines() noexcept;
  void start_spell(CardRecord& card, ViewCause cause);
  // Out of line, as every other step that a card's request and answer take only in rarer cases, so
  // that those two stay small.
  [[gnu::noinline]] Spell& spell_of(CardRecord& card);
  // Each ends the card's spell, showing a success, a failure or its fallback.
  void show_success(CardRecord& card, TimePoint answered_at, ViewCause cause);
  void show_failure(CardRecord& card, std::string message, ViewCause cause);
  void show_all_failure(CardRecord& card, ViewCause cause);
  void show(CardRecord& card, Shown shown);
  [[gnu::noinline]] void show_fallback(CardRecord& card);
  void end_spell(CardRecord& card) noexcept;
  [[gnu::noinline]] void release_spell(CardRecord& card) noexcept;
  // Starts the report of a mutating call, and adds to it.
  void begin_report() noexcept;
  // The report of one ended request that changed the card at `position`, in single_ended_ and
  // single_card_.
  Changes report_one(Ticket ticket, RequestEnd end, std::uint32_t position,
                     std::string_view message) noexcept;
  void report_end(Ticket ticket, RequestEnd end, std::uint32_t card, const std::string* message);
  void report_card(std::uint32_t position);
  Changes finish_report() noexcept;
  void note_move(dashboard::RefreshState from, CardMove move, dashboard::RefreshState to) const;
  void take_from(RefreshSession& other) noexcept;

  dashboard::DashboardViewState view_;
  // The cards' records by position, and an index from a card's entry address to its position: open
  // addressing with linear probing, at most 8/9 full, of positions, each tagged with 8 bits of its
  // entry's hash (kAllCards marks a free slot).
  // The view state's table already holds every id, and its entries move only when add_card or
  // remove_card makes it again, which makes the index again too. A search of that table, for an
  // id, then leads straight to the card's record.
  std::vector<CardRecord> records_;
  std::vector<std::uint32_t> index_;
  std::vector<Spell> spells_;
  std::vector<std::uint32_t> free_spells_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  // A min-heap on (deadline, sequence) of the requests in flight that have a deadline, but for the
  // newest. An ended request leaves its entry behind until it reaches the top or the heap is
  // compacted.
  std::vector<Deadline> deadlines_;
  // The deadline of the newest request while it is in flight, kept out of the heap until the next
  // request is issued or expire() finds it due: a card's request answered before the next one is
  // issued, the common case, costs the heap nothing. Its slot is kNoSlot when there is none.
  Deadline newest_deadline_{TimePoint{}, 0, kNoSlot};
  std::optional<std::uint32_t> all_slot_;
  // The message of the last failed refresh-all, while some card may show it.
  std::string all_failure_message_;
  std::uint64_t next_sequence_ = 1;
  std::uint32_t tag_ = 0;
  std::size_t in_flight_count_ = 0;
  std::size_t refreshing_count_ = 0;
  std::size_t failed_count_ = 0;
  std::optional<TimePoint> last_refresh_all_success_;
  // The report of the last mutating call: its ended requests, the cards it changed, and the
  // messages of expiries and answered failures, which the ended requests view.
  std::vector<EndedRequest> ended_;
  std::vector<std::uint32_t> changed_cards_;
  // Where an ended request's message is: the failed refresh-all's, or a part of report_text_.
  struct MessageRef {
    bool of_all = false;
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  std::vector<MessageRef> messages_;
  std::string report_text_;
  // The positions a refresh-all's answer named, reused from one answer to the next.
  std::vector<std::pair<std::uint32_t, std::string*>> named_;
  bool every_card_changed_ = false;
  // The report of a call that ended one card's request and changed that card alone, the common
  // case, written without clearing or growing the vectors above. Its message is viewed where the
  // card keeps it.
  EndedRequest single_ended_;
  std::uint32_t single_card_ = 0;
  // Set by tests (session/refresh_session_debug.h): called with every move a card makes.
  void (*move_observer_)(void* context, const CardTransition&) = nullptr;
  void* move_context_ = nullptr;
};

}  // namespace DASHBOARD_REFRESH_ABI_NAMESPACE
}  // namespace session

#endif  // SESSION_REFRESH_SESSION_H_
