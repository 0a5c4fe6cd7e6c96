// A whole run of the check executable beside a run of its GoogleTest twin, the same harness with
// the same three test names and empty bodies: the twin is the floor a run of the check cannot go
// below. Each iteration starts the program, sends its output to /dev/null and waits for it to end.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <string>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace {

// Returns the program's exit status, or -1 if it could not be started or did not exit normally.
int run_quietly(const char* program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string argv0 = program;
  char* argv[] = {argv0.data(), nullptr};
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

BENCHMARK_CAPTURE(BM_Run, check_executable, CHECK_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, gtest_twin, GTEST_TWIN)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
