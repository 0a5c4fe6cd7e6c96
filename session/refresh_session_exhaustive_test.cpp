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
// coming and going, also adding r-4 (with an icon, deadline 3 ms) and r-1 while absent and
// removing r-1 and r-2 while present. Every event first moves the clock on by 1 ms, so every
// answer has a time of its own, and every failure message names its request, so the card shows
// whose outcome won. After every event the session's report of it, and the moves its cards made
// (session/refresh_session_debug.h), must be the model's.
//
// The events that must change nothing are tried at every step instead of being branched on: each
// request the model refuses, an answer and a cancel for every ticket that has ended, for one that
// was never issued and for every ticket in flight as another session would have stamped it, a
// cancel by the id of every card without its own request, and adding a card that is there and
// removing one that is not. Each must be refused or dropped, and the session must then still agree
// with the model, so a sequence with such events in it leads where the same sequence without them
// does, and the walk covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "session/refresh_session.h"
#include "session/refresh_session_debug.h"
#include "session/refresh_session_model.h"
#include "session/test_printers.h"

namespace {

using namespace std::chrono_literals;
using dashboard::RefreshControl;
using session::RefreshSession;
using session::Ticket;
using session::TimePoint;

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

struct Walk {
  Walk() : session(kCards), model(kCards) {}
  Walk(const Walk& other)
      : session(other.session.clone()),
        model(other.model),
        issued(other.issued),
        now(other.now),
        trail(other.trail) {}

  RefreshSession session;
  session_model::Model model;
  // Every request issued, by sequence: its ticket, and its command's recipient id (absent for a
  // refresh-all), which the answers carry as a dispatch's outcome would.
  struct Issued {
    Ticket ticket;
    std::optional<std::string> recipient_id;
  };
  std::map<std::uint64_t, Issued> issued;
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
        walk.session,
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
    for (const std::uint64_t sequence : walk.model.in_flight()) {
      if (walk.model.has_deadline(sequence)) ++live_deadlines;
    }
    most_ended_deadlines =
        std::max(most_ended_deadlines, session::deadline_entries(walk.session) - live_deadlines);
    if (const std::string difference = walk.model.agree(walk.session); !difference.empty()) {
      fail(walk, difference);
    }
  }

