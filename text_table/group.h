// The primitives of a TextMap's probe: control bytes, the group of slots a search reads at once,
// the mask of slots in a group that match, and the sequence of groups a search visits. Internal
// to the text table; TextMap (text_map.h) is their one user, and its design comment says how they
// fit together.
//
// A group's 16 control bytes, one load, on a 16-byte boundary:
//
//   byte   0    1    2         13   14   15
//        +----+----+----+ ... +----+----+----------+
//        | s0 | s1 | s2 |     |s13 |s14 | overflow |
//        +----+----+----+ ... +----+----+----------+
//
//   s0 to s14  one per slot of the group: kEmpty (0), or for a full slot its key's control_byte(),
//              the hash's low 8 bits (1 to 255; a low byte of 0 reads as 1)
//   overflow   bit overflow_bit(hash) (one of 8, from the hash's bits 8 to 10) is set once an
//              insertion of a key with that bit found the group full and went on to the next
//
// A key's home group comes from its hash's bits 11 and up (ProbeSequence). With no single-entry
// removal a group with any overflow bit set stays full. A search for a key that finds no match in
// a group whose overflow bit for the key is clear has proved the key absent.
//
// Two implementations of a group read the same bytes: SSE2 compares all 16 at once where the
// target has it, and the portable one reads two little-endian 64-bit words on any target (bytes
// 0 to 7, then 8 to 15).
#ifndef TEXT_TABLE_GROUP_H_
#define TEXT_TABLE_GROUP_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text_table/table_assert.h"
#include "text_table/text_hash.h"

namespace text_table::table_internal {

// Slots per group, and bytes of control per group (the slots' bytes, then the overflow byte).
inline constexpr std::size_t kGroupSlots = 15;
inline constexpr std::size_t kGroupBytes = 16;
// One byte per slot and the overflow byte: a group is one 16-byte load.
static_assert(kGroupBytes == kGroupSlots + 1);
// The control byte of an empty slot.
inline constexpr std::uint8_t kEmpty = 0;

// The control byte of a full slot whose key hashes to `hash`: its low 8 bits, 1 to 255 (0 becomes
// 1), never kEmpty.
constexpr std::uint8_t control_byte(std::size_t hash) {
  const auto byte = static_cast<std::uint8_t>(hash);
  return static_cast<std::uint8_t>(byte | static_cast<std::uint8_t>(byte == 0));
}

// For each low byte of a hash, the control byte of a full slot with that hash, four times over:
// what a search compares a group's bytes with, in one load.
inline constexpr std::array<std::uint32_t, 256> kControlWords = [] {
  std::array<std::uint32_t, 256> words{};
  for (std::size_t low = 0; low < words.size(); ++low) words[low] = 0x01010101U * control_byte(low);
  return words;
}();

// The control bytes of a table without storage: one group, all empty and none overflowed. A table
// searches it as it would its own; it is never written, because such a table has no room for an
// entry and grows before it inserts one.
alignas(16) inline constexpr std::uint8_t no_groups[kGroupBytes] = {};

// The overflow bit of `hash`, taken from bits 8 to 10 (apart from the control byte's).
constexpr std::uint8_t overflow_bit(std::size_t hash) {
  return static_cast<std::uint8_t>(1U << ((hash >> 8) & 7));
}

// Some slots of one group, as bit i for slot i (0 to 14).
class SlotMask {
 public:
  explicit constexpr SlotMask(std::uint32_t bits) : bits_(bits) {
    TEXT_TABLE_ASSERT(bits < (1U << kGroupSlots));
  }

  explicit constexpr operator bool() const { return bits_ != 0; }
  // The index in its group of the first slot in the mask.
  // REQUIRES: the mask is not empty.
  constexpr std::size_t first() const {
    TEXT_TABLE_ASSERT(bits_ != 0);
    return static_cast<std::size_t>(std::countr_zero(bits_));
  }
  // REQUIRES: the mask is not empty.
  constexpr void drop_first() {
    TEXT_TABLE_ASSERT(bits_ != 0);
    bits_ &= bits_ - 1;
  }
  constexpr std::uint32_t bits() const { return bits_; }

 private:
  std::uint32_t bits_;
};

inline constexpr std::uint32_t kSlotBits = (1U << kGroupSlots) - 1;

// A group read as two little-endian 64-bit words: byte i of the group is byte i % 8 of word i / 8.
class PortableGroup {
 public:
  // REQUIRES: `control` is the start of a group.
  explicit PortableGroup(const std::uint8_t* control)
      : low_(hash_internal::load_word(reinterpret_cast<const char*>(control))),
        high_(hash_internal::load_word(reinterpret_cast<const char*>(control) + 8)),
        overflow_(control[kGroupSlots]) {}

