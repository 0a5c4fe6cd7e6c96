// Drives long random sequences of requests, answers, cancels, clock moves and expiries on a
// RefreshSession, and checks it after every event against the reference model of the session's
// tests (session/refresh_session_model.h), which keeps every request and applies the rules
// literally.
//
// The input: a card count byte c (c % 6 + 1 cards, "r-1", "r-2", ...), a control byte per card
// (RefreshControl(b % 3)), then a stream of records, one event each:
//   op byte o, then by o % 8:
//     0  a request of card r-N, N = b % 8 + 1 of the next byte b (which the session may not have);
//        then a timeout byte t: t ms, but no deadline for 255, a timeout whose deadline is past the
//        end of the clock for 254, and -5 ms for 253
//     1  by (o >> 3) % 4: 1 adds card r-N, 2 removes it, N = b % 8 + 1 of the next byte b; else
//        a refresh-all, then a timeout byte as above
//     2  a success answer, 3 a failure answer (message "failed #N", or none when o >> 3 is odd;
//        when bit 4 of o is set, through answer_refresh_all naming r-(i + 1) for each set bit i
//        of the byte after the ticket byte),
//        4 a cancel (by the card's id when o >> 3 is odd and the ticket is a card's): then a
//        ticket byte s, the s-th newest ticket issued, or past those a ticket that was never
//        issued (s even) or an issued one as another session would have stamped it (s odd)
//     5  the clock moves on by (o >> 3) ms
//     6  by (o >> 3) % 4: expire() now; the session is replaced by its clone; it is moved into a
//        new session and back, and the one moved from must be empty; or the clock jumps to 1 ms
//        before the end of its range
//     7  the clock moves to the earliest deadline in flight, if any, and expire() there
// Every event also moves the clock on by 1 ms first. Answers carry the recipient id of their
// request, as a dispatch's outcome does.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "session/refresh_session.h"
#include "session/refresh_session_model.h"

