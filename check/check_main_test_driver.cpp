// A stand-in for the check executable with records of its own, for the tests of run_check in
// CMakeLists.txt. Its first argument names the list of records to run; the others are the check's
// command line. Each record but `returns_only` prints "ran: " and its name, so a test can see which
// ran, how often and in what order. The tests find the lines marked "@..." by their marker.
#include <cstdlib>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string_view>

#include "check/check_main.h"
#include "scenarios/checked_cell.h"
#include "scenarios/registration.h"
#include "scenarios/scenario_check.h"

namespace {

using scenarios::ScenarioRecord;

// Flushed at once, so that the line is out before a crash.
void say_ran(std::string_view name) { std::cout << "ran: " << name << std::endl; }

void passes() {
  say_ran("passes");
  SCENARIO_CHECK(2 + 2 == 4);
}

void fails() {
  say_ran("fails");
  constexpr int kAnswer = 42;
  SCENARIO_CHECK(kAnswer == 41);  // @fails-here
  say_ran("fails, after its failed check");
}

void returns_only() {}

void c_given_first() { say_ran("c_given_first"); }
void a_given_second() { say_ran("a_given_second"); }
void b_given_third() { say_ran("b_given_third"); }

void conflicts() {
  say_ran("conflicts");
  const scenarios::CheckedCell<int> calls("calls");
  const auto reader = calls.read();  // @open-here
  calls.set(1);                      // @refused-here
}

void throws() {
  say_ran("throws");
  throw std::runtime_error("thrown by the scenario");
}

void aborts() {
  say_ran("aborts");
  std::abort();
}

#define RECORD(name) \
  ScenarioRecord { #name, __FILE__, __LINE__, &(name) }

const ScenarioRecord kPassing[] = {RECORD(passes)};
const ScenarioRecord kFailing[] = {RECORD(fails), RECORD(passes)};
const ScenarioRecord kReturnsOnly[] = {RECORD(returns_only)};
const ScenarioRecord kOrdered[] = {RECORD(c_given_first), RECORD(a_given_second),
                                   RECORD(b_given_third)};
const ScenarioRecord kConflicts[] = {RECORD(conflicts)};
const ScenarioRecord kThrows[] = {RECORD(throws)};
const ScenarioRecord kAborts[] = {RECORD(aborts)};

#undef RECORD

struct RecordList {
  std::string_view name;
  std::span<const ScenarioRecord> records;
};

const RecordList kLists[] = {
    {"passing", kPassing}, {"failing", kFailing},     {"returns_only", kReturnsOnly},
    {"ordered", kOrdered}, {"conflicts", kConflicts}, {"throws", kThrows},
    {"aborts", kAborts},
};

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() >= 2) {
    for (const RecordList& list : kLists) {
      if (list.name != arguments[1]) continue;
      // The list's name gives way to the program's, so that run_check sees a command line of its
      // own.
      arguments[1] = arguments[0];
      return check::run_check(argc - 1, arguments.subspan(1).data(), list.records, "0.0.0-driver");
    }
  }
  std::cerr << "usage: check_main_test_driver LIST [ARGUMENT...], LIST one of:";
  for (const RecordList& list : kLists) std::cerr << ' ' << list.name;
  std::cerr << '\n';
  return 2;
}
