// A whole run of the check executable beside a run of its GoogleTest twin, the same harness with
// the same three test names and empty bodies: the twin is the floor a run of the check cannot go
// below. Each iteration starts the program, sends its output to /dev/null and waits for it to end.
// The `_flag_file` pair runs both with a flag file of 200,000 lines, options that GoogleTest
// takes, each set many times: the check reads a flag file's lines as arguments, and must stay
// within twice the twin's time there, as GoogleTest reads the file itself.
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

// The flag file of 200,000 lines, written once into the temporary folder; its path.
const std::string& long_flag_file() {
  static const std::string path = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "check_run_bench_flags";
    std::ofstream out(file);
    constexpr std::string_view kLines[] = {"--gtest_brief=0", "--gtest_print_time=1",
                                           "--gtest_filter=scenarios.*", "--gtest_repeat=1",
                                           "--gtest_shuffle=0"};
    constexpr int kLineCount = 200'000;
    for (int line = 0; line < kLineCount; ++line) out << kLines[line % std::size(kLines)] << '\n';
    return file.string();
  }();
  return path;
}

void BM_RunWithFlagFile(benchmark::State& state, const char* program) {
  const std::string argument = "--gtest_flagfile=" + long_flag_file();
  for (auto _ : state) {
    if (run_quietly(program, argument) != 0) {
      state.SkipWithError("the program did not exit with 0");
      break;
    }
  }
}

BENCHMARK_CAPTURE(BM_Run, check_executable, CHECK_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, gtest_twin, GTEST_TWIN)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RunWithFlagFile, check_executable_flag_file, CHECK_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RunWithFlagFile, gtest_twin_flag_file, GTEST_TWIN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