namespace {

using namespace std::chrono_literals;
using session::RefreshSession;
using session::Ticket;

struct Issued {
  Ticket ticket;
  std::optional<std::string> recipient_id;
};

std::chrono::milliseconds timeout_of(std::uint8_t byte) {
  switch (byte) {
    case 255:
      return RefreshSession::kNoTimeout;
    case 254:
      return RefreshSession::kNoTimeout - std::chrono::milliseconds(1);
    case 253:
      return std::chrono::milliseconds(-5);
    default:
      return std::chrono::milliseconds(byte);
  }
}

// `now` moved on by `step`, or the end of the clock's range when that comes first.
session::TimePoint later(session::TimePoint now, std::chrono::milliseconds step) {
  return now > session::TimePoint::max() - step ? session::TimePoint::max() : now + step;
}

void check(const session::Changes& changes, const session_model::Model& model) {
  const std::string difference = model.agree(changes);
  if (!difference.empty()) {
    static_cast<void>(std::fprintf(stderr, "report and model differ: %s\n", difference.c_str()));
  }
  FUZZ_CHECK(difference.empty());
}

void check(const RefreshSession& session, const session_model::Model& model) {
  const std::string difference = model.agree(session);
  if (!difference.empty()) {
    static_cast<void>(std::fprintf(stderr, "session and model differ: %s\n", difference.c_str()));
  }
  FUZZ_CHECK(difference.empty());
}

// Whether `session` has no cards and no requests, and none of the `issued` tickets is in flight.
// It is asked of a session moved from, which the analyzer follows in here.
bool is_empty(const RefreshSession& session, const std::vector<Issued>& issued) {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.Move)
  return session.card_count() == 0 && session.in_flight_count() == 0 &&
         session.refreshing_count() == 0 && session.failed_count() == 0 &&
         session.is_refresh_all_allowed() && !session.next_deadline() &&
         std::none_of(issued.begin(), issued.end(),
                      [&](const Issued& request) { return session.is_in_flight(request.ticket); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  std::vector<session::CardSetup> cards(input.byte() % 6 + 1);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    cards[i] = {"r-" + std::to_string(i + 1), dashboard::RefreshControl(input.byte() % 3)};
  }
  RefreshSession session(cards);
  session_model::Model model(cards);
  std::vector<Issued> issued;
  session::TimePoint now{};
  check(session, model);

  while (!input.empty()) {
    const std::uint8_t op = input.byte();
    now = later(now, 1ms);
    switch (op % 8) {
      case 1:
        if ((op >> 3) % 4 == 1 || (op >> 3) % 4 == 2) {
          // A card comes or goes: r-N for N = b % 8 + 1 of the next byte b, with an icon.
          const std::string id = "r-" + std::to_string(input.byte() % 8 + 1);
          if ((op >> 3) % 4 == 1) {
            const session::CardSetup setup{id, dashboard::RefreshControl::Icon};
            const bool added = model.add_card(setup);
            const std::optional<std::size_t> position = session.add_card(setup);
            FUZZ_CHECK(position.has_value() == added);
            FUZZ_CHECK(!added || *position == session.card_count() - 1);
          } else {
            const bool removed = model.remove_card(id);
            FUZZ_CHECK(session.remove_card(id).has_value() == removed);
          }
          break;
        }
        [[fallthrough]];
      case 0: {
        std::optional<std::string> recipient_id;
        if (op % 8 == 0) recipient_id = "r-" + std::to_string(input.byte() % 8 + 1);
        const std::chrono::milliseconds timeout = timeout_of(input.byte());
        const auto expected = recipient_id ? model.request(*recipient_id, now, timeout)
                                           : model.request_all(now, timeout);
        const session::RequestResult got = recipient_id
                                               ? session.request(*recipient_id, now, timeout)
                                               : session.request_all(now, timeout);
        if (const auto* refusal = std::get_if<session::Refusal>(&expected)) {
          FUZZ_CHECK(std::holds_alternative<session::Refusal>(got));
          FUZZ_CHECK(std::get<session::Refusal>(got) == *refusal);
        } else {
          const auto* request = std::get_if<session::Request>(&got);
          FUZZ_CHECK(request != nullptr);
          FUZZ_CHECK(request->ticket.sequence == std::get<std::uint64_t>(expected));
          issued.push_back({request->ticket, recipient_id});
        }
        break;
      }
      case 2:
      case 3:
      case 4: {
        const std::uint8_t selector = input.byte();
        Issued chosen{Ticket{model.issued() + selector, selector % 4u, 0}, "r-1"};
        bool foreign = false;
        if (selector < issued.size()) {
          chosen = issued[issued.size() - 1 - selector];
        } else if (selector % 2 == 1 && !issued.empty()) {
          chosen = issued[selector % issued.size()];
          chosen.ticket.session += 1;
          foreign = true;
        }
        const bool variant = ((op >> 3) & 1) != 0;
        bool expected = false;
        session::Changes got;
        if (op % 8 == 4) {
          const bool by_id = variant && chosen.recipient_id && !foreign &&
                             model.own_request(*chosen.recipient_id) == chosen.ticket.sequence;
          expected = !foreign && model.cancel(chosen.ticket.sequence);
          got = by_id ? session.cancel(std::string_view(*chosen.recipient_id))
                      : session.cancel(chosen.ticket);
        } else if (op % 8 == 3 && ((op >> 4) & 1) != 0) {
          // A failure naming r-(i + 1) for each set bit i of the next byte, cards the session may
          // not have among them, through the refresh-all's answer.
          const std::uint8_t names = input.byte();
          std::vector<std::pair<std::string, std::string>> named;
          refresh::RefreshAllOutcome outcome{{chosen.recipient_id, false, "partly"}, {}};
          for (std::size_t i = 0; i < 8; ++i) {
            if (((names >> i) & 1) == 0) continue;
            const std::string id = "r-" + std::to_string(i + 1);
            named.emplace_back(id, id + " failed #" + std::to_string(chosen.ticket.sequence));
            outcome.failed.push_back({named.back().first, named.back().second});
          }
          if (chosen.recipient_id || named.empty()) {
            expected = !foreign && model.answer(chosen.ticket.sequence, false, "partly", now);
          } else {
            expected =
                !foreign && model.answer_naming(chosen.ticket.sequence, "partly", named, now);
          }
          got = session.answer_refresh_all(chosen.ticket, std::move(outcome), now);
        } else {
          const bool succeeded = op % 8 == 2;
          const std::string message =
              variant ? std::string() : "failed #" + std::to_string(chosen.ticket.sequence);
          expected = !foreign && model.answer(chosen.ticket.sequence, succeeded, message, now);
          std::optional<std::string> error;
          if (!succeeded && !variant) error = message;
          got = session.answer(chosen.ticket, {chosen.recipient_id, succeeded, std::move(error)},
                               now);
        }
        FUZZ_CHECK(static_cast<bool>(got) == expected);
        if (expected) check(got, model);
        break;
      }
      case 5:
        now = later(now, std::chrono::milliseconds(op >> 3));
        break;
      case 6:
        if ((op >> 3) % 4 == 1) {
          session = session.clone();
          break;
        }
        if ((op >> 3) % 4 == 2) {
          RefreshSession moved(std::move(session));
          // What a moved-from session holds is the point.
          // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
          FUZZ_CHECK(is_empty(session, issued));
          session = std::move(moved);
          break;
        }
        if ((op >> 3) % 4 == 3) {
          now = std::max(now, session::TimePoint::max() - 1ms);
          break;
        }
        [[fallthrough]];
      case 7: {
        if (op % 8 == 7) {
          if (const std::optional<session::TimePoint> due = session.next_deadline()) {
            if (*due > now) now = *due;
          }
        }
        model.expire(now);
        check(session.expire(now), model);
        break;
      }
      default:
        break;
    }
    check(session, model);
  }
  return 0;
}
