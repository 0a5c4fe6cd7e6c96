// A program for the tests of cmake/wine_run.sh (wine_run_test.cmake): it carries the start marker
// as every program of the windows build does, and ends in the way its first argument names, or
// before main in the way WINE_RUN_PROBE_BEFORE_MAIN names (below).
//
//   wine_run_probe pass                      prints "probe passed" and exits 0
//   wine_run_probe fail_every_other_start F  counts its starts in the file F; exits 1 on the first,
//                                            third, ... start and 0 on the others, printing nothing
//   wine_run_probe write_through_null        writes through a null pointer
//   wine_run_probe abort                     calls std::abort
//   wine_run_probe throw                     lets an exception out of main
//   wine_run_probe exit_3                    exits 3, printing nothing
//
// WINE_RUN_PROBE_BEFORE_MAIN makes a static constructor of the probe's own end the program before
// main, as an application's own static objects may:
//   fail_every_other_start:F         counts the starts in the file F and exits 1 on the first,
//                                    third, ... start, printing nothing; goes on to main on the
//                                    others (a constructor of the default priority)
//   fail_every_other_start_at_101:F  the same from the first priority a program may give
//                                    (init_priority(101)), with _Exit
//   fail_every_other_start_at_100:F  the same from priority 100, one of those kept for the run
//                                    time, with _Exit
//   write_through_null               writes through a null pointer
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The number of earlier starts recorded in `counter` (0 when it does not exist yet), after adding
// this one.
int count_start(const std::string& counter) {
  int starts = 0;
  if (std::ifstream in(counter); in) in >> starts;
  std::ofstream(counter) << starts + 1 << '\n';
  return starts + 1;
}

void write_through_null() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the crash is the point
}

// Ends the program before main where WINE_RUN_PROBE_BEFORE_MAIN says so. Constructed with the
// program's other static objects, after the start marker.
struct BeforeMain {
  BeforeMain() {
    // Before main, no other thread can change the environment.
    const char* const value =
        std::getenv("WINE_RUN_PROBE_BEFORE_MAIN");  // NOLINT(concurrency-mt-unsafe)
    if (value == nullptr) return;
    const std::string_view how = value;
    constexpr std::string_view kFailEveryOther = "fail_every_other_start:";
    if (how.starts_with(kFailEveryOther)) {
      // Before main, no other thread can be running either.
      if (count_start(std::string(how.substr(kFailEveryOther.size()))) % 2 == 1) {
        std::exit(1);  // NOLINT(concurrency-mt-unsafe)
      }
    } else if (how == "write_through_null") {
      write_through_null();
    }
  }
};

const BeforeMain kBeforeMain;

// The constructors that run earliest: each ends every other start where
// WINE_RUN_PROBE_BEFORE_MAIN names its priority, with _Exit, as a program that cannot go on may.
void fail_every_other_start_at(std::string_view priority) {
  // Before main, no other thread can change the environment.
  const char* const value =
      std::getenv("WINE_RUN_PROBE_BEFORE_MAIN");  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return;
  const std::string prefix = "fail_every_other_start_at_" + std::string(priority) + ":";
  const std::string_view how = value;
  if (!how.starts_with(prefix)) return;
  if (count_start(std::string(how.substr(prefix.size()))) % 2 == 1) std::_Exit(1);
}

struct At101 {
  At101() { fail_every_other_start_at("101"); }
};
const At101 kAt101 __attribute__((init_priority(101)));

// A priority below 101 is one the compiler refuses to give a program's code, so the constructor is
// put where the compiler puts the run time's constructors of priority 100 (ELF .init_array.00100;
// on Windows .ctors.65435, numbered down from 65535). Not const, as the compiler's own entries are
// not: gcov's constructor of that priority shares the section in a coverage build, and a section's
// entries must agree on whether it is writable.
void at_100() { fail_every_other_start_at("100"); }
#if defined(_WIN32)
[[gnu::section(".ctors.65435"), gnu::used]] void (*kAt100)() = at_100;
#else
[[gnu::section(".init_array.00100"), gnu::used]] void (*kAt100)() = at_100;
#endif

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): letting one out of main is one of its endings
int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  const std::string_view mode = arguments.size() > 1 ? arguments[1] : "";
  if (mode == "pass") {
    std::cout << "probe passed\n";
    return 0;
  }
  if (mode == "fail_every_other_start" && arguments.size() > 2) {
    return count_start(arguments[2]) % 2 == 1 ? 1 : 0;
  }
  if (mode == "write_through_null") {
    write_through_null();
    return 0;
  }
  if (mode == "abort") std::abort();
  if (mode == "throw") throw std::runtime_error("thrown out of main");
  if (mode == "exit_3") return 3;
  std::cerr << "wine_run_probe: unknown mode '" << mode << "'\n";
  return 2;
}
