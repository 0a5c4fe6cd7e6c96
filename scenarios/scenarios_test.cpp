#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scenarios/registered_scenarios.h"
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

// How one scenario fared over its rounds on all its workers.
struct SideBySideResult {
  int failed_rounds = 0;
  std::string first_failure;  // file, line and message of the first failure seen
};

// Runs `record` through the harness's runner `rounds` times on this thread, and collects what it
// reported instead of reporting it: a scenario that fails every round should read as one failure.
void run_rounds(const ScenarioRecord& record, int rounds, SideBySideResult& result) {
  for (int round = 0; round < rounds; ++round) {
    testing::TestPartResultArray reported;
    {
      const testing::ScopedFakeTestPartResultReporter capture(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &reported);
      run_scenario(record);
    }
    if (reported.size() == 0) continue;
    ++result.failed_rounds;
    if (result.failed_rounds > 1) continue;
    const testing::TestPartResult& failure = reported.GetTestPartResult(0);
    const char* const file = failure.file_name();
    result.first_failure = std::string(file != nullptr ? file : "unknown file") + ":" +
                           std::to_string(failure.line_number()) + ": " + failure.message();
  }
}

// Holds every worker until the last one arrives, so that they start together. A mutex and a
// condition variable rather than std::latch: the MinGW-w64 libstdc++'s latch has no futex to wait
// on and, under Wine, can leave a worker asleep in arrive_and_wait after the count reaches zero.
class StartGate {
 public:
  explicit StartGate(int workers) : waiting_(workers) {}

  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--waiting_ == 0) {
      opened_.notify_all();
      return;
    }
    opened_.wait(lock, [this] { return waiting_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  int waiting_;
};

// GoogleTest runs the scenarios one after another; CTest runs them side by side, but each in a
// process of its own. This test runs them at the same time on threads of one process, where any
// state they share would be touched at once: not a backend, not a log, not the hash seed's first
// use. Two workers per scenario start together, so that even state shared between runs of the same
// scenario is touched from two threads at once. Each runs through the harness's own runner. Under
// ThreadSanitizer any hidden sharing shows up as a race; without it, as a failed check, reported
// once per scenario.
TEST(RegisteredScenariosTest, PassSideBySideOnTheirOwnThreads) {
  constexpr int kWorkersPerScenario = 2;
  constexpr int kRounds = 200;
  const std::span<const ScenarioRecord> records = registered_scenarios();
  std::vector<std::array<SideBySideResult, kWorkersPerScenario>> results(records.size());
  StartGate start(static_cast<int>(records.size()) * kWorkersPerScenario);
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < records.size(); ++i) {
      for (SideBySideResult& result : results[i]) {
        workers.emplace_back([&start, &record = records[i], &result] {
          start.arrive_and_wait();
          run_rounds(record, kRounds, result);
        });
      }
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    int failed_rounds = 0;
    std::string first_failure;
    for (const SideBySideResult& result : results[i]) {
      failed_rounds += result.failed_rounds;
      if (first_failure.empty()) first_failure = result.first_failure;
    }
    if (failed_rounds > 0) {
      ADD_FAILURE() << records[i].name << " failed in " << failed_rounds << " of "
                    << kRounds * kWorkersPerScenario << " rounds side by side; the first failure:\n"
                    << first_failure;
    }
  }
}

}  // namespace
}  // namespace scenarios
