#include "text_table/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/allocation_counter.h"
#include "text_table/table_debug.h"
#include "text_table/text_hash.h"

namespace text_table {
namespace {

using testing_support::allocation_count;
using testing_support::allocations_during;
using testing_support::deallocation_count;

std::string id(std::size_t i) { return "id-" + std::to_string(i); }

constexpr std::size_t kGroupSlots = table_internal::kGroupSlots;
// The slots of a table's first block, and the entries it holds before the table grows: all but one.
constexpr std::size_t kFirstBlockSlots = table_internal::kFirstBlockGroups * kGroupSlots;
constexpr std::size_t kFirstBlockEntries = kFirstBlockSlots - 1;
// The slots of the block its first growth makes.
constexpr std::size_t kSecondBlockSlots = table_internal::kSecondBlockGroups * kGroupSlots;

// The value stored under `key`, or nothing.
template <typename Value, typename Hash>
std::optional<Value> value_of(const TextMap<Value, Hash>& map, std::string_view key) {
  const auto* entry = map.find(key);
  if (entry == nullptr) return std::nullopt;
  return entry->value;
}

TEST(TextTableKeyTest, KeysOfEveryLengthDifferInEveryByte) {
  // Short keys are compared by overlapping word loads; each length takes its own path, so every
  // byte of every length up to past the word-compare limit must count.
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string key(length, 'k');
    const std::string same(length, 'k');  // equal bytes at another address
    EXPECT_TRUE(table_internal::same_bytes(key, same)) << "length " << length;
    EXPECT_FALSE(table_internal::same_bytes(key, key + 'k')) << "length " << length;
    for (std::size_t position = 0; position < length; ++position) {
      std::string other = key;
      other[position] = 'K';
      EXPECT_FALSE(table_internal::same_bytes(key, other))
          << "length " << length << ", differing at " << position;
    }
  }
}

TEST(TextMapTest, FollowsATableOfOperations) {
  enum class Op { TryEmplace, Find };
  const struct {
    Op op;
    std::string key;
    int value;                  // TryEmplace: the value offered for a new entry
    bool inserted;              // TryEmplace: whether an entry was added
    std::optional<int> result;  // the value under the key afterwards
    std::size_t size;           // entries afterwards
  } steps[] = {
      {Op::Find, "r-1", 0, false, std::nullopt, 0},
      {Op::TryEmplace, "r-1", 1, true, 1, 1},
      {Op::TryEmplace, "r-1", 2, false, 1, 1},  // a hit keeps the value
      {Op::Find, "R-1", 0, false, std::nullopt, 1},
      {Op::TryEmplace, "R-1", 3, true, 3, 2},
      {Op::TryEmplace, "r-1 ", 4, true, 4, 3},
      {Op::TryEmplace, "", 5, true, 5, 4},
      {Op::Find, "", 0, false, 5, 4},
      {Op::TryEmplace, "", 6, false, 5, 4},
      {Op::Find, "r-", 0, false, std::nullopt, 4},
      {Op::TryEmplace, std::string("r-1\0", 4), 7, true, 7, 5},
      {Op::Find, "r-1", 0, false, 1, 5},
      {Op::TryEmplace, "r-2", 8, true, 8, 6},
      {Op::TryEmplace, "r-3", 9, true, 9, 7},
      {Op::TryEmplace, "r-4", 10, true, 10, 8},
      {Op::Find, "r-1", 0, false, 1, 8},
      {Op::Find, "r-4", 0, false, 10, 8},
      {Op::TryEmplace, "r-4", 11, false, 10, 8},
  };
  TextMap<int> map;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ", key \"" + step.key + "\"");
    if (step.op == Op::TryEmplace) {
      const auto [entry, inserted] = map.try_emplace(step.key, step.value);
      EXPECT_EQ(inserted, step.inserted);
      EXPECT_EQ(entry.key(), step.key);
      EXPECT_EQ(&entry, map.find(step.key)) << "try_emplace returns the stored entry";
    }
    EXPECT_EQ(value_of(map, step.key), step.result);
    EXPECT_EQ(map.size(), step.size);
    EXPECT_EQ(map.empty(), step.size == 0);
  }
}

