// Every sequence of events up to a depth, over three cards, checked against the reference model
// after every step.
//
// The cards: r-1 with a button, r-2 with an icon, r-3 without a control (so only a refresh-all
// covers it). The events that change something, each taken at every step where it is accepted:
// a request of r-1 (deadline 2 ms later), of r-2 (no deadline), a refresh-all (deadline 4 ms
// later); for every request in flight a success answer, a failure answer and a cancel; and, while
// a deadline is in flight, expire() at the earliest one. Every event first moves the clock on by
// 1 ms, so every answer has a time of its own, and every failure message names its request, so
// the card shows whose outcome won.
//
// The events that must change nothing are tried at every step instead of being branched on: each
// request the model refuses, and an answer and a cancel for every ticket that has ended and for one
// that was never issued. Each must be refused or dropped, and the session must then still agree
// with the model, so a sequence with such events in it leads where the same sequence without them
// does, and the walk covers it.
#include <gtest/gtest.h>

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
    {"r-1", 2ms},
    {"r-2", RefreshSession::kNoTimeout},
    {nullptr, 4ms},
};
// Requests tried at every step; the model says which are refused and why.
const char* const kProbedIds[] = {"r-1", "r-2", "r-3", "r-9", ""};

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
  std::uint64_t sequences = 0;
  std::uint64_t steps = 0;
  std::optional<std::string> failure;
  // Every transition a card made on the way, as (from, move, to).
  std::set<std::tuple<dashboard::RefreshState, session::CardMove, dashboard::RefreshState>> seen;

  void fail(const Walk& walk, const std::string& what) {
    if (failure) return;
    std::ostringstream out;
    out << what << "\n  after:";
    for (const std::string& event : walk.trail) out << ' ' << event;
    failure = out.str();
  }

  void check(Walk& walk) {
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
    for (const auto& [ticket, recipient_id] : dropped) {
      if (walk.session.answer(ticket, {recipient_id, true, std::nullopt}, walk.now) ||
          walk.session.answer(ticket, {recipient_id, false, "late"}, walk.now) ||
          walk.session.cancel(ticket)) {
        return fail(walk, "a dropped ticket was applied: #" + std::to_string(ticket.sequence));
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
      apply(next);
      if (failure) return;
      for (const session::CardTransition& move : next.model.last_moves()) {
        seen.emplace(move.from, move.move, move.to);
      }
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

    for (const std::uint64_t sequence : walk.model.in_flight()) {
      const Ticket ticket = walk.issued.at(sequence).ticket;
      const std::optional<std::string> recipient_id = walk.issued.at(sequence).recipient_id;
      const std::string number = std::to_string(sequence);
      branch("success#" + number, [&](Walk& next) {
        next.model.answer(sequence, true, {}, next.now);
        if (!next.session.answer(ticket, {recipient_id, true, std::nullopt}, next.now)) {
          fail(next, "success#" + number + " dropped");
        }
      });
      branch("failure#" + number, [&](Walk& next) {
        const std::string message = "failed #" + number;
        next.model.answer(sequence, false, message, next.now);
        if (!next.session.answer(ticket, {recipient_id, false, message}, next.now)) {
          fail(next, "failure#" + number + " dropped");
        }
      });
      branch("cancel#" + number, [&](Walk& next) {
        next.model.cancel(sequence);
        if (!next.session.cancel(ticket)) fail(next, "cancel#" + number + " dropped");
      });
    }

    if (const std::optional<TimePoint> due = walk.session.next_deadline()) {
      branch("expire", [&](Walk& next) {
        next.now = std::max(next.now, *due);
        const std::vector<std::uint64_t> expected = next.model.expire(next.now);
        std::vector<std::uint64_t> got;
        for (const Ticket& ticket : next.session.expire(next.now)) got.push_back(ticket.sequence);
        if (got != expected || got.empty()) fail(next, "expire ended other requests");
      });
    }
  }
};

TEST(RefreshSessionExhaustiveTest, EverySequenceOfEightEventsAgreesWithTheModel) {
  Explorer explorer;
  Walk start;
  explorer.check(start);
  explorer.explore(start, 0);
  ASSERT_FALSE(explorer.failure) << *explorer.failure;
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

}  // namespace
