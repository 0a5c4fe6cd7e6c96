#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "scenarios/registration.h"

namespace scenarios {
namespace {

std::vector<std::string_view> registered_names() {
  std::vector<std::string_view> names;
  for (const ScenarioRecord& record : registered_scenarios()) names.emplace_back(record.name);
  return names;
}

TEST(RegisteredScenariosTest, AreTheFixedListSortedByName) {
  const std::vector<std::string_view> names = registered_names();
  EXPECT_EQ(names, (std::vector<std::string_view>{
                       "dashboard_refresh_tests_handles_per_card_failure_and_retry",
                       "dashboard_refresh_tests_refresh_all_and_f5_use_same_dispatch_command",
                       "dashboard_refresh_ui_scoped_refresh_keeps_other_cards_interactive",
                   }));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const ScenarioRecord& record : registered_scenarios()) {
    SCOPED_TRACE(record.name);
    EXPECT_NE(record.run, nullptr);
    EXPECT_GT(record.line, 0);
    EXPECT_TRUE(std::string_view(record.file).ends_with("scenarios.cpp"));
  }
}

// Each scenario, run directly, passes.
TEST(RegisteredScenariosTest, EachPassesWhenRunAlone) {
  for (const ScenarioRecord& record : registered_scenarios()) {
    SCOPED_TRACE(record.name);
    record.run();
  }
}

}  // namespace
}  // namespace scenarios
