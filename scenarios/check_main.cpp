/*
 * Wraps one GoogleTest run so that a mistyped command line or an empty run cannot pass as a
 * success. The harness parses the arguments first; what it leaves is then read here, and the first
 * argument that neither side reads ends the run with a reason. Only after that are the scenarios
 * registered and run, with a listener counting starts so that a zero status can be checked against
 * what actually ran.
 */
#include "scenarios/check_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <string>

namespace scenarios {
namespace {

constexpr std::string_view kProgram = "dashboard_refresh_check";

// The options of GoogleTest 1.12, without their "--gtest_" prefix.
constexpr std::array<std::string_view, 21> kHarnessOptions{
    "also_run_disabled_tests",
    "break_on_failure",
    "brief",
    "catch_exceptions",
    "color",
    "death_test_style",
    "death_test_use_fork",
    "fail_fast",
    "filter",
    "flagfile",
    "internal_run_death_test",
    "list_tests",
    "output",
    "print_time",
    "print_utf8",
    "random_seed",
    "recreate_environments_when_repeating",
    "repeat",
    "shuffle",
    "stack_trace_depth",
    "throw_on_failure",
};

// Why GoogleTest left `argument` unread: GoogleTest removes every option it accepts from the
// command line, so whatever it leaves is a mistake unless this program reads it.
std::string why_left_unread(std::string_view argument) {
  std::string_view rest = argument;
  bool exact_prefix = false;
  // The longest prefix comes first: trying "-" before "--" would leave "-gtest_..." of
  // "--gtest_...", which matches neither spelling below.
  for (const std::string_view dashes : {"--", "-", "/"}) {
    if (!rest.starts_with(dashes)) continue;
    rest.remove_prefix(dashes.size());
    if (rest.starts_with("gtest_") || rest.starts_with("gtest-")) {
      // Only "--gtest_" counts as exact, so "-gtest_filter=x" is reported as unknown although
      // "filter" is in the table.
      exact_prefix = dashes == "--" && rest.starts_with("gtest_");
      rest.remove_prefix(std::string_view("gtest_").size());
      const std::string_view name = rest.substr(0, rest.find('='));
      const bool known =
          std::find(kHarnessOptions.begin(), kHarnessOptions.end(), name) != kHarnessOptions.end();
      if (!exact_prefix || !known) return "unknown option '" + std::string(argument) + "'";
      // Equal sizes mean there was no '=': "--gtest_filter" leaves "filter" as both name and rest,
      // while "--gtest_repeat=abc" has a name of 6 characters in a rest of 10 and falls through to
      // the bad value.
      if (name.size() == rest.size()) return "option '" + std::string(argument) + "' needs a value";
      return "bad value in '" + std::string(argument) + "'";
    }
    break;
  }
  return "unexpected argument '" + std::string(argument) + "'";
}

int fail(std::string_view reason) {
  std::cerr << kProgram << ": " << reason << '\n';
  return 1;
}

// Counts the scenarios that start, over every repetition.
class StartedScenarios : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& /*test*/) override { ++count_; }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

}  // namespace

int run_check(int argc, char** argv, std::span<const ScenarioRecord> records,
              std::string_view version) {
  testing::InitGoogleTest(&argc, argv);

  bool help = false;
  bool show_version = false;
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  // Skips the program name; the offset is 0 for an empty argument list because a subspan may not
  // start past the end.
  for (const std::string_view argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
    if (argument == "--help") {
      help = true;  // GoogleTest has printed its help and will run nothing
    } else if (argument == "--version") {
      show_version = true;
    } else {
      // Returns at once, so a stray argument wins even over an earlier "--help".
      return fail(why_left_unread(argument) + "; --help lists the options");
    }
  }
  if (help) return 0;
  if (show_version) {
    std::cout << kProgram << ' ' << version << '\n';
    return 0;
  }

  register_with_harness(records);
  // GoogleTest owns its listeners; `started` lives until the process ends.
  auto* const started = new StartedScenarios;
  testing::UnitTest& harness = *testing::UnitTest::GetInstance();
  harness.listeners().Append(started);

  const int status = RUN_ALL_TESTS();
  // A failure of the harness keeps its own status; the checks below only question a zero.
  if (status != 0) return status;
  if (harness.test_to_run_count() == 0) {
    return fail("no scenario was selected (the filter is '" + GTEST_FLAG_GET(filter) + "')");
  }
  // Listing starts nothing by design, so a zero count is an error only outside it.
  if (!GTEST_FLAG_GET(list_tests) && started->count() == 0) {
    return fail("no scenario ran (the repeat count is " + std::to_string(GTEST_FLAG_GET(repeat)) +
                ")");
  }
  return status;
}

}  // namespace scenarios
