// The dispatch that is given a stop token: which backend operation it calls, and what a call that
// was called off answers.
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "refresh/dispatch.h"
#include "refresh/refresh.h"
#include "refresh/test_printers.h"

namespace refresh {
namespace {

// What a backend was called with: "all" or the recipient id, and whether it got a token.
struct Seen {
  // A refresh-all is recorded as the text "all", so a recipient whose id is "all" would differ
  // from it in nothing; the cases here use no such id.
  std::string target;
  bool with_token = false;

  friend bool operator==(const Seen&, const Seen&) = default;
};

// Answers every call with `answer`, after running `during` (which may request a stop), and records
// each call.
struct Script {
  // Handed out as a copy on every call, so a repeated call gets the same answer.
  RefreshResult answer = RefreshSuccess{};
  // Borrowed, and null when no stop is wanted; the source must outlive the calls made on this
  // backend.
  std::stop_source* stop_during = nullptr;
  // Mutable because the dispatch takes its backend by const reference, which makes every recorded
  // operation const.
  mutable std::vector<Seen> seen;

  RefreshResult record(std::string target, bool with_token) const {
    seen.push_back({std::move(target), with_token});
    // The stop lands after the dispatch's first check has let the call through and before the
    // answer is returned, so only the check after the call can notice it.
    if (stop_during != nullptr) stop_during->request_stop();
    return answer;
  }
};

// Only the plain operations.
struct PlainBackend : Script {
  RefreshResult refresh_all() const { return record("all", false); }
  RefreshResult refresh_recipient(std::string_view id) const {
    return record(std::string(id), false);
  }
};

// Only the operations that take a token.
struct StopOnlyBackend : Script {
  RefreshResult refresh_all(const std::stop_token& /*stop*/) const { return record("all", true); }
  RefreshResult refresh_recipient(std::string_view id, const std::stop_token& /*stop*/) const {
    return record(std::string(id), true);
  }
};

// Both forms.
struct BothBackend : Script {
  RefreshResult refresh_all() const { return record("all", false); }
  RefreshResult refresh_recipient(std::string_view id) const {
    return record(std::string(id), false);
  }
  RefreshResult refresh_all(const std::stop_token& /*stop*/) const { return record("all", true); }
  RefreshResult refresh_recipient(std::string_view id, const std::stop_token& /*stop*/) const {
    return record(std::string(id), true);
  }
};

// These pin which branch of the dispatch each backend takes: PlainBackend the plain call, the
// other two the call with a token.
static_assert(RefreshBackend<PlainBackend> && !StoppableRefreshBackend<PlainBackend>);
static_assert(!RefreshBackend<StopOnlyBackend> && StoppableRefreshBackend<StopOnlyBackend>);
static_assert(RefreshBackend<BothBackend> && StoppableRefreshBackend<BothBackend>);

// The token the backend gets is the one the dispatch was given.
struct TokenKeeper {
  // A copy of a token shares the stop state of its source, so it still sees a stop requested after
  // the dispatch has returned.
  mutable std::stop_token kept;
  RefreshResult refresh_all(const std::stop_token& stop) const {
    kept = stop;
    return RefreshSuccess{};
  }
  RefreshResult refresh_recipient(std::string_view /*id*/, const std::stop_token& stop) const {
    kept = stop;
    return RefreshSuccess{};
  }
};

template <typename Backend>
class DispatchWithStopTest : public ::testing::Test {};
using Backends = ::testing::Types<PlainBackend, StopOnlyBackend, BothBackend>;
TYPED_TEST_SUITE(DispatchWithStopTest, Backends);

TYPED_TEST(DispatchWithStopTest, UnstoppedCallIsOneCallAndReportsItsAnswer) {
  struct Case {
    RefreshCommand command;
    RefreshResult answer;
    RefreshOutcome expected;
    Seen seen;
  };
  // A backend with a form that takes a token gets that form.
  const bool token = StoppableRefreshBackend<TypeParam>;
  // The empty id must stay a recipient call: the dispatch chooses by whether an id is present, not
  // by its length, so the outcome holds "" and not nullopt. Likewise a failure with an empty
  // message is still a failure.
  const std::vector<Case> cases = {
      {All{}, RefreshSuccess{}, {std::nullopt, true, std::nullopt}, {"all", token}},
      {All{}, RefreshFailure{"down"}, {std::nullopt, false, "down"}, {"all", token}},
      {Recipient{"r-1"}, RefreshSuccess{}, {"r-1", true, std::nullopt}, {"r-1", token}},
      {Recipient{""}, RefreshFailure{""}, {"", false, ""}, {"", token}},
  };
  for (const Case& c : cases) {
    // A new backend for each case, so that the calls seen start from none.
    TypeParam backend;
    backend.answer = c.answer;
    const std::stop_source never_stopped;
    EXPECT_EQ(dispatch_refresh_command(backend, c.command, never_stopped.get_token()), c.expected);
    EXPECT_EQ(backend.seen, std::vector<Seen>{c.seen});
  }
}

TYPED_TEST(DispatchWithStopTest, StopRequestedBeforeTheDispatchMakesNoCall) {
  for (const RefreshCommand& command : {RefreshCommand(All{}), RefreshCommand(Recipient{"r-2"})}) {
    const bool all = std::holds_alternative<All>(command);
    TypeParam backend;
    std::stop_source stop;
    stop.request_stop();
    const RefreshOutcome outcome = dispatch_refresh_command(backend, command, stop.get_token());
    // The outcome still names the recipient, because the id is taken out of the command before the
    // first stop check.
    EXPECT_EQ(outcome, (RefreshOutcome{all ? std::nullopt : std::optional<std::string>("r-2"),
                                       false, std::string(kCalledOffMessage)}));
    EXPECT_TRUE(backend.seen.empty());
  }
}

TYPED_TEST(DispatchWithStopTest, StopRequestedDuringTheCallAnswersCalledOffWhateverTheBackendSaid) {
  // Without the stop these two would give a success and a failure saying "x"; both must come out
  // as the same called-off failure.
  for (const RefreshResult& answer :
       {RefreshResult(RefreshSuccess{}), RefreshResult(RefreshFailure{"x"})}) {
    TypeParam backend;
    std::stop_source stop;
    backend.answer = answer;
    backend.stop_during = &stop;
    EXPECT_EQ(dispatch_refresh_command(backend, Recipient{"r-3"}, stop.get_token()),
              (RefreshOutcome{"r-3", false, std::string(kCalledOffMessage)}));
    // A stop before the dispatch gives an equal outcome, so the single recorded call is what shows
    // that the backend was reached first.
    EXPECT_EQ(backend.seen.size(), 1U);
  }
}

TEST(DispatchWithStopTest, StoppableBackendGetsTheDispatchsOwnToken) {
  const TokenKeeper backend;
  std::stop_source stop;
  dispatch_refresh_command(backend, All{}, stop.get_token());
  // Still unstopped here, so the change seen below can only come from the request made on this
  // source.
  EXPECT_FALSE(backend.kept.stop_requested());
  stop.request_stop();
  EXPECT_TRUE(backend.kept.stop_requested()) << "the backend kept a token of another source";
}

TEST(DispatchWithStopTest, TwoArgumentFormStillCallsThePlainOperations) {
  const BothBackend backend;
  EXPECT_EQ(dispatch_refresh_command(backend, Recipient{"r-1"}),
            (RefreshOutcome{"r-1", true, std::nullopt}));
  // BothBackend offers both forms, so the false shows that the overload without a stop token
  // picked the plain one.
  EXPECT_EQ(backend.seen, (std::vector<Seen>{{"r-1", false}}));
}

}  // namespace
}  // namespace refresh
