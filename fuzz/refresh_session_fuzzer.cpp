// Drives long random sequences of requests, answers, cancels, clock moves and expiries on a
// RefreshSession, and checks it after every event against the reference model of the session's
// tests (session/refresh_session_model.h), which keeps every request and applies the rules
// literally.
//
// The input: a card count byte c (c % 6 + 1 cards, "r-1", "r-2", ...), a control byte per card
// (RefreshControl(b % 3)), then a stream of records, one event each:
//   op byte o, then by o % 8:
//     0  a request of card (next byte b) b % (cards + 1) + 1, where the last is a card the
//        session does not have; then a timeout byte t (t ms, or no deadline for t = 255)
//     1  a refresh-all, then a timeout byte as above
//     2  a success answer, 3 a failure answer (message "failed #N"), 4 a cancel: then a ticket byte
//        s, the s-th newest ticket issued, or past those a ticket that was never issued
//     5  the clock moves on by (o >> 3) ms
//     6  expire() now
//     7  the clock moves to the earliest deadline in flight, if any, and expire() there
// Every event also moves the clock on by 1 ms first. Answers carry the recipient id of their
// request, as a dispatch's outcome does.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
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
  return byte == 255 ? RefreshSession::kNoTimeout : std::chrono::milliseconds(byte);
}

void check(const RefreshSession& session, const session_model::Model& model) {
  const std::string difference = model.agree(session);
  if (!difference.empty()) {
    static_cast<void>(std::fprintf(stderr, "session and model differ: %s\n", difference.c_str()));
  }
  FUZZ_CHECK(difference.empty());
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
    now += 1ms;
    switch (op % 8) {
      case 0:
      case 1: {
        std::optional<std::string> recipient_id;
        if (op % 8 == 0)
          recipient_id = "r-" + std::to_string(input.byte() % (cards.size() + 1) + 1);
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
        const Issued chosen = selector < issued.size()
                                  ? issued[issued.size() - 1 - selector]
                                  : Issued{Ticket{model.issued() + selector, selector % 4u}, "r-1"};
        bool expected = false;
        bool got = false;
        if (op % 8 == 4) {
          expected = model.cancel(chosen.ticket.sequence);
          got = session.cancel(chosen.ticket);
        } else {
          const bool succeeded = op % 8 == 2;
          const std::string message = "failed #" + std::to_string(chosen.ticket.sequence);
          expected = model.answer(chosen.ticket.sequence, succeeded, message, now);
          got = session.answer(chosen.ticket,
                               {chosen.recipient_id, succeeded,
                                succeeded ? std::nullopt : std::optional<std::string>(message)},
                               now);
        }
        FUZZ_CHECK(got == expected);
        break;
      }
      case 5:
        now += std::chrono::milliseconds(op >> 3);
        break;
      case 6:
      case 7: {
        if (op % 8 == 7) {
          if (const std::optional<session::TimePoint> due = session.next_deadline()) {
            if (*due > now) now = *due;
          }
        }
        const std::vector<std::uint64_t> expected = model.expire(now);
        const std::vector<Ticket> got = session.expire(now);
        FUZZ_CHECK(got.size() == expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) FUZZ_CHECK(got[i].sequence == expected[i]);
        break;
      }
      default:
        break;
    }
    check(session, model);
  }
  return 0;
}