TEST(TextMapTest, GrowsFromNothingTo100000EntriesKeepingEveryOne) {
  constexpr std::size_t kCount = 100'000;
  TextMap<std::size_t> map;
  EXPECT_EQ(map.capacity(), 0u);
  std::size_t growths = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::size_t capacity_before = map.capacity();
    ASSERT_TRUE(map.try_emplace(id(i), i).second);
    if (map.capacity() == capacity_before) continue;

    // After each growth: the new capacity, then every key inserted so far, with its own value.
    ++growths;
    SCOPED_TRACE("grown to " + std::to_string(map.capacity()) + " at entry " + std::to_string(i));
    ASSERT_EQ(map.capacity(), capacity_before == 0                  ? kFirstBlockSlots
                              : capacity_before == kFirstBlockSlots ? kSecondBlockSlots
                                                                    : 2 * capacity_before);
    if (map.capacity() == kFirstBlockSlots) {
      ASSERT_LT(map.size(), map.capacity()) << "a full first block";
    } else {
      ASSERT_LE(map.size() * 8, map.capacity() * 7) << "more than seven slots in eight full";
    }
    for (std::size_t j = 0; j <= i; ++j) ASSERT_EQ(value_of(map, id(j)), j) << id(j);
    EXPECT_EQ(map.find(id(i + 1)), nullptr);

    std::vector<bool> seen(i + 1, false);
    for (const auto& entry : map) {
      ASSERT_LT(entry.value, seen.size());
      ASSERT_FALSE(seen[entry.value]) << "iteration visited " << entry.key() << " twice";
      seen[entry.value] = true;
      EXPECT_EQ(entry.key(), id(entry.value));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(i + 1));
  }
  EXPECT_EQ(map.size(), kCount);
  EXPECT_EQ(growths, 13u) << "2, 4, ..., 8192 groups";
  for (std::size_t j = 0; j < kCount; ++j) ASSERT_EQ(value_of(map, id(j)), j);
}

TEST(TextMapTest, ComparesKeysByteForByte) {
  const std::string long_key(std::size_t{1} << 20, 'x');
  std::string long_key_last_byte_differs = long_key;
  long_key_last_byte_differs.back() = 'y';
  const std::vector<std::string> keys = {
      "",
      std::string(1, '\0'),
      std::string(2, '\0'),
      std::string("r\0-1", 4),
      std::string("r-1\0", 4),
      "r-1",
      "R-1",
      "r-1 ",
      " r-1",
      "\xff\xfe\x80",  // not UTF-8
      "\xc3\xa9",      // "é" precomposed
      "e\xcc\x81",     // "é" as e and a combining accent: a different key
      long_key,
      long_key_last_byte_differs,
      long_key.substr(1),
  };
  TextMap<std::size_t> map;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(map.try_emplace(keys[i], i).second) << "key #" << i;
  }
  ASSERT_EQ(map.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(value_of(map, keys[i]), i) << "key #" << i;
    EXPECT_FALSE(map.try_emplace(keys[i], 99).second) << "key #" << i;
  }
  EXPECT_EQ(map.size(), keys.size());
  for (const std::string_view absent : {"r", "r-", "r-1  ", "\xff\xfe", "e"}) {
    EXPECT_EQ(map.find(absent), nullptr) << absent;
  }
  EXPECT_EQ(map.find(std::string_view("r\0-", 3)), nullptr);
}

TEST(TextMapTest, AHitLeavesTheEntryAsItWas) {
  TextMap<std::string> map;
  for (std::size_t i = 0; i < 20; ++i) map.try_emplace(id(i), "other");
  const std::string key(64, 'k');  // long enough to own a heap buffer
  auto& entry = map.try_emplace(key, "first").first;
  const char* const key_data = entry.key().data();

  const auto [again, inserted] = map.try_emplace(std::string(key), "second");
  EXPECT_FALSE(inserted);
  EXPECT_EQ(&again, &entry);
  EXPECT_EQ(again.value, "first") << "a hit builds no value";
  EXPECT_EQ(again.key().data(), key_data) << "the entry keeps the key it was created with";
  EXPECT_EQ(map.size(), 21u);
}

