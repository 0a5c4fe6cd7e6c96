// Drives long random sequences of requests, answers, cancels, clock moves and expiries on a
// RefreshSession, and checks it after every event against the reference model of the session's
// tests (session/refresh_session_model.h), which keeps every request and applies the rules
// literally. Each event is made on both by the applier the exhaustive walk uses
// (session/refresh_session_events.h).
//
// The input: a card count byte c (c % 6 + 1 cards, "r-1", "r-2", ...), a control byte per card
// (RefreshControl(b % 3)), then a stream of records, one event each:
//   op byte o, then by o % 8:
//     0  a request of card r-N, N = b % 8 + 1 of the next byte b (which the session may not have);
//        then a timeout byte t: t ms, but no deadline for 255, a timeout whose deadline is past the
//        end of the clock for 254, and -5 ms for 253
//     1  by (o >> 3) % 4: 1 adds card r-N at position p % 8 of the byte p after b (after every
//        other card when past them), 2 removes it, N = b % 8 + 1 of the next byte b; else a
//        refresh-all, then a timeout byte as above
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
#include "session/refresh_session_events.h"

namespace {

using namespace std::chrono_literals;
using session::RefreshSession;
using session_events::Pick;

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

void check(const std::string& difference) {
  if (!difference.empty()) {
    static_cast<void>(std::fprintf(stderr, "session and model differ: %s\n", difference.c_str()));
  }
  FUZZ_CHECK(difference.empty());
}

// Whether `session` has no cards and no requests. It is asked of a session moved from, which the
// analyzer follows in here.
bool is_empty(const RefreshSession& session) {
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.Move)
  return session.card_count() == 0 && session.in_flight_count() == 0 &&
         session.refreshing_count() == 0 && session.failed_count() == 0 &&
         session.is_refresh_all_allowed() && !session.next_deadline() &&
         session.tickets_in_flight().empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  std::vector<session::CardSetup> cards(input.byte() % 6 + 1);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    cards[i] = {"r-" + std::to_string(i + 1), dashboard::RefreshControl(input.byte() % 3)};
  }
  session_events::SessionAndModel both(cards);
  session::TimePoint now{};
  check(both.model.agree(both.session));

  while (!input.empty()) {
    const std::uint8_t op = input.byte();
    now = later(now, 1ms);
    const auto card_id = [&] { return "r-" + std::to_string(input.byte() % 8 + 1); };
    std::optional<session_events::Event> event;
    switch (op % 8) {
      case 1:
        if ((op >> 3) % 4 == 1) {
          // At position p = b % 8 of the byte after the id's, after every other card from there.
          std::string id = card_id();
          event = session_events::AddCard{{std::move(id), dashboard::RefreshControl::Icon},
                                          input.byte() % 8};
          break;
        }
        if ((op >> 3) % 4 == 2) {
          event = session_events::RemoveCard{card_id()};
          break;
        }
        event = session_events::RequestAll{timeout_of(input.byte())};
        break;
      case 0: {
        std::string id = card_id();
        event = session_events::RequestCard{std::move(id), timeout_of(input.byte())};
        break;
      }
      case 2:
      case 3:
      case 4: {
        const std::uint8_t selector = input.byte();
        const std::uint64_t issued = both.model.issued();
        Pick pick{issued + selector, false};
        if (selector < issued) {
          pick.sequence = issued - selector;
        } else if (selector % 2 == 1 && issued > 0) {
          pick = {selector % issued + 1, true};
        }
        const std::optional<std::string> recipient_id = both.recipient_of(pick.sequence);
        const bool variant = ((op >> 3) & 1) != 0;
        if (op % 8 == 4) {
          if (variant && recipient_id && !pick.foreign &&
              both.model.own_request(*recipient_id) == pick.sequence) {
            event = session_events::CancelCard{*recipient_id};
          } else {
            event = session_events::Cancel{pick};
          }
        } else if (op % 8 == 2) {
          event = session_events::Answer{pick, {recipient_id, true, std::nullopt}};
        } else if (((op >> 4) & 1) != 0) {
          // A failure naming r-(i + 1) for each set bit i of the next byte, cards the session may
          // not have among them, through the refresh-all's answer.
          const std::uint8_t names = input.byte();
          refresh::RefreshAllOutcome outcome{{recipient_id, false, "partly"}, {}};
          for (std::size_t i = 0; i < 8; ++i) {
            if (((names >> i) & 1) == 0) continue;
            const std::string id = "r-" + std::to_string(i + 1);
            outcome.failed.push_back({id, id + " failed #" + std::to_string(pick.sequence)});
          }
          event = session_events::AnswerNaming{pick, std::move(outcome)};
        } else {
          std::optional<std::string> message;
          if (!variant) message = "failed #" + std::to_string(pick.sequence);
          event = session_events::Answer{pick, {recipient_id, false, std::move(message)}};
        }
        break;
      }
      case 5:
        now = later(now, std::chrono::milliseconds(op >> 3));
        break;
      case 6:
        if ((op >> 3) % 4 == 1) {
          both = session_events::SessionAndModel(both);
          break;
        }
        if ((op >> 3) % 4 == 2) {
          RefreshSession moved(std::move(both.session));
          // What a moved-from session holds is the point.
          // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
          FUZZ_CHECK(is_empty(both.session));
          both.session = std::move(moved);
          break;
        }
        if ((op >> 3) % 4 == 3) {
          now = std::max(now, session::TimePoint::max() - 1ms);
          break;
        }
        event = session_events::Expire{};
        break;
      case 7:
        if (const std::optional<session::TimePoint> due = both.session.next_deadline()) {
          if (*due > now) now = *due;
        }
        event = session_events::Expire{};
        break;
      default:
        break;
    }
    if (event) check(both.apply(*event, now));
  }
  return 0;
}
