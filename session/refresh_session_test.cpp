/*
 * Drives a refresh session through requests for one card or for the whole board, and checks what
 * each card shows once a request is answered, expires or is cancelled. A test starts a request,
 * keeps its ticket and hands that ticket back to answer or cancel, or hands a time to expire; then
 * it reads the cards' views, messages, causes and the session's counters. Times are passed in as
 * arguments, built from kStart or the limits of the time type, so deadlines are exact and no test
 * waits. The later tests change the card list while requests are in flight, then move and clone
 * whole sessions, and check that tickets, positions and deadlines still match.
 */
#include "session/refresh_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard/card_view_state.h"
#include "refresh/refresh.h"
#include "session/test_printers.h"

namespace {

using namespace std::chrono_literals;
using dashboard::RefreshControl;
using dashboard::RefreshState;
using session::RefreshSession;
using session::Refusal;
using session::RequestResult;
using session::Ticket;
using session::TimePoint;

// An hour past the epoch, so a success time left at a default TimePoint{} can't pass for one of
// the expected times.
const TimePoint kStart = TimePoint{} + 1h;

// The three parts are the recipient, the success flag and the error text. The recipient stays
// unset because the session finds the request by its ticket, not by this name.
refresh::RefreshOutcome success() { return {std::nullopt, true, std::nullopt}; }

// The tickets of the requests a call ended, in the order it ended them.
std::vector<Ticket> ended(const session::Changes& changes) {
  // Keeps the order of changes.ended, since several tests compare it with an exact list to prove
  // which request ended first.
  std::vector<Ticket> tickets;
  for (const session::EndedRequest& request : changes.ended) tickets.push_back(request.ticket);
  return tickets;
}
// The text goes into the error part. As in success(), no recipient is named.
refresh::RefreshOutcome failure(std::string message) {
  return {std::nullopt, false, std::move(message)};
}

// A session of three cards: r-1 and r-2 with a control, r-3 without.
class RefreshSessionTest : public ::testing::Test {
 protected:
  // Positions follow this order, r-1 at 0, r-2 at 1 and r-3 at 2, and the tests below often use
  // the bare numbers.
  RefreshSession session{std::vector<session::CardSetup>{
      {"r-1", RefreshControl::Button},
      {"r-2", RefreshControl::Icon},
      {"r-3", RefreshControl::None},
  }};

  // Issues the request at kStart, so its deadline is kStart plus the timeout. Tests that need a
  // refusal call session.request directly instead.
  Ticket request(std::string_view id, std::chrono::milliseconds timeout = 30s) {
    RequestResult result = session.request(id, kStart, timeout);
    // The streamed text is evaluated only when the expectation fails, which is what makes reading
    // the Refusal out of the variant valid here.
    EXPECT_TRUE(std::holds_alternative<session::Request>(result))
        << id << " refused: " << to_string(std::get<Refusal>(result));
    // After a refusal this get throws std::bad_variant_access, so the test ends here rather than
    // going on with a ticket that was never issued.
    return std::get<session::Request>(result).ticket;
  }
  // Also issued at kStart. It is accepted while single cards have requests in flight, but a second
  // refresh-all would be refused and the get below would throw.
  Ticket request_all(std::chrono::milliseconds timeout = 30s) {
    RequestResult result = session.request_all(kStart, timeout);
    EXPECT_TRUE(std::holds_alternative<session::Request>(result));
    return std::get<session::Request>(result).ticket;
  }
  // Looks the position up afresh on each call, so it stays right after cards are added or removed.
  // An unknown id makes value() throw. Use the returned reference at once, because adds and
  // removals rebuild the card table.
  const dashboard::CardViewState& card(std::string_view id) {
    return session.card(session.position(id).value());
  }
  // An empty result means the card has no recorded success, not that the card is unknown; an
  // unknown id throws in value().
  std::optional<TimePoint> last_success(std::string_view id) {
    return session.last_success(session.position(id).value());
  }
};

TEST_F(RefreshSessionTest, ARequestIsRefusedWithTheReasonThatApplies) {
  // With both requests in flight, r-1 is covered twice and r-2 only by the refresh-all, so the
  // cases below reach RefreshDisabled by two routes.
  request("r-1");
  request_all();
  // Order matters within a case: r-3 is covered by the refresh-all as well, yet the answer must be
  // NoRefreshControl.
  const struct {
    std::string id;
    Refusal refusal;
  } cases[] = {
      {"r-9", Refusal::NoSuchCard},
      {"R-1", Refusal::NoSuchCard},   // ids compare byte for byte
      {"r-1 ", Refusal::NoSuchCard},  // with no trimming
      {"", Refusal::NoSuchCard},
      {"r-3", Refusal::NoRefreshControl},  // the missing control counts before the refresh
      {"r-1", Refusal::RefreshDisabled},   // its own request in flight
      {"r-2", Refusal::RefreshDisabled},   // covered by the refresh-all
  };
  for (const auto& [id, refusal] : cases) {
    const RequestResult result = session.request(id, kStart, 1s);
    ASSERT_TRUE(std::holds_alternative<Refusal>(result)) << "'" << id << "'";
    EXPECT_EQ(std::get<Refusal>(result), refusal) << "'" << id << "'";
  }
  // A single card's request doesn't block a refresh-all, as the setup above showed; only another
  // refresh-all in flight does.
  const RequestResult second_all = session.request_all(kStart, 1s);
  ASSERT_TRUE(std::holds_alternative<Refusal>(second_all));
  EXPECT_EQ(std::get<Refusal>(second_all), Refusal::RefreshAllInFlight);
  // The two are r-1's own request and the first refresh-all, so none of the eight refused calls
  // left anything behind.
  EXPECT_EQ(session.in_flight_count(), 2U) << "a refused request is not in flight";
}

TEST(RefreshSessionRefusalTest, EveryReasonHasASentenceOfItsOwn) {
  // A set drops repeats, so a size of 4 for four reasons proves that no two share a sentence.
  std::set<std::string_view> sentences;
  for (const Refusal refusal : {Refusal::NoSuchCard, Refusal::NoRefreshControl,
                                Refusal::RefreshDisabled, Refusal::RefreshAllInFlight}) {
    EXPECT_FALSE(to_string(refusal).empty());
    sentences.insert(to_string(refusal));
  }
  EXPECT_EQ(sentences.size(), 4U);
}

TEST_F(RefreshSessionTest, AnAcceptedRequestGivesTheCommandToDispatch) {
  // The card's request comes first, so the refresh-all that follows must get the higher ticket.
  const RequestResult card = session.request("r-2", kStart, 1s);
  const RequestResult all = session.request_all(kStart, 1s);
  ASSERT_TRUE(std::holds_alternative<session::Request>(card));
  ASSERT_TRUE(std::holds_alternative<session::Request>(all));
  const auto& card_request = std::get<session::Request>(card);
  const auto& all_request = std::get<session::Request>(all);
  // The variant tells the dispatcher which kind of refresh to run: a Recipient carries the one id
  // to refresh, while All carries the whole-board case.
  ASSERT_TRUE(std::holds_alternative<refresh::Recipient>(card_request.command));
  EXPECT_EQ(std::get<refresh::Recipient>(card_request.command).recipient_id, "r-2");
  EXPECT_TRUE(std::holds_alternative<refresh::All>(all_request.command));
  EXPECT_LT(card_request.ticket, all_request.ticket) << "tickets order as they were issued";
  EXPECT_EQ(session.tickets_in_flight(),
            (std::vector<Ticket>{card_request.ticket, all_request.ticket}));
}

TEST_F(RefreshSessionTest, OnlyTheRequestedCardRefreshes) {
  request("r-1");
  EXPECT_TRUE(card("r-1").is_refresh_disabled());
  EXPECT_FALSE(card("r-2").is_refresh_disabled());
  // r-3 has no control, yet this is false: the disabled flag speaks of a refresh in progress, not
  // of a missing control.
  EXPECT_FALSE(card("r-3").is_refresh_disabled());
  EXPECT_EQ(session.refreshing_count(), 1U);
  EXPECT_TRUE(session.is_refresh_all_allowed()) << "a refresh-all may start meanwhile";
}

// r-1 is refreshed on its own, then every card; the two answers arrive in either order, each a
// success or a failure. r-1 shows the refresh-all's outcome, the newer request's, whatever order
// the answers came in, and its last success moves only when it ends up showing a success.
TEST_F(RefreshSessionTest, TheNewerRequestWinsWhicheverAnswerArrivesLast) {
  // Six of the eight combinations. The two left out are both succeeding with the own answer first
  // and both failing with it last.
  const struct {
    bool own_first;
    bool own_succeeds;
    bool all_succeeds;
  } cases[] = {
      {false, false, true}, {true, false, true}, {false, true, false},
      {true, true, false},  {false, true, true}, {true, false, false},
  };
  for (const auto& crossing_case : cases) {
    // Named copies: clang 14 cannot capture a structured binding in a lambda.
    const bool own_first = crossing_case.own_first;
    const bool own_succeeds = crossing_case.own_succeeds;
    const bool all_succeeds = crossing_case.all_succeeds;
    SCOPED_TRACE(::testing::Message() << "own answers " << (own_first ? "first" : "last")
                                      << ", own " << own_succeeds << ", all " << all_succeeds);
    // A new session for each case, so that no outcome or success time carries over. Setups that
    // give only an id still accept requests.
    RefreshSession crossing(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}});
    const Ticket own = std::get<session::Request>(crossing.request("r-1", kStart, 30s)).ticket;
    const Ticket all = std::get<session::Request>(crossing.request_all(kStart, 30s)).ticket;
    // Captures by reference, so each lambda answers with the ticket and success flag of the
    // current case; the call supplies only the time.
    const auto answer_own = [&](TimePoint at) {
      return crossing.answer(own, own_succeeds ? success() : failure("r-1 alone failed"), at);
    };
    const auto answer_all = [&](TimePoint at) {
      return crossing.answer(all, all_succeeds ? success() : failure("all failed"), at);
    };
    const TimePoint first = kStart + 1s;
    const TimePoint second = kStart + 2s;
    // The conditional calls just one of the two lambdas, and the second one below calls the other,
    // so each ticket is answered exactly once.
    ASSERT_TRUE(own_first ? answer_own(first) : answer_all(first));
    EXPECT_TRUE(crossing.card(0).is_refresh_disabled()) << "one request still covers r-1";
    ASSERT_TRUE(own_first ? answer_all(second) : answer_own(second));

