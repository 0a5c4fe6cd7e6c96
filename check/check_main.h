// The check executable's entry point, apart from its list of scenarios, so that a test can run it
// with records of its own.
#ifndef CHECK_CHECK_MAIN_H_
#define CHECK_CHECK_MAIN_H_

#include <span>
#include <string_view>

#include "scenarios/registration.h"

namespace check {

// Registers `records` with GoogleTest in the given order, hands it the command line, runs the
// records and returns the process's exit status. That is the harness's own status (0 when every
// scenario that ran passed; also 0 in a shard that receives no scenario) except that the run fails
// with status 1 and a one-line reason on stderr (for several mistakes in the arguments, the first
// one given), when:
//   - an argument is left that neither GoogleTest nor this function reads (a stray word, or an
//     option GoogleTest does not know, such as "-h");
//   - a GoogleTest option is unknown or misspelt ("--gtest_shufle"), or its value is bad
//     ("--gtest_repeat=abc") or missing ("--gtest_filter"), on the command line or in a
//     "--gtest_flagfile", whose lines count as arguments where the flag file is named; a
//     yes-or-no option's value is bad unless it is 0, 1, false, true, f, t, yes or y in any case
//     (GoogleTest reads "--gtest_list_tests=no" as yes);
//   - a flag file exists but cannot be read as text (a folder, no read permission, a symbolic
//     link that loops, a NUL byte), or one of its lines names another flag file: flag files do
//     not nest (a pipe or a FIFO is read as any file);
//   - the report that "--gtest_output" (or GTEST_OUTPUT) asks for cannot be written: checked
//     before any scenario runs, where GoogleTest would find out after the last one;
//   - the filter selects no scenario in any shard (also when only listing), or none runs
//     ("--gtest_repeat=0").
// "--help" prints GoogleTest's help and this program's own option, and returns 0; "--version"
// prints "dashboard_refresh_check " and `version` and returns 0. Neither runs a scenario.
//
// Throws nothing of its own: a file that cannot be looked at is one of the mistakes above. Takes
// time linear in the number of arguments, flag files' lines included.
//
// GoogleTest's state is global: call this at most once per process.
int run_check(int argc, char** argv, std::span<const scenarios::ScenarioRecord> records,
              std::string_view version);

}  // namespace check

#endif  // CHECK_CHECK_MAIN_H_
