// The process keys: drawn once per process from the system's entropy source, four 64-bit halves in
// all. Each half must be a full 64-bit draw of its own; a half built from one 32-bit draw, or one
// half derived from another, would leave a key far easier to guess than it looks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "text_table/text_hash.h"

namespace text_table {
namespace {

TEST(ProcessKeysTest, EachHalfIsAFullIndependentDraw) {
  // Over 256 draws, every bit of each half, and of the difference of any two halves, is seen both
  // set and clear: a bit that never changes is missing from the draw (a 32-bit draw leaves 32 of
  // them fixed), and a difference that never changes means one half follows from the other. A
  // true draw fails this with odds of about 2^-240.
  constexpr int kDraws = 256;
  constexpr std::size_t kHalves = 4;
  const char* const names[kHalves] = {"keyed.k0", "keyed.k1", "fast.k0", "fast.k1"};
  struct Bits {
    std::uint64_t ever_set = 0;
    std::uint64_t ever_clear = 0;
    void see(std::uint64_t value) {
      ever_set |= value;
      ever_clear |= ~value;
    }
  };
  Bits each[kHalves];
  Bits differences[kHalves][kHalves];
  for (int draw = 0; draw < kDraws; ++draw) {
    const ProcessKeys keys = hash_internal::draw_process_keys();
    const std::uint64_t halves[kHalves] = {keys.keyed.k0, keys.keyed.k1, keys.fast.k0,
                                           keys.fast.k1};
    for (std::size_t i = 0; i < kHalves; ++i) {
      each[i].see(halves[i]);
      for (std::size_t j = i + 1; j < kHalves; ++j) differences[i][j].see(halves[i] ^ halves[j]);
    }
  }
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  for (std::size_t i = 0; i < kHalves; ++i) {
    EXPECT_EQ(each[i].ever_set, kAll) << names[i] << ": bits never set";
    EXPECT_EQ(each[i].ever_clear, kAll) << names[i] << ": bits never clear";
    for (std::size_t j = i + 1; j < kHalves; ++j) {
      const std::string pair = std::string(names[i]) + " ^ " + names[j];
      EXPECT_EQ(differences[i][j].ever_set, kAll) << pair << ": bits never set";
      EXPECT_EQ(differences[i][j].ever_clear, kAll) << pair << ": bits never clear";
    }
  }
}

TEST(ProcessKeysTest, AreDrawnOnceForTheWholeProcess) {
  EXPECT_EQ(&process_keys(), &process_keys());
  const ProcessKeys first = hash_internal::draw_process_keys();
  const ProcessKeys second = hash_internal::draw_process_keys();
  EXPECT_NE(first.keyed, second.keyed) << "each draw is fresh, not a built-in key";
  EXPECT_NE(first.fast, second.fast) << "each draw is fresh, not a built-in key";
}

}  // namespace
}  // namespace text_table
