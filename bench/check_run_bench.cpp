// A whole run of the check executable beside a run of its GoogleTest twin, the same harness with
// the same three test names and empty bodies: the twin is the floor a run of the check cannot go
// below. Each iteration starts the program, sends its output to /dev/null and waits for it to end.
// The `_flag_file` pairs run both with a flag file: the check reads a flag file's lines as
// arguments, and must stay within twice the twin's time there, as GoogleTest reads the file
// itself, and within 1.2 times for one line of 10 MB. Each kind of line comes in 200,000 and in
// 2,000,000 lines, so that a cost in the square of the count shows as a ratio that grows:
// - `taken`: options that GoogleTest takes and the check judges itself (plain yes-or-no values,
//   texts, decimal numbers), each set many times;
// - `signed_numbers`: numbers that GoogleTest also takes, with a sign or leading blanks
//   (`--gtest_repeat=+1`), which the check reads as GoogleTest's strtol does;
// - `one_10mb_line`: a filter of 10 MB, a pattern that matches and one long one that does not.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace {

// Returns the program's exit status, or -1 if it could not be started or did not exit normally.
// `argument`, when not empty, is the program's one argument.
int run_quietly(const char* program, std::string argument = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string argv0 = program;
  char* argv[] = {argv0.data(), argument.empty() ? nullptr : argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void BM_Run(benchmark::State& state, const char* program) {
  for (auto _ : state) {
    if (run_quietly(program) != 0) {
      state.SkipWithError("the program did not exit with 0");
      break;
    }
  }
}

enum class FlagFile { kTaken, kSignedNumbers, kOne10MbLine };

// The flag file of `kind` with `count` lines (one line for kOne10MbLine), written once into the
// temporary folder; its path.
std::string flag_file(FlagFile kind, int count) {
  const std::string name = "check_run_bench_flags_" + std::to_string(static_cast<int>(kind)) + "_" +
                           std::to_string(count);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
  std::error_code error;
  if (std::filesystem::exists(file, error)) return file.string();
  std::ofstream out(file);
  if (kind == FlagFile::kOne10MbLine) {
    constexpr std::size_t kLineBytes = 10'000'000;
    std::string line = "--gtest_filter=scenarios.*:";
    line.resize(kLineBytes, 'x');
    out << line << '\n';
    return file.string();
  }
  constexpr std::string_view kTaken[] = {"--gtest_brief=0", "--gtest_print_time=1",
                                         "--gtest_filter=scenarios.*", "--gtest_repeat=1",
                                         "--gtest_shuffle=0"};
  constexpr std::string_view kSignedNumbers[] = {"--gtest_repeat=+1", "--gtest_random_seed= 7",
                                                 "--gtest_stack_trace_depth=-0"};
  for (int line = 0; line < count; ++line) {
    if (kind == FlagFile::kTaken) {
      out << kTaken[static_cast<std::size_t>(line) % std::size(kTaken)] << '\n';
    } else {
      out << kSignedNumbers[static_cast<std::size_t>(line) % std::size(kSignedNumbers)] << '\n';
    }
  }
  return file.string();
}

void BM_RunWithFlagFile(benchmark::State& state, const char* program, FlagFile kind, int count) {
  const std::string argument = "--gtest_flagfile=" + flag_file(kind, count);
  for (auto _ : state) {
    if (run_quietly(program, argument) != 0) {
      state.SkipWithError("the program did not exit with 0");
      break;
    }
  }
}

// A pair of benchmarks, the check and its twin, with the same flag file.
#define CHECK_RUN_FLAG_FILE_PAIR(name, kind, count)                                                \
  BENCHMARK_CAPTURE(BM_RunWithFlagFile, check_executable_flag_file_##name, CHECK_EXECUTABLE, kind, \
                    count)                                                                         \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->UseRealTime();                                                                             \
  BENCHMARK_CAPTURE(BM_RunWithFlagFile, gtest_twin_flag_file_##name, GTEST_TWIN, kind, count)      \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->UseRealTime()

BENCHMARK_CAPTURE(BM_Run, check_executable, CHECK_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, gtest_twin, GTEST_TWIN)->Unit(benchmark::kMillisecond)->UseRealTime();
CHECK_RUN_FLAG_FILE_PAIR(taken_200000, FlagFile::kTaken, 200'000);
CHECK_RUN_FLAG_FILE_PAIR(taken_2000000, FlagFile::kTaken, 2'000'000);
CHECK_RUN_FLAG_FILE_PAIR(signed_numbers_200000, FlagFile::kSignedNumbers, 200'000);
CHECK_RUN_FLAG_FILE_PAIR(signed_numbers_2000000, FlagFile::kSignedNumbers, 2'000'000);
CHECK_RUN_FLAG_FILE_PAIR(one_10mb_line, FlagFile::kOne10MbLine, 1);

}  // namespace
