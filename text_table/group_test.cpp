#include "text_table/group.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace text_table::table_internal {
namespace {

// The slots of `control` whose byte is `byte`, one by one.
std::uint32_t slots_holding(const std::array<std::uint8_t, kGroupBytes>& control,
                            std::uint8_t byte) {
  std::uint32_t bits = 0;
  for (std::size_t slot = 0; slot < kGroupSlots; ++slot) {
    if (control[slot] == byte) bits |= 1U << slot;
  }
  return bits;
}

// Checks one implementation of a group against the byte-by-byte answers, over random groups made
// of the bytes most likely to fool word-at-a-time arithmetic: 0 beside 1 (a borrow or a carry
// across bytes), 0x7f beside 0x80 (a top bit), 0xff, and the byte searched for; the overflow
// byte is random too and must never count as a slot.
template <typename GroupType>
void expect_matches_byte_by_byte() {
  alignas(kGroupBytes) std::array<std::uint8_t, kGroupBytes> control{};
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same groups every run
  const std::uint8_t searched[] = {1, 2, 0x7f, 0x80, 0x81, 0xfe, 0xff};
  for (int trial = 0; trial < 20'000; ++trial) {
    const std::uint8_t byte = searched[trial % std::size(searched)];
    const std::uint8_t alphabet[] = {
        kEmpty, 1, 0x7f, 0x80, 0xff, byte, static_cast<std::uint8_t>(byte ^ 1)};
    for (std::uint8_t& b : control) b = alphabet[random() % std::size(alphabet)];
    const GroupType group(control.data());
    ASSERT_EQ(group.match(byte).bits(), slots_holding(control, byte)) << "trial " << trial;
    ASSERT_EQ(group.match_empty().bits(), slots_holding(control, kEmpty)) << "trial " << trial;
    for (unsigned bit = 0; bit < 8; ++bit) {
      const auto overflow = static_cast<std::uint8_t>(1U << bit);
      ASSERT_EQ(group.overflowed(overflow), (control[kGroupSlots] & overflow) != 0);
    }
  }
}

TEST(GroupTest, PortableGroupMatchesExactlyTheSlotsHoldingAByte) {
  expect_matches_byte_by_byte<PortableGroup>();
}

#if defined(__SSE2__)
TEST(GroupTest, Sse2GroupMatchesExactlyTheSlotsHoldingAByte) {
  expect_matches_byte_by_byte<Sse2Group>();
}
#endif

TEST(GroupTest, AFullSlotsControlByteIsNeverEmpty) {
  for (std::size_t low = 0; low < 256; ++low) {
    for (const std::size_t high : {std::size_t{0}, std::size_t{0x100}, ~std::size_t{0xff}}) {
      EXPECT_NE(control_byte(high | low), kEmpty) << (high | low);
    }
  }
}

TEST(GroupTest, TheProbeVisitsEveryGroupOnce) {
  for (const std::size_t groups : {1, 2, 4, 8, 64, 1024}) {
    for (const std::size_t hash : {std::size_t{0}, std::size_t{12345} << 11, ~std::size_t{0}}) {
      ProbeSequence probe(hash, groups - 1);
      std::vector<bool> seen(groups, false);
      for (std::size_t step = 0; step < groups; ++step) {
        ASSERT_FALSE(seen[probe.group()]) << groups << " groups, step " << step;
        seen[probe.group()] = true;
        if (step + 1 < groups) probe.next();
      }
      EXPECT_EQ(probe.groups(), groups);
    }
  }
}

}  // namespace
}  // namespace text_table::table_internal