    const dashboard::CardViewState& r1 = crossing.card(0);
    // The time of the refresh-all's answer: kStart + 2s when the own answer came first, otherwise
    // kStart + 1s.
    const TimePoint all_answered = own_first ? second : first;
    if (all_succeeds) {
      EXPECT_EQ(r1.refresh_state, RefreshState::Idle);
      // In the case {false, true, true} the own request also succeeds, at kStart + 2s, but the
      // success time must stay at the refresh-all's kStart + 1s because the older request doesn't
      // count any more.
      EXPECT_EQ(crossing.last_success(0), all_answered);
    } else {
      EXPECT_EQ(r1.refresh_state, RefreshState::Error);
      EXPECT_EQ(crossing.message(0), "all failed");
      EXPECT_EQ(crossing.cause(0), session::ViewCause::RefreshAll);
      // Holds even where r-1's own request succeeded: that success was never shown, so it leaves
      // no success time.
      EXPECT_EQ(crossing.last_success(0), std::nullopt);
    }
    EXPECT_EQ(crossing.card(1), r1) << "r-2, covered by the refresh-all alone, shows the same";
    EXPECT_EQ(crossing.refreshing_count(), 0U);
    // Both cards are covered by the refresh-all, so a failure counts twice, once for each card,
    // rather than once for the request.
    EXPECT_EQ(crossing.failed_count(), all_succeeds ? 0U : 2U);
  }
}

TEST_F(RefreshSessionTest, AnAnswerToAnEndedOrUnknownTicketIsDroppedAndChangesNothing) {
  const Ticket answered = request("r-1");
  const Ticket cancelled = request("r-2");
  // Gives r-1 an Error to keep. If a late success got through below, the state and the message
  // checked at the end would both change.
  ASSERT_TRUE(session.answer(answered, failure("down"), kStart + 1s));
  ASSERT_TRUE(session.cancel(cancelled));
  const Ticket pending = request("r-2");  // the same slot as the cancelled one, a newer sequence

  // Besides the two ended tickets there is a default one, one with a sequence not issued yet, and
  // one with the pending sequence in the wrong slot. The last two show that a sequence and slot
  // must match together.
  const Ticket dropped[] = {answered, cancelled, Ticket{}, Ticket{pending.sequence + 1, 0},
                            Ticket{pending.sequence, pending.slot + 1}};
  for (const Ticket& ticket : dropped) {
    SCOPED_TRACE(::testing::Message() << "#" << ticket.sequence << " in slot " << ticket.slot);
    // Each ticket is tried with a success, a failure and a cancel, since any of the three could
    // end a request by mistake.
    EXPECT_FALSE(session.answer(ticket, success(), kStart + 2s));
    EXPECT_FALSE(session.answer(ticket, failure("late"), kStart + 2s));
    EXPECT_FALSE(session.cancel(ticket));
  }
  EXPECT_EQ(card("r-1").refresh_state, RefreshState::Error);
  EXPECT_EQ(card("r-1").error_message, "down");
  EXPECT_TRUE(card("r-2").is_refresh_disabled());
  // The request that reused the slot is still the only one in flight, so nothing aimed at that
  // slot's earlier ticket reached it.
  EXPECT_EQ(session.tickets_in_flight(), std::vector<Ticket>{pending});
}

TEST_F(RefreshSessionTest, AnAnswerMeetsItsTicketNotTheRecipientItNames) {
  // Both requests are for the same card, so only the ticket can tell the late first answer from
  // the second one.
  const Ticket first = request("r-1");
  ASSERT_TRUE(session.cancel(first));
  const Ticket second = request("r-1");
  // The first request's late answer names r-1, whose second request is in flight.
  EXPECT_FALSE(session.answer(first, {"r-1", false, "stale"}, kStart + 1s));
  EXPECT_TRUE(card("r-1").is_refresh_disabled());
  // An outcome naming another recipient still answers the ticket's own request.
  EXPECT_TRUE(session.answer(second, {"r-2", false, "r-1 down"}, kStart + 2s));
  // The text lands on the ticket's card even though the outcome named r-2, which stays Idle.
  EXPECT_EQ(card("r-1").error_message, "r-1 down");
  EXPECT_EQ(card("r-2").refresh_state, RefreshState::Idle);
}

