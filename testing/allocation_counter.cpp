#include "testing/allocation_counter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define TESTING_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESTING_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TESTING_COUNTS_ALLOCATIONS
#define TESTING_COUNTS_ALLOCATIONS 1
#endif

namespace {

constinit thread_local std::size_t allocations = 0;
constinit thread_local std::size_t deallocations = 0;

}  // namespace

namespace testing_support {

bool counts_allocations() noexcept { return TESTING_COUNTS_ALLOCATIONS != 0; }
std::size_t allocation_count() noexcept { return allocations; }
std::size_t deallocation_count() noexcept { return deallocations; }

}  // namespace testing_support

#if TESTING_COUNTS_ALLOCATIONS

namespace {

void* allocate(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  ++allocations;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants the size to be a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return memory;
  throw std::bad_alloc();
}

void release(void* memory) noexcept {
  if (memory == nullptr) return;
  ++deallocations;
  std::free(memory);
}

}  // namespace

// The nothrow and array forms of the standard library forward to these.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }

#endif  // TESTING_COUNTS_ALLOCATIONS