TEST(TextMapTest, EntriesStayWhereTheyAreUntilTheNextInsertion) {
  TextMap<std::string> map;
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i)
    map.try_emplace(id(i), "value " + std::to_string(i));
  ASSERT_EQ(map.capacity(), kFirstBlockSlots);
  std::vector<const TextMap<std::string>::Entry*> where;
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i) where.push_back(map.find(id(i)));

  // Lookups, hits, iteration and copies move nothing.
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i) {
    EXPECT_FALSE(map.try_emplace(id(i), "ignored").second);
    EXPECT_EQ(map.find(id(i)), where[i]);
  }
  const TextMap<std::string> copy = map;
  for (auto& entry : map) entry.value += "!";
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i) {
    ASSERT_EQ(map.find(id(i)), where[i]);
    EXPECT_EQ(where[i]->value, "value " + std::to_string(i) + "!");
  }

  // One entry more grows the table: every entry moves, so references taken before an insertion
  // must not be used after it.
  map.try_emplace(id(kFirstBlockEntries), "value");
  ASSERT_EQ(map.capacity(), kSecondBlockSlots);
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i) EXPECT_NE(map.find(id(i)), where[i]);
  EXPECT_EQ(copy.size(), kFirstBlockEntries);
}

TEST(TextMapTest, ANewValueMayBeBuiltFromAnEntryOfTheSameTable) {
  // The insertion that grows the table builds the new entry before it moves the old ones, so an
  // argument that refers into the table is still valid when it is read.
  TextMap<std::string> map;
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i)
    map.try_emplace(id(i), std::string(100, static_cast<char>('a' + i)));
  ASSERT_EQ(map.size(), kFirstBlockEntries);
  ASSERT_EQ(map.capacity(), kFirstBlockSlots);

  const std::string& source = map.find(id(3))->value;
  map.try_emplace("copy of 3", source);  // grows
  ASSERT_EQ(map.capacity(), kSecondBlockSlots);
  EXPECT_EQ(value_of(map, "copy of 3"), std::string(100, 'd'));
  EXPECT_EQ(value_of(map, id(3)), std::string(100, 'd'));
}

// Counts its calls, so that a test can see how often a table hashes.
struct CountingHash {
  static inline thread_local std::size_t calls = 0;
  static std::size_t fast(std::string_view text) noexcept {
    ++calls;
    return TextHash::fast(text);
  }
  static std::size_t keyed(std::string_view text) noexcept {
    ++calls;
    return TextHash::keyed(text);
  }
};

TEST(TextMapTest, HashesEachKeyOncePerOperation) {
  TextMap<int, CountingHash> map;
  const auto hashes_during = [](auto&& operation) {
    const std::size_t before = CountingHash::calls;
    operation();
    return CountingHash::calls - before;
  };
  EXPECT_EQ(hashes_during([&] { map.try_emplace("r-0", 0); }), 1u) << "first insertion";
  for (std::size_t i = 1; i < kFirstBlockEntries; ++i) {
    EXPECT_EQ(hashes_during([&] { map.try_emplace("r-" + std::to_string(i), 0); }), 1u) << i;
  }
  EXPECT_EQ(hashes_during([&] { map.try_emplace("r-3", 0); }), 1u) << "a hit";
  EXPECT_EQ(hashes_during([&] { (void)map.find("r-3"); }), 1u) << "a lookup that finds";
  EXPECT_EQ(hashes_during([&] { (void)map.find("r-99"); }), 1u) << "a lookup that misses";
  EXPECT_EQ(hashes_during([&] {
              TextMap<int, CountingHash> copy;
              copy = map;
              EXPECT_EQ(copy.size(), map.size());
            }),
            0u)
      << "a copy";

  // Growing rehashes the stored keys; the new key keeps its one hash.
  ASSERT_EQ(map.capacity(), kFirstBlockSlots);
  EXPECT_EQ(hashes_during([&] { map.try_emplace("r-99", 0); }), 1u + kFirstBlockEntries);
  EXPECT_EQ(map.capacity(), kSecondBlockSlots);
}

