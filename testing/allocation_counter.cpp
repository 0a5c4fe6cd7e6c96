#include "testing/allocation_counter.h"

#include <cstdlib>
#include <new>

#if TESTING_COUNTS_THROUGH_SANITIZER_HOOKS
#include <sanitizer/allocator_interface.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

namespace {

constinit thread_local std::size_t allocations = 0;
constinit thread_local std::size_t deallocations = 0;

#if TESTING_COUNTS_THROUGH_SANITIZER_HOOKS

// The sanitizer's allocator calls these on the allocating or releasing thread, for every block,
// whichever of operator new, malloc, calloc or realloc asked for it. They must not allocate, and
// they do not: the counters are trivial, constant-initialised thread-locals defined in the
// executable, so reaching them is a plain thread-pointer access with no lazy set-up and no call.
void count_allocation(const volatile void* /*memory*/, std::size_t /*size*/) { ++allocations; }
void count_deallocation(const volatile void* memory) {
  if (memory != nullptr) ++deallocations;
}

bool start_counting() {
  return __sanitizer_install_malloc_and_free_hooks(count_allocation, count_deallocation) != 0;
}

#else

// The replacements below count from the program's start.
bool start_counting() { return true; }

#endif  // TESTING_COUNTS_THROUGH_SANITIZER_HOOKS

// Called through volatile pointers, so that no optimiser can see the pair and remove it.
void* (*volatile probe_new)(std::size_t) = &::operator new;
void (*volatile probe_delete)(void*) noexcept = &::operator delete;

// Allocates and releases one block through the global operator new and delete, and tells whether
// the calling thread's counts saw exactly that.
bool probe_counts() {
  static const bool started = start_counting();
  if (!started) return false;
  const std::size_t allocations_before = allocations;
  const std::size_t deallocations_before = deallocations;
  probe_delete(probe_new(1));
  return allocations == allocations_before + 1 && deallocations == deallocations_before + 1;
}

enum class Counting : unsigned char { Unknown, Works, Broken };
constinit thread_local Counting counting = Counting::Unknown;

bool counting_works() {
  if (counting == Counting::Unknown) counting = probe_counts() ? Counting::Works : Counting::Broken;
  return counting == Counting::Works;
}

void expect_counting() {
  if (!counting_works()) ADD_FAILURE() << testing_support::kNotCountingMessage;
}

}  // namespace

namespace testing_support {

bool counts_allocations() { return counting_works(); }

std::size_t allocation_count() {
  expect_counting();
  return allocations;
}

std::size_t deallocation_count() {
  expect_counting();
  return deallocations;
}

}  // namespace testing_support

#if !TESTING_COUNTS_THROUGH_SANITIZER_HOOKS

namespace {

// Gives out memory as the global operator new must: on failure, calls the new-handler and tries
// again, and throws std::bad_alloc when there is none. Only blocks given out are counted.
template <typename TryAllocate>
void* allocate_with(TryAllocate try_allocate) {
  for (;;) {
    if (void* memory = try_allocate()) {
      ++allocations;
      return memory;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate(std::size_t size) {
  return allocate_with([size] { return std::malloc(size == 0 ? 1 : size); });
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  // A size too large to round up to the alignment cannot be served at all. Checked here for both
  // C runtimes: Wine's _aligned_malloc wraps such a size round and hands out a small block.
  if (size > static_cast<std::size_t>(-1) - (align - 1)) throw std::bad_alloc();
#if defined(_WIN32)
  // The Windows C runtime has no aligned_alloc; _aligned_malloc's blocks go back to _aligned_free.
  return allocate_with([=] { return _aligned_malloc(size == 0 ? 1 : size, align); });
#else
  // aligned_alloc wants the size to be a multiple of the alignment.
  const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
  return allocate_with([=] { return std::aligned_alloc(align, rounded); });
#endif
}

// The nothrow forms: a null pointer instead of std::bad_alloc.
template <typename Allocate>
void* allocate_or_null(Allocate allocate) noexcept {
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void release(void* memory) noexcept {
  if (memory == nullptr) return;
  ++deallocations;
  std::free(memory);
}

void release_aligned(void* memory) noexcept {
  if (memory == nullptr) return;
  ++deallocations;
#if defined(_WIN32)
  _aligned_free(memory);
#else
  std::free(memory);
#endif
}

}  // namespace

// Every form is replaced, the nothrow ones too: the standard library's own nothrow forms would call
// these, but a tool that swaps the standard library's allocation functions (valgrind does) or a
// standard library in a DLL (Windows) would skip them.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([=] { return allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([=] { return allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null([=] { return allocate_aligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null([=] { return allocate_aligned(size, alignment); });
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release_aligned(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release_aligned(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  release_aligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  release_aligned(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(memory);
}

#endif  // !TESTING_COUNTS_THROUGH_SANITIZER_HOOKS
