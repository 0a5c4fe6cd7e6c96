// Where a table grows: the size of its first block and of each block after it, and the insertion
// that makes each one; that growth moves every entry and destroys each old one once; and that
// reserve takes the block growth would reach, after which insertions up to it move nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "text_table/text_table.h"

namespace text_table {
namespace {

struct GrowthPoint {
  std::size_t entry;     // the insertion (1 for the first) that makes the block
  std::size_t capacity;  // the slots of that block
};

// One group of 15 slots holding 14 entries, then four groups (60 slots, 52 entries at 7/8), then
// doubling at 7/8: a table of 10 entries takes one group, and one of 100 grows twice on the way.
constexpr GrowthPoint kGrowthPoints[] = {
    {1, 15}, {15, 60}, {53, 120}, {106, 240}, {211, 480}, {421, 960}, {841, 1920},
};

TEST(TextMapGrowthTest, GrowsAtTheseInsertionsToTheseCapacities) {
  for (const bool with_values : {false, true}) {
    SCOPED_TRACE(with_values ? "TextMap<std::string>" : "TextSet");
    TextMap<std::string> map;
    TextSet set;
    std::vector<GrowthPoint> seen;
    for (std::size_t entry = 1; entry <= 1'000; ++entry) {
      const std::string key = "r-" + std::to_string(entry);
      const std::size_t before = with_values ? map.capacity() : set.capacity();
      if (with_values) {
        ASSERT_TRUE(map.try_emplace(key, key).second);
      } else {
        ASSERT_TRUE(set.insert(key));
      }
      const std::size_t after = with_values ? map.capacity() : set.capacity();
      if (after != before) seen.push_back({entry, after});
    }
    ASSERT_EQ(seen.size(), std::size(kGrowthPoints));
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].entry, kGrowthPoints[i].entry) << "growth " << i;
      EXPECT_EQ(seen[i].capacity, kGrowthPoints[i].capacity) << "growth " << i;
    }
  }
}

// A value that counts the values alive, so that a test sees each destroyed exactly once.
struct Counted {
  Counted() noexcept { ++live; }
  Counted(const Counted& /*other*/) noexcept { ++live; }
  Counted(Counted&& /*other*/) noexcept { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --live; }

  static inline std::ptrdiff_t live = 0;
};

TEST(TextMapGrowthTest, GrowthDestroysEachMovedEntryOnceAndKeepsEveryKey) {
  Counted::live = 0;
  {
    TextMap<Counted> map;
    for (std::size_t entry = 1; entry <= 1'000; ++entry) {
      ASSERT_TRUE(map.try_emplace("r-" + std::to_string(entry)).second);
      ASSERT_EQ(map.size(), entry);
      ASSERT_EQ(Counted::live, static_cast<std::ptrdiff_t>(entry))
          << "values alive after insertion " << entry << ", across the growths so far";
    }
    for (std::size_t entry = 1; entry <= 1'000; ++entry) {
      EXPECT_NE(map.find("r-" + std::to_string(entry)), nullptr) << "r-" << entry;
    }
  }
  EXPECT_EQ(Counted::live, 0) << "values left alive, or destroyed twice, once the table is gone";
}

struct ReserveCase {
  std::size_t entries;   // inserted before reserve
  std::size_t count;     // reserve's argument
  std::size_t capacity;  // the capacity after it, which kGrowthPoints give
};