TEST(TextMapTest, AFreshTableTakesNoStorage) {
  ASSERT_COUNTING_ALLOCATIONS();
  EXPECT_EQ(allocations_during([] {
              TextMap<int> map;
              TextSet set;
              EXPECT_EQ(map.find("r-1"), nullptr);
              EXPECT_FALSE(set.contains(""));
              EXPECT_EQ(map.begin(), map.end());
              EXPECT_EQ(set.begin(), set.end());
              EXPECT_EQ(map.capacity(), 0u);
              const TextMap<int> copy = map;
              TextMap<int> moved = std::move(map);
              EXPECT_TRUE(copy == moved);
            }),
            0u);
}

TEST(TextMapTest, LookupsAllocateNothing) {
  ASSERT_COUNTING_ALLOCATIONS();
  TextMap<int> map;
  const std::string_view long_key = "a key long enough that a std::string copy would allocate";
  map.try_emplace(std::string(long_key), 1);
  for (std::size_t i = 0; i < 100; ++i) map.try_emplace(id(i), 2);

  EXPECT_EQ(allocations_during([&] {
              EXPECT_EQ(map.find(long_key)->value, 1);
              EXPECT_EQ(map.find("missing, and far too long for the small-string buffer"), nullptr);
              EXPECT_EQ(map.find(std::string_view("id-7")), map.find(id(7)));
              EXPECT_EQ(groups_probed(map, long_key), groups_probed(map, long_key));
            }),
            0u);
}

TEST(TextMapTest, HoldsEveryEntryInOneBlock) {
  ASSERT_COUNTING_ALLOCATIONS();
  // Keys short enough for the small-string buffer, made before counting: what remains is the
  // table's own storage, one block per capacity and nothing per entry.
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < 1000; ++i) keys.push_back(id(i));
  TextMap<int> map;
  const std::size_t deallocations_before = deallocation_count();
  const std::size_t allocations = allocations_during([&] {
    for (std::string& key : keys) map.try_emplace(std::move(key), 0);
  });
  EXPECT_EQ(map.capacity(), 128 * kGroupSlots);
  EXPECT_EQ(allocations, 7u) << "blocks of 2, 4, ..., 128 groups";
  EXPECT_EQ(deallocation_count() - deallocations_before, 6u) << "each replaced block released";
}

TEST(TextMapTest, CopiesAreDeepAndIndependent) {
  TextMap<std::string> original;
  for (std::size_t i = 0; i < 50; ++i) original.try_emplace(id(i) + std::string(40, '.'), id(i));
  const TextMap<std::string> copy = original;
  EXPECT_TRUE(copy == original);
  ASSERT_EQ(copy.size(), 50u);
  const std::string probe = id(7) + std::string(40, '.');
  EXPECT_NE(copy.find(probe)->key().data(), original.find(probe)->key().data())
      << "the copy owns its keys";

  original.find(probe)->value = "changed";
  original.try_emplace("new", "entry");
  EXPECT_EQ(copy.find(probe)->value, id(7));
  EXPECT_EQ(copy.find("new"), nullptr);
  EXPECT_EQ(copy.size(), 50u);
  EXPECT_FALSE(copy == original);

  TextMap<std::string> assigned;
  assigned.try_emplace("to be replaced", "");
  assigned = copy;
  EXPECT_TRUE(assigned == copy);
  EXPECT_EQ(assigned.find("to be replaced"), nullptr);
}

TEST(TextMapTest, MovingHandsOverTheEntriesAndLeavesAFreshTable) {
  TextMap<int> source;
  for (std::size_t i = 0; i < 20; ++i) source.try_emplace(id(i), static_cast<int>(i));
  const auto* entry = source.find(id(5));

  TextMap<int> target = std::move(source);
  EXPECT_EQ(target.find(id(5)), entry) << "moving the table moves no entry";
  EXPECT_EQ(target.size(), 20u);
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): a moved-from table is fresh
  EXPECT_EQ(source.capacity(), 0u);
  EXPECT_EQ(source.find(id(5)), nullptr);
  source.try_emplace("again", 1);
  EXPECT_EQ(value_of(source, "again"), 1);

  target = std::move(source);
  EXPECT_EQ(target.size(), 1u);
  EXPECT_EQ(value_of(target, "again"), 1);
}

