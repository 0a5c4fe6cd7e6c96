#include "refresh/dispatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refresh/test_printers.h"
#include "testing/allocation_counter.h"

namespace refresh {
namespace {

using testing_support::allocation_count;
using testing_support::allocations_during;
using testing_support::deallocation_count;

// A backend that records what it was asked and hands out scripted answers in order, then successes.
class RecordingBackend {
 public:
  struct Call {
    bool all;
    std::string recipient_id;  // a copy of what the backend was given, for recipient calls

    friend bool operator==(const Call&, const Call&) = default;
  };
  static Call all_call() { return {true, {}}; }
  static Call recipient_call(std::string recipient_id) { return {false, std::move(recipient_id)}; }

  explicit RecordingBackend(std::vector<RefreshResult> answers = {})
      : answers_(std::move(answers)) {}

  RefreshResult refresh_all() const {
    calls_.push_back(all_call());
    return next_answer();
  }

  RefreshResult refresh_recipient(std::string_view recipient_id) const {
    calls_.push_back(recipient_call(std::string(recipient_id)));
    return next_answer();
  }

  const std::vector<Call>& calls() const { return calls_; }

 private:
  RefreshResult next_answer() const {
    if (next_ == answers_.size()) return RefreshSuccess{};
    return std::move(answers_[next_++]);
  }

