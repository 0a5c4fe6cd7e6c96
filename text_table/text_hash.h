// The hashes behind every TextMap and TextSet (text_table.h), both under keys drawn at random once
// per process: one process hashes a text the same way every time, while two processes place the
// same keys differently, so nothing can come to rely on iteration order. The keys are drawn on
// first use, safely even when that first use happens on several threads at once.
//
// TextHash has two functions, and a table uses one at a time:
// - fast(): mix_hash, a seeded multiply-and-fold hash in the manner of wyhash and rapidhash, far
//   cheaper than SipHash on a short id and well spread for any ids a program makes up, but not a
//   keyed function in the cryptographic sense: ids can be crafted that collide whatever the seed.
//   Every table starts with it.
// - keyed(): SipHash-1-3 under a secret 128-bit key. Ids that collide under it cannot be found
//   without the key, which never leaves the process. A table moves to it for good as soon as one
//   insertion under the fast hash lands too far from its home (see text_map.h), so crafted ids
//   cost a table one rehash, not a probe chain that grows with every id.
//
// Why SipHash 1-3 rather than the 2-4 of the original paper: a hash table needs SipHash only as a
// keyed function whose outputs stay inside the process, so an attacker who cannot see them cannot
// steer keys into one probe chain. For that use one compression round per word and three final
// rounds keep every input bit mixed into every output bit and have no known attack, at about half
// the cost of 2-4. Use siphash13 as a hash, never as a MAC.
//
// Both take a std::string_view, so a lookup by a view or a literal copies nothing. Both give the
// same value for the same bytes and keys on every target, whatever its byte order or word size.
#ifndef TEXT_TABLE_TEXT_HASH_H_
#define TEXT_TABLE_TEXT_HASH_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace text_table {

// A 128-bit key, as two 64-bit halves (for SipHash, the little-endian halves of its key bytes).
struct HashKey {
  friend bool operator==(const HashKey&, const HashKey&) = default;

  std::uint64_t k0;
  std::uint64_t k1;
};

// SipHash-1-3 of `message` under `key`: the 64-bit SipHash of Aumasson and Bernstein with one
// compression round per 8-byte word and three finalisation rounds.
constexpr std::uint64_t siphash13(HashKey key, std::string_view message) noexcept;

// mix_hash of `message` under `key`: a seeded multiply-and-fold hash. Every byte and the length
// count, and every output bit depends on both halves of the key; but it is not keyed against an
// adversary (see the top of this file).
// always_inline: g++ calls it otherwise at -O3; bench/outside's hit at 1M 1.14 -> 1.02 (g++).
[[gnu::always_inline]] std::uint64_t mix_hash(HashKey key, std::string_view message) noexcept;

// The two keys of a process: `keyed` for siphash13 and `fast` for mix_hash, four independent
// 64-bit draws.
struct ProcessKeys {
  HashKey keyed;
  HashKey fast;
};

// The keys every TextHash uses: drawn from the system's entropy source on first use, then the same
// for the rest of the process. Defined once, in the text table's library, so that every part of a
// program (each shared library or DLL included) hashes with the same keys.
const ProcessKeys& process_keys() noexcept;

namespace hash_internal {

// Draws fresh keys from the system's entropy source; process_keys() calls it once.
ProcessKeys draw_process_keys();

}  // namespace hash_internal

// The hash of every TextMap and TextSet: the fast hash, and the keyed one a table moves to when
// ids pile up under the fast one.
struct TextHash {
  // always_inline: clang 14 calls it otherwise; bench/outside's setter at 100 0.85 -> 0.68.
  [[gnu::always_inline]] static std::size_t fast(std::string_view text) noexcept {
    return static_cast<std::size_t>(mix_hash(process_keys().fast, text));
  }
  static std::size_t keyed(std::string_view text) noexcept {
    return static_cast<std::size_t>(siphash13(process_keys().keyed, text));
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

// The 128-bit product of two words, as its low and high halves.
struct Product {
  std::uint64_t low;
  std::uint64_t high;
};
inline Product multiply(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide product = Wide{a} * b;
  return {static_cast<std::uint64_t>(product), static_cast<std::uint64_t>(product >> 64)};
#else
  const std::uint64_t a_low = a & 0xffffffff;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xffffffff;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xffffffff) + low_high;
  return {(middle << 32) | (low_low & 0xffffffff),
          a_high * b_high + (high_low >> 32) + (middle >> 32)};
#endif
}

// The product folded to 64 bits by xor of its halves: the mixing step of wyhash and rapidhash.
// Each output bit depends on every bit of both inputs.
inline std::uint64_t multiply_fold(std::uint64_t a, std::uint64_t b) noexcept {
  const Product product = multiply(a, b);
  return product.low ^ product.high;
}

// Four bytes as a little-endian number. At run time one unaligned load.
inline std::uint64_t load_four(const char* bytes) noexcept {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    value = static_cast<std::uint32_t>(byte_swap(value) >> 32);
  }
  return value;
}

// Odd constants with evenly mixed bits (wyhash's), so that a product never loses its low bits.
inline constexpr std::uint64_t kMixConstant0 = 0xa0761d6478bd642f;
inline constexpr std::uint64_t kMixConstant1 = 0xe7037ed1a0b428db;

}  // namespace hash_internal

inline std::uint64_t mix_hash(HashKey key, std::string_view message) noexcept {
  const char* data = message.data();
  const std::size_t size = message.size();
  std::uint64_t seed = key.k0 ^ hash_internal::kMixConstant0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (size <= 16) {
    if (size >= 4) {
      // Up to 16 bytes as four overlapping four-byte loads: the first and last eight bytes.
      const std::size_t middle = (size >> 3) << 2;
      a = (hash_internal::load_four(data) << 32) | hash_internal::load_four(data + middle);
      b = (hash_internal::load_four(data + size - 4) << 32) |
          hash_internal::load_four(data + size - 4 - middle);
    } else if (size > 0) {
      const auto byte = [data](std::size_t at) {
        return std::uint64_t{static_cast<unsigned char>(data[at])};
      };
      a = (byte(0) << 16) | (byte(size >> 1) << 8) | byte(size - 1);
    }
  } else if (size <= 32) {
    // The loop below, written out for its one round: its first sixteen bytes into the seed, then
    // the last sixteen (which may overlap). g++ 12 keeps the loop for 17 to 32 bytes, and with it
    // the project's 32-byte hits at 100,000 cards took 122 ns against 96 (docs/benchmarks.md).
    seed = hash_internal::multiply_fold(hash_internal::load_word(data) ^ key.k1,
                                        hash_internal::load_word(data + 8) ^ seed);
    a = hash_internal::load_word(data + size - 16);
    b = hash_internal::load_word(data + size - 8);
  } else {
    // Sixteen bytes at a time into the seed, then the last sixteen (which may overlap).
    std::size_t left = size;
    for (; left > 16; left -= 16, data += 16) {
      seed = hash_internal::multiply_fold(hash_internal::load_word(data) ^ key.k1,
                                          hash_internal::load_word(data + 8) ^ seed);
    }
    a = hash_internal::load_word(data + left - 16);
    b = hash_internal::load_word(data + left - 8);
  }
  const hash_internal::Product product = hash_internal::multiply(a ^ key.k1, b ^ seed);
  return hash_internal::multiply_fold(product.low ^ hash_internal::kMixConstant1 ^ size,
                                      product.high ^ seed);
}

constexpr std::uint64_t siphash13(HashKey key, std::string_view message) noexcept {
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