TEST_F(RefreshSessionTest, AFailureWithoutAMessageShowsTheEmptyMessage) {
  const Ticket ticket = request("r-1");
  // The outcome once held a message: what its storage still holds must not be read.
  refresh::RefreshOutcome outcome = failure("stale");
  // Resetting the optional leaves a failure with no error text, which must read as an empty
  // message.
  outcome.error.reset();
  const session::Changes changes = session.answer(ticket, std::move(outcome), kStart);
  // Must hold before ended[0] is read, because a dropped answer would leave that list empty.
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes.ended[0].message, "");
  EXPECT_EQ(card("r-1").refresh_state, RefreshState::Error);
  // The view holds an empty text that is present. That differs from no text at all, which is what
  // a refreshing card holds.
  EXPECT_EQ(card("r-1").error_message, "");
  // The same again for a refresh-all, whose message is read through the session rather than from
  // the card's view.
  const Ticket all = request_all();
  // The outcome was moved from above, so it gets a whole new value before it is used again.
  outcome = failure("stale too");
  outcome.error.reset();
  ASSERT_TRUE(session.answer(all, std::move(outcome), kStart));
  EXPECT_EQ(session.message(0), "");
}

// Two requests whose deadlines come at once end in the order they were issued, and one call
// reports both, with the cards they changed.
TEST_F(RefreshSessionTest, DeadlinesThatComeTogetherEndInTheOrderOfTheirRequests) {
  // r-2 is asked first but is due at kStart + 3s, after r-1 at kStart + 2s. One expire call past
  // both must end r-1 first, so the deadline counts before the order of issue.
  const Ticket later_issued_first = request("r-2", 3s);
  const Ticket own = request("r-1", 2s);
  const session::Changes changes = session.expire(kStart + 5s);
  EXPECT_EQ(ended(changes), (std::vector<Ticket>{own, later_issued_first}));
  RefreshSession tied(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}, {"r-3"}});
  std::vector<Ticket> issued;
  // Issued in an order that differs from the card positions, so the result can't come out right by
  // walking the cards from the front.
  for (const char* id : {"r-3", "r-1", "r-2"}) {
    issued.push_back(std::get<session::Request>(tied.request(id, kStart, 1s)).ticket);
  }
  // Called at exactly the shared deadline: a request is due at its deadline, not only after it.
  const session::Changes together = tied.expire(kStart + 1s);
  EXPECT_EQ(ended(together), issued);
  ASSERT_EQ(together.ended.size(), 3U);
  for (const session::EndedRequest& request : together.ended) {
    EXPECT_EQ(request.end, session::RequestEnd::Expired);
    EXPECT_EQ(request.message, "no answer within 1000 ms");
  }
  // All three cards changed, but each through its own request, so they are listed one by one; the
  // flag is what a refresh-all's end sets.
  EXPECT_FALSE(together.every_card);
  // Positions follow the order in which the requests ended: r-3 at 2, r-1 at 0, r-2 at 1.
  EXPECT_EQ(std::vector<std::uint32_t>(together.cards.begin(), together.cards.end()),
            (std::vector<std::uint32_t>{2, 0, 1}));
}

// Many requests, eight to a deadline, two thirds of them cancelled, which leaves their deadlines
// behind until the session compacts its heap of them: the rest still expire in the order of their
// deadlines, and those of one deadline in the order they were issued.
TEST(RefreshSessionDeadlineTest, ManyDeadlinesExpireInOrderAfterEndedOnesAreCompacted) {
  // A multiple of 8, so that each of the eight timeouts falls to exactly eight cards.
  constexpr std::size_t kCards = 64;
  std::vector<session::CardSetup> setups;
  for (std::size_t i = 0; i < kCards; ++i) setups.push_back({"card-" + std::to_string(i)});
  RefreshSession session(setups);
  // What the test knows of a request: its timeout and issue number give the expected order, and
  // its ticket is what gets compared.
  struct Expected {
    std::chrono::seconds timeout;
    std::size_t issued;
    Ticket ticket;
  };
  std::vector<Expected> expected;
  for (std::size_t i = 0; i < kCards; ++i) {
    // Gives 1 to 8 seconds in mixed order: card 0 gets 1, card 1 gets 6, card 2 gets 3, card 3
    // gets 8. As 5 and 8 share no factor, all eight values come up in each run of eight cards.
    const std::chrono::seconds timeout((i * 5) % 8 + 1);
    const Ticket ticket =
        std::get<session::Request>(session.request(setups[i].recipient_id, kStart, timeout)).ticket;
    expected.push_back({timeout, i, ticket});
  }
  // Cancels while it filters. The predicate runs once for each element, so no ticket is cancelled
  // twice. Issue numbers divisible by 3 stay, which leaves 22 of the 64.
  std::erase_if(expected, [&](const Expected& each) {
    const bool cancelled = each.issued % 3 != 0;
    if (cancelled) {
      EXPECT_TRUE(session.cancel(each.ticket));
    }
    return cancelled;
  });
  // The timeout stands in for the deadline because all requests start at kStart; the issue number
  // breaks ties.
  std::sort(expected.begin(), expected.end(), [](const Expected& left, const Expected& right) {
    return std::tie(left.timeout, left.issued) < std::tie(right.timeout, right.issued);
  });
  std::vector<Ticket> in_order;
  in_order.reserve(expected.size());
  for (const Expected& each : expected) in_order.push_back(each.ticket);
  // Cards 0, 24 and 48 have the one-second timeout and were not cancelled, so the earliest
  // deadline is still a live one.
  EXPECT_EQ(session.next_deadline(), kStart + 1s);
  // One call far past the longest timeout of 8 seconds ends the rest at once, which shows the
  // order within a single expire.
  EXPECT_EQ(ended(session.expire(kStart + 1h)), in_order);
  EXPECT_EQ(session.in_flight_count(), 0U);
}

