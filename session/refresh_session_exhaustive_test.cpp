// Every sequence of events up to a depth, over three cards, checked against the reference model
// after every step: every sequence of eight events; of six with cards added and removed on the
// way; and of seven from a state where the session keeps many deadlines of ended requests.
//
// The cards: r-1 with a button, r-2 with an icon, r-3 without a control (so only a refresh-all
// covers it). The events that change something, each taken at every step where it is accepted:
// a request of r-1 (deadline 4 ms later), of r-2 (no deadline), a refresh-all (deadline 2 ms
// later, so that one issued two events after r-1's request expires with it); for every request
// in flight a success answer, a failure answer (every other one without a message) and a cancel
// (by the card's id for a card's request), and for a refresh-all an answer naming the recipients
// it failed for; and, while a deadline is in flight, expire() at the earliest one. With cards
// coming and going, also adding r-4 (with an icon, deadline 3 ms, after every other card) and
// r-1 (first, where it was) while absent and removing r-1 and r-2 while present. Every event first
// moves the clock on by 1 ms, so every answer has a time of its own, and every failure message
// names its request, so the card shows whose outcome won. After every event the session's report of
// it, and the moves its cards made (session/refresh_session_debug.h), must be the model's.
//
// The events that must change nothing are tried at every step instead of being branched on: each
// request the model refuses, an answer and a cancel for every ticket that has ended, for one that
// was never issued and for every ticket in flight as another session would have stamped it, a
// cancel by the id of every card without its own request, and adding a card that is there and
// removing one that is not. Each must be refused or dropped, and the session must then still agree
// with the model, so a sequence with such events in it leads where the same sequence without them
// does, and the walk covers it.
// Each event is made on the session and the model alike by session/refresh_session_events.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "session/refresh_session.h"
#include "session/refresh_session_debug.h"
#include "session/refresh_session_events.h"
#include "session/refresh_session_model.h"
#include "session/test_printers.h"

namespace {

using namespace std::chrono_literals;
using dashboard::RefreshControl;
using session::RefreshSession;
using session::TimePoint;
using session_events::Pick;

const std::vector<session::CardSetup> kCards = {
    {"r-1", RefreshControl::Button},
    {"r-2", RefreshControl::Icon},
    {"r-3", RefreshControl::None},
};

struct Requestable {
  const char* recipient_id;  // nullptr for a refresh-all
  std::chrono::milliseconds timeout;
};
const Requestable kRequests[] = {
    // A refresh-all issued two events after r-1's request expires with it.
    {"r-1", 4ms},
    {"r-2", RefreshSession::kNoTimeout},
    {nullptr, 2ms},
    {"r-4", 3ms},  // once added
};
// Cards the walk adds while absent and removes while present: r-1 comes back after a removal, a
// new r-4 arrives, r-2 leaves.
const session::CardSetup kAdded[] = {{"r-1", RefreshControl::Button},
                                     {"r-4", RefreshControl::Icon}};
const char* const kRemoved[] = {"r-1", "r-2"};
// Requests tried at every step; the model says which are refused and why.
const char* const kProbedIds[] = {"r-1", "r-2", "r-3", "r-4", "r-9", ""};

refresh::RefreshOutcome succeeded(std::optional<std::string> recipient_id) {
  return {std::move(recipient_id), true, std::nullopt};
}
refresh::RefreshOutcome failed(std::optional<std::string> recipient_id,
                               std::optional<std::string> message) {
  return {std::move(recipient_id), false, std::move(message)};
}

struct Walk {
  session_events::SessionAndModel both{kCards};
  TimePoint now{};
  std::vector<std::string> trail;  // the events so far, for a failure's message
};

struct Explorer {
  int max_depth = 8;
  bool cards_come_and_go = false;  // whether the walk adds and removes cards
  std::uint64_t sequences = 0;
  std::uint64_t steps = 0;
  std::optional<std::string> failure;
  // Every transition a card made on the way, as (from, move, to), as the session made them; and
  // the moves of the step being taken.
  using Move = std::tuple<dashboard::RefreshState, session::CardMove, dashboard::RefreshState>;
  std::set<Move> seen;
  std::vector<Move> step_moves;
  // How often an expiry ended two requests or more at once, and the most deadlines of ended
  // requests the session kept at one time.
  std::uint64_t joint_expiries = 0;
  std::size_t most_ended_deadlines = 0;

  // Makes `walk`'s session, and every session cloned from it, report its cards' moves here.
  void watch(Walk& walk) {
    session::observe_card_moves(
        walk.both.session,
        [](void* context, const session::CardTransition& move) {
          static_cast<Explorer*>(context)->step_moves.emplace_back(move.from, move.move, move.to);
        },
        this);
  }

  void fail(const Walk& walk, const std::string& what) {
    if (failure) return;
    std::ostringstream out;
    out << what << "\n  after:";
    for (const std::string& event : walk.trail) out << ' ' << event;
    failure = out.str();
  }

