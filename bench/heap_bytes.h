// Counts the bytes the allocator hands out, so that a benchmark can say how much memory a structure
// holds. Linking heap_bytes.cpp replaces the program's global operator new and delete; they forward
// to the C heap and, while a HeapBytes is alive, add or take off each block's usable size (what
// malloc really handed out, its rounding included). Outside one, each allocation costs one
// well-predicted branch more, the same for everything a benchmark times.
//
// Single-threaded: a benchmark counts on the thread that runs it, with one HeapBytes at a time.
#ifndef BENCH_HEAP_BYTES_H_
#define BENCH_HEAP_BYTES_H_

#include <cstdint>

namespace heap_bytes {

class HeapBytes {
 public:
  HeapBytes();
  ~HeapBytes();
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;

  // The bytes of the blocks allocated since construction, less those of the blocks released since
  // (which may have been allocated before).
  std::int64_t held() const;

 private:
  std::int64_t start_;
};

}  // namespace heap_bytes

#endif  // BENCH_HEAP_BYTES_H_
