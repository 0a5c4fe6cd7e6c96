// The check executable's entry point, apart from its list of scenarios, so that a test can run it
// with records of its own.
#ifndef SCENARIOS_CHECK_MAIN_H_
#define SCENARIOS_CHECK_MAIN_H_

#include <span>
#include <string_view>

#include "scenarios/registration.h"

namespace scenarios {

// Hands GoogleTest the command line, registers `records` in the given order and runs them, and
// returns the process's exit status. That is the harness's own status (0 when every scenario that
// ran passed) except that the run fails, with a one-line reason on stderr, when:
//   - an argument is left that neither GoogleTest nor this function reads (a stray word, or an
//     option GoogleTest does not know, such as "-h");
//   - a GoogleTest option is unknown or misspelt ("--gtest_shufle"), or its value is bad
//     ("--gtest_repeat=abc") or missing ("--gtest_filter");
//   - no scenario was selected (a filter that matches none, also when only listing) or none ran
//     ("--gtest_repeat=0").
// "--help" prints GoogleTest's help and returns 0; "--version" prints "dashboard_refresh_check "
// and `version` and returns 0. Neither runs a scenario.
//
// GoogleTest's state is global: call this at most once per process.
int run_check(int argc, char** argv, std::span<const ScenarioRecord> records,
              std::string_view version);

}  // namespace scenarios

#endif  // SCENARIOS_CHECK_MAIN_H_
