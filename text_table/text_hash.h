// The hash behind every TextMap and TextSet (text_table.h).
//
// TextHash is SipHash-1-3 under a key drawn at random once per process: one process hashes a text
// the same way every time, while two processes place the same keys differently, so nothing can come
// to rely on iteration order and crafted keys cannot force collisions. The key is drawn on first
// use, safely even when that first use happens on several threads at once.
//
// Why 1-3 rather than the 2-4 of the original paper: a hash table needs SipHash only as a keyed
// function whose outputs stay inside the process, so an attacker who cannot see them cannot steer
// keys into one probe chain. For that use one compression round per word and three final rounds
// keep every input bit mixed into every output bit and have no known attack, at roughly half the
// cost of 2-4 on the short ids this program hashes. Rust's standard HashMap and CPython's string
// hash made the same choice for the same reason. Use siphash13 as a hash, never as a MAC.
//
// TextHash takes a std::string_view, so a lookup by a view or a literal copies nothing.
#ifndef TEXT_TABLE_TEXT_HASH_H_
#define TEXT_TABLE_TEXT_HASH_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace text_table {

// A 128-bit SipHash key, as two little-endian 64-bit halves.
struct SipHashKey {
  friend bool operator==(const SipHashKey&, const SipHashKey&) = default;

  std::uint64_t k0;
  std::uint64_t k1;
};

// SipHash-1-3 of `message` under `key`: the 64-bit SipHash of Aumasson and Bernstein with one
// compression round per 8-byte word and three finalisation rounds.
constexpr std::uint64_t siphash13(SipHashKey key, std::string_view message) noexcept;

// The key every TextHash uses: drawn from the system's entropy source on first use, then the same
// for the rest of the process. Defined once, in the text table's library, so that every part of a
// program (each shared library or DLL included) hashes with the same key.
const SipHashKey& process_key() noexcept;

namespace hash_internal {

// Draws a fresh key from the system's entropy source; process_key() calls it once.
SipHashKey draw_process_key();

}  // namespace hash_internal

struct TextHash {
  std::size_t operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(siphash13(process_key(), text));
  }
};

// Defined here so that it inlines into every table operation.

namespace hash_internal {

// The `count` bytes at `bytes` (at most 8) as a little-endian number.
constexpr std::uint64_t load_bytes(const char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return value;
}

constexpr std::uint64_t byte_swap(std::uint64_t value) {
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((value >> (8 * i)) & 0xff);
  return swapped;
}

// Eight bytes as a little-endian number. At run time one unaligned load.
constexpr std::uint64_t load_word(const char* bytes) {
  if (std::is_constant_evaluated()) return load_bytes(bytes, 8);
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = byte_swap(value);
  return value;
}

// The last `count` bytes (0 to 7) of a message of `size` bytes ending at `end`, little-endian.
// When the message holds a whole word before them they are the top of one word load; shorter
// messages are read in at most two overlapping loads.
constexpr std::uint64_t load_tail(const char* end, std::size_t count, std::size_t size) {
  if (count == 0) return 0;
  if (std::is_constant_evaluated()) return load_bytes(end - count, count);
  if (size >= 8) return load_word(end - 8) >> (8 * (8 - count));
  const char* const start = end - count;
  if (count >= 4) {
    // Two four-byte loads that overlap; the shared bytes land on the same bits.
    return load_bytes(start, 4) | (load_bytes(end - 4, 4) << (8 * (count - 4)));
  }
  return load_bytes(start, 1) | (load_bytes(start + count / 2, 1) << (8 * (count / 2))) |
         (load_bytes(end - 1, 1) << (8 * (count - 1)));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  constexpr void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

}  // namespace hash_internal

constexpr std::uint64_t siphash13(SipHashKey key, std::string_view message) noexcept {
  hash_internal::SipState state{key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d,
                                key.k0 ^ 0x6c7967656e657261, key.k1 ^ 0x7465646279746573};
  const char* const data = message.data();
  const std::size_t size = message.size();
  const std::size_t whole_words = size - size % 8;
  for (std::size_t offset = 0; offset < whole_words; offset += 8) {
    state.compress(hash_internal::load_word(data + offset));
  }
  // The last word holds the remaining bytes and, in its top byte, the message length mod 256.
  state.compress(hash_internal::load_tail(data + size, size % 8, size) |
                 (std::uint64_t{size} << 56));

  state.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace text_table

#endif  // TEXT_TABLE_TEXT_HASH_H_