  // Exactly the slots whose control byte is `byte`.
  SlotMask match(std::uint8_t byte) const { return match_word(0x01010101U * byte); }
  // The same with `word` holding the byte four times over (an entry of kControlWords).
  SlotMask match_word(std::uint32_t word) const {
    const std::uint64_t pattern = std::uint64_t{word} * 0x0000000100000001U;
    return SlotMask((bit_per_byte(zero_bytes(low_ ^ pattern)) |
                     (bit_per_byte(zero_bytes(high_ ^ pattern)) << 8)) &
                    kSlotBits);
  }
  SlotMask match_empty() const { return match(kEmpty); }
  SlotMask match_full() const { return SlotMask(~match_empty().bits() & kSlotBits); }
  // Whether an insertion with `bit` (an overflow_bit) has passed over this group.
  bool overflowed(std::uint8_t bit) const { return (overflow_ & bit) != 0; }

 private:
  static constexpr std::uint64_t kLowBits = 0x0101010101010101;
  static constexpr std::uint64_t kLow7Bits = 0x7f7f7f7f7f7f7f7f;

  // The top bit of each byte of `word` that is zero, and no other bit. (Adding 0x7f to the low
  // seven bits sets a byte's top bit unless they are all clear; no carry leaves a byte.)
  static constexpr std::uint64_t zero_bytes(std::uint64_t word) {
    return ~(((word & kLow7Bits) + kLow7Bits) | word | kLow7Bits);
  }
  // The top bits of the eight bytes of `word` (no other bit set) as bits 0 to 7: the multiply
  // moves the bit of byte i to bit 56 + i, and no two of its partial products share a bit.
  static constexpr std::uint32_t bit_per_byte(std::uint64_t word) {
    return static_cast<std::uint32_t>(((word >> 7) * 0x0102040810204080) >> 56);
  }

  std::uint64_t low_;
  std::uint64_t high_;
  std::uint8_t overflow_;
};

#if defined(__SSE2__)
// A group read as one 16-byte SSE2 register.
class Sse2Group {
 public:
  // REQUIRES: `control` is the start of a group, on a 16-byte boundary.
  explicit Sse2Group(const std::uint8_t* control)
      : bytes_(_mm_load_si128(reinterpret_cast<const __m128i*>(control))),
        overflow_(control[kGroupSlots]) {}

  SlotMask match(std::uint8_t byte) const { return match_word(0x01010101U * byte); }
  SlotMask match_word(std::uint32_t word) const {
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(word));
    return SlotMask(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes_, pattern))) &
                    kSlotBits);
  }
  SlotMask match_empty() const { return match(kEmpty); }
  SlotMask match_full() const { return SlotMask(~match_empty().bits() & kSlotBits); }
  bool overflowed(std::uint8_t bit) const { return (overflow_ & bit) != 0; }

 private:
  __m128i bytes_;
  std::uint8_t overflow_;
};
using Group = Sse2Group;
#else
using Group = PortableGroup;
#endif

// The groups a search for one hash visits, in order: its home group (bits 11 and up of the hash),
// then steps of 1, 2, 3, ... groups. In a table of a power-of-two number of groups the first that
// many steps visit every group once.
class ProbeSequence {
 public:
  // REQUIRES: `group_mask` is one less than a power of two.
  ProbeSequence(std::size_t hash, std::size_t group_mask)
      : group_((hash >> 11) & group_mask), mask_(group_mask) {
    TEXT_TABLE_ASSERT((group_mask & (group_mask + 1)) == 0);
  }

  // The current group's index.
  std::size_t group() const { return group_; }
  // How many groups the sequence has read: 1 at the home group.
  std::size_t groups() const { return step_ + 1; }
  // REQUIRES: some group not yet visited has what the search looks for, so the sequence has not
  // yet visited every group.
  void next() {
    ++step_;
    TEXT_TABLE_ASSERT(step_ <= mask_);
    group_ = (group_ + step_) & mask_;
  }

 private:
  std::size_t group_;
  std::size_t mask_;
  std::size_t step_ = 0;
};

}  // namespace text_table::table_internal

#endif  // TEXT_TABLE_GROUP_H_
