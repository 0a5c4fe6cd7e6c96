/*
 * Funnels the replaced forms of operator new and delete into one allocate/release pair, which
 * adjusts a shared byte tally while the counting flag is up. HeapBytes takes the tally as its
 * baseline, then raises the flag, and its destructor lowers it. held() is the tally's change since
 * that baseline.
 */
#include "bench/heap_bytes.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
// Not reset between counts, and negative once more bytes are released than added while counting,
// so only differences mean anything.
std::int64_t live = 0;

void* allocate(std::size_t size, std::size_t alignment) {
  // malloc(0) may return null, which would pass for exhaustion below, so it asks for 1 byte.
  // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
  void* block = alignment <= alignof(std::max_align_t)
                    ? std::malloc(size == 0 ? 1 : size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  if (counting) live += static_cast<std::int64_t>(malloc_usable_size(block));
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  // Must precede the free, after which the block's size can't be queried.
  if (counting) live -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc): the allocator itself
}

}  // namespace

namespace heap_bytes {

HeapBytes::HeapBytes() : start_(live) { counting = true; }

HeapBytes::~HeapBytes() { counting = false; }

std::int64_t HeapBytes::held() const { return live - start_; }

}  // namespace heap_bytes

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