  void check(Walk& walk) {
    std::size_t live_deadlines = 0;
    for (const std::uint64_t sequence : walk.both.model.in_flight()) {
      if (walk.both.model.has_deadline(sequence)) ++live_deadlines;
    }
    most_ended_deadlines = std::max(most_ended_deadlines,
                                    session::deadline_entries(walk.both.session) - live_deadlines);
    if (const std::string difference = walk.both.model.agree(walk.both.session);
        !difference.empty()) {
      fail(walk, difference);
    }
  }

  // Makes an event that must change nothing on `walk` itself; probe(walk) compares the two after
  // the last.
  void probe(Walk& walk, const std::string& name, const session_events::Event& event) {
    if (const std::string difference = walk.both.apply(event, walk.now, false);
        !difference.empty()) {
      fail(walk, name + ": " + difference);
    }
  }

  // The events that change nothing.
  void probe(Walk& walk) {
    const session_model::Model& model = walk.both.model;
    for (const char* id : kProbedIds) {
      if (model.refusal(id))
        probe(walk, std::string("request '") + id + "'", {session_events::RequestCard{id, 1ms}});
    }
    if (model.refusal_of_all()) probe(walk, "request_all", {session_events::RequestAll{1ms}});
    std::vector<Pick> dropped = {{model.issued() + 1, false}, {0, false}};
    for (std::uint64_t sequence = 1; sequence <= model.issued(); ++sequence) {
      dropped.push_back({sequence, model.in_flight(sequence)});  // ended, or another session's
    }
    for (const Pick& pick : dropped) {
      const std::optional<std::string> recipient_id = walk.both.recipient_of(pick.sequence);
      const std::string name = "dropped #" + std::to_string(pick.sequence);
      probe(walk, name, {session_events::Answer{pick, succeeded(recipient_id)}});
      probe(walk, name, {session_events::Answer{pick, failed(recipient_id, "late")}});
      probe(walk, name, {session_events::Cancel{pick}});
    }
    for (const char* id : kProbedIds) {
      if (model.own_request(id) == 0)
        probe(walk, std::string("cancel '") + id + "'", {session_events::CancelCard{id}});
    }
    for (const session::CardSetup& setup : kAdded) {
      if (model.has_card(setup.recipient_id))
        probe(walk, "add:" + setup.recipient_id, {session_events::AddCard{setup, std::nullopt}});
    }
    for (const char* id : {"r-9", "r-4", "r-1"}) {
      if (!model.has_card(id))
        probe(walk, std::string("remove:") + id, {session_events::RemoveCard{id}});
    }
    check(walk);
  }

  void explore(Walk& walk, int depth) {
    ++steps;
    probe(walk);
    if (failure) return;
    if (depth == max_depth) {
      ++sequences;
      return;
    }
    // Each event runs on a copy of the walk, so that its siblings start from the same state.
    const auto branch = [&](const std::string& name, const session_events::Event& event,
                            std::optional<TimePoint> at = std::nullopt) {
      Walk next(walk);
      next.now += 1ms;
      if (at) next.now = std::max(next.now, *at);
      next.trail.push_back(name);
      step_moves.clear();
      if (const std::string difference = next.both.apply(event, next.now); !difference.empty()) {
        return fail(next, name + ": " + difference);
      }
      if (std::holds_alternative<session_events::Expire>(event)) {
        if (next.both.last_ended() == 0) return fail(next, "expire ended nothing");
        if (next.both.last_ended() >= 2) ++joint_expiries;
      }
      // The session's cards moved as the model's did.
      std::vector<Move> expected;
      for (const session::CardTransition& move : next.both.model.last_moves()) {
        expected.emplace_back(move.from, move.move, move.to);
      }
      std::vector<Move> made = step_moves;
      std::sort(expected.begin(), expected.end());
      std::sort(made.begin(), made.end());
      if (made != expected) return fail(next, "the cards moved otherwise than the model's");
      seen.insert(made.begin(), made.end());
      explore(next, depth + 1);
    };

    const session_model::Model& model = walk.both.model;
    for (const Requestable& requested : kRequests) {
      if (requested.recipient_id == nullptr) {
        if (!model.refusal_of_all())
          branch("request_all", {session_events::RequestAll{requested.timeout}});
      } else if (!model.refusal(requested.recipient_id)) {
        branch(std::string("request:") + requested.recipient_id,
               {session_events::RequestCard{requested.recipient_id, requested.timeout}});
      }
    }

    for (const std::uint64_t sequence : model.in_flight()) {
      const std::optional<std::string> recipient_id = walk.both.recipient_of(sequence);
      const std::string number = std::to_string(sequence);
      const Pick pick{sequence, false};
      branch("success#" + number, {session_events::Answer{pick, succeeded(recipient_id)}});
      // Every other failure comes without a message, which reads as the empty one.
      branch("failure#" + number,
             {session_events::Answer{
                 pick, failed(recipient_id, sequence % 2 == 1 ? std::optional("failed #" + number)
                                                              : std::nullopt)}});
      // A refresh-all that names r-2, a card it does not have, and r-2 again as its failures.
      if (!recipient_id) {
        branch("naming#" + number,
               {session_events::AnswerNaming{
                   pick,
                   {failed(std::nullopt, "partly #" + number),
                    {{"r-2", "r-2 failed #" + number}, {"r-9", "no such"}, {"r-2", "twice"}}}}});
      }
      // A card's own request is cancelled by its card's id, a refresh-all by its ticket.
      if (recipient_id) {
        branch("cancel#" + number, {session_events::CancelCard{*recipient_id}});
      } else {
        branch("cancel#" + number, {session_events::Cancel{pick}});
      }
    }

    if (cards_come_and_go) {
      for (const session::CardSetup& setup : kAdded) {
        // r-1 comes back first, where it was; r-4 after every other card.
        if (!model.has_card(setup.recipient_id)) {
          const std::optional<std::size_t> position =
              setup.recipient_id == "r-1" ? std::optional<std::size_t>(0) : std::nullopt;
          branch("add:" + setup.recipient_id, {session_events::AddCard{setup, position}});
        }
      }
      for (const char* id : kRemoved) {
        if (model.has_card(id))
          branch(std::string("remove:") + id, {session_events::RemoveCard{id}});
      }
    }

    if (const std::optional<TimePoint> due = walk.both.session.next_deadline()) {
      branch("expire", {session_events::Expire{}}, due);
    }
  }

