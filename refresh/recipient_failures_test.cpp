#include "refresh/recipient_failures.h"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace {

using refresh::RecipientFailure;

// Answers every refresh-all with `answer`, counting its calls.
struct PlainBackend {
  refresh::RefreshResult refresh_all() const {
    ++all_calls;
    return answer;
  }
  refresh::RefreshResult refresh_recipient(std::string_view) const { return answer; }

  refresh::RefreshResult answer;
  mutable int all_calls = 0;
};

struct NamingBackend : PlainBackend {
  refresh::RefreshAllAnswer refresh_all_by_recipient() const {
    ++by_recipient_calls;
    return {answer, failed};
  }

  std::vector<RecipientFailure> failed;
  mutable int by_recipient_calls = 0;
};

static_assert(refresh::RefreshBackend<NamingBackend>);
static_assert(refresh::ReportsRecipientFailures<NamingBackend>);
static_assert(!refresh::ReportsRecipientFailures<PlainBackend>);

TEST(DispatchRefreshAllTest, ABackendThatNamesItsFailuresIsAskedOnceThroughTheAddition) {
  NamingBackend backend;
  backend.answer = refresh::RefreshFailure{"cannot reach r-3 and r-5"};
  backend.failed = {{"r-3", "cannot reach r-3"}, {"r-5", "cannot reach r-5"}};
  const refresh::RefreshAllOutcome got = refresh::dispatch_refresh_all(backend);
  EXPECT_EQ(got.outcome,
            (refresh::RefreshOutcome{std::nullopt, false, "cannot reach r-3 and r-5"}));
  EXPECT_EQ(got.failed, backend.failed);
  EXPECT_EQ(backend.by_recipient_calls, 1);
  EXPECT_EQ(backend.all_calls, 0);

  backend.answer = refresh::RefreshSuccess{};
  const refresh::RefreshAllOutcome succeeded = refresh::dispatch_refresh_all(backend);
  EXPECT_TRUE(succeeded.outcome.succeeded);
  EXPECT_TRUE(succeeded.failed.empty()) << "a success fails for no one";
}

TEST(DispatchRefreshAllTest, ABackendWithoutTheAdditionFailsForEveryRecipient) {
  PlainBackend backend;
  backend.answer = refresh::RefreshFailure{"down"};
  const refresh::RefreshAllOutcome got = refresh::dispatch_refresh_all(backend);
  EXPECT_EQ(got.outcome, (refresh::RefreshOutcome{std::nullopt, false, "down"}));
  EXPECT_TRUE(got.failed.empty());
  EXPECT_EQ(backend.all_calls, 1);
}

// The addition in both forms, and the stoppable plain operations, each recording which was called
// and whether it got a token; `stop_during`, when set, is stopped inside the call, as a deadline
// passing while the backend works.
struct StoppableNamingBackend : NamingBackend {
  refresh::RefreshResult refresh_all(const std::stop_token& /*stop*/) const {
    seen.emplace_back("refresh_all with a token");
    return answer;
  }
  refresh::RefreshResult refresh_recipient(std::string_view /*id*/,
                                           const std::stop_token& /*stop*/) const {
    return answer;
  }
  refresh::RefreshAllAnswer refresh_all_by_recipient(const std::stop_token& stop) const {
    seen.emplace_back(stop.stop_possible() ? "by recipient with its token" : "by recipient");
    if (stop_during != nullptr) stop_during->request_stop();
    return {answer, failed};
  }
  using NamingBackend::refresh_all;
  using NamingBackend::refresh_all_by_recipient;
  using NamingBackend::refresh_recipient;

  std::stop_source* stop_during = nullptr;
  mutable std::vector<std::string> seen;
};

static_assert(refresh::ReportsRecipientFailuresWithStop<StoppableNamingBackend>);
static_assert(!refresh::ReportsRecipientFailuresWithStop<NamingBackend>);

TEST(DispatchRefreshAllTest, WithAStopTokenTheAdditionGetsTheTokenAndNamesItsFailures) {
  StoppableNamingBackend backend;
  backend.answer = refresh::RefreshFailure{"cannot reach r-3"};
  backend.failed = {{"r-3", "cannot reach r-3"}};
  std::stop_source stop;
  const refresh::RefreshAllOutcome got = refresh::dispatch_refresh_all(backend, stop.get_token());
  EXPECT_EQ(got.outcome, (refresh::RefreshOutcome{std::nullopt, false, "cannot reach r-3"}));
  EXPECT_EQ(got.failed, backend.failed);
  EXPECT_EQ(backend.seen, std::vector<std::string>{"by recipient with its token"});
  EXPECT_EQ(backend.by_recipient_calls, 0) << "the form without a token was called";
}

// A stop requested before the dispatch, or during the call, ends it as called off, naming no
// one: the request it belonged to is over, and its names must not fail any card.
TEST(DispatchRefreshAllTest, ACalledOffDispatchNamesNoRecipient) {
  const refresh::RefreshOutcome called_off{std::nullopt, false,
                                           std::string(refresh::kCalledOffMessage)};
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "stopped before the dispatch" : "stopped during the call");
    StoppableNamingBackend stoppable;
    NamingBackend plain;
    for (NamingBackend* backend : {static_cast<NamingBackend*>(&stoppable), &plain}) {
      backend->answer = refresh::RefreshFailure{"cannot reach r-3"};
      backend->failed = {{"r-3", "cannot reach r-3"}};
    }
    std::stop_source stop;
    if (before) {
      stop.request_stop();
    } else {
      stoppable.stop_during = &stop;
    }
    const refresh::RefreshAllOutcome got =
        refresh::dispatch_refresh_all(stoppable, stop.get_token());
    EXPECT_EQ(got.outcome, called_off);
    EXPECT_TRUE(got.failed.empty());
    EXPECT_EQ(stoppable.seen.size(), before ? 0U : 1U);
    if (before) {
      // The addition without a token is not called either once the stop was requested.
      const refresh::RefreshAllOutcome plain_got =
          refresh::dispatch_refresh_all(plain, stop.get_token());
      EXPECT_EQ(plain_got.outcome, called_off);
      EXPECT_TRUE(plain_got.failed.empty());
      EXPECT_EQ(plain.by_recipient_calls, 0);
    }
  }
}

// With a token, a backend without the addition is dispatched by dispatch_refresh_command (its
// refresh_all, which fails for every recipient), and one with the addition without a token gets
// that form: the names matter more than a stop the call cannot take.
TEST(DispatchRefreshAllTest, WithAStopTokenEachKindOfBackendGetsItsOneCall) {
  PlainBackend plain;
  plain.answer = refresh::RefreshFailure{"down"};
  const refresh::RefreshAllOutcome plain_got =
      refresh::dispatch_refresh_all(plain, std::stop_source().get_token());
  EXPECT_EQ(plain_got.outcome, (refresh::RefreshOutcome{std::nullopt, false, "down"}));
  EXPECT_TRUE(plain_got.failed.empty());
  EXPECT_EQ(plain.all_calls, 1);

  NamingBackend naming;
  naming.answer = refresh::RefreshSuccess{};
  const refresh::RefreshAllOutcome naming_got =
      refresh::dispatch_refresh_all(naming, std::stop_source().get_token());
  EXPECT_TRUE(naming_got.outcome.succeeded);
  EXPECT_EQ(naming.by_recipient_calls, 1);
  EXPECT_EQ(naming.all_calls, 0);
}

}  // namespace
