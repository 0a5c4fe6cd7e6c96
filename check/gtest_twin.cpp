// A plain GoogleTest program with the check executable's three test names, in the same order, and
// nothing else: empty test bodies and the main that GoogleTest's documentation gives.
// agrees_with_gtest.cmake runs the two side by side under the same options, variables and shard
// layouts, so that wherever the check's command line is not documented to differ, it is shown to
// behave as GoogleTest does. bench/check_run_bench.cpp times a run of the check against a run of
// this program, the floor that the harness alone costs.
#include <gtest/gtest.h>

TEST(scenarios, dashboard_refresh_tests_handles_per_card_failure_and_retry) {}
TEST(scenarios, dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command) {}
TEST(scenarios, dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive) {}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
