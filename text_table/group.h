// The primitives of a TextMap's probe: control bytes, the group of slots a search reads at once,
// the mask of slots in a group that match, and the sequence of groups a search visits. Internal
// to the text table; TextMap (text_map.h) is their one user, and its design comment says how they
// fit together.
#ifndef TEXT_TABLE_GROUP_H_
#define TEXT_TABLE_GROUP_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text_table/table_assert.h"
#include "text_table/text_hash.h"

namespace text_table::table_internal {

// Slots per group.
inline constexpr std::size_t kGroupWidth = 8;
// The control byte of an empty slot; a full slot's byte is 0 to 127.
inline constexpr std::uint8_t kEmpty = 0x80;
inline constexpr std::uint64_t kLowBits = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The control byte of a full slot whose key hashes to `hash`: 0 to 127, never kEmpty.
constexpr std::uint8_t control_byte(std::size_t hash) { return hash & 0x7f; }

// Some slots of one group, as the top bit of each slot's byte in a 64-bit word.
class SlotMask {
 public:
  explicit constexpr SlotMask(std::uint64_t bits) : bits_(bits) {}

  explicit constexpr operator bool() const { return bits_ != 0; }
  // The index in its group (0 to 7) of the first slot in the mask.
  // REQUIRES: the mask is not empty.
  constexpr std::size_t first() const {
    TEXT_TABLE_ASSERT(bits_ != 0);
    return static_cast<std::size_t>(std::countr_zero(bits_)) / 8;
  }
  // REQUIRES: the mask is not empty.
  constexpr void drop_first() {
    TEXT_TABLE_ASSERT(bits_ != 0);
    bits_ &= bits_ - 1;
  }

 private:
  std::uint64_t bits_;
};

// The eight control bytes of one group, read as one little-endian word.
class Group {
 public:
  explicit Group(const std::uint8_t* control) {
    std::memcpy(&word_, control, sizeof word_);
    if constexpr (std::endian::native == std::endian::big) {
      word_ = hash_internal::byte_swap(word_);
    }
  }

  // The full slots whose control byte is `byte`, and perhaps a full slot next to a true match
  // (byte-wise subtraction borrows), never an empty one: callers compare keys anyway.
  // REQUIRES: `byte` is a full slot's control byte.
  SlotMask match(std::uint8_t byte) const {
    TEXT_TABLE_ASSERT(byte != kEmpty);
    const std::uint64_t diff = word_ ^ (kLowBits * byte);
    return SlotMask((diff - kLowBits) & ~diff & kHighBits);
  }

  // The empty slots: exactly the bytes with the top bit set.
  SlotMask match_empty() const { return SlotMask(word_ & kHighBits); }

 private:
  std::uint64_t word_ = 0;
};

// The groups a search for one hash visits, in order: its home group, then steps of 1, 2, 3, ...
// groups. In a table of a power-of-two number of groups the first that many steps visit every
// group once.
class ProbeSequence {
 public:
  // REQUIRES: `group_mask` is one less than a power of two.
  ProbeSequence(std::size_t hash, std::size_t group_mask)
      : group_((hash >> 7) & group_mask), mask_(group_mask) {
    TEXT_TABLE_ASSERT((group_mask & (group_mask + 1)) == 0);
  }

  // The first slot of the current group.
  std::size_t first_slot() const { return group_ * kGroupWidth; }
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
