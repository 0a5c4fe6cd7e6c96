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

// The harness's suite of every scenario: a scenario's full test name is this, a dot, and its name.
inline constexpr const char kSuiteName[] = "scenarios";

// Runs one scenario as the harness's test body: calls its function, which passes by returning and
// fails through GoogleTest's assertions. A ConflictingAccess escaping the scenario is reported as a
// fatal failure at the refused access, with the message that names the field and both places.
void run_scenario(const ScenarioRecord& record);

// Registers each record with GoogleTest, in the given order, as test `name` of the suite
// kSuiteName at the record's file and line, with run_scenario as its body. Call it before
// RUN_ALL_TESTS; calling it before testing::InitGoogleTest, as TEST() does, lets GoogleTest take
// the working folder for its reports at that point, as it does for a plain test program.
void register_with_harness(std::span<const ScenarioRecord> records);

}  // namespace scenarios

#endif  // SCENARIOS_REGISTRATION_H_
