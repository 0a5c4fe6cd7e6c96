#include "scenarios/scenario_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace scenarios {
namespace {

// Runs `body` with GoogleTest's failure reporting captured, and returns what it reported.
template <typename Body>
std::vector<testing::TestPartResult> failures_of(Body body) {
  testing::TestPartResultArray reported;
  {
    const testing::ScopedFakeTestPartResultReporter capture(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
    body();
  }
  std::vector<testing::TestPartResult> failures;
  failures.reserve(static_cast<std::size_t>(reported.size()));
  for (int i = 0; i < reported.size(); ++i) failures.push_back(reported.GetTestPartResult(i));
  return failures;
}

struct Outcome {
  bool succeeded;
};

TEST(ScenarioCheckTest, FailedCheckEndsTheScenarioWithTheConditionAsWritten) {
  bool went_on = false;
  const auto failures = failures_of([&] {
    const Outcome first{true};
    SCENARIO_CHECK(!first.succeeded);
    went_on = true;
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].fatally_failed());
  EXPECT_STREQ(failures[0].message(), "assertion failed: !first.succeeded");
  EXPECT_FALSE(went_on);
}

TEST(ScenarioCheckTest, FailedRequirementEndsTheScenarioWithItsOwnMessageOnly) {
  bool went_on = false;
  const auto failures = failures_of([&] {
    const int* card = nullptr;
    SCENARIO_REQUIRE(card != nullptr, "state for r-1");
    went_on = true;
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].fatally_failed());
  EXPECT_STREQ(failures[0].message(), "state for r-1");
  EXPECT_FALSE(went_on);
}

TEST(ScenarioCheckTest, PassingChecksReportNothingAndGoOn) {
  bool went_on = false;
  const auto failures = failures_of([&] {
    const Outcome second{true};
    SCENARIO_CHECK(second.succeeded);
    SCENARIO_REQUIRE(second.succeeded, "unused");
    went_on = true;
  });
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(went_on);
}

}  // namespace
}  // namespace scenarios
