/*
 * Checks SipHash-2-4 against fixed vectors at compile time and at run time, then the hash built on
 * it: how keys are drawn, agreement between threads, and lookups that allocate nothing. The vector
 * checks pass an explicit key and so can expect constants; the checks through TextHash run under
 * the random process key and can only compare hashes with one another.
 */
#include "dashboard/text_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/allocation_counter.h"

namespace dashboard {
namespace {

// The reference vectors of SipHash-2-4 (64-bit output): key 00 01 .. 0f, message 00 01 .. of
// lengths 0 to 63.
constexpr std::array<std::uint64_t, 64> kReferenceVectors = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d,
    0xcf2794e0277187b7, 0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137,
    0x93f5f5799a932462, 0x9e0082df0ba9e4b0, 0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7,
    0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee, 0xa129ca6149be45e5,
    0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8,
    0xb8ad50c6f649af94, 0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad,
    0xde4daaaca71dc9a5, 0xa6a2506687956571, 0xad87a3535c49ef28, 0x32d892fad841c342,
    0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238, 0x15e034d40fa197ae,
    0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
    0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95,
    0xf935451de4f21df2, 0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb,
    0xe612a3cb9ecba951, 0xc766e62cfcadaf96, 0xee64435a9752fe72, 0xa192d576b245165a,
    0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea, 0x245731c13ca42499,
    0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
};

// The hash is constexpr; the first vectors hold at compile time too.
static_assert(siphash24({0x0706050403020100, 0x0f0e0d0c0b0a0908}, "") == 0x726fdb47dd0e0e31);
// Nine bytes cover both paths: 00 to 07 form one whole word, and 08 joins the length in the last
// word, 0x0900000000000008. The explicit size is needed because the text starts with a NUL, where
// a view of the bare literal would end.
static_assert(siphash24({0x0706050403020100, 0x0f0e0d0c0b0a0908},
                        std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08", 9)) ==
              0x9e0082df0ba9e4b0);

TEST(SipHash24Test, MatchesTheReferenceVectors) {
  // The halves are little-endian: key byte 00 is the lowest byte of k0, and 0f the highest of k1.
  const SipHashKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
  std::string message;
  for (std::size_t length = 0; length < kReferenceVectors.size(); ++length) {
    SCOPED_TRACE("message length " + std::to_string(length));
    EXPECT_EQ(siphash24(key, message), kReferenceVectors[length]);
    // Appended after the check, so that at length n the message holds bytes 00 to n-1, as vector n
    // expects.
    message.push_back(static_cast<char>(length));
  }
}

TEST(SipHash24Test, DependsOnTheKey) {
  // Each check changes one half of the key, so a hash that ignored either half would fail.
  EXPECT_NE(siphash24({0, 0}, "r-1"), siphash24({0, 1}, "r-1"));
  EXPECT_NE(siphash24({0, 0}, "r-1"), siphash24({1, 0}, "r-1"));
}

TEST(TextHashTest, KeyIsDrawnAtRandomNotBuiltIn) {
  // Calls the drawing function directly, since process_key() keeps its first key and would return
  // the same one twice.
  const SipHashKey first = text_hash_internal::draw_process_key();
  const SipHashKey second = text_hash_internal::draw_process_key();
  EXPECT_FALSE(first.k0 == second.k0 && first.k1 == second.k1);
}

TEST(TextHashTest, IsStableWithinTheProcessAcrossThreads) {
  // The literal with the NUL is split in two because "\01" would be read as a single octal escape;
  // the size 3 keeps the bytes from the NUL on.
  const std::vector<std::string> texts = {"",
                                          "r-1",
                                          "R-1",
                                          "r-1 ",
                                          std::string("r\0"
                                                      "1",
                                                      3),
                                          std::string(1000, 'x')};
  std::vector<std::size_t> here;
  here.reserve(texts.size());
  for (const std::string& text : texts) here.push_back(TextHash{}(text));

  std::vector<std::size_t> there;
  there.reserve(texts.size());
  // join() returns only after the thread has finished, so `there` can be read below without a
  // lock.
  std::thread([&] {
    for (const std::string& text : texts) there.push_back(TextHash{}(text));
  }).join();

  EXPECT_EQ(here, there);
  // Texts that differ in case, a blank or a byte after a NUL hash apart (with overwhelming odds).
  for (std::size_t i = 0; i < here.size(); ++i) {
    for (std::size_t j = i + 1; j < here.size(); ++j) EXPECT_NE(here[i], here[j]) << i << ", " << j;
  }
}

TEST(TextHashTest, LooksUpByViewWithoutCopying) {
  SKIP_UNLESS_COUNTING_ALLOCATIONS();
  TextMap<int> map;
  map.emplace(std::string(64, 'k'), 1);
  const std::string_view key = "a key long enough that a std::string copy would allocate";
  map.emplace(std::string(key), 2);

  EXPECT_EQ(testing_support::allocations_during([&] {
              EXPECT_EQ(map.find(key)->second, 2);
              EXPECT_EQ(map.find(std::string_view("missing, and far too long for SSO")), map.end());
            }),
            0u);
}

}  // namespace
}  // namespace dashboard
