// Where a table grows: the size of its first block and of each block after it, and the insertion
// that makes each one; and that growth moves every entry and destroys each old one once.
#include <gtest/gtest.h>

#include <cstddef>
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

}  // namespace
}  // namespace text_table
