// The scenarios' registration records, and their registration with the GoogleTest harness.
#ifndef SCENARIOS_REGISTRATION_H_
#define SCENARIOS_REGISTRATION_H_

#include <span>

namespace scenarios {

// One scenario as the harness sees it. A scenario is a plain function that passes by returning
// normally and fails through the checks of scenario_check.h.
struct ScenarioRecord {
  const char* name;  // the registered name, exactly as the harness lists, prints and filters it
  const char* file;  // where the scenario is defined
  int line;
  void (*run)();
};

// The fixed list of every scenario, sorted by registered name.
std::span<const ScenarioRecord> registered_scenarios();

// Registers each record with GoogleTest, in the given order, as test `name` of the suite
// "scenarios". Call it after testing::InitGoogleTest and before RUN_ALL_TESTS.
void register_with_harness(std::span<const ScenarioRecord> records);

}  // namespace scenarios

#endif  // SCENARIOS_REGISTRATION_H_
