// The process key: drawn once per process from the system's entropy source, 128 bits of it. Each
// half of the key must be a full 64-bit draw of its own; a half built from one 32-bit draw, or a
// second half derived from the first, would leave the key far easier to guess than it looks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "text_table/text_hash.h"

namespace text_table {
namespace {

TEST(ProcessKeyTest, EachHalfIsAFullIndependentDraw) {
  // Over 256 draws, every bit of each half, and of the two halves' difference, is seen both set
  // and clear: a bit that never changes is missing from the draw (a 32-bit draw leaves 32 of them
  // fixed) and a difference that never changes means the second half follows from the first. A
  // true draw fails this with odds of about 2^-248.
  constexpr int kDraws = 256;
  struct Bits {
    std::uint64_t ever_set = 0;
    std::uint64_t ever_clear = 0;
    void see(std::uint64_t value) {
      ever_set |= value;
      ever_clear |= ~value;
    }
  };
  Bits k0;
  Bits k1;
  Bits difference;
  for (int i = 0; i < kDraws; ++i) {
    const SipHashKey key = hash_internal::draw_process_key();
    k0.see(key.k0);
    k1.see(key.k1);
    difference.see(key.k0 ^ key.k1);
  }
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const struct {
    const char* name;
    const Bits& bits;
  } parts[] = {{"k0", k0}, {"k1", k1}, {"k0 ^ k1", difference}};
  for (const auto& part : parts) {
    EXPECT_EQ(part.bits.ever_set, kAll) << part.name << ": bits never set";
    EXPECT_EQ(part.bits.ever_clear, kAll) << part.name << ": bits never clear";
  }
}

TEST(ProcessKeyTest, IsDrawnOnceForTheWholeProcess) {
  EXPECT_EQ(&process_key(), &process_key());
  const SipHashKey first = hash_internal::draw_process_key();
  const SipHashKey second = hash_internal::draw_process_key();
  EXPECT_NE(first, second) << "each draw is fresh, not a built-in key";
}

}  // namespace
}  // namespace text_table