TEST(TextMapTest, EqualityIgnoresInsertionOrderAndCapacity) {
  TextMap<int> forward;
  TextMap<int> backward;
  for (std::size_t i = 0; i < 100; ++i) forward.try_emplace(id(i), static_cast<int>(i));
  for (std::size_t i = 100; i-- > 0;) backward.try_emplace(id(i), static_cast<int>(i));
  EXPECT_TRUE(forward == backward);

  TextMap<int> small;
  small.try_emplace(id(0), 0);
  TextMap<int> grown = small;
  for (std::size_t i = 1; i < 100; ++i) grown.try_emplace(id(i), 0);
  EXPECT_FALSE(small == grown);
  EXPECT_FALSE(forward == TextMap<int>{});

  backward.find(id(50))->value = -1;
  EXPECT_FALSE(forward == backward) << "same keys, one value differs";
}

TEST(TextSetTest, HoldsEachTextOnce) {
  TextSet set;
  EXPECT_TRUE(set.insert("r-1"));
  EXPECT_FALSE(set.insert("r-1"));
  EXPECT_TRUE(set.insert(""));
  EXPECT_TRUE(set.insert(std::string("\0", 1)));
  for (std::size_t i = 0; i < 100; ++i) EXPECT_TRUE(set.insert(id(i)));
  EXPECT_EQ(set.size(), 103u);
  EXPECT_TRUE(set.contains("r-1"));
  EXPECT_TRUE(set.contains(""));
  EXPECT_TRUE(set.contains(std::string_view("\0", 1)));
  EXPECT_FALSE(set.contains("R-1"));

  std::multiset<std::string> visited(set.begin(), set.end());
  EXPECT_EQ(visited.size(), 103u);
  EXPECT_EQ(visited.count("r-1"), 1u);
  EXPECT_EQ(visited.count(id(99)), 1u);

  TextSet other;
  for (const std::string& text : set) other.insert(text);
  EXPECT_TRUE(other == set);
  other.insert("one more");
  EXPECT_FALSE(other == set);
  EXPECT_TRUE(TextSet{} == TextSet{});
}

// The test hook for crafted ids: a fast hash under which every id collides (one home group, one
// control byte), as ids crafted against a weak hash would; the keyed hash is the real one. Counts
// the calls of each.
struct CollidingHash {
  static inline thread_local std::size_t fast_calls = 0;
  static inline thread_local std::size_t keyed_calls = 0;
  static std::size_t fast(std::string_view /*text*/) noexcept {
    ++fast_calls;
    return 0x2a;
  }
  static std::size_t keyed(std::string_view text) noexcept {
    ++keyed_calls;
    return TextHash::keyed(text);
  }
};

TEST(TextMapCraftedIdsTest, IdsCollidingUnderTheFastHashStayWithinTheBoundAndAreAllFound) {
  constexpr std::size_t kCount = 5'000;
  constexpr std::size_t kLimit = table_internal::kFastHashGroupLimit;
  TextMap<std::size_t, CollidingHash> map;
  std::size_t switched_at = kCount;
  for (std::size_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(map.try_emplace(id(i), i).second);
    if (uses_keyed_hash(map) && switched_at == kCount) {
      switched_at = i;
      // The whole table was rehashed once; every key inserted so far is still there.
      for (std::size_t j = 0; j <= i; ++j) ASSERT_EQ(value_of(map, id(j)), j) << id(j);
    }
    ASSERT_LE(groups_probed(map, id(i)), kLimit) << "just inserted " << id(i);
  }
  // With one shared probe sequence of 15-slot groups, the id after the first 32 groups' worth
  // would be the first to need a 33rd group: that insertion is the one that moves the table.
  EXPECT_EQ(switched_at, kLimit * kGroupSlots) << "moved to the keyed hash at that insertion";
  EXPECT_TRUE(uses_keyed_hash(map));

  std::size_t most = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(value_of(map, id(i)), i) << id(i);
    most = std::max(most, groups_probed(map, id(i)));
  }
  EXPECT_LE(most, kLimit);
  EXPECT_EQ(map.find("absent"), nullptr);
  EXPECT_LE(groups_probed(map, "absent"), kLimit);
}

