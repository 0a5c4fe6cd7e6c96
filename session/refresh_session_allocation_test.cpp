// The reports of answers, cancels and expiries allocate nothing of their own: a UI reads one after
// every answer, so a report that took the heap would cost every answer a call of the allocator.
// Counted with the test program's allocation counter (testing/allocation_counter.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "refresh/recipient_failures.h"
#include "refresh/refresh.h"
#include "session/refresh_session.h"
#include "testing/allocation_counter.h"

namespace {

using namespace std::chrono_literals;
using session::RefreshSession;
using session::Ticket;
using session::TimePoint;

const TimePoint kStart = TimePoint{} + 1h;
// Longer than a string holds without the heap, so that a report copying it would allocate.
const std::string kLongMessage = "cannot reach r-1: the connection was refused by the server";

// The counter proves itself once per thread; this shows it sees a block planted where the
// session's calls are counted below.
TEST(RefreshSessionAllocationTest, TheCounterSeesAPlantedBlock) {
  ASSERT_COUNTING_ALLOCATIONS();
  void* planted = nullptr;
  EXPECT_EQ(testing_support::allocations_during([&] { planted = ::operator new(16); }), 1U);
  ::operator delete(planted);
}

Ticket ticket_of(const session::RequestResult& result) {
  return std::get<session::Request>(result).ticket;
}

std::vector<session::CardSetup> cards() { return {{"r-1"}, {"r-2"}, {"r-3"}}; }

// A session in the state a call is made in, and the outcomes that call hands over, made before the
// count starts: a failure's message is the caller's text, moved in, not copied.
struct Prepared {
  RefreshSession session{cards()};
  Ticket ticket;
  refresh::RefreshOutcome outcome{std::nullopt, true, std::nullopt};
  refresh::RefreshAllOutcome named;

  void fail_with_long_message() { outcome = {std::nullopt, false, kLongMessage}; }
  // Runs a refresh-all to its end, failing with a recipient named, so that the session's buffers
  // have grown: they are allocated once and kept.
  void grow_buffers() {
    const Ticket all = ticket_of(session.request_all(kStart, 30s));
    refresh::RefreshAllOutcome failed{{std::nullopt, false, kLongMessage}, {{"r-2", kLongMessage}}};
    ASSERT_TRUE(session.answer_refresh_all(all, std::move(failed), kStart));
  }
};

struct ReportCase {
  const char* what;
  // Brings the session to the state the call is made in; what it allocates is not counted.
  std::function<void(Prepared&)> prepare;
  // The call whose report is counted.
  std::function<session::Changes(Prepared&)> call;
  // How many requests it ends, so that a call that did nothing cannot pass for one whose report
  // allocated nothing.
  std::size_t ended;
  // The blocks the call needs for what it changes, beyond its report: an expiry's message, which is
  // longer than a string holds without the heap and which its card keeps.
  std::size_t own_blocks = 0;
};

TEST(RefreshSessionAllocationTest, AReportAllocatesNothingOfItsOwn) {
  ASSERT_COUNTING_ALLOCATIONS();
  const ReportCase cases[] = {
      {"a card's success",
       [](Prepared& p) { p.ticket = ticket_of(p.session.request("r-1", kStart, 30s)); },
       [](Prepared& p) { return p.session.answer(p.ticket, std::move(p.outcome), kStart); }, 1},
      {"a card's failure with a long message",
       [](Prepared& p) {
         p.ticket = ticket_of(p.session.request("r-1", kStart, 30s));
         p.fail_with_long_message();
       },
       [](Prepared& p) { return p.session.answer(p.ticket, std::move(p.outcome), kStart); }, 1},
      {"an answer nothing waits for",
       [](Prepared& p) {
         p.ticket = ticket_of(p.session.request("r-1", kStart, 30s));
         ASSERT_TRUE(p.session.cancel(p.ticket));
         p.fail_with_long_message();
       },
       [](Prepared& p) { return p.session.answer(p.ticket, std::move(p.outcome), kStart); }, 0},
      {"a cancel by ticket",
       [](Prepared& p) { p.ticket = ticket_of(p.session.request("r-1", kStart, 30s)); },
       [](Prepared& p) { return p.session.cancel(p.ticket); }, 1},
      {"a cancel by recipient id", [](Prepared& p) { (void)p.session.request("r-2", kStart, 30s); },
       [](Prepared& p) { return p.session.cancel("r-2"); }, 1},
      {"an expire with nothing due",
       [](Prepared& p) { (void)p.session.request("r-1", kStart, 30s); },
       [](Prepared& p) { return p.session.expire(kStart + 1s); }, 0},
      {"an expire with one card's request due",
       [](Prepared& p) {
         (void)p.session.request("r-1", kStart, 1s);
         (void)p.session.request("r-2", kStart, 30s);
       },
       [](Prepared& p) { return p.session.expire(kStart + 1s); }, 1, 1},
      {"a refresh-all's success",
       [](Prepared& p) {
         p.grow_buffers();
         p.ticket = ticket_of(p.session.request_all(kStart, 30s));
       },
       [](Prepared& p) { return p.session.answer(p.ticket, std::move(p.outcome), kStart); }, 1},
      {"a refresh-all's failure",
       [](Prepared& p) {
         p.grow_buffers();
         p.ticket = ticket_of(p.session.request_all(kStart, 30s));
         p.fail_with_long_message();
       },
       [](Prepared& p) { return p.session.answer(p.ticket, std::move(p.outcome), kStart); }, 1},
      {"a refresh-all's failure naming a recipient",
       [](Prepared& p) {
         p.grow_buffers();
         p.ticket = ticket_of(p.session.request_all(kStart, 30s));
         p.named = {{std::nullopt, false, kLongMessage}, {{"r-3", kLongMessage}}};
       },
       [](Prepared& p) {
         return p.session.answer_refresh_all(p.ticket, std::move(p.named), kStart);
       },
       1},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    Prepared prepared;
    c.prepare(prepared);
    std::size_t ended = 0;
    const std::size_t blocks =
        testing_support::allocations_during([&] { ended = c.call(prepared).ended.size(); });
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(blocks, c.own_blocks);
  }
}

}  // namespace
