#include "scenarios/checked_cell.h"

#include <gtest/gtest.h>

#include <string>

namespace scenarios {
namespace {

TEST(CheckedCellTest, AllowsManyReadersOrOneWriter) {
  const CheckedCell<std::string> cell("start");
  {
    const auto first = cell.read();
    const auto second = cell.read();
    EXPECT_EQ(*first, "start");
    EXPECT_EQ(second->size(), 5u);
  }
  {
    const auto writer = cell.write();
    *writer = "changed";
  }
  cell.set("replaced");
  EXPECT_EQ(*cell.read(), "replaced");
}

TEST(CheckedCellTest, ConflictingAccessThrowsAndLeavesTheCellUsable) {
  const CheckedCell<int> cell(1);
  {
    const auto reader = cell.read();
    EXPECT_THROW(cell.write(), ConflictingAccess);
    EXPECT_THROW(cell.set(2), ConflictingAccess);
    EXPECT_EQ(*reader, 1) << "a refused writer must not change the value";
  }
  {
    const auto writer = cell.write();
    EXPECT_THROW(cell.read(), ConflictingAccess);
    EXPECT_THROW(cell.write(), ConflictingAccess);
  }
  // Every access above has closed, including the refused ones.
  cell.set(3);
  EXPECT_EQ(*cell.read(), 3);
}

TEST(CheckedCellTest, ConflictMessageSaysWhatWasOpen) {
  const CheckedCell<int> cell;
  const auto reader = cell.read();
  try {
    cell.write();
    FAIL() << "no ConflictingAccess thrown";
  } catch (const ConflictingAccess& conflict) {
    EXPECT_STREQ(conflict.what(),
                 "conflicting access: cannot write a value that is open for reading");
  }
}

}  // namespace
}  // namespace scenarios
