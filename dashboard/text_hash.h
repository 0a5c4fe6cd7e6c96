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
std::uint64_t siphash24(SipHashKey key, std::string_view message) noexcept;

struct TextHash {
  using is_transparent = void;

  // Deliberately not noexcept: libstdc++ then keeps each key's hash in its node, so searching and
  // growing a table never hash a stored key again. SipHash costs too much to repeat.
  std::size_t operator()(std::string_view text) const;
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

}  // namespace dashboard

#endif  // DASHBOARD_TEXT_HASH_H_