constexpr ReserveCase kReserveCases[] = {
    {0, 0, 0},      {0, 1, 15},      {0, 14, 15},     {0, 15, 60},        {0, 52, 60},
    {0, 53, 120},   {0, 841, 1920},  {10, 5, 15},     {10, 14, 15},       {10, 15, 60},
    {100, 10, 120}, {100, 105, 120}, {100, 106, 240}, {100, 1'000, 1920},
};

TEST(TextMapGrowthTest, ReserveTakesTheBlockGrowthWouldReachAndInsertionsUpToItMoveNothing) {
  for (const ReserveCase& reserved : kReserveCases) {
    SCOPED_TRACE("reserve(" + std::to_string(reserved.count) + ") after " +
                 std::to_string(reserved.entries) + " entries");
    Counted::live = 0;
    {
      TextMap<Counted> map;
      for (std::size_t entry = 1; entry <= reserved.entries; ++entry) {
        map.try_emplace("r-" + std::to_string(entry));
      }
      const std::size_t capacity_before = map.capacity();
      const TextMap<Counted>::Entry* first_before = map.find("r-1");
      map.reserve(reserved.count);
      EXPECT_EQ(map.capacity(), reserved.capacity);
      EXPECT_EQ(map.size(), reserved.entries);
      EXPECT_EQ(Counted::live, static_cast<std::ptrdiff_t>(reserved.entries));
      if (capacity_before == reserved.capacity) {
        EXPECT_EQ(map.find("r-1"), first_before) << "reserve within the room moved an entry";
      }
      // Filling the reserved room moves no entry and grows nothing.
      const TextMap<Counted>::Entry* first = map.find("r-1");
      for (std::size_t entry = reserved.entries + 1; entry <= reserved.count; ++entry) {
        const TextMap<Counted>::Entry& made = map.try_emplace("r-" + std::to_string(entry)).first;
        if (first == nullptr) first = &made;
        ASSERT_EQ(map.capacity(), reserved.capacity) << "grew at insertion " << entry;
      }
      if (first != nullptr) {
        EXPECT_EQ(map.find("r-1"), first) << "filling the reserved room moved an entry";
      }
      for (std::size_t entry = 1; entry <= std::max(reserved.entries, reserved.count); ++entry) {
        EXPECT_NE(map.find("r-" + std::to_string(entry)), nullptr) << "r-" << entry;
      }
    }
    EXPECT_EQ(Counted::live, 0) << "values left alive, or destroyed twice";
  }
}

TEST(TextMapGrowthTest, ReserveOfMoreThanMemoryCanHoldThrowsAndChangesNothing) {
  TextMap<std::string> map;
  map.try_emplace("r-1", "one");
  const TextMap<std::string>::Entry* entry = map.find("r-1");
  const std::size_t capacity = map.capacity();
  EXPECT_THROW(map.reserve(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
  EXPECT_EQ(map.capacity(), capacity);
  EXPECT_EQ(map.find("r-1"), entry);
  EXPECT_EQ(map.find("r-1")->value, "one");
}

// A value whose construction throws when asked to, so that a test sees what a failed insertion
// leaves behind.
struct FailsToBuild {
  explicit FailsToBuild(bool fail) {
    if (fail) throw std::runtime_error("value not built");
  }
};

TEST(TextMapGrowthTest, AnInsertionWhoseValueThrowsLeavesTheTableAsItWas) {
  // The entries in the table before the failing insertion: none (its first block), a few (room
  // left), 14 (a full first block, so that the insertion grows the table).
  for (const std::size_t entries : {std::size_t{0}, std::size_t{5}, std::size_t{14}}) {
    SCOPED_TRACE(std::to_string(entries) + " entries before");
    TextMap<FailsToBuild> map;
    for (std::size_t entry = 1; entry <= entries; ++entry) {
      map.try_emplace("r-" + std::to_string(entry), false);
    }
    const std::size_t capacity = map.capacity();
    EXPECT_THROW(map.try_emplace("new", true), std::runtime_error);
    EXPECT_EQ(map.size(), entries);
    EXPECT_EQ(map.capacity(), capacity) << "a block taken or changed by the failed insertion";
    EXPECT_EQ(map.find("new"), nullptr);
    EXPECT_EQ(std::distance(map.begin(), map.end()), static_cast<std::ptrdiff_t>(entries));
    EXPECT_TRUE(map.try_emplace("new", false).second) << "the key cannot be inserted after all";
    EXPECT_NE(map.find("new"), nullptr);
  }
}

}  // namespace
}  // namespace text_table
