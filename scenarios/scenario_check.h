// Checks for scenario functions. Each check that fails records a fatal GoogleTest failure with a
// fixed message and returns from the scenario function at once, so later steps do not run. Like
// GoogleTest's ASSERT_* macros, they may only be used in functions that return void.
#ifndef SCENARIOS_SCENARIO_CHECK_H_
#define SCENARIOS_SCENARIO_CHECK_H_

#include <gtest/gtest.h>

namespace scenarios::check_internal {

// Succeeds when `holds`; otherwise fails with exactly `message` and nothing else.
inline testing::AssertionResult holds_or_fails_with(const char* /*holds_text*/,
                                                    const char* /*message_text*/, bool holds,
                                                    const char* message) {
  if (holds) return testing::AssertionSuccess();
  return testing::AssertionFailure() << message;
}

}  // namespace scenarios::check_internal

// Ends the scenario as failed, with exactly `message`, unless `holds` is true.
#define SCENARIO_REQUIRE(holds, message) \
  ASSERT_PRED_FORMAT2(::scenarios::check_internal::holds_or_fails_with, holds, message)

// Ends the scenario as failed, with "assertion failed: " and the condition exactly as written,
// unless the condition is true.
#define SCENARIO_CHECK(condition) SCENARIO_REQUIRE(condition, "assertion failed: " #condition)

#endif  // SCENARIOS_SCENARIO_CHECK_H_
