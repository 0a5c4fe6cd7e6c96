// The hash behind every text-keyed map and set of the dashboard view state.
//
// TextHash is SipHash-2-4 under a key drawn at random once per process: one process hashes a text
// the same way every time, while two processes order the same keys differently, so nothing can come
// to rely on iteration order and crafted keys cannot force collisions. The key is drawn on first
// use, safely even when that first use happens on several threads at once.
//
// TextHash is transparent: together with std::equal_to<>, a lookup by std::string_view or by a
// string literal copies nothing.
#ifndef DASHBOARD_TEXT_HASH_H_
#define DASHBOARD_TEXT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace dashboard {

// A 128-bit SipHash key, as two little-endian 64-bit halves.
struct SipHashKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

// SipHash-2-4 of `message` under `key`, the 64-bit variant of Aumasson and Bernstein.
constexpr std::uint64_t siphash24(SipHashKey key, std::string_view message) noexcept;

namespace text_hash_internal {

// Draws a fresh key from the system's entropy source; process_key() calls it once.
SipHashKey draw_process_key();

}  // namespace text_hash_internal

// The key every TextHash uses, drawn on first use. The initialisation of a function-local static is
// thread-safe, and an inline function has one such static in the whole program.
inline const SipHashKey& process_key() {
  static const SipHashKey key = text_hash_internal::draw_process_key();
  return key;
}

struct TextHash {
  using is_transparent = void;

  // Deliberately not noexcept: libstdc++ then keeps each key's hash in its node, so searching and
  // growing a table never hash a stored key again. SipHash costs too much to repeat.
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(siphash24(process_key(), text));
  }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Defined here so that it inlines into every table operation.

namespace text_hash_internal {

constexpr std::uint64_t rotate_left(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

constexpr std::uint64_t load_little_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return value;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  constexpr void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

}  // namespace text_hash_internal

constexpr std::uint64_t siphash24(SipHashKey key, std::string_view message) noexcept {
  text_hash_internal::SipState state{key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d,
                                     key.k0 ^ 0x6c7967656e657261, key.k1 ^ 0x7465646279746573};
  const std::size_t whole_words = message.size() - message.size() % 8;
  for (std::size_t offset = 0; offset < whole_words; offset += 8) {
    state.compress(text_hash_internal::load_little_endian(message.substr(offset, 8)));
  }
  // The last word holds the remaining bytes and, in its top byte, the message length mod 256.
  state.compress(text_hash_internal::load_little_endian(message.substr(whole_words)) |
                 (std::uint64_t{message.size()} << 56));

  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace dashboard

#endif  // DASHBOARD_TEXT_HASH_H_
