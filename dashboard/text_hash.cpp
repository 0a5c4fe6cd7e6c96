#include "dashboard/text_hash.h"

#include <random>

namespace dashboard {
namespace {

constexpr std::uint64_t rotate_left(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t load_little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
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

  void compress(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

SipHashKey draw_process_key() {
  std::random_device entropy;
  const auto draw64 = [&entropy] {
    return (std::uint64_t{entropy()} << 32) | std::uint64_t{entropy()};
  };
  const std::uint64_t k0 = draw64();
  return {k0, draw64()};
}

// Drawn once, on first use; C++ makes the initialisation of a function-local static thread-safe.
const SipHashKey& process_key() {
  static const SipHashKey key = draw_process_key();
  return key;
}

}  // namespace

std::uint64_t siphash24(SipHashKey key, std::string_view message) noexcept {
  SipState state{key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d,
                 key.k0 ^ 0x6c7967656e657261, key.k1 ^ 0x7465646279746573};

  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  const std::size_t size = message.size();
  const std::size_t whole_words = size - size % 8;
  for (std::size_t offset = 0; offset < whole_words; offset += 8) {
    state.compress(load_little_endian(bytes + offset, 8));
  }
  // The last word holds the remaining bytes and, in its top byte, the message length mod 256.
  state.compress(load_little_endian(bytes + whole_words, size % 8) | (std::uint64_t{size} << 56));

  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::size_t TextHash::operator()(std::string_view text) const {
  return static_cast<std::size_t>(siphash24(process_key(), text));
}

}  // namespace dashboard