TEST(TextMapCraftedIdsTest, ACopyOfOverflowedGroupsFindsEachAndEndsEveryMiss) {
  // Colliding ids fill their home group and the groups after it, whose overflow bytes then say
  // that a search must go on; with the hash fixed, that layout is the same in every process.
  constexpr std::size_t kCount = 100;
  using Table = TextMap<std::size_t, CollidingHash>;
  Table original;
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_TRUE(original.try_emplace(id(i), i).second);
  ASSERT_FALSE(uses_keyed_hash(original));
  ASSERT_GT(groups_probed(original, id(kCount - 1)), 1u) << "the last id lies past its home group";

  const Table copy = original;
  Table assigned;
  assigned = original;
  for (const Table* table : {&copy, static_cast<const Table*>(&assigned)}) {
    for (std::size_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(value_of(*table, id(i)), i) << id(i);
      EXPECT_EQ(groups_probed(*table, id(i)), groups_probed(original, id(i))) << id(i);
    }
    EXPECT_EQ(table->find("absent"), nullptr);
    EXPECT_EQ(groups_probed(*table, "absent"), groups_probed(original, "absent"));
  }
}

TEST(TextMapCraftedIdsTest, AFirstBlockFilledWithCollidingIdsFindsEachAndEndsEveryMiss) {
  // All ids share one home group, so the first block fills it up to one slot short of full; the
  // growth that follows fills the home group of the larger block, and one more id marks it
  // overflowed and goes on into the next group.
  TextMap<std::size_t, CollidingHash> map;
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i)
    ASSERT_TRUE(map.try_emplace(id(i), i).second);
  ASSERT_EQ(map.capacity(), kFirstBlockSlots) << "the first block holds all but one of its slots";
  for (std::size_t i = 0; i < kFirstBlockEntries; ++i) {
    ASSERT_EQ(value_of(map, id(i)), i) << id(i);
    EXPECT_EQ(groups_probed(map, id(i)), 1u) << id(i);
  }
  EXPECT_EQ(map.find("absent"), nullptr);
  EXPECT_EQ(groups_probed(map, "absent"), 1u) << "a miss ends in the group with the empty slot";

  for (std::size_t i = kFirstBlockEntries; i <= kGroupSlots; ++i)
    ASSERT_TRUE(map.try_emplace(id(i), i).second);
  EXPECT_EQ(map.capacity(), kSecondBlockSlots);
  for (std::size_t i = 0; i <= kGroupSlots; ++i) {
    ASSERT_EQ(value_of(map, id(i)), i) << id(i);
    EXPECT_EQ(groups_probed(map, id(i)), i < kGroupSlots ? 1u : 2u) << id(i);
  }
  EXPECT_EQ(map.find("absent"), nullptr);
  EXPECT_EQ(groups_probed(map, "absent"), 2u) << "past the overflowed home group";
}

TEST(TextMapCraftedIdsTest, MovingToTheKeyedHashCostsOneRehash) {
  // The move rehashes the keys present at the time, the one that moved it included, once each.
  constexpr std::size_t kPresent = table_internal::kFastHashGroupLimit * kGroupSlots + 1;
  TextMap<int, CollidingHash> map;
  const std::size_t before = CollidingHash::keyed_calls;
  for (std::size_t i = 0; i < kPresent; ++i) map.try_emplace(id(i), 0);
  ASSERT_TRUE(uses_keyed_hash(map));
  EXPECT_EQ(CollidingHash::keyed_calls - before, kPresent) << "one rehash of the whole table";
}