// What an application asks of a card and a ticket, through one request's life and a refresh-all's.
TEST_F(RefreshSessionTest, ATicketLeadsToItsCardAndACardToItsTicket) {
  const Ticket own = request("r-1");
  EXPECT_EQ(session.card_of(own), 0U);
  EXPECT_EQ(session.own_request(0), own);
  EXPECT_EQ(session.own_request(1), std::nullopt);
  EXPECT_EQ(session.cause(0), session::ViewCause::Request);
  EXPECT_EQ(session.cause(1), session::ViewCause::None);
  // A spell is the unbroken time a card spends refreshing. While it lasts the state from before it
  // is known; a card that isn't refreshing has none.
  EXPECT_EQ(session.state_before_spell(0), RefreshState::Idle);
  EXPECT_EQ(session.state_before_spell(1), std::nullopt);
  // Starts while r-1 is already refreshing, so it joins r-1's spell but begins a new one for r-2.
  const Ticket all = request_all();
  EXPECT_EQ(session.refresh_all_request(), all);
  EXPECT_TRUE(session.is_in_flight(all));
  EXPECT_EQ(session.card_of(all), std::nullopt) << "a refresh-all covers every card";
  EXPECT_EQ(session.cause(0), session::ViewCause::Request) << "r-1's spell began with its own";
  EXPECT_EQ(session.cause(1), session::ViewCause::RefreshAll);

  // Cancelled by its card's id; the refresh-all still covers r-1, whose view stays Refreshing.
  EXPECT_FALSE(session.cancel(std::string_view("r-2"))) << "no own request of r-2";
  EXPECT_FALSE(session.cancel(std::string_view("r-9")));
  // Ends a request without changing a view, so the result still names the ended request while its
  // list of cards is empty.
  const session::Changes cancelled = session.cancel(std::string_view("r-1"));
  ASSERT_EQ(ended(cancelled), std::vector<Ticket>{own});
  EXPECT_EQ(cancelled.ended[0].end, session::RequestEnd::Cancelled);
  EXPECT_EQ(cancelled.ended[0].card, 0U);
  EXPECT_TRUE(cancelled.cards.empty()) << "no card's view changed";
  EXPECT_EQ(session.own_request(0), std::nullopt);
  EXPECT_FALSE(session.is_in_flight(own));

  // With r-1's own request gone, this is the last request in flight, so all three cards leave
  // Refreshing now.
  const session::Changes failed = session.answer(all, failure("all down"), kStart + 1s);
  EXPECT_TRUE(failed.every_card);
  EXPECT_EQ(session.refresh_all_request(), std::nullopt);
  // A card in Error refreshes again: what it showed before is known, and a cancel restores it.
  const Ticket retry = request("r-2");
  EXPECT_EQ(session.state_before_spell(1), RefreshState::Error);
  const session::Changes restored = session.cancel(retry);
  // Only r-2 is listed, at position 1, because only its view went from Refreshing back to Error.
  EXPECT_EQ(std::vector<std::uint32_t>(restored.cards.begin(), restored.cards.end()),
            std::vector<std::uint32_t>{1});
  // The cause names what last set the view, the cancel, even though the message it brought back
  // came from the failed refresh-all.
  EXPECT_EQ(session.cause(1), session::ViewCause::Cancel);
  EXPECT_EQ(session.message(1), "all down");
  EXPECT_EQ(session.cause(0), session::ViewCause::RefreshAll);
}

TEST_F(RefreshSessionTest, AnExpiredRequestFailsWithItsTimeoutAndItsAnswerIsDropped) {
  // r-1 is covered by both requests, due at kStart + 30s and kStart + 45s. The shorter one is also
  // the older one, so its timeout must not be what r-1 shows in the end.
  const Ticket card_ticket = request("r-1", 30s);
  const Ticket all_ticket = request_all(45s);
  EXPECT_EQ(session.next_deadline(), kStart + 30s);
  EXPECT_FALSE(session.expire(kStart + 30s - 1ns)) << "not due yet";

  // Ends just the one that is due, although a refresh-all covering the same card is still waiting.
  EXPECT_EQ(ended(session.expire(kStart + 30s)), std::vector<Ticket>{card_ticket});
  EXPECT_TRUE(card("r-1").is_refresh_disabled()) << "the refresh-all still covers r-1";
  EXPECT_EQ(session.next_deadline(), kStart + 45s);

  EXPECT_EQ(ended(session.expire(kStart + 1h)), std::vector<Ticket>{all_ticket});
  // r-3 is among them: lacking a control only stops a request of its own, not a refresh-all.
  for (const char* id : {"r-1", "r-2", "r-3"}) {
    EXPECT_EQ(card(id).refresh_state, RefreshState::Error) << id;
    // r-1 shows 45000 ms, not the 30000 ms of its own expired request, because the refresh-all is
    // the newer of the two.
    EXPECT_EQ(session.message(*session.position(id)), "no answer within 45000 ms") << id;
    EXPECT_EQ(session.cause(*session.position(id)), session::ViewCause::Deadline) << id;
  }
  EXPECT_EQ(session.next_deadline(), std::nullopt);
  // Expiry ended both tickets, so a late success changes nothing, and all three cards still count
  // as failed below.
  EXPECT_FALSE(session.answer(card_ticket, success(), kStart + 2h));
  EXPECT_FALSE(session.answer(all_ticket, success(), kStart + 2h));
  EXPECT_EQ(session.failed_count(), 3U);
}

TEST_F(RefreshSessionTest, ExpiryStatesTheTimeoutAndNeverOverflowsTheClock) {
  // The edge is exact. With 2 ms to go, a timeout of 2 ms lands on the largest time and is kept as
  // a deadline; with only 1 ms to go it would pass the range, so there is none. The row at the
  // smallest time matters because working out the room left as the maximum minus now would itself
  // overflow there.
  const struct {
    TimePoint now;
    std::chrono::milliseconds timeout;
    std::optional<TimePoint> deadline;
    const char* message;  // when it expires at the deadline
  } cases[] = {
      {kStart, 0ms, kStart, "no answer within 0 ms"},
      {kStart, -5ms, kStart, "no answer within 0 ms"},  // a negative timeout counts as zero
      {kStart, 1500ms, kStart + 1500ms, "no answer within 1500 ms"},
      {kStart, RefreshSession::kNoTimeout, std::nullopt, nullptr},
      {kStart, RefreshSession::kNoTimeout - 1ms, std::nullopt, nullptr},  // past the clock's range
      {TimePoint::max() - 1ms, 2ms, std::nullopt, nullptr},
      {TimePoint::max() - 2ms, 2ms, TimePoint::max(), "no answer within 2 ms"},
      {TimePoint::min(), 1ms, TimePoint::min() + 1ms, "no answer within 1 ms"},
  };
  for (const auto& [now, timeout, deadline, message] : cases) {
    SCOPED_TRACE(::testing::Message() << timeout.count() << " ms");
    // A single card and a single request, so next_deadline can only speak of the row being tested.
    RefreshSession alone(std::vector<session::CardSetup>{{"r-1"}});
    const Ticket ticket = std::get<session::Request>(alone.request("r-1", now, timeout)).ticket;
    EXPECT_EQ(alone.next_deadline(), deadline);
    if (deadline) {
      EXPECT_EQ(ended(alone.expire(*deadline)), std::vector<Ticket>{ticket});
      // The message pointer is null just in the rows without a deadline, so it is not read for
      // those.
      EXPECT_EQ(alone.card(0).error_message, message);
    } else {
      // Without a deadline the request outlasts even the largest time the clock can hold, and the
      // card goes on refreshing.
      EXPECT_FALSE(alone.expire(TimePoint::max()));
      EXPECT_TRUE(alone.card(0).is_refresh_disabled());
    }
  }
}

TEST_F(RefreshSessionTest, ACancelledCardShowsWhatItShowedBefore) {
  // Gives the two cards different pasts, r-1 an Error and r-2 a success, so that a cancel has
  // something distinct to restore on each.
  const Ticket failed = request("r-1");
  ASSERT_TRUE(session.answer(failed, failure("cannot reach r-1"), kStart));
  const Ticket succeeded = request("r-2");
  ASSERT_TRUE(session.answer(succeeded, success(), kStart + 1s));

  // Starting this request clears the shown error, so the message checked below must come from what
  // the session kept.
  ASSERT_TRUE(session.cancel(request("r-1")));
  ASSERT_TRUE(session.cancel(request("r-2")));
  EXPECT_EQ(card("r-1").refresh_state, RefreshState::Error);
  EXPECT_EQ(card("r-1").error_message, "cannot reach r-1");
  EXPECT_EQ(card("r-2").refresh_state, RefreshState::Idle);
  EXPECT_EQ(last_success("r-2"), kStart + 1s) << "a cancel is no success";

  // One cancel puts each covered card back to its own earlier view, not to a common one.
  ASSERT_TRUE(session.cancel(request_all()));
  EXPECT_EQ(card("r-1").error_message, "cannot reach r-1");
  EXPECT_EQ(session.failed_count(), 1U);
  EXPECT_EQ(session.refreshing_count(), 0U);
  EXPECT_FALSE(session.cancel(failed)) << "a cancel of an ended request is dropped";
}

