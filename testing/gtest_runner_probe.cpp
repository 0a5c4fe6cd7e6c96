// A GoogleTest program for the tests of gtest_ctest_runner (gtest_runner_test.cmake): each test
// ends the way its name says, as a test of a real program may. It is not registered with CTest as
// tests of its own, since most of its tests fail on purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

TEST(Probe, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Probe, Skips) { GTEST_SKIP() << "the probe skips this test"; }

TEST(Probe, PrintsTheSkipMarkAndFails) {
  std::cout << "[  SKIPPED ] as if GoogleTest had skipped this test\n";
  ADD_FAILURE() << "the probe fails after the skip mark";
}

TEST(Probe, ExitsWith0Halfway) {
  std::exit(0);  // NOLINT(concurrency-mt-unsafe): one thread
}

TEST(Probe, ExitsWith134) {
  std::exit(134);  // NOLINT(concurrency-mt-unsafe): one thread
}

TEST(Probe, ExitsWith147) {
  std::exit(147);  // NOLINT(concurrency-mt-unsafe): one thread
}

TEST(Probe, ExitsWith148) {
  std::exit(148);  // NOLINT(concurrency-mt-unsafe): one thread
}

TEST(Probe, Aborts) { std::abort(); }

// Writes to both streams in turn, each line flushed before the next.
TEST(Probe, WritesBothStreamsInTurn) {
  for (int line = 1; line <= 6; ++line) {
    std::FILE* const stream = line % 2 == 1 ? stdout : stderr;
    (void)std::fprintf(stream, "line %d on %s\n", line, line % 2 == 1 ? "stdout" : "stderr");
    (void)std::fflush(stream);
  }
}

// Prints a line and then never ends, until CTest's timeout stops it.
TEST(Probe, PrintsAndHangs) {
  std::cout << "the probe printed this before it hung" << std::endl;
  std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace
