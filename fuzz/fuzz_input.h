// Decoding of a fuzzer's input bytes into operations and recipient ids, shared by the fuzz targets.
//
// An input is read front to back as a stream of small records; when the bytes run out every read
// answers zero or the empty text, so any input, however cut short, decodes to a whole sequence of
// operations. Ids come from an IdSource, which mixes ids seen before (so that a sequence keeps
// hitting existing cards and matching switches), near misses of those (one byte longer, shorter or
// different, where an exact byte-for-byte comparison is the only thing that tells them apart),
// short literal ids and long ids built by repeating a literal chunk. Every byte value, NUL and
// invalid UTF-8 included, can appear in any id.
//
// The format, as the seed generator writes it (gen_seeds.py):
//   id selector byte s:
//     s < 0x80          the pool id s % pool size (the empty id while the pool is empty)
//     0x80 <= s < 0xc0  a near miss of pool id (s & 0x3f) % pool size; the next byte picks the kind
//                       (v % 5: append NUL, append ' ', drop the last byte, change the byte at
//                       v / 5 (ASCII case flipped for a letter, plus one otherwise), append v);
//                       the new id joins the pool
//     s >= 0xc0         a fresh id of s & 0x3f literal bytes; length 0x3f instead means a long id:
//                       a chunk length byte, the chunk, a repeat byte r, and the id is the chunk
//                       repeated r % 16 + 1 times (up to 4080 bytes). A fresh id joins the pool.
#ifndef FUZZ_FUZZ_INPUT_H_
#define FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Stops the run with a crash that libFuzzer records, whatever NDEBUG says.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::check_failed(__FILE__, __LINE__, #condition))

namespace fuzz {

[[noreturn]] inline void check_failed(const char* file, int line, const char* condition) {
  static_cast<void>(std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition));
  std::abort();
}

// Reads bytes from the front of the fuzzer's input; past the end every read yields zero.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }

  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }

  // Up to `count` bytes as text; fewer when the input ends first.
  std::string text(std::size_t count) {
    const std::size_t available = empty() ? 0 : size_ - position_;
    const std::size_t taken = count < available ? count : available;
    std::string result(reinterpret_cast<const char*>(data_ + position_), taken);
    position_ += taken;
    return result;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Decodes recipient ids as described at the top of this file and keeps the pool of ids seen.
class IdSource {
 public:
  static constexpr std::size_t kPoolCapacity = 64;
  // A long id is at most 255 * 16 bytes: far past any inline buffer, yet short enough that a
  // long input of them stays well inside libFuzzer's memory limit.
  static constexpr std::size_t kMaxRepeats = 16;

  std::string next(ByteReader& input) {
    const std::uint8_t selector = input.byte();
    if (selector < 0x80) {
      return pool_.empty() ? std::string() : pool_[selector % pool_.size()];
    }
    if (selector < 0xc0) {
      std::string id = near_miss(
          pool_.empty() ? std::string() : pool_[(selector & 0x3f) % pool_.size()], input.byte());
      remember(id);
      return id;
    }
    const std::size_t length = selector & 0x3f;
    std::string id;
    if (length == 0x3f) {
      const std::string chunk = input.text(input.byte());
      const std::size_t repeats = std::size_t{input.byte()} % kMaxRepeats + 1;
      id.reserve(chunk.size() * repeats);
      for (std::size_t i = 0; i < repeats; ++i) id += chunk;
    } else {
      id = input.text(length);
    }
    remember(id);
    return id;
  }

 private:
  static std::string near_miss(std::string id, std::uint8_t variant) {
    switch (variant % 5) {
      case 0:
        id.push_back('\0');
        break;
      case 1:
        id.push_back(' ');
        break;
      case 2:
        if (!id.empty()) id.pop_back();
        break;
      case 3:
        if (!id.empty()) {
          char& letter = id[(variant / 5) % id.size()];
          if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
            letter = static_cast<char>(letter ^ 0x20);
          } else {
            letter = static_cast<char>(letter + 1);
          }
        }
        break;
      default:
        id.push_back(static_cast<char>(variant));
        break;
    }
    return id;
  }

  void remember(const std::string& id) {
    if (pool_.size() < kPoolCapacity) {
      pool_.push_back(id);
    } else {
      pool_[next_slot_] = id;
      next_slot_ = (next_slot_ + 1) % kPoolCapacity;
    }
  }

  std::vector<std::string> pool_;
  std::size_t next_slot_ = 0;
};

}  // namespace fuzz

#endif  // FUZZ_FUZZ_INPUT_H_
