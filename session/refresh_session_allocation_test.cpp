// The reports of answers, cancels and expiries allocate nothing of their own: a UI reads one after
// every answer, so a report that took the heap would cost every answer a call of the allocator.
// This program replaces the global operator new to count the blocks asked for on the test's own
// thread while an AllocationCount is alive; it is a program of its own so that no other test runs
// under the replacement.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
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

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate(std::size_t size, std::size_t alignment) {
  if (counting) ++allocations;
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block =
      alignment <= alignof(std::max_align_t)
          ? std::malloc(bytes)  // NOLINT(cppcoreguidelines-no-malloc): the allocator
          : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// The blocks asked of operator new on this thread from construction to destruction.
class AllocationCount {
 public:
  AllocationCount() {
    allocations = 0;
    counting = true;
  }
  ~AllocationCount() { counting = false; }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  long blocks() const { return allocations; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
// NOLINTBEGIN(cppcoreguidelines-no-malloc): the allocator itself
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(block);
}
// NOLINTEND(cppcoreguidelines-no-malloc)

namespace {

using namespace std::chrono_literals;
using session::RefreshSession;
using session::Ticket;
using session::TimePoint;

const TimePoint kStart = TimePoint{} + 1h;
// Longer than a string holds without the heap, so that a report copying it would allocate.
const std::string kLongMessage = "cannot reach r-1: the connection was refused by the server";

TEST(AllocationCountTest, CountsTheBlocksAskedForWhileItIsAlive) {
  long counted = 0;
  {
    const AllocationCount count;
    void* planted = ::operator new(16);
    const std::string text(kLongMessage);
    counted = count.blocks();
    ::operator delete(planted);
  }
  EXPECT_EQ(counted, 2) << "the planted block and the long text's";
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
  long own_blocks = 0;
};

TEST(RefreshSessionAllocationTest, AReportAllocatesNothingOfItsOwn) {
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
    long blocks = 0;
    std::size_t ended = 0;
    {
      const AllocationCount count;
      const session::Changes changes = c.call(prepared);
      blocks = count.blocks();
      ended = changes.ended.size();
    }
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(blocks, c.own_blocks);
  }
}

}  // namespace
