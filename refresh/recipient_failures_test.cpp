#include "refresh/recipient_failures.h"

#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
