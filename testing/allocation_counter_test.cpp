// Tests of the allocation counter that the other tests trust: each form of operator new and delete
// counts once, counts belong to the thread that allocates, and the replacement operator new behaves
// as the standard library's does.
#include "testing/allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <thread>

namespace testing_support {
namespace {

// Storing each block here makes it escape, so that no optimiser can drop a new and delete pair.
void* volatile escaped = nullptr;

template <typename T>
T* escape(T* memory) {
  escaped = memory;
  return memory;
}

struct alignas(64) OverAligned {
  unsigned char bytes[64];
};

TEST(AllocationCounterTest, CountsEachFormOfNewAndDeleteOnce) {
  ASSERT_COUNTING_ALLOCATIONS();
  const struct {
    const char* form;
    std::function<void()> allocate_and_release;
  } cases[] = {
    {"new", [] { delete escape(new int(1)); }},
    {"new[]", [] { delete[] escape(new int[3]); }},
    {"aligned new", [] { delete escape(new OverAligned); }},
    {"aligned new[]", [] { delete[] escape(new OverAligned[3]); }},
    {"nothrow new", [] { delete escape(new (std::nothrow) int(1)); }},
    {"nothrow aligned new", [] { delete escape(new (std::nothrow) OverAligned); }},
    {"nothrow new[]", [] { delete[] escape(new (std::nothrow) int[3]); }},
    {"nothrow aligned new[]", [] { delete[] escape(new (std::nothrow) OverAligned[3]); }},
#if defined(__cpp_sized_deallocation)
    {"sized delete", [] { ::operator delete(escape(::operator new(8)), 8); }},
    {"sized aligned delete",
     [] {
       constexpr auto align = std::align_val_t{128};
       ::operator delete(escape(::operator new(8, align)), 8, align);
     }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::size_t deallocations_before = deallocation_count();
    EXPECT_EQ(allocations_during(c.allocate_and_release), 1u);
    EXPECT_EQ(deallocation_count() - deallocations_before, 1u);
  }
}

TEST(AllocationCounterTest, ReleasingNullIsNotCounted) {
  ASSERT_COUNTING_ALLOCATIONS();
  // Read from a volatile, so that each call is made with a null the optimiser cannot see.
  void* volatile none = nullptr;
  const std::size_t deallocations_before = deallocation_count();
  ::operator delete(none);
  ::operator delete[](none);
  ::operator delete (none, std::align_val_t{64});
  ::operator delete[](none, std::align_val_t{64});
  EXPECT_EQ(deallocation_count(), deallocations_before);
}

TEST(AllocationCounterTest, CountsBelongToTheAllocatingThread) {
  ASSERT_COUNTING_ALLOCATIONS();
  constexpr std::size_t blocks = 100;
  std::atomic<bool> go = false;
  std::atomic<bool> done = false;
  bool worker_counts = false;
  std::size_t worker_allocations = 0;
  std::thread worker([&] {
    worker_counts = counts_allocations();
    while (!go) std::this_thread::yield();
    worker_allocations = allocations_during([] {
      for (std::size_t i = 0; i < blocks; ++i) delete escape(new int(1));
    });
    done = true;
  });

  // Starting the thread allocated on this one; from here on only the worker allocates.
  const std::size_t allocations_before = allocation_count();
  const std::size_t deallocations_before = deallocation_count();
  go = true;
  while (!done) std::this_thread::yield();
  EXPECT_EQ(allocation_count() - allocations_before, 0u) << "the worker's blocks were counted here";
  EXPECT_EQ(deallocation_count() - deallocations_before, 0u);
  worker.join();
  EXPECT_TRUE(worker_counts) << "a new thread does not count";
  EXPECT_EQ(worker_allocations, blocks);
}

#if !TESTING_COUNTS_THROUGH_SANITIZER_HOOKS
// The replacement operator new is this library's own only when it does not count through a
// sanitizer's hooks; under a sanitizer, operator new is the sanitizer's.

// Hides a size from the optimiser, so that it neither warns about it nor folds the call away.
std::size_t opaque(std::size_t size) {
  const volatile std::size_t hidden = size;
  return hidden;
}

TEST(ReplacementOperatorNewTest, AlignedSizeTooLargeToRoundUpThrowsInsteadOfWrapping) {
  ASSERT_COUNTING_ALLOCATIONS();
  constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(allocations_during([] {
              EXPECT_THROW(escape(::operator new (opaque(largest - 8), std::align_val_t{64})),
                           std::bad_alloc);
            }),
            0u);
}

int new_handler_calls = 0;

TEST(ReplacementOperatorNewTest, CallsTheNewHandlerUntilItGivesUpThenThrows) {
  ASSERT_COUNTING_ALLOCATIONS();
  new_handler_calls = 0;
  const std::new_handler previous = std::set_new_handler([] {
    if (++new_handler_calls == 3) std::set_new_handler(nullptr);
  });
  // No heap can serve this, so every attempt fails: with 64-bit sizes half the address space;
  // with 32-bit ones, half of which can be served, one byte more than the largest size malloc
  // takes. (A 64-bit size with its top bit set would be reported by valgrind as a negative size.)
  constexpr std::size_t impossible = sizeof(std::size_t) >= 8
                                         ? std::numeric_limits<std::size_t>::max() / 2
                                         : std::numeric_limits<std::size_t>::max() / 2 + 1;
  EXPECT_EQ(allocations_during(
                [] { EXPECT_THROW(escape(::operator new(opaque(impossible))), std::bad_alloc); }),
            0u)
      << "a failed attempt was counted";
  EXPECT_EQ(new_handler_calls, 3);
  std::set_new_handler(previous);
}

#endif  // !TESTING_COUNTS_THROUGH_SANITIZER_HOOKS

}  // namespace
}  // namespace testing_support
