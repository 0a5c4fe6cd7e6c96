#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <latch>
#include <span>
#include <string_view>
#include <thread>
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

// The harness may run the scenarios at the same time, one per worker. They must share nothing: not
// a backend, not a log, not the hash seed's first use. Two workers per scenario start together, so
// that even state shared between runs of the same scenario is touched from two threads at once.
// Under ThreadSanitizer any hidden sharing shows up as a race; without it, as a failed check.
TEST(RegisteredScenariosTest, PassSideBySideOnTheirOwnThreads) {
  constexpr int kWorkersPerScenario = 2;
  constexpr int kRounds = 200;
  const std::span<const ScenarioRecord> records = registered_scenarios();
  std::latch start(static_cast<std::ptrdiff_t>(records.size()) * kWorkersPerScenario);
  {
    std::vector<std::jthread> workers;
    for (const ScenarioRecord& record : records) {
      for (int i = 0; i < kWorkersPerScenario; ++i) {
        workers.emplace_back([&start, run = record.run] {
          start.arrive_and_wait();
          for (int round = 0; round < kRounds; ++round) run();
        });
      }
    }
  }
}

}  // namespace
}  // namespace scenarios
