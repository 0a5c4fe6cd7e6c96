#include "text_table/text_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text_table/table_debug.h"
#include "text_table/text_table.h"

namespace text_table {
namespace {

// The key of the published test vectors: bytes 00 01 .. 0f.
constexpr HashKey kVectorKey{0x0706050403020100, 0x0f0e0d0c0b0a0908};

// The published SipHash-1-3 vectors (64-bit output, as in the test suite of Rust's core library):
// key 00 01 .. 0f, message 00 01 .. of lengths 0 to 63, each read as a little-endian number.
constexpr std::array<std::uint64_t, 64> kReferenceVectors = {
    0xabac0158050fc4dc, 0xc9f49bf37d57ca93, 0x82cb9b024dc7d44d, 0x8bf80ab8e7ddf7fb,
    0xcf75576088d38328, 0xdef9d52f49533b67, 0xc50d2b50c59f22a7, 0xd3927d989bb11140,
    0x369095118d299a8e, 0x25a48eb36c063de4, 0x79de85ee92ff097f, 0x70c118c1f94dc352,
    0x78a384b157b4d9a2, 0x306f760c1229ffa7, 0x605aa111c0f95d34, 0xd320d86d2a519956,
    0xcc4fdd1a7d908b66, 0x9cf2689063dbd80c, 0x8ffc389cb473e63e, 0xf21f9de58d297d1c,
    0xc0dc2f46a6cce040, 0xb992abfe2b45f844, 0x7ffe7b9ba320872e, 0x525a0e7fdae6c123,
    0xf464aeb267349c8c, 0x45cd5928705b0979, 0x3a3e35e3ca9913a5, 0xa91dc74e4ade3b35,
    0xfb0bed02ef6cd00d, 0x88d93cb44ab1e1f4, 0x540f11d643c5e663, 0x2370dd1f8c21d1bc,
    0x81157b6c16a7b60d, 0x4d54b9e57a8ff9bf, 0x759f12781f2a753e, 0xcea1a3bebf186b91,
    0x2cf508d3ada26206, 0xb6101c2da3c33057, 0xb3f47496ae3a36a1, 0x626b57547b108392,
    0xc1d2363299e41531, 0x667cc1923f1ad944, 0x65704ffec8138825, 0x24f280d1c28949a6,
    0xc2ca1cedfaf8876b, 0xc2164bfc9f042196, 0xa16e9c9368b1d623, 0x49fb169c8b5114fd,
    0x9f3143f8df074c46, 0xc6fdaf2412cc86b3, 0x7eaf49d10a52098f, 0x1cf313559d292f9a,
    0xc44a30dda2f41f12, 0x36fae98943a71ed0, 0x318fb34c73f0bce6, 0xa27abf3670a7e980,
    0xb4bcc0db243c6d75, 0x23f8d852fdb71513, 0x8f035f4da67d8a08, 0xd89cd0e5b7e8f148,
    0xf6f4e6bcf7a644ee, 0xaec59ad80f1837f2, 0xc3b2f6154b6694e0, 0x9d199062b7bbb3a8,
};

// The vector messages: byte i is i.
constexpr std::array<char, 64> kVectorBytes = [] {
  std::array<char, 64> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}();

constexpr std::string_view vector_message(std::size_t length) {
  return {kVectorBytes.data(), length};
}

// The hash is constexpr, and the compile-time path (byte by byte) gives the same vectors as the
// run-time path (whole-word loads) that the test below checks.
constexpr bool matches_every_vector() {
  for (std::size_t length = 0; length < kReferenceVectors.size(); ++length) {
    if (siphash13(kVectorKey, vector_message(length)) != kReferenceVectors[length]) return false;
  }
  return true;
}
static_assert(matches_every_vector());

TEST(SipHash13Test, MatchesThePublishedVectors) {
  for (std::size_t length = 0; length < kReferenceVectors.size(); ++length) {
    SCOPED_TRACE("message length " + std::to_string(length));
    EXPECT_EQ(siphash13(kVectorKey, vector_message(length)), kReferenceVectors[length]);
  }
}

TEST(SipHash13Test, ReadsMessagesWhereverTheyStart) {
  // Whole-word loads must not depend on the alignment of the text.
  std::array<char, 64 + 8> shifted{};
  for (std::size_t offset = 1; offset < 8; ++offset) {
    std::copy(kVectorBytes.begin(), kVectorBytes.end(), shifted.begin() + offset);
    for (std::size_t length = 0; length < kReferenceVectors.size(); ++length) {
      ASSERT_EQ(siphash13(kVectorKey, {shifted.data() + offset, length}), kReferenceVectors[length])
          << "offset " << offset << ", length " << length;
    }
  }
}

TEST(SipHash13Test, DependsOnBothHalvesOfTheKey) {
  EXPECT_NE(siphash13({0, 0}, "r-1"), siphash13({0, 1}, "r-1"));
  EXPECT_NE(siphash13({0, 0}, "r-1"), siphash13({1, 0}, "r-1"));
}

TEST(MixHashTest, DependsOnBothHalvesOfTheKeyAtEveryLength) {
  // Short texts, texts of one and two loads, and texts hashed sixteen bytes at a time all take
  // each half of the key into account.
  for (const std::size_t length : {0, 1, 3, 4, 8, 16, 17, 32, 33, 100}) {
    const std::string text(length, 'r');
    SCOPED_TRACE("length " + std::to_string(length));
    EXPECT_NE(mix_hash({0, 0}, text), mix_hash({0, 1}, text));
    EXPECT_NE(mix_hash({0, 0}, text), mix_hash({1, 0}, text));
    EXPECT_NE(mix_hash(kVectorKey, text),
              mix_hash({kVectorKey.k0 ^ (1ULL << 63), kVectorKey.k1}, text));
  }
}

TEST(MixHashTest, GivesTheSameValuesOnEveryTarget) {
  // The values of mix_hash under the vector key for the vector messages, as an x86-64 build
  // computes them with its 128-bit multiply and little-endian loads. A big-endian target must load
  // the same numbers from the same bytes, and a target without 128-bit integers must form the same
  // products from 32-bit halves; the lengths cover each load path (none, three single bytes, two
  // and four overlapping four-byte loads, one 16-byte round written out for 17 to 32 bytes, the
  // 16-byte loop and its overlapping tail).
  const struct {
    std::size_t length;
    std::uint64_t hash;
  } vectors[] = {
      {0, 0x04ac42851e658952},  {1, 0x57476f1de5e78bd3},  {2, 0x723935eb5fe04d35},
      {3, 0x746a3a63aac8ade6},  {4, 0xf783931011ff4cc5},  {7, 0xfd21e97a58947f85},
      {8, 0x182c2dce71574029},  {9, 0x0788caff5d2e2530},  {15, 0x0f683bc8a38591e4},
      {16, 0x611ebd013b1f1211}, {17, 0xa49b9982e1363799}, {31, 0x67c518d9b264e87a},
      {32, 0x278ef5c5fcdfe702}, {33, 0x83e6c85c438add61}, {63, 0x0c9e3f2afda05d2a},
  };
  for (const auto& vector : vectors) {
    EXPECT_EQ(mix_hash(kVectorKey, vector_message(vector.length)), vector.hash)
        << "message length " << vector.length;
  }
}

TEST(MixHashTest, TheWideMultiplyGivesKnownProducts) {
  // 128-bit products worked out apart from this code, for operands whose 32-bit halves carry into
  // each other and into the high word; each in both orders. A target with 128-bit integers checks
  // its multiply, one without checks the product formed from 32-bit halves.
  const struct {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t low;
    std::uint64_t high;
  } products[] = {
      {0x0000000000000000, 0xffffffffffffffff, 0x0000000000000000, 0x0000000000000000},
      {0x0000000000000001, 0xffffffffffffffff, 0xffffffffffffffff, 0x0000000000000000},
      {0x00000000ffffffff, 0x00000000ffffffff, 0xfffffffe00000001, 0x0000000000000000},
      {0x0000000100000000, 0x0000000100000000, 0x0000000000000000, 0x0000000000000001},
      {0x00000000ffffffff, 0x0000000100000001, 0xffffffffffffffff, 0x0000000000000000},
      {0xffffffffffffffff, 0xffffffffffffffff, 0x0000000000000001, 0xfffffffffffffffe},
      {0x8000000000000001, 0x8000000000000001, 0x0000000000000001, 0x4000000000000001},
      {0x00000001ffffffff, 0xfffffffe00000001, 0x00000003ffffffff, 0x00000001fffffffb},
      {hash_internal::kMixConstant0, hash_internal::kMixConstant1, 0x8f3907f7b2b80c35,
       0x90ccc56588c08119},
      {hash_internal::kMixConstant1, hash_internal::kMixConstant1, 0x5265fb713a7d2b59,
       0xd0774eea87c1ebcd},
  };
  for (const auto& p : products) {
    for (const auto& [a, b] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
      const hash_internal::Product product = hash_internal::multiply(a, b);
      EXPECT_EQ(product.low, p.low) << std::hex << a << " * " << b;
      EXPECT_EQ(product.high, p.high) << std::hex << a << " * " << b;
    }
  }
}

TEST(TextHashTest, HashesUnderTheProcessKeysAndNoFixedOnes) {
  const ProcessKeys& keys = process_keys();
  const HashKey fixed_keys[] = {{0, 0}, kVectorKey, {0, 1}, {1, 0}};
  for (const HashKey& fixed : fixed_keys) {
    EXPECT_NE(keys.keyed, fixed);
    EXPECT_NE(keys.fast, fixed);
  }
  EXPECT_NE(keys.keyed, keys.fast);

  for (const std::string_view text : {"", "r-1", "an id of thirty-two bytes, exact"}) {
    SCOPED_TRACE(text);
    // A target with a 32-bit size_t keeps the low half of each 64-bit hash.
    const auto word = [](std::uint64_t hash) { return static_cast<std::size_t>(hash); };
    EXPECT_EQ(TextHash::keyed(text), word(siphash13(keys.keyed, text)));
    EXPECT_EQ(TextHash::fast(text), word(mix_hash(keys.fast, text)));
    for (const HashKey& fixed : fixed_keys) {
      EXPECT_NE(TextHash::keyed(text), word(siphash13(fixed, text)));
      EXPECT_NE(TextHash::fast(text), word(mix_hash(fixed, text)));
    }
  }
}

// Each test below holds for both of TextHash's hashes.
struct NamedHash {
  const char* name;
  std::size_t (*hash)(std::string_view);
};
constexpr NamedHash kBothHashes[] = {
    {"fast", [](std::string_view text) { return TextHash::fast(text); }},
    {"keyed", [](std::string_view text) { return TextHash::keyed(text); }},
};

// The same two hashes as 64-bit values, before TextHash narrows them to std::size_t: the tests
// that want many texts to hash apart use these, since on a 32-bit target 256 texts collide in 32
// bits once in about 130,000 tries, and those tests make thousands.
struct NamedHash64 {
  const char* name;
  std::uint64_t (*hash)(std::string_view);
};
constexpr NamedHash64 kBothHashes64[] = {
    {"fast", [](std::string_view text) { return mix_hash(process_keys().fast, text); }},
    {"keyed", [](std::string_view text) { return siphash13(process_keys().keyed, text); }},
};

TEST(TextHashTest, IsStableWithinTheProcessAcrossThreads) {
  const std::vector<std::string> texts = {"",
                                          "r-1",
                                          "R-1",
                                          "r-1 ",
                                          std::string("r\0"
                                                      "1",
                                                      3),
                                          std::string(1000, 'x')};
  for (const NamedHash& named : kBothHashes) {
    SCOPED_TRACE(named.name);
    std::vector<std::size_t> here;
    here.reserve(texts.size());
    for (const std::string& text : texts) here.push_back(named.hash(text));

    std::vector<std::size_t> there;
    there.reserve(texts.size());
    std::thread([&] {
      for (const std::string& text : texts) there.push_back(named.hash(text));
    }).join();

    EXPECT_EQ(here, there);
    // Texts that differ in case, a blank or a byte after a NUL hash apart (with overwhelming odds).
    for (std::size_t i = 0; i < here.size(); ++i) {
      for (std::size_t j = i + 1; j < here.size(); ++j) {
        EXPECT_NE(here[i], here[j]) << i << ", " << j;
      }
    }
  }
}

TEST(TextHashTest, EveryByteOfTheTextCounts) {
  // For each length up to 64 and each position in it, the 256 texts that differ only in the byte at
  // that position hash to 256 different values. A hash that skipped any byte (past the first word,
  // in the last partial word, between overlapping loads, ...) would give them all one value.
  for (const NamedHash64& named : kBothHashes64) {
    for (std::size_t length = 1; length <= 64; ++length) {
      for (std::size_t position = 0; position < length; ++position) {
        std::string text(length, 'r');
        std::vector<std::uint64_t> hashes;
        hashes.reserve(256);
        for (int byte = 0; byte < 256; ++byte) {
          text[position] = static_cast<char>(byte);
          hashes.push_back(named.hash(text));
        }
        std::sort(hashes.begin(), hashes.end());
        ASSERT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end())
            << named.name << ": texts of length " << length << " that differ only at " << position
            << " collide";
      }
    }
  }
}

TEST(TextHashTest, LengthCounts) {
  // Texts of zeros of every length up to 64 hash apart: a hash that padded with zeros and left the
  // length out would give several of them one value.
  for (const NamedHash64& named : kBothHashes64) {
    std::vector<std::uint64_t> hashes;
    for (std::size_t length = 0; length <= 64; ++length) {
      hashes.push_back(named.hash(std::string(length, '\0')));
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end()) << named.name;
  }
}

// A table that uses only one of TextHash's hashes, whatever it meets.
template <bool kKeyed>
struct OnlyOneHash {
  static std::size_t fast(std::string_view text) noexcept {
    return kKeyed ? TextHash::keyed(text) : TextHash::fast(text);
  }
  static std::size_t keyed(std::string_view text) noexcept { return fast(text); }
};

template <typename Hash>
class SpreadTest : public ::testing::Test {};
using BothHashes = ::testing::Types<OnlyOneHash<false>, OnlyOneHash<true>>;
TYPED_TEST_SUITE(SpreadTest, BothHashes);

TYPED_TEST(SpreadTest, SpreadsIdsThatShareALongPrefixOverTheTable) {
  // 10,000 ids of 43 bytes that differ only in their last two, and 10,000 short ones. Every search
  // for one of them reads a handful of groups at most; with a hash that ignored the last bytes
  // they would all share one probe sequence, and the last ones inserted would be more than a
  // thousand groups away.
  const std::string prefix = "recipient/with-a-long-common-prefix/0000-";
  for (const std::string& start : {prefix, std::string("r")}) {
    TextMap<int, TypeParam> ids;
    std::vector<std::string> inserted;
    for (int i = 0; i < 10'000; ++i) {
      std::string id = start;
      id.push_back(static_cast<char>(i / 256));
      id.push_back(static_cast<char>(i % 256));
      inserted.push_back(id);
      ids.try_emplace(std::move(id), i);
    }
    ASSERT_EQ(ids.size(), inserted.size());

    std::size_t most = 0;
    std::size_t total = 0;
    for (const std::string& id : inserted) {
      const std::size_t groups = groups_probed(ids, id);
      most = std::max(most, groups);
      total += groups;
    }
    // With a well-spread hash (capacity 16,384) the mean is about 1.03 groups and the most about
    // 5; the bounds leave room for any draw of the process keys.
    EXPECT_LE(most, 16u) << "ids of " << inserted.front().size() << " bytes";
    EXPECT_LE(total, inserted.size() * 5 / 4)
        << "a search reads more than 1.25 groups on average, ids of " << inserted.front().size()
        << " bytes";
  }
}

}  // namespace
}  // namespace text_table
