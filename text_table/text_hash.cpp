#include "text_table/text_hash.h"

#include <random>

namespace text_table {

namespace hash_internal {

SipHashKey draw_process_key() {
  std::random_device entropy;
  const auto draw64 = [&entropy] {
    return (std::uint64_t{entropy()} << 32) | std::uint64_t{entropy()};
  };
  const std::uint64_t k0 = draw64();
  return {k0, draw64()};
}

}  // namespace hash_internal

// The initialisation of a function-local static is thread-safe; after it, each call costs one
// well-predicted check of the guard. Drawing can only fail if the system has no entropy source at
// all, and then the exception ends the process here.
const SipHashKey& process_key() noexcept {
  static const SipHashKey key = hash_internal::draw_process_key();
  return key;
}

}  // namespace text_table
