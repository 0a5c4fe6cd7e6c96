/*
 * Builds a 128-bit SipHash key from four 32-bit draws of std::random_device, two for each half.
 */
#include "dashboard/text_hash.h"

#include <random>

namespace dashboard::text_hash_internal {

SipHashKey draw_process_key() {
  std::random_device entropy;
  const auto draw64 = [&entropy] {
    return (std::uint64_t{entropy()} << 32) | std::uint64_t{entropy()};
  };
  const std::uint64_t k0 = draw64();
  return {k0, draw64()};
}

}  // namespace dashboard::text_hash_internal