  // Runs the walk from `start` and checks what every walk must show.
  void run(Walk& start) {
    watch(start);
    check(start);
    explore(start, 0);
    std::cout << "explored " << sequences << " sequences of " << max_depth << " events in " << steps
              << " steps\n";
  }
};

TEST(RefreshSessionExhaustiveTest, EverySequenceOfEightEventsAgreesWithTheModel) {
  Explorer explorer;
  Walk start;
  explorer.run(start);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.joint_expiries, 0U) << "no expiry ended two requests at once";
  // The walk reached its full depth, and not just a few times: an event the walk cannot take
  // would shrink these.
  EXPECT_GT(explorer.sequences, 100'000U);
  RecordProperty("sequences", std::to_string(explorer.sequences));
  RecordProperty("steps", std::to_string(explorer.steps));
  // The session's list of transitions is exactly what its cards did.
  std::set<Explorer::Move> listed;
  for (const session::CardTransition& listed_move : session::kCardTransitions) {
    listed.emplace(listed_move.from, listed_move.move, listed_move.to);
  }
  EXPECT_EQ(explorer.seen, listed);
}

TEST(RefreshSessionExhaustiveTest, EverySequenceOfSixEventsWithCardsComingAndGoingAgrees) {
  Explorer explorer;
  explorer.max_depth = 6;
  explorer.cards_come_and_go = true;
  Walk start;
  explorer.run(start);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.sequences, 50'000U);
}

// The state a second walk starts from: r-1's request in flight with a deadline far off, and behind
// it the deadlines of 17 cancelled refresh-alls, later still, which the session keeps until its
// heap of deadlines is compacted; the walk's events then compact it at every point they can. Each
// refresh-all is cancelled while two later requests are in flight, those of cards added for it
// (which no refresh-all covers) and removed again: the session drops at once the deadline of the
// newest request, which it keeps out of the heap, and the heap's last entry.
TEST(RefreshSessionExhaustiveTest, EverySequenceOfSevenEventsAfterManyEndedDeadlinesAgrees) {
  Explorer explorer;
  explorer.max_depth = 7;
  Walk start;
  const auto prepare = [&](const std::string& name, const session_events::Event& event) {
    start.now += 1ms;
    start.trail.push_back(name);
    const std::string difference = start.both.apply(event, start.now);
    ASSERT_EQ(difference, "") << name;
  };
  prepare("request:r-1", {session_events::RequestCard{"r-1", 50ms}});
  for (int i = 0; i < 17; ++i) {
    prepare("request_all", {session_events::RequestAll{100ms}});
    const std::uint64_t all = start.both.model.issued();
    for (const std::string id : {"x", "y"}) {
      prepare("add_card:" + id, {session_events::AddCard{{id}, std::nullopt}});
      prepare("request:" + id, {session_events::RequestCard{id, 100ms}});
    }
    prepare("cancel#" + std::to_string(all), {session_events::Cancel{Pick{all, false}}});
    for (const std::string id : {"x", "y"}) {
      prepare("remove_card:" + id, {session_events::RemoveCard{id}});
    }
  }
  explorer.run(start);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.most_ended_deadlines, 16U);
  EXPECT_GT(explorer.sequences, 1'000U);
}

}  // namespace