TEST_F(RefreshSessionTest, ACancelFallsBackToTheNewestOutcomeOfTheSpell) {
  // r-1's own request answers while a refresh-all covers it; the refresh-all is cancelled.
  const Ticket own = request("r-1");
  const Ticket all = request_all();
  // r-1 stays Refreshing under the refresh-all, so this failure is kept but not shown yet.
  ASSERT_TRUE(session.answer(own, failure("r-1 failed"), kStart + 1s));
  // r-1 falls back to the failure that arrived during the spell, not to the Idle it showed before.
  // r-2 got no outcome in the spell, so it does return to Idle.
  ASSERT_TRUE(session.cancel(all));
  EXPECT_EQ(card("r-1").error_message, "r-1 failed");
  EXPECT_EQ(card("r-2").refresh_state, RefreshState::Idle);

  // A refresh-all answers while r-1's own, older request is in flight; that one is cancelled.
  const Ticket own_again = request("r-1");
  const Ticket all_again = request_all();
  // This is the newer request, so its success decides r-1, but the view waits until the older
  // request has ended too.
  ASSERT_TRUE(session.answer(all_again, success(), kStart + 2s));
  EXPECT_TRUE(card("r-1").is_refresh_disabled());
  ASSERT_TRUE(session.cancel(own_again));
  EXPECT_EQ(card("r-1").refresh_state, RefreshState::Idle);
  // The time is that of the refresh-all's answer; the cancel that ended the spell gives no time of
  // its own.
  EXPECT_EQ(last_success("r-1"), kStart + 2s);
  EXPECT_EQ(session.last_refresh_all_success(), kStart + 2s);
}

TEST_F(RefreshSessionTest, AFailedRefreshAllPutsEveryCardIntoErrorWithItsMessageOnce) {
  // Longer than the space a std::string keeps inside itself, so a copy for each card would cost
  // memory of its own.
  const std::string message(1000, 'm');
  const session::Changes changes = session.answer(request_all(), failure(message), kStart);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes.every_card);
  ASSERT_EQ(changes.ended.size(), 1U);
  EXPECT_EQ(changes.ended[0].message, message);
  EXPECT_EQ(changes.ended[0].card, std::nullopt);
  for (std::size_t position = 0; position < session.card_count(); ++position) {
    EXPECT_EQ(session.card(position).refresh_state, RefreshState::Error);
    // The view carries a fixed text, while the real message is read through session.message(). A
    // card that failed by its own request has the real text in its view instead.
    EXPECT_EQ(session.card(position).error_message, RefreshSession::kRefreshAllFailedText);
    EXPECT_EQ(session.message(position), message);
    // Equal addresses mean the cards share one stored text; equal contents alone would not show
    // that.
    EXPECT_EQ(session.message(position).data(), session.message(0).data()) << "kept once";
    EXPECT_EQ(session.cause(position), session::ViewCause::RefreshAll);
  }
  EXPECT_EQ(session.failed_count(), 3U);
  EXPECT_EQ(session.last_refresh_all_success(), std::nullopt);
  // Starting the next refresh clears the message, as the view state's setter does.
  request_all();
  // The text is gone altogether, not empty, which tells a refreshing card from one that failed
  // without a message.
  EXPECT_EQ(card("r-1").error_message, std::nullopt);
  EXPECT_EQ(session.failed_count(), 0U);
  EXPECT_EQ(session.refreshing_count(), 3U);
}

// Forty cards, a refresh-all that fails for r-3 and r-5 and says so: only those two show Error,
// each with its own part of the message, and the other cards it decided show a success. r-7's own
// request, older than the refresh-all, is still in flight when it answers, and ends showing its
// success too.
TEST(RefreshSessionNamedFailureTest, OnlyTheRecipientsARefreshAllFailedForShowError) {
  std::vector<session::CardSetup> setups;
  // Ids count from 1 and positions from 0, so r-3 is at 2, r-5 at 4 and r-7 at 6 in the checks
  // below.
  for (int i = 1; i <= 40; ++i) setups.push_back({"r-" + std::to_string(i)});
  RefreshSession session(setups);
  const Ticket own = std::get<session::Request>(session.request("r-7", kStart, 30s)).ticket;
  const Ticket all = std::get<session::Request>(session.request_all(kStart, 30s)).ticket;
  // Holds the overall outcome and a list pairing failed ids with their messages. r-99 is not a
  // card here, so it must add nothing: the failed count stays at 2.
  refresh::RefreshAllOutcome outcome{failure("cannot reach r-3 and r-5"),
                                     {{"r-3", "cannot reach r-3"},
                                      {"r-5", "cannot reach r-5"},
                                      {"r-99", "not a card of the session"}}};
  const session::Changes changes = session.answer_refresh_all(all, std::move(outcome), kStart + 1s);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes.every_card);
  // The ended request reports the overall text; the parts for single cards appear only on those
  // cards.
  EXPECT_EQ(changes.ended[0].message, "cannot reach r-3 and r-5");
  EXPECT_EQ(session.failed_count(), 2U);
  EXPECT_EQ(session.message(2), "cannot reach r-3");
  EXPECT_EQ(session.card(2).error_message, "cannot reach r-3");
  EXPECT_EQ(session.message(4), "cannot reach r-5");
  // False means that the card has a text of its own. A card failed by the shared message answers
  // true, as the next test shows.
  EXPECT_FALSE(session.shows_refresh_all_failure(2)) << "its message is its own";
  EXPECT_EQ(session.cause(2), session::ViewCause::RefreshAll);
  // r-1 was not named, so it counts as refreshed at the time of this answer, even though the
  // refresh-all as a whole failed and records no success.
  EXPECT_EQ(session.last_success(0), kStart + 1s);
  EXPECT_EQ(session.last_success(2), std::nullopt);
  EXPECT_EQ(session.last_refresh_all_success(), std::nullopt) << "the refresh-all failed";
  EXPECT_EQ(session.refresh_all_failure(), "cannot reach r-3 and r-5");
  EXPECT_TRUE(session.card(6).is_refresh_disabled());
  // A failure of the older request arriving last: it ends r-7's spell but decides nothing, so r-7
  // keeps the success from kStart + 1s.
  ASSERT_TRUE(session.answer(own, failure("r-7 alone failed"), kStart + 2s));
  EXPECT_EQ(session.card(6).refresh_state, RefreshState::Idle) << "the refresh-all decided r-7";
  EXPECT_EQ(session.last_success(6), kStart + 1s);
  EXPECT_EQ(session.refreshing_count(), 0U);
}