  mutable std::vector<Call> calls_;
  mutable std::vector<RefreshResult> answers_;
  mutable std::size_t next_ = 0;
};

static_assert(RefreshBackend<RecordingBackend>);

void PrintTo(const RecordingBackend::Call& call, std::ostream* os) {
  *os << (call.all ? std::string("all") : "recipient " + testing::PrintToString(call.recipient_id));
}

RefreshFailure failure(std::string message) { return RefreshFailure{std::move(message)}; }

// Ids that must reach the backend and the outcome byte for byte: the empty text, case and blank
// differences, an embedded NUL byte, bytes that are not UTF-8, and a very long id.
std::vector<std::string> unusual_ids() {
  return {"r-1",          "",
          "R-1",          "r-1 ",
          " r-1",         std::string("r-\0-1", 5),
          "\xff\xfe\x80", std::string(std::size_t{1} << 20, 'x')};
}

TEST(DispatchRefreshCommandTest, AllMakesOneRefreshAllCallAndReportsItsAnswer) {
  const struct {
    const char* name;
    RefreshResult answer;
    RefreshOutcome expected;
  } cases[] = {
      {"success", RefreshSuccess{}, {std::nullopt, true, std::nullopt}},
      {"failure", failure("global refresh failed"), {std::nullopt, false, "global refresh failed"}},
      {"empty message", failure(""), {std::nullopt, false, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordingBackend backend({c.answer});
    EXPECT_EQ(dispatch_refresh_command(backend, All{}), c.expected);
    EXPECT_EQ(backend.calls(), std::vector{RecordingBackend::all_call()});
  }
}

TEST(DispatchRefreshCommandTest, RecipientPassesTheIdThroughUnchangedOnSuccessAndFailure) {
  for (const std::string& id : unusual_ids()) {
    SCOPED_TRACE("id of " + std::to_string(id.size()) +
                 " bytes: " + testing::PrintToString(id.substr(0, 16)));
    const RecordingBackend backend(
        {RefreshSuccess{}, failure("recipient refresh failed"), failure("")});

    EXPECT_EQ(dispatch_refresh_command(backend, Recipient{id}),
              (RefreshOutcome{id, true, std::nullopt}));
    EXPECT_EQ(dispatch_refresh_command(backend, Recipient{id}),
              (RefreshOutcome{id, false, "recipient refresh failed"}));
    // The answer's kind decides success, never the message's content.
    EXPECT_EQ(dispatch_refresh_command(backend, Recipient{id}), (RefreshOutcome{id, false, ""}));

    EXPECT_EQ(backend.calls(), std::vector(3, RecordingBackend::recipient_call(id)));
  }
}

TEST(DispatchRefreshCommandTest, EachDispatchIsOneBackendCallAndStandsAlone) {
  const RecordingBackend backend({failure("recipient refresh failed")});

  const RefreshOutcome first = dispatch_refresh_command(backend, Recipient{"r-1"});
  const RefreshOutcome second = dispatch_refresh_command(backend, Recipient{"r-1"});
  const RefreshOutcome third = dispatch_refresh_command(backend, All{});
  const RefreshOutcome fourth = dispatch_refresh_command(backend, All{});

  // The failure did not stick, and the later dispatches did not touch the earlier outcome.
  EXPECT_EQ(first, (RefreshOutcome{"r-1", false, "recipient refresh failed"}));
  EXPECT_EQ(second, (RefreshOutcome{"r-1", true, std::nullopt}));
  EXPECT_EQ(third, (RefreshOutcome{std::nullopt, true, std::nullopt}));
  EXPECT_EQ(fourth, third);
  // Never merged, cached, retried or widened from one recipient to all.
  EXPECT_EQ(backend.calls(), (std::vector{
                                 RecordingBackend::recipient_call("r-1"),
                                 RecordingBackend::recipient_call("r-1"),
                                 RecordingBackend::all_call(),
                                 RecordingBackend::all_call(),
                             }));
}

// Hands out one prepared answer by moving it, and notes where the id it was shown lives, so that a
// test can see the id was borrowed rather than copied.
class PreparedBackend {
 public:
  explicit PreparedBackend(RefreshResult answer) : answer_(std::move(answer)) {}

  RefreshResult refresh_all() const { return std::move(answer_); }
  RefreshResult refresh_recipient(std::string_view recipient_id) const {
    seen_id_data_ = recipient_id.data();
    return std::move(answer_);
  }

  const char* seen_id_data() const { return seen_id_data_; }

 private:
  mutable RefreshResult answer_;
  mutable const char* seen_id_data_ = nullptr;
};

TEST(DispatchRefreshCommandTest, AllocatesNothingAndMovesTextsInsteadOfCopying) {
  ASSERT_COUNTING_ALLOCATIONS();
  // Long enough that every copy would have to allocate.
  const std::string long_id(64, 'r');
  const std::string long_message(64, 'm');

  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failure" : "success");
    const auto answer = [&]() -> RefreshResult {
      if (fails) return failure(long_message);
      return RefreshSuccess{};
    };

    {
      const PreparedBackend backend(answer());
      std::optional<RefreshOutcome> outcome;
      EXPECT_EQ(allocations_during([&] { outcome = dispatch_refresh_command(backend, All{}); }),
                0u);
      EXPECT_EQ(outcome->succeeded, !fails);
    }
    {
      const PreparedBackend backend(answer());
      RefreshCommand command = Recipient{long_id};
      const char* id_data = std::get<Recipient>(command).recipient_id.data();
      std::optional<RefreshOutcome> outcome;
      EXPECT_EQ(allocations_during(
                    [&] { outcome = dispatch_refresh_command(backend, std::move(command)); }),
                0u);
      EXPECT_EQ(backend.seen_id_data(), id_data) << "the backend was shown a copy of the id";
      EXPECT_EQ(outcome->recipient_id->data(), id_data) << "the outcome holds a copy of the id";
      EXPECT_EQ(outcome->recipient_id, long_id);
    }
  }
}

struct BackendBroke {};

struct ThrowingBackend {
  static RefreshResult refresh_all() { throw BackendBroke{}; }
  static RefreshResult refresh_recipient(std::string_view) { throw BackendBroke{}; }
};

TEST(DispatchRefreshCommandTest, BackendExceptionPassesThroughAndReleasesTheIdOnce) {
  ASSERT_COUNTING_ALLOCATIONS();
  // Throwing allocates the exception object, which some builds count (those that count malloc), so
  // a throw with no id to release sets the baseline.
  std::size_t allocations_before = allocation_count();
  std::size_t deallocations_before = deallocation_count();
  EXPECT_THROW(dispatch_refresh_command(ThrowingBackend{}, All{}), BackendBroke);
  const std::size_t throw_allocations = allocation_count() - allocations_before;
  const std::size_t throw_deallocations = deallocation_count() - deallocations_before;

  RefreshCommand command = Recipient{std::string(64, 'r')};
  allocations_before = allocation_count();
  deallocations_before = deallocation_count();
  EXPECT_THROW(dispatch_refresh_command(ThrowingBackend{}, std::move(command)), BackendBroke);
  EXPECT_EQ(allocation_count() - allocations_before, throw_allocations);
  EXPECT_EQ(deallocation_count() - deallocations_before, throw_deallocations + 1)
      << "the id's storage, exactly once";
}

}  // namespace
}  // namespace refresh