  // The events that change nothing, tried on `walk` itself.
  void probe(Walk& walk) {
    for (const char* id : kProbedIds) {
      const std::optional<session::Refusal> expected = walk.model.refusal(id);
      if (!expected) continue;  // accepted: an event, not a probe
      const session::RequestResult got = walk.session.request(id, walk.now, 1ms);
      const auto* refusal = std::get_if<session::Refusal>(&got);
      if (refusal == nullptr || *refusal != *expected) {
        return fail(walk, std::string("request '") + id + "' not refused as the model is");
      }
    }
    if (walk.model.refusal_of_all()) {
      const session::RequestResult got = walk.session.request_all(walk.now, 1ms);
      const auto* refusal = std::get_if<session::Refusal>(&got);
      if (refusal == nullptr || *refusal != session::Refusal::RefreshAllInFlight) {
        return fail(walk, "request_all not refused");
      }
    }
    std::vector<Walk::Issued> dropped;
    for (const auto& [sequence, issued] : walk.issued) {
      if (!walk.model.in_flight(sequence)) dropped.push_back(issued);
    }
    dropped.push_back({Ticket{walk.model.issued() + 1, 0}, "r-1"});
    dropped.push_back({Ticket{}, std::nullopt});
    // Every ticket in flight, as another session would have issued it.
    for (const std::uint64_t sequence : walk.model.in_flight()) {
      Walk::Issued foreign = walk.issued.at(sequence);
      foreign.ticket.session += 1;
      dropped.push_back(foreign);
    }
    for (const auto& [ticket, recipient_id] : dropped) {
      if (walk.session.answer(ticket, {recipient_id, true, std::nullopt}, walk.now) ||
          walk.session.answer(ticket, {recipient_id, false, "late"}, walk.now) ||
          walk.session.cancel(ticket) || walk.session.is_in_flight(ticket) ||
          walk.session.card_of(ticket)) {
        return fail(walk, "a dropped ticket was applied: #" + std::to_string(ticket.sequence));
      }
    }
    for (const session::CardSetup& setup : kAdded) {
      if (walk.model.has_card(setup.recipient_id) && walk.session.add_card(setup)) {
        return fail(walk, "add:" + setup.recipient_id + " added a second card");
      }
    }
    for (const char* id : {"r-9", "r-4", "r-1"}) {
      if (!walk.model.has_card(id) && walk.session.remove_card(id)) {
        return fail(walk, std::string("remove:") + id + " removed a card it does not have");
      }
    }
    for (const char* id : kProbedIds) {
      if (walk.model.own_request(id) == 0 && walk.session.cancel(std::string_view(id))) {
        return fail(walk, std::string("cancel '") + id + "' applied without its own request");
      }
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
    const auto branch = [&](std::string event, auto&& apply) {
      Walk next(walk);
      next.now += 1ms;
      next.trail.push_back(std::move(event));
      step_moves.clear();
      apply(next);
      if (failure) return;
      // The session's cards moved as the model's did.
      std::vector<Move> expected;
      for (const session::CardTransition& move : next.model.last_moves()) {
        expected.emplace_back(move.from, move.move, move.to);
      }
      std::vector<Move> made = step_moves;
      std::sort(expected.begin(), expected.end());
      std::sort(made.begin(), made.end());
      if (made != expected) return fail(next, "the cards moved otherwise than the model's");
      seen.insert(made.begin(), made.end());
      check(next);
      if (!failure) explore(next, depth + 1);
    };

    for (const Requestable& requested : kRequests) {
      const std::string name = requested.recipient_id != nullptr
                                   ? std::string("request:") + requested.recipient_id
                                   : std::string("request_all");
      const std::optional<session::Refusal> refused =
          requested.recipient_id != nullptr ? walk.model.refusal(requested.recipient_id)
                                            : walk.model.refusal_of_all();
      if (refused) continue;
      branch(name, [&](Walk& next) {
        const auto sequence =
            requested.recipient_id != nullptr
                ? next.model.request(requested.recipient_id, next.now, requested.timeout)
                : next.model.request_all(next.now, requested.timeout);
        const session::RequestResult got =
            requested.recipient_id != nullptr
                ? next.session.request(requested.recipient_id, next.now, requested.timeout)
                : next.session.request_all(next.now, requested.timeout);
        const auto* request = std::get_if<session::Request>(&got);
        if (request == nullptr || request->ticket.sequence != std::get<std::uint64_t>(sequence)) {
          return fail(next, name + " not accepted as the model's request");
        }
        const bool command_is_all = std::holds_alternative<refresh::All>(request->command);
        if (command_is_all != (requested.recipient_id == nullptr) ||
            (!command_is_all && std::get<refresh::Recipient>(request->command).recipient_id !=
                                    requested.recipient_id)) {
          return fail(next, name + " gave the wrong command");
        }
        next.issued[request->ticket.sequence] = {
            request->ticket, requested.recipient_id != nullptr
                                 ? std::optional<std::string>(requested.recipient_id)
                                 : std::nullopt};
      });
    }

    // Each call's report must say what the model's call did.
    const auto reported = [&](Walk& next, const std::string& event, const session::Changes& got) {
      if (!got) return fail(next, event + " dropped");
      if (const std::string difference = next.model.agree(got); !difference.empty()) {
        fail(next, event + " reported otherwise: " + difference);
      }
    };
    for (const std::uint64_t sequence : walk.model.in_flight()) {
      const Ticket ticket = walk.issued.at(sequence).ticket;
      const std::optional<std::string> recipient_id = walk.issued.at(sequence).recipient_id;
      const std::string number = std::to_string(sequence);
      branch("success#" + number, [&](Walk& next) {
        next.model.answer(sequence, true, {}, next.now);
        reported(next, "success#" + number,
                 next.session.answer(ticket, {recipient_id, true, std::nullopt}, next.now));
      });
      // Every other failure comes without a message, which reads as the empty one.
      branch("failure#" + number, [&](Walk& next) {
        const bool with_message = sequence % 2 == 1;
        const std::string message = with_message ? "failed #" + number : std::string();
        next.model.answer(sequence, false, message, next.now);
        reported(
            next, "failure#" + number,
            next.session.answer(
                ticket, {recipient_id, false, with_message ? std::optional(message) : std::nullopt},
                next.now));
      });
      // A refresh-all that names r-2, a card it does not have, and r-2 again as its failures.
      if (!recipient_id) {
        branch("naming#" + number, [&](Walk& next) {
          const std::vector<std::pair<std::string, std::string>> named = {
              {"r-2", "r-2 failed #" + number}, {"r-9", "no such"}, {"r-2", "twice"}};
          next.model.answer_naming(sequence, "partly #" + number, named, next.now);
          refresh::RefreshAllOutcome outcome{{std::nullopt, false, "partly #" + number}, {}};
          for (const auto& [id, message] : named) outcome.failed.push_back({id, message});
          reported(next, "naming#" + number,
                   next.session.answer_refresh_all(ticket, std::move(outcome), next.now));
        });
      }
      // A card's own request is cancelled by its card's id, a refresh-all by its ticket.
      branch("cancel#" + number, [&](Walk& next) {
        next.model.cancel(sequence);
        reported(next, "cancel#" + number,
                 recipient_id ? next.session.cancel(std::string_view(*recipient_id))
                              : next.session.cancel(ticket));
      });
    }

    for (const session::CardSetup& setup : kAdded) {
      if (!cards_come_and_go || walk.model.has_card(setup.recipient_id)) continue;
      branch("add:" + setup.recipient_id, [&](Walk& next) {
        next.model.add_card(setup);
        const std::optional<std::size_t> position = next.session.add_card(setup);
        if (position != next.session.card_count() - 1) {
          fail(next, "add:" + setup.recipient_id + " not added at the end");
        }
      });
    }
    for (const char* id : kRemoved) {
      if (!cards_come_and_go || !walk.model.has_card(id)) continue;
      branch(std::string("remove:") + id, [&](Walk& next) {
        const std::optional<std::size_t> position = next.session.position(id);
        next.model.remove_card(id);
        if (next.session.remove_card(id) != position || !position) {
          fail(next, std::string("remove:") + id + " not removed");
        }
      });
    }

    if (const std::optional<TimePoint> due = walk.session.next_deadline()) {
      branch("expire", [&](Walk& next) {
        next.now = std::max(next.now, *due);
        next.model.expire(next.now);
        const session::Changes got = next.session.expire(next.now);
        if (got.ended.size() >= 2) ++joint_expiries;
        reported(next, "expire", got);
      });
    }
  }
};

// The state a second walk starts from: r-1's request in flight with a deadline far off, and behind
// it the deadlines of 17 cancelled refresh-alls, later still, which the session keeps until its
// heap of deadlines is compacted; the walk's events then compact it at every point they can.
void leave_ended_deadlines(Explorer& explorer, Walk& walk) {
  const auto issue = [&](const char* recipient_id, std::chrono::milliseconds timeout) {
    walk.now += 1ms;
    const auto sequence = recipient_id != nullptr
                              ? walk.model.request(recipient_id, walk.now, timeout)
                              : walk.model.request_all(walk.now, timeout);
    const session::RequestResult got = recipient_id != nullptr
                                           ? walk.session.request(recipient_id, walk.now, timeout)
                                           : walk.session.request_all(walk.now, timeout);
    const Ticket ticket = std::get<session::Request>(got).ticket;
    EXPECT_EQ(ticket.sequence, std::get<std::uint64_t>(sequence));
    walk.issued[ticket.sequence] = {
        ticket, recipient_id != nullptr ? std::optional<std::string>(recipient_id) : std::nullopt};
    walk.trail.push_back(recipient_id != nullptr ? std::string("request:") + recipient_id
                                                 : std::string("request_all"));
    return ticket;
  };
  issue("r-1", 50ms);
  for (int i = 0; i < 17; ++i) {
    const Ticket all = issue(nullptr, 100ms);
    walk.model.cancel(all.sequence);
    EXPECT_TRUE(walk.session.cancel(all));
    walk.trail.push_back("cancel#" + std::to_string(all.sequence));
  }
  explorer.check(walk);
}

TEST(RefreshSessionExhaustiveTest, EverySequenceOfEightEventsAgreesWithTheModel) {
  Explorer explorer;
  Walk start;
  explorer.watch(start);
  explorer.check(start);
  explorer.explore(start, 0);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.joint_expiries, 0U) << "no expiry ended two requests at once";
  // The walk reached its full depth, and not just a few times: an event the walk cannot take
  // would shrink these.
  EXPECT_GT(explorer.sequences, 100'000U);
  RecordProperty("sequences", std::to_string(explorer.sequences));
  RecordProperty("steps", std::to_string(explorer.steps));
  // The session's list of transitions is exactly what its cards did.
  std::set<std::tuple<dashboard::RefreshState, session::CardMove, dashboard::RefreshState>> listed;
  for (const session::CardTransition& listed_move : session::kCardTransitions) {
    listed.emplace(listed_move.from, listed_move.move, listed_move.to);
  }
  EXPECT_EQ(explorer.seen, listed);
  std::cout << "explored " << explorer.sequences << " sequences of " << explorer.max_depth
            << " events in " << explorer.steps << " steps\n";
}

TEST(RefreshSessionExhaustiveTest, EverySequenceOfSixEventsWithCardsComingAndGoingAgrees) {
  Explorer explorer;
  explorer.max_depth = 6;
  explorer.cards_come_and_go = true;
  Walk start;
  explorer.watch(start);
  explorer.check(start);
  explorer.explore(start, 0);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.sequences, 50'000U);
  std::cout << "explored " << explorer.sequences << " sequences of " << explorer.max_depth
            << " events in " << explorer.steps << " steps\n";
}

TEST(RefreshSessionExhaustiveTest, EverySequenceOfSevenEventsAfterManyEndedDeadlinesAgrees) {
  Explorer explorer;
  explorer.max_depth = 7;
  Walk start;
  explorer.watch(start);
  leave_ended_deadlines(explorer, start);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  explorer.explore(start, 0);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
  EXPECT_GT(explorer.most_ended_deadlines, 16U);
  EXPECT_GT(explorer.sequences, 1'000U);
  std::cout << "explored " << explorer.sequences << " sequences of " << explorer.max_depth
            << " events in " << explorer.steps << " steps\n";
}

}  // namespace
