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

// A check that fails reports one fatal failure with exactly its message, and the steps after it do
// not run.
TEST(ScenarioCheckTest, FailedCheckEndsTheScenarioWithItsMessageOnly) {
  const struct {
    const char* name;
    void (*body)(bool& went_on);  // sets went_on after its check
    const char* message;
  } cases[] = {
      {"SCENARIO_CHECK reports the condition as written",
       [](bool& went_on) {
         const Outcome first{true};
         SCENARIO_CHECK(!first.succeeded);
         went_on = true;
       },
       "assertion failed: !first.succeeded"},
      {"SCENARIO_REQUIRE reports its own message only",
       [](bool& went_on) {
         const int* card = nullptr;
         SCENARIO_REQUIRE(card != nullptr, "state for r-1");
         went_on = true;
       },
       "state for r-1"},
  };
  for (const auto& c : cases) {
    bool went_on = false;
    const auto failures = failures_of([&] { c.body(went_on); });
    SCOPED_TRACE(c.name);  // after the run: a trace is part of every message reported under it
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].fatally_failed());
    EXPECT_STREQ(failures[0].message(), c.message);
    EXPECT_FALSE(went_on);
  }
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
