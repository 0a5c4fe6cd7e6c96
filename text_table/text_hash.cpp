#include "text_table/text_hash.h"

#include <random>

namespace text_table {

namespace hash_internal {

ProcessKeys draw_process_keys() {
  std::random_device entropy;
  // Each half of each key is two fresh 32-bit draws: no half is derived from another.
  const auto draw64 = [&entropy] {
    const std::uint64_t high = entropy();
    return (high << 32) | std::uint64_t{entropy()};
  };
  ProcessKeys keys{};
  keys.keyed.k0 = draw64();
  keys.keyed.k1 = draw64();
  keys.fast.k0 = draw64();
  keys.fast.k1 = draw64();
  return keys;
}

}  // namespace hash_internal

// The initialisation of a function-local static is thread-safe; after it, each call costs one
// well-predicted check of the guard. Drawing can only fail if the system has no entropy source at
// all, and then the exception ends the process here.
const ProcessKeys& process_keys() noexcept {
  static const ProcessKeys keys = hash_internal::draw_process_keys();
  return keys;
}

}  // namespace text_table