TEST(TextMapCraftedIdsTest, ATableOnTheKeyedHashKeepsItThroughEveryGrowth) {
  // Once moved, a table never computes a fast hash again: growing rehashes under the keyed hash.
  // A table that went back to the fast hash at a growth would find the colliding ids piled up
  // again and move once more, paying a rehash of the whole table at every doubling.
  TextMap<std::size_t, CollidingHash> map;
  std::size_t i = 0;
  for (; !uses_keyed_hash(map); ++i) map.try_emplace(id(i), i);
  const std::size_t capacity_at_move = map.capacity();
  const std::size_t fast_before = CollidingHash::fast_calls;
  const std::size_t keyed_before = CollidingHash::keyed_calls;
  constexpr std::size_t kCount = 20'000;
  const std::size_t inserted_after_move = kCount - i;
  for (; i < kCount; ++i) ASSERT_TRUE(map.try_emplace(id(i), i).second) << id(i);

  ASSERT_GE(map.capacity(), capacity_at_move * 16) << "at least four doublings";
  EXPECT_TRUE(uses_keyed_hash(map));
  EXPECT_EQ(CollidingHash::fast_calls - fast_before, 0u) << "a fast hash after the move";
  // Each new key once, and each growth every key present then: below twice the keys inserted.
  EXPECT_LT(CollidingHash::keyed_calls - keyed_before, inserted_after_move + 2 * kCount)
      << "more keyed hashes than growth under one hash needs";
  for (std::size_t j = 0; j < kCount; ++j) ASSERT_EQ(value_of(map, id(j)), j) << id(j);
}

// Moves `map` (on CollidingHash) to the keyed hash by inserting filler ids, none of them "r-1".
template <typename Value>
void move_to_keyed_hash(TextMap<Value, CollidingHash>& map) {
  for (std::size_t i = 0; !uses_keyed_hash(map); ++i) map.try_emplace("filler-" + id(i));
}

TEST(TextMapCraftedIdsTest, AKeyIsPlacedByTheHashOfTheTableItIsInsertedInto) {
  // A Key carries the hash of the table it was made for, as that table hashed at the time. Used
  // after that table moved to the keyed hash, or with a table on the other hash, it must still be
  // inserted where a lookup in the receiving table looks for it, and found there if present.
  using Map = TextMap<int, CollidingHash>;
  const struct {
    const char* case_name;
    bool key_table_keyed;     // the table the key is made for: on the keyed hash when made
    bool move_after_making;   // that table moves to the keyed hash after the key is made
    bool receiving_is_other;  // inserted into another table rather than its own
    bool receiving_keyed;     // the other table: on the keyed hash
  } cases[] = {
      {"own table, moved after the key was made", false, true, false, false},
      {"own table, on the keyed hash throughout", true, false, false, false},
      {"another table on the keyed hash, key from a fast one", false, false, true, true},
      {"another table on the fast hash, key from a keyed one", true, false, true, false},
      {"another table on the keyed hash, key from a keyed one", true, false, true, true},
      {"another table on the fast hash, key from a fast one", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.case_name);
    Map own;
    if (c.key_table_keyed) move_to_keyed_hash(own);
    Map other;
    if (c.receiving_keyed) move_to_keyed_hash(other);
    Map::HashedKey key(own, std::string_view("r-1"));
    Map::HashedKey same_id(own, std::string("r-1"));
    if (c.move_after_making) move_to_keyed_hash(own);
    Map& receiving = c.receiving_is_other ? other : own;
    const bool receiving_keyed =
        c.receiving_is_other ? c.receiving_keyed : c.key_table_keyed || c.move_after_making;
    ASSERT_EQ(uses_keyed_hash(receiving), receiving_keyed);

    const std::size_t size_before = receiving.size();
    const auto [entry, inserted] = receiving.try_emplace(std::move(key), 7);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(receiving.find("r-1"), &entry) << "inserted where a lookup does not look";
    const auto [again, inserted_again] = receiving.try_emplace(std::move(same_id), 8);
    EXPECT_FALSE(inserted_again) << "a second entry for the same id";
    EXPECT_EQ(&again, &entry);
    EXPECT_EQ(receiving.size(), size_before + 1);
    EXPECT_EQ(value_of(receiving, "r-1"), 7);
  }
}

TEST(TextMapCraftedIdsTest, SpreadIdsStayOnTheFastHash) {
  TextMap<int> map;
  for (std::size_t i = 0; i < 200'000; ++i) map.try_emplace(id(i), 0);
  EXPECT_FALSE(uses_keyed_hash(map));
}

TEST(TextMapCraftedIdsTest, ACopyKeepsItsOriginalsHashAndAMoveLeavesTheSourceOnTheFastOne) {
  TextMap<std::size_t, CollidingHash> original;
  for (std::size_t i = 0; i < 600; ++i) original.try_emplace(id(i), i);
  ASSERT_TRUE(uses_keyed_hash(original));

  const TextMap<std::size_t, CollidingHash> copy = original;
  EXPECT_TRUE(uses_keyed_hash(copy));
  for (std::size_t i = 0; i < 600; ++i) ASSERT_NE(copy.find(id(i)), nullptr) << id(i);

  TextMap<std::size_t, CollidingHash> moved = std::move(original);
  EXPECT_TRUE(uses_keyed_hash(moved));
  // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from table is fresh
  EXPECT_FALSE(uses_keyed_hash(original));
  original.try_emplace("again", 1);
  EXPECT_EQ(value_of(original, "again"), 1u);
}

// What a moved-from table holds is the point of this test.
// NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
TEST(TextMapTest, AMovedFromTableIsFresh) {
  ASSERT_COUNTING_ALLOCATIONS();
  const auto expect_fresh = [](const TextMap<std::string>& table, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(allocations_during([&] {
                EXPECT_TRUE(table.empty());
                EXPECT_EQ(table.size(), 0u);
                EXPECT_EQ(table.capacity(), 0u);
                EXPECT_EQ(table.begin(), table.end());
                EXPECT_EQ(table.find(id(3)), nullptr);
                EXPECT_EQ(groups_probed(table, id(3)), 0u) << "no storage left to search";
                EXPECT_FALSE(uses_keyed_hash(table));
              }),
              0u);
  };
  const auto full_table = [](const std::string& tag) {
    TextMap<std::string> table;
    for (std::size_t i = 0; i < 7; ++i) table.try_emplace(id(i), tag + std::string(40, '.'));
    return table;
  };

  TextMap<std::string> source = full_table("source");
  const TextMap<std::string> constructed = std::move(source);
  expect_fresh(source, "moved from by construction");
  EXPECT_EQ(constructed.size(), 7u);

  // Assigned over a full table: the source must not be left holding the target's old entries.
  source = full_table("second source");
  TextMap<std::string> target = full_table("target");
  const std::size_t released_before = deallocation_count();
  target = std::move(source);
  const std::size_t released = deallocation_count() - released_before;
  expect_fresh(source, "moved from by assignment over a full table");
  EXPECT_EQ(value_of(target, id(0)), "second source" + std::string(40, '.'));
  EXPECT_EQ(released, 1u + 7u)
      << "the target's old block and its seven values are released by the assignment";
}
// NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)

TEST(TextMapTest, ReleasingATableReleasesEveryKeyAndValue) {
  ASSERT_COUNTING_ALLOCATIONS();
  // Keys and values too long for the small-string buffer, so each owns a heap block; a table of
  // tables, so values that own tables are released too.
  const std::size_t allocations_before = allocation_count();
  const std::size_t releases_before = deallocation_count();
  {
    TextMap<TextMap<std::string>> tables;
    for (std::size_t i = 0; i < 40; ++i) {
      auto& inner = tables.try_emplace(id(i) + std::string(40, 'k')).first.value;
      for (std::size_t j = 0; j < 20; ++j) {
        inner.try_emplace(id(j) + std::string(40, 'k'), std::string(50, 'v'));
      }
    }
    ASSERT_EQ(tables.size(), 40u);
    ASSERT_GT(allocation_count() - allocations_before, 40u * 20u * 2u);
  }
  EXPECT_EQ(deallocation_count() - releases_before, allocation_count() - allocations_before)
      << "blocks allocated while the table lived and not released when it ended";
}

}  // namespace
}  // namespace text_table
