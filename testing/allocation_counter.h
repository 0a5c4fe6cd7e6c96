// Counts heap allocations, so that tests can show an operation allocates nothing (or exactly what
// it must). Counts are kept per thread, so tests that run code on other threads do not disturb each
// other's counts.
//
// How the counting is done depends on the build:
// - In a plain build, linking this library replaces the global operator new and delete of the
//   whole test program; the replacements forward to the C heap and count each call.
// - Under AddressSanitizer or ThreadSanitizer, operator new and delete stay the sanitizer's own (so
//   it keeps checking, for example, that `delete` matches `new[]`), and the counts come from the
//   sanitizer allocator's malloc and free hooks. Those hooks see every heap block, so here the
//   counts also include malloc, calloc and realloc, such as the C++ runtime's exception objects.
// - Under valgrind, memcheck swaps a program's own operator new for its own unless it runs with
//   --soname-synonyms=somalloc=nouserintercepts; with that option the plain build's counting works,
//   and memcheck sees the replacements' malloc and free, so it cannot tell `delete` from
//   `delete[]` (the AddressSanitizer build can).
//
// A count that silently stays at zero would let every "allocates nothing" test pass, so the
// counter proves itself: the first use on each thread allocates and releases one block through
// ::operator new and checks that both were counted. When they were not, every use of the counter
// records a test failure saying that counting does not work in this build or run, and
// ASSERT_COUNTING_ALLOCATIONS() ends the running test with that failure.
#ifndef TESTING_ALLOCATION_COUNTER_H_
#define TESTING_ALLOCATION_COUNTER_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

// 1 when this build counts through the sanitizer allocator's hooks, 0 when it counts by replacing
// operator new and delete.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTING_COUNTS_THROUGH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTING_COUNTS_THROUGH_SANITIZER_HOOKS 1
#endif
#endif
#ifndef TESTING_COUNTS_THROUGH_SANITIZER_HOOKS
#define TESTING_COUNTS_THROUGH_SANITIZER_HOOKS 0
#endif

namespace testing_support {

// The failure message when counting does not work.
inline constexpr const char* kNotCountingMessage =
    "allocations are not counted in this build or run: a probe allocation through ::operator new "
    "and its release were not seen, so no allocation count can be trusted (under valgrind, run "
    "with --soname-synonyms=somalloc=nouserintercepts)";

// True when allocations made by the calling thread are counted. The first call on a thread (of
// this or of the two functions below) allocates and releases one block to find out.
bool counts_allocations();

// Returns how many allocations the calling thread has made so far. Records a test failure when
// counting does not work.
std::size_t allocation_count();

// Returns how many blocks the calling thread has released so far (releasing a null pointer does not
// count). Records a test failure when counting does not work.
std::size_t deallocation_count();

// Runs `operation` on the calling thread and returns how many allocations it made.
template <typename Operation>
std::size_t allocations_during(Operation&& operation) {
  const std::size_t before = allocation_count();
  std::forward<Operation>(operation)();
  return allocation_count() - before;
}

}  // namespace testing_support

// Ends the running test with a failure when this build or run does not count allocations. Put it
// first in every test that relies on the counts.
#define ASSERT_COUNTING_ALLOCATIONS()            \
  if (::testing_support::counts_allocations()) { \
  } else                                         \
    GTEST_FAIL() << ::testing_support::kNotCountingMessage

#endif  // TESTING_ALLOCATION_COUNTER_H_
