// Runs one GoogleTest program for CTest, behind a cross build's emulator if any:
//
//   gtest_ctest_runner [EMULATOR...] PROGRAM [ARGUMENT...]
//
// CTest takes exit status 0 for a pass, but a GoogleTest program also ends with 0 having run
// nothing: a shard that received no test (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), GTEST_REPEAT=0,
// a filter from the environment, or a test that called exit(0) halfway. So a run passes here only
// when the program ended with 0 and its output shows that a test ran and passed: a summary line
// "[  PASSED  ] N tests." with N > 0, and no test started ("[ RUN      ]") that did not end.
//
// gtest_discover_tests has CTest report a test skipped wherever its output holds GoogleTest's skip
// mark, "[  SKIPPED ]", whatever the exit status, so a test that printed the mark and then failed
// or crashed would count as skipped. The program's output is therefore passed on with every such
// mark written "[  skipped ]", and a run that ended with 0 and whose only tests were skipped ends
// with a line of this runner's own that holds the mark: only the runner can skip a test.
//
// Everything else is passed on as it is:
// - the exit status: a status is the program's status (134 is 134), and a program killed by a
//   signal ends this runner with the same signal;
// - the output, as it comes: standard output and standard error share one pipe, as they share
//   CTest's, so their order is kept, and whatever a program printed before CTest killed it on a
//   timeout is in CTest's log.
// The runner writes no files. The program, and whatever it starts (an emulator's wrapper, Wine),
// gets a temporary folder of its own as TMPDIR, removed when the run ends, also when CTest kills
// the run at its timeout: a process of the runner's in a session of its own (CTest kills the
// test's processes, with no chance to clean up) waits for the runner to end and removes it.
// Listing the tests (--gtest_list_tests, as gtest_discover_tests does) runs the program in this
// runner's place, with its own standard output and standard error.
//
// It is a program of the build machine, also in a cross build: it needs only POSIX (and pipe2).
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kName = "gtest_ctest_runner";
constexpr std::string_view kSkipMark = "[  SKIPPED ]";
constexpr std::string_view kSkipMarkPassedOn = "[  skipped ]";
constexpr std::string_view kSkipLine =
    "gtest_ctest_runner: [  SKIPPED ] every test that ran was skipped";
// The status of a run that ended with 0 and showed no test that ran and passed.
constexpr int kRanNothing = 125;

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // CTest stopped reading; the exit status still says how the program ended.
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// What errno says, for a message.
std::string error_text() {
  return std::strerror(errno);  // NOLINT(concurrency-mt-unsafe): the runner has one thread
}

void say(std::string_view message) {
  std::string line(kName);
  line.append(": ").append(message).push_back('\n');
  write_all(STDOUT_FILENO, line);
}

// Takes a number off the front of `text`; -1 when it does not start with a digit.
long take_count(std::string_view& text) {
  long count = -1;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    count = (count < 0 ? 0 : count * 10) + (text.front() - '0');
    text.remove_prefix(1);
  }
  return count;
}

// What the program's output shows, read line by line as it passes. Only GoogleTest's own lines
// matter and they are short, so a line is kept only up to kKept bytes.
class Evidence {
 public:
  void add(char c) {
    if (c == '\n') {
      read_line();
      line_.clear();
      return;
    }
    if (line_.size() < kKept) line_.push_back(c);
  }
  void finish() {
    if (!line_.empty()) read_line();
    line_.clear();
  }

  long passed() const { return passed_; }
  long skipped() const { return skipped_; }
  bool test_unfinished() const { return test_unfinished_; }

 private:
  static constexpr std::size_t kKept = 160;

  void read_line() {
    // GTEST_COLOR wraps the mark in escape sequences; Wine ends lines with CR.
    std::string plain;
    for (std::size_t i = 0; i < line_.size(); ++i) {
      if (line_[i] == '\x1b') {
        while (i < line_.size() && line_[i] != 'm') ++i;
        continue;
      }
      if (line_[i] != '\r') plain.push_back(line_[i]);
    }
    std::string_view text = plain;
    if (text.starts_with("[ RUN      ] ")) {
      test_unfinished_ = true;
    } else if (text.starts_with("[       OK ] ") || text.starts_with("[  FAILED  ] ") ||
               text.starts_with("[  SKIPPED ] ")) {
      test_unfinished_ = false;
    }
    if (count_after(text, "[  PASSED  ] ")) {
      passed_ += count_;
    } else if (count_after(text, "[  SKIPPED ] ")) {
      skipped_ += count_;
    }
  }

  // Whether `text` is `mark`, a count and " test": a summary line, not a test's own line.
  bool count_after(std::string_view text, std::string_view mark) {
    if (!text.starts_with(mark)) return false;
    text.remove_prefix(mark.size());
    count_ = take_count(text);
    return count_ >= 0 && text.starts_with(" test");
  }

  std::string line_;
  long passed_ = 0;
  long skipped_ = 0;
  long count_ = 0;
  bool test_unfinished_ = false;
};

// Passes the program's output on, with every kSkipMark in it written as kSkipMarkPassedOn. Text
// that may be the start of kSkipMark is held back until it either differs from it or has all of
// it; no character of kSkipMark but its first is its first, so a text that differs starts no other
// match before it.
class Forwarder {
 public:
  void pass_on(std::string_view chunk) {
    std::string out;
    out.reserve(chunk.size() + 1);
    for (const char c : chunk) {
      evidence_.add(c);
      if (held_ > 0 && c != kSkipMark[held_]) {
        out.append(kSkipMark.substr(0, held_));
        held_ = 0;
      }
      if (c == kSkipMark[held_]) {
        if (++held_ == kSkipMark.size()) {
          out.append(kSkipMarkPassedOn);
          held_ = 0;
        }
      } else {
        out.push_back(c);
      }
      last_ = c;
    }
    write_all(STDOUT_FILENO, out);
  }
  void finish() {
    write_all(STDOUT_FILENO, kSkipMark.substr(0, held_));
    held_ = 0;
    evidence_.finish();
  }
  // Whether the output so far ends a line (or is empty), so that a line of the runner's own
  // starts on a line of its own.
  bool at_line_start() const { return last_ == '\n'; }
  const Evidence& evidence() const { return evidence_; }

 private:
  Evidence evidence_;
  std::size_t held_ = 0;
  char last_ = '\n';
};

// The GoogleTest variables of the environment, "NAME=value" each in the order of their names, for
// the message of a run that ran nothing.
std::string gtest_variables() {
  std::vector<std::string_view> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (variable.starts_with("GTEST_")) variables.push_back(variable);
  }
  std::ranges::sort(variables);
  std::string names;
  for (const std::string_view variable : variables) {
    if (!names.empty()) names += ' ';
    names += variable;
  }
  return names;
}

bool lists_tests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--gtest_list_tests" || argument.starts_with("--gtest_list_tests=")) {
      return true;
    }
  }
  return false;
}

extern "C" int remove_entry(const char* path, const struct stat* /*status*/, int /*kind*/,
                            struct FTW* /*where*/) {
  (void)std::remove(path);
  return 0;
}

void remove_tree(const std::string& folder) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the runner has one thread
  (void)::nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes the program's temporary folder, names it in TMPDIR, and starts the process that removes it
// once this runner has ended, however it ended. Returns the folder, or "" where it could not be
// made (the program then has the usual TMPDIR, and a killed run may leave files there).
std::string make_temporary_folder() {
  const char* const parent = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
  std::string folder = parent != nullptr && *parent != '\0' ? parent : "/tmp";
  folder += "/gtest_ctest_runner.XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return "";
  // The runner holds the only writing end; the reader sees the end of the pipe when it ends.
  int lifeline[2];
  if (::pipe2(lifeline, O_CLOEXEC) != 0) {
    (void)::rmdir(folder.c_str());
    return "";
  }
  const pid_t remover = ::fork();
  if (remover == 0) {
    // Forked once more, so that the remover is a child of no process of the test's.
    if (::fork() != 0) std::_Exit(0);
    (void)::setsid();
    (void)::close(lifeline[1]);
    const int nowhere = ::open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) (void)::dup2(nowhere, fd);
    char byte = 0;
    while (::read(lifeline[0], &byte, 1) < 0 && errno == EINTR) {
    }
    remove_tree(folder);
    std::_Exit(0);
  }
  (void)::close(lifeline[0]);
  if (remover > 0) {
    while (::waitpid(remover, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (remover < 0) {
    (void)::close(lifeline[1]);
    (void)::rmdir(folder.c_str());
    return "";
  }
  (void)::setenv("TMPDIR", folder.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): one thread
  return folder;
}

pid_t child = 0;

// CTest ends a test that timed out by killing its whole process group; a signal to this runner
// alone goes to the program as well.
extern "C" void pass_signal_on(int signal_number) {
  if (child > 0) (void)::kill(child, signal_number);
}

int end_as(int status) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    (void)std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the runner has one thread
    (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)std::raise(signal_number);
    return 128 + signal_number;  // A signal whose default is not to end a process.
  }
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    say("usage: gtest_ctest_runner [EMULATOR...] PROGRAM [ARGUMENT...]");
    return 2;
  }
  if (lists_tests(argc, argv)) {
    ::execvp(argv[1], argv + 1);
    say(std::string("cannot run '") + argv[1] + "': " + error_text());
    return 127;
  }
  const std::string temporary_folder = make_temporary_folder();
  int output[2];
  if (::pipe(output) != 0) {
    say(std::string("cannot make a pipe: ") + error_text());
    return 125;
  }
  child = ::fork();
  if (child < 0) {
    say(std::string("cannot start a process: ") + error_text());
    return 125;
  }
  if (child == 0) {
    (void)::dup2(output[1], STDOUT_FILENO);
    (void)::dup2(output[1], STDERR_FILENO);
    (void)::close(output[0]);
    (void)::close(output[1]);
    ::execvp(argv[1], argv + 1);
    say(std::string("cannot run '") + argv[1] + "': " + error_text());
    std::_Exit(127);
  }
  (void)::close(output[1]);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    (void)std::signal(signal_number, pass_signal_on);
  }

  Forwarder forwarder;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    forwarder.pass_on(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  forwarder.finish();
  (void)::close(output[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      say(std::string("lost the program: ") + error_text());
      return 125;
    }
  }
  if (!temporary_folder.empty()) remove_tree(temporary_folder);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return end_as(status);

  const Evidence& evidence = forwarder.evidence();
  const std::string_view line_end = forwarder.at_line_start() ? "" : "\n";
  if (evidence.test_unfinished()) {
    write_all(STDOUT_FILENO, line_end);
    say("the program ended with 0 while a test was running (exit(0) in a test?); the run fails");
    return kRanNothing;
  }
  if (evidence.passed() > 0) return 0;
  write_all(STDOUT_FILENO, line_end);
  if (evidence.skipped() > 0) {
    write_all(STDOUT_FILENO, std::string(kSkipLine) + '\n');
    return 0;
  }
  const std::string variables = gtest_variables();
  if (variables.empty()) {
    say("the program ended with 0, and its output shows no test that ran and passed; the run "
        "fails");
  } else {
    say("the program ended with 0, and its output shows no test that ran and passed; the run "
        "fails. The environment sets " +
        variables);
  }
  return kRanNothing;
}