// A refresh-all answer that names nobody, or answers a card's request, is an answer as any other.
TEST(RefreshSessionNamedFailureTest, AnAnswerNamingNobodyFailsEveryCard) {
  RefreshSession session(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}});
  const Ticket own = std::get<session::Request>(session.request("r-1", kStart, 30s)).ticket;
  // The ticket belongs to r-1's own request, so the list of named cards is left unused and r-1
  // takes the overall message.
  ASSERT_TRUE(session.answer_refresh_all(own, {failure("r-1 down"), {{"r-2", "ignored"}}}, kStart));
  EXPECT_EQ(session.message(0), "r-1 down");
  const Ticket all = std::get<session::Request>(session.request_all(kStart, 30s)).ticket;
  // With an empty list there is no telling which card failed, so the failure falls on all of them
  // with the shared text.
  ASSERT_TRUE(session.answer_refresh_all(all, {failure("all down"), {}}, kStart));
  EXPECT_EQ(session.failed_count(), 2U);
  EXPECT_TRUE(session.shows_refresh_all_failure(1));
}

TEST_F(RefreshSessionTest, ACardAddedWhileRequestsAreInFlightIsLeftAloneByThem) {
  const Ticket own = request("r-1");
  const Ticket all = request_all();
  // Goes to the end when no position is given and returns the new position, 3.
  EXPECT_EQ(session.add_card({"r-4", RefreshControl::Icon}), 3U);
  // An id already present is refused and its card keeps its control, unlike a repeated id at
  // construction, where the later setup wins.
  EXPECT_EQ(session.add_card({"r-2", RefreshControl::None}), std::nullopt) << "r-2 is there";
  EXPECT_EQ(card("r-2").refresh_control, RefreshControl::Icon);
  EXPECT_EQ(card("r-4").refresh_state, RefreshState::Idle) << "the refresh-all does not cover it";
  EXPECT_EQ(session.refreshing_count(), 3U);
  // Accepted with a refresh-all in flight, because that one started before r-4 existed and so
  // doesn't disable it.
  const Ticket added = request("r-4");
  const session::Changes changes = session.answer(all, failure("all down"), kStart + 1s);
  EXPECT_TRUE(card("r-4").is_refresh_disabled()) << "its own request is still in flight";
  EXPECT_EQ(card("r-2").refresh_state, RefreshState::Error);
  // Still set although r-4 kept its view: the refresh-all covers the cards that were there when it
  // started.
  EXPECT_TRUE(changes.every_card);
  ASSERT_TRUE(session.answer(added, success(), kStart + 2s));
  EXPECT_EQ(card("r-4").refresh_state, RefreshState::Idle);
  EXPECT_EQ(last_success("r-4"), kStart + 2s);
  ASSERT_TRUE(session.answer(own, success(), kStart + 3s));
  EXPECT_EQ(session.message(0), "all down") << "the refresh-all, newer, decided r-1";
}

TEST_F(RefreshSessionTest, ACardAddedInFrontMovesTheOthersAndTheirRequestsUp) {
  const Ticket own = request("r-2");
  EXPECT_EQ(session.add_card({"r-0"}, 0), 0U);
  // A position past the end is cut down to the card count, which is 4 by now.
  EXPECT_EQ(session.add_card({"r-9"}, 99), 4U) << "past the cards: after every other card";
  EXPECT_EQ(session.recipient_id(0), "r-0");
  // One card went in ahead of it, so r-2 moved from 1 to 2. Its ticket, issued before the move,
  // has to lead to the new position.
  EXPECT_EQ(session.position("r-2"), 2U);
  EXPECT_EQ(session.card_of(own), 2U);
  EXPECT_EQ(session.own_request(2), own);
  const session::Changes changes = session.answer(own, failure("r-2 down"), kStart);
  // Reports the position at the time of the answer, not the one r-2 had when the request began.
  EXPECT_EQ(std::vector<std::uint32_t>(changes.cards.begin(), changes.cards.end()),
            std::vector<std::uint32_t>{2});
  EXPECT_EQ(session.message(2), "r-2 down");
}

TEST_F(RefreshSessionTest, ARemovedCardsRequestEndsAndTheOthersGoOn) {
  // Gives r-2 a success time, checked after the removal to show that its record moved down along
  // with it.
  ASSERT_TRUE(session.answer(request("r-2"), success(), kStart + 1s));
  const Ticket own = request("r-1", 5s);
  const Ticket all = request_all();
  // Returns the position the card had, and ends its request in the same step.
  ASSERT_EQ(session.remove_card("r-1"), 0U);
  EXPECT_EQ(session.remove_card("r-1"), std::nullopt) << "gone already";
  EXPECT_EQ(session.card_count(), 2U);
  EXPECT_EQ(session.recipient_id(0), "r-2") << "the cards after it move down";
  EXPECT_EQ(session.position("r-3"), 1U);
  EXPECT_FALSE(session.is_in_flight(own));
  EXPECT_FALSE(session.answer(own, failure("late"), kStart + 2s)) << "its answer is dropped";
  EXPECT_EQ(session.in_flight_count(), 1U);
  // The refresh-all goes on for r-2 and r-3; the removed card no longer counts.
  EXPECT_EQ(session.refreshing_count(), 2U);
  // This is when the removed card's request would have been due. The refresh-all isn't due until
  // kStart + 30s, so nothing may end.
  ASSERT_FALSE(session.expire(kStart + 5s)) << "its deadline went with it";
  EXPECT_EQ(session.last_success(0), kStart + 1s);
  // A card of the same id added again is a new card, which the old request never reaches.
  EXPECT_EQ(session.add_card({"r-1"}), 2U);
  EXPECT_FALSE(session.answer(own, failure("late"), kStart + 2s));
  ASSERT_TRUE(session.answer(all, success(), kStart + 3s));
  EXPECT_EQ(session.last_success(0), kStart + 3s);
  // The refresh-all started before this card was added, so its success gives the new r-1 nothing,
  // while r-2 above moves on to kStart + 3s.
  EXPECT_EQ(session.last_success(2), std::nullopt);
  EXPECT_EQ(session.refreshing_count(), 0U);
  EXPECT_EQ(session.view().cards.size(), 3U);
}

// What undoing a removal does: the card comes back where it was, Idle, with its last success, which
// only a newer success moves.
TEST_F(RefreshSessionTest, ACardBroughtBackHasTheLastSuccessItsSetupBrings) {
  ASSERT_TRUE(session.answer(request("r-2"), success(), kStart + 1s));
  // In flight when the card is removed, so the removal ends it and the card comes back Idle rather
  // than Refreshing.
  const Ticket own = request("r-2");
  // Has to be read before the removal, because the session forgets the card's times with it. The
  // caller keeps the value and gives it back in the setup.
  const std::optional<TimePoint> before = last_success("r-2");
  ASSERT_EQ(session.remove_card("r-2"), 1U);
  ASSERT_EQ(session.add_card({"r-2", RefreshControl::Icon, before}, 1), 1U);
  EXPECT_EQ(last_success("r-2"), kStart + 1s);
  EXPECT_EQ(card("r-2").refresh_state, RefreshState::Idle);
  EXPECT_EQ(card("r-2").refresh_control, RefreshControl::Icon);
  EXPECT_FALSE(session.answer(own, success(), kStart + 2s)) << "its old request stays ended";
  EXPECT_EQ(last_success("r-2"), kStart + 1s);
  ASSERT_TRUE(session.answer(request("r-2"), failure("down"), kStart + 3s));
  EXPECT_EQ(last_success("r-2"), kStart + 1s) << "a failure keeps the last success";
  ASSERT_TRUE(session.answer(request("r-2"), success(), kStart + 4s));
  EXPECT_EQ(last_success("r-2"), kStart + 4s);
  EXPECT_EQ(session.add_card({"r-5"}), 3U);
  EXPECT_EQ(last_success("r-5"), std::nullopt);
}

