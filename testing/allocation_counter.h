// Counts heap allocations, so that tests can show an operation allocates nothing (or exactly what
// it must). Linking this library replaces the global operator new and delete of the whole test
// program; the replacements forward to malloc and free and count per thread, so tests that run code
// on other threads do not disturb each other's counts.
#ifndef TESTING_ALLOCATION_COUNTER_H_
#define TESTING_ALLOCATION_COUNTER_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace testing_support {

// True when this build counts allocations.
bool counts_allocations() noexcept;

// Returns how many times the calling thread has called operator new so far.
std::size_t allocation_count() noexcept;

// Returns how many times the calling thread has called operator delete on memory so far.
std::size_t deallocation_count() noexcept;

// Runs `operation` on the calling thread and returns how many allocations it made.
template <typename Operation>
std::size_t allocations_during(Operation&& operation) {
  const std::size_t before = allocation_count();
  std::forward<Operation>(operation)();
  return allocation_count() - before;
}

}  // namespace testing_support

// Skips the running test when this build does not count allocations.
#define SKIP_UNLESS_COUNTING_ALLOCATIONS()      \
  if (!::testing_support::counts_allocations()) \
  GTEST_SKIP() << "allocations are not counted under ThreadSanitizer"

#endif  // TESTING_ALLOCATION_COUNTER_H_