// Adds and removals make the card table again each time, and the records follow the entries into
// it: over a session that grows from none to 120 cards, past the sizes at which the table takes a
// larger block (its 15th, 53rd and 106th entry), and shrinks back to 42 across them, with requests
// in flight and cards in Error, every card keeps its id, its position, its view and its request.
TEST(RefreshSessionCardsTest, AddsAndRemovalsAcrossTheTablesGrowthsKeepEveryCardAndRequest) {
  // A plain copy of what each card should hold, kept in position order and changed in step with
  // the session.
  struct Expected {
    std::string id;
    std::optional<Ticket> own;  // its own request in flight
    std::string message;        // its Error's, once a request failed
  };
  RefreshSession session(std::vector<session::CardSetup>{});
  std::vector<Expected> cards;
  // The assertions here return from the lambda alone, so the loop below has to ask HasFatalFailure
  // to stop at the first bad step.
  const auto check = [&](int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_EQ(session.card_count(), cards.size());
    ASSERT_EQ(session.view().cards.size(), cards.size());
    for (std::size_t position = 0; position < cards.size(); ++position) {
      const Expected& expected = cards[position];
      ASSERT_EQ(session.recipient_id(position), expected.id) << "at " << position;
      ASSERT_EQ(session.position(expected.id), position);
      // Compares addresses rather than values: a record still pointing into the old table could
      // hold equal contents and go unnoticed.
      ASSERT_EQ(&session.card(position), &session.view().cards.find(expected.id)->value)
          << expected.id << "'s record leads to another entry than the table's";
      ASSERT_EQ(session.own_request(position), expected.own) << expected.id;
      if (expected.own) {
        ASSERT_EQ(session.card_of(*expected.own), position) << expected.id;
        ASSERT_EQ(session.card(position).refresh_state, RefreshState::Refreshing) << expected.id;
      } else {
        // Checked only for cards with no request in flight, because starting one clears the
        // message that an earlier failure left.
        ASSERT_EQ(session.message(position), expected.message) << expected.id;
      }
    }
  };
  int made = 0;
  // The first 200 steps make 160 adds and 40 removals, which gives 120 cards. The other 130 make
  // 26 adds and 104 removals, which leaves 42.
  for (int step = 1; step <= 330; ++step) {
    // Four adds to a removal for 200 steps, then the other way round.
    const bool grows = step <= 200 ? step % 5 != 0 : step % 5 == 0;
    if (grows || cards.empty()) {
      // The number only goes up, so a removed id never comes back and can't hide a stale entry.
      const std::string id = "c-" + std::to_string(++made);
      // One more place than there are cards, so an add can fall in front, in between or after the
      // last.
      const std::size_t at = static_cast<std::size_t>(step * 7) % (cards.size() + 1);
      ASSERT_EQ(session.add_card({id}, at), at);
      cards.insert(cards.begin() + static_cast<std::ptrdiff_t>(at), Expected{id, {}, {}});
    } else {
      const std::size_t at = static_cast<std::size_t>(step * 5) % cards.size();
      // A card with a request in flight can be chosen as well; its expected entry then goes,
      // ticket included.
      ASSERT_EQ(session.remove_card(cards[at].id), at);
      cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Every other step a card's request starts, and every fourth one in flight fails.
    Expected& chosen = cards[static_cast<std::size_t>(step * 11) % cards.size()];
    if (step % 2 == 0 && !chosen.own) {
      chosen.own = std::get<session::Request>(session.request(chosen.id, kStart, 30s)).ticket;
    } else if (step % 4 == 1 && chosen.own) {
      ASSERT_TRUE(session.answer(*chosen.own, failure(chosen.id + " down"), kStart));
      chosen.own.reset();
      chosen.message = chosen.id + " down";
    }
    check(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(cards.size(), 42U);
}

TEST(RefreshSessionSetupTest, ASetupsLastSuccessIsTheCardsAndARepeatedIdTakesTheLaterOne) {
  // The third part is the last success. r-2 comes twice, first with kStart and then with none, and
  // the later setup replaces the earlier one whole, its success time included.
  RefreshSession session(std::vector<session::CardSetup>{{"r-1", RefreshControl::Button, kStart},
                                                         {"r-2", RefreshControl::Button, kStart},
                                                         {"r-3"},
                                                         {"r-2", RefreshControl::Button, {}}});
  ASSERT_EQ(session.card_count(), 3U);
  EXPECT_EQ(session.last_success(0), kStart);
  EXPECT_EQ(session.last_success(1), std::nullopt) << "its later setup";
  EXPECT_EQ(session.last_success(2), std::nullopt);
}

TEST(RefreshSessionSetupTest, CardsKeepTheirOrderAndARepeatedIdNamesOneCard) {
  // The repeated r-2 keeps the place of its first mention, position 0, but takes the control of
  // its last one.
  RefreshSession session(std::vector<session::CardSetup>{
      {"r-2", RefreshControl::None}, {"", RefreshControl::Icon}, {"r-2", RefreshControl::Button}});
  ASSERT_EQ(session.card_count(), 2U);
  EXPECT_EQ(session.recipient_id(0), "r-2");
  EXPECT_EQ(session.recipient_id(1), "");
  EXPECT_EQ(session.card(0).refresh_control, RefreshControl::Button) << "its later setup";
  EXPECT_EQ(session.position(""), 1U) << "the empty text is an id like any other";
  EXPECT_EQ(session.position("r-1"), std::nullopt);
  EXPECT_EQ(session.view().cards.size(), 2U);
  EXPECT_EQ(session.last_success(0), std::nullopt);
}

TEST(RefreshSessionSetupTest, ASessionWithoutCardsStillRefreshesAll) {
  RefreshSession session(std::vector<session::CardSetup>{});
  const RequestResult all = session.request_all(kStart, 1s);
  ASSERT_TRUE(std::holds_alternative<session::Request>(all));
  // The answer ends a request and so counts as true, even though there is no card whose view could
  // change.
  EXPECT_TRUE(session.answer(std::get<session::Request>(all).ticket, success(), kStart));
  EXPECT_EQ(session.last_refresh_all_success(), kStart);
}

TEST(RefreshSessionTicketTest, ATicketOfAnotherSessionIsRefusedLikeAnUnknownOne) {
  RefreshSession first(std::vector<session::CardSetup>{{"r-1"}});
  RefreshSession second(std::vector<session::CardSetup>{{"r-1"}});
  const Ticket of_first = std::get<session::Request>(first.request("r-1", kStart, 1s)).ticket;
  const Ticket of_second = std::get<session::Request>(second.request("r-1", kStart, 1s)).ticket;
  // Both sessions number their first request alike. These checks make sure that the refusals below
  // rest on something else in the ticket than its sequence and slot.
  ASSERT_EQ(of_first.sequence, of_second.sequence);
  ASSERT_EQ(of_first.slot, of_second.slot);
  EXPECT_FALSE(first.answer(of_second, failure("the other's"), kStart));
  EXPECT_FALSE(first.cancel(of_second));
  EXPECT_FALSE(first.is_in_flight(of_second));
  EXPECT_EQ(first.card_of(of_second), std::nullopt);
  // The refused answer and cancel left the first session's own request in flight, and its own
  // ticket still works.
  EXPECT_TRUE(first.card(0).is_refresh_disabled());
  EXPECT_TRUE(first.answer(of_first, success(), kStart));
}

// What a session moved from holds: no cards and no requests, and it works as a new one.
void expect_empty_and_working(RefreshSession& left, Ticket before) {
  EXPECT_EQ(left.card_count(), 0U);
  EXPECT_EQ(left.view().cards.size(), 0U);
  EXPECT_EQ(left.in_flight_count(), 0U);
  EXPECT_EQ(left.refreshing_count(), 0U);
  EXPECT_EQ(left.failed_count(), 0U);
  EXPECT_EQ(left.next_deadline(), std::nullopt);
  EXPECT_TRUE(left.tickets_in_flight().empty());
  EXPECT_FALSE(left.is_in_flight(before));
  const RequestResult all = left.request_all(kStart, 1s);
  ASSERT_TRUE(std::holds_alternative<session::Request>(all));
  const Ticket fresh = std::get<session::Request>(all).ticket;
  EXPECT_EQ(fresh.sequence, 1U) << "it starts over";
  EXPECT_TRUE(left.answer(fresh, success(), kStart));
}

TEST(RefreshSessionMoveTest, AMovedFromSessionIsEmptyAndConsistent) {
  RefreshSession original(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}});
  const Ticket before = std::get<session::Request>(original.request("r-1", kStart, 1s)).ticket;
  // Puts both kinds of request in flight, so the move has a refresh-all to clear out as well as a
  // card's request.
  static_cast<void>(original.request_all(kStart, 1s));
  RefreshSession moved(std::move(original));
  {
    SCOPED_TRACE("moved from by construction");
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the point
    expect_empty_and_working(original, before);
  }
  RefreshSession assigned(std::vector<session::CardSetup>{{"other"}});
  assigned = std::move(moved);
  // The ticket has passed through two moves and is still known, so what ties it to its session
  // moves too, unlike with two sessions made apart.
  EXPECT_TRUE(assigned.is_in_flight(before)) << "the requests follow the cards";
  SCOPED_TRACE("moved from by assignment");
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the point
  expect_empty_and_working(moved, before);
}

TEST(RefreshSessionMoveTest, AMovedSessionKeepsItsCardsAndRequests) {
  RefreshSession original(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}});
  const Ticket ticket = std::get<session::Request>(original.request("r-2", kStart, 1s)).ticket;
  // A pointer to r-2's view, taken before the move so that the address can be compared afterwards.
  const dashboard::CardViewState* before = &original.card(1);

  RefreshSession moved(std::move(original));
  EXPECT_EQ(&moved.card(1), before) << "the cards stay where they are";
  EXPECT_EQ(moved.position("r-2"), 1U);
  EXPECT_TRUE(moved.answer(ticket, failure("down"), kStart));
  EXPECT_EQ(moved.card(1).error_message, "down");

  // A deadline in flight moves with the session, by construction and by assignment.
  const Ticket timed = std::get<session::Request>(moved.request("r-1", kStart, 2s)).ticket;
  RefreshSession assigned(std::vector<session::CardSetup>{{"other"}});
  // Due at kStart + 1s, sooner than the incoming kStart + 2s. If the assignment left the old
  // deadline behind, next_deadline below would show it.
  static_cast<void>(assigned.request("other", kStart, 1s));
  assigned = std::move(moved);
  EXPECT_EQ(assigned.position("r-2"), 1U);
  // The one failure is r-2's, which came along with the cards.
  EXPECT_EQ(assigned.failed_count(), 1U);
  EXPECT_EQ(assigned.next_deadline(), kStart + 2s);
  EXPECT_EQ(ended(assigned.expire(kStart + 2s)), std::vector<Ticket>{timed});
  EXPECT_EQ(assigned.card(0).error_message, "no answer within 2000 ms");
}

TEST(RefreshSessionCloneTest, ACloneGoesOnOnItsOwn) {
  RefreshSession original(std::vector<session::CardSetup>{{"r-1"}, {"r-2"}});
  // In flight when the clone is made, so the one ticket is good in both sessions, and each can
  // answer it its own way.
  const Ticket ticket = std::get<session::Request>(original.request_all(kStart, 1s)).ticket;
  RefreshSession copy = original.clone();
  EXPECT_NE(&copy.card(0), &original.card(0));
  EXPECT_TRUE(copy.answer(ticket, failure("down"), kStart));
  EXPECT_EQ(copy.failed_count(), 2U);
  // Both cards of the original are still refreshing after the copy has failed, so the two share no
  // state.
  EXPECT_EQ(original.refreshing_count(), 2U);
  EXPECT_TRUE(original.answer(ticket, success(), kStart));
  EXPECT_EQ(copy.message(1), "down");
  EXPECT_EQ(original.message(1), "");
  EXPECT_EQ(copy.position("r-2"), 1U);
}

// Many cards, each refreshed on its own with a deadline of its own, answered out of order: the
// index finds every card, and the earliest deadline in flight stays exact however many ended
// requests the deadline heap still holds.
TEST(RefreshSessionScaleTest, TenThousandCardsAnsweredOutOfOrder) {
  constexpr std::size_t kCards = 10'000;
  std::vector<session::CardSetup> setups;
  for (std::size_t i = 0; i < kCards; ++i) setups.push_back({"card-" + std::to_string(i)});
  RefreshSession session(setups);
  std::vector<Ticket> tickets;
  for (std::size_t i = 0; i < kCards; ++i) {
    ASSERT_EQ(session.position(setups[i].recipient_id), i);
    // Card i is due 1000 + i ms after kStart, so card 0 has the earliest deadline and no two are
    // alike.
    const auto timeout = std::chrono::milliseconds(1000 + i);
    tickets.push_back(
        std::get<session::Request>(session.request(setups[i].recipient_id, kStart, timeout))
            .ticket);
  }
  EXPECT_EQ(session.refreshing_count(), kCards);
  // Runs from the last card down and stops before card 0. As card 0 stays in flight, the earliest
  // deadline must read kStart + 1000ms after each of the 9,999 answers.
  for (std::size_t i = kCards - 1; i > 0; --i) {
    ASSERT_TRUE(session.answer(tickets[i], i % 2 == 0 ? success() : failure("odd"), kStart));
    ASSERT_EQ(session.next_deadline(), kStart + 1000ms);
  }
  EXPECT_EQ(ended(session.expire(kStart + 1000ms)), std::vector<Ticket>{tickets[0]});
  EXPECT_EQ(session.next_deadline(), std::nullopt);
  EXPECT_EQ(session.refreshing_count(), 0U);
  // The 5,000 odd cards failed by their answers and card 0 by expiring, which makes 5,001.
  EXPECT_EQ(session.failed_count(), kCards / 2 + 1);
  EXPECT_EQ(session.in_flight_count(), 0U);
}

}  // namespace
