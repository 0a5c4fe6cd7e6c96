/*
 * Exercises the access rules of CheckedCell from one thread: which accesses may overlap, what a
 * refused one leaves behind, and what its exception reports. Inner blocks control when named
 * readers and writers close, since each stays open until its scope ends. Tests that inspect the
 * exception run the conflicting accesses through a helper that hands back a copy of it.
 */
#include "scenarios/checked_cell.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace scenarios {
namespace {

// "file:line" of a place, as a conflict's message writes it.
std::string place(const SourceLocation& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line());
}

// The ConflictingAccess that `accesses` throws, or nothing if they throw none.
template <typename Accesses>
std::optional<ConflictingAccess> conflict_of(Accesses accesses) {
  try {
    accesses();
  } catch (const ConflictingAccess& conflict) {
    // The copy outlives the handler. By now unwinding has closed the accesses that were local to
    // the callable; an exception of another type passes through and fails the test.
    return conflict;
  }
  return std::nullopt;
}

TEST(CheckedCellTest, AllowsManyReadersOrOneWriter) {
  const CheckedCell<std::string> cell("text", "start");
  {
    // Both readers are held at once, taking the open count to 2; the block must end before the
    // writer below can open.
    const auto first = cell.read();
    const auto second = cell.read();
    EXPECT_EQ(*first, "start");
    EXPECT_EQ(second->size(), 5u);
  }
  {
    const auto writer = cell.write();
    *writer = "changed";
  }
  // This reader is a temporary that closes at the end of the statement, so the set that follows
  // finds the cell free.
  EXPECT_EQ(*cell.read(), "changed");
  cell.set("replaced");
  EXPECT_EQ(*cell.read(), "replaced");
}

TEST(CheckedCellTest, ConflictingAccessThrowsAndLeavesTheCellUsable) {
  const CheckedCell<int> cell("number", 1);
  {
    const auto reader = cell.read();
    // The refused Writer throws in its constructor, so its destructor never runs; if it did, it
    // would reset the count to 0 while the reader is still open. The cast discards a nodiscard
    // result.
    EXPECT_THROW(static_cast<void>(cell.write()), ConflictingAccess);
    EXPECT_THROW(cell.set(2), ConflictingAccess);
    EXPECT_EQ(*reader, 1) << "a refused writer must not change the value";
  }
  {
    const auto writer = cell.write();
    // A refused Reader likewise must not decrement, or the writer's mark of -1 would become -2.
    EXPECT_THROW(static_cast<void>(cell.read()), ConflictingAccess);
    EXPECT_THROW(static_cast<void>(cell.write()), ConflictingAccess);
  }
  // Every access above has closed, including the refused ones.
  cell.set(3);
  EXPECT_EQ(*cell.read(), 3);
}

// The message names the cell, the refused access and its place, and the open access and its place.
TEST(CheckedCellTest, ConflictNamesTheCellAndBothPlaces) {
  // Two separate lines give two distinct places, so a message that swapped the open and the
  // refused access would not match.
  const SourceLocation open_at = SourceLocation::current();
  const SourceLocation refused_at = SourceLocation::current();
  const struct {
    const char* name;
    bool open_writes;
    bool refused_writes;
    std::string message;
  } cases[] = {
      {"write while reading", false, true,
       "conflicting access to calls: cannot write at " + place(refused_at) +
           ", it is open for reading since " + place(open_at)},
      {"read while writing", true, false,
       "conflicting access to calls: cannot read at " + place(refused_at) +
           ", it is open for writing since " + place(open_at)},
      {"write while writing", true, true,
       "conflicting access to calls: cannot write at " + place(refused_at) +
           ", it is open for writing since " + place(open_at)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cell for each case, so no case depends on how the previous one closed.
    const CheckedCell<int> cell("calls");
    const auto conflict = conflict_of([&] {
      if (c.open_writes) {
        const auto open = cell.write(open_at);
        if (c.refused_writes) static_cast<void>(cell.write(refused_at));
        if (!c.refused_writes) static_cast<void>(cell.read(refused_at));
      } else {
        const auto open = cell.read(open_at);
        // There is no read-while-reading case, because that pair does not conflict.
        static_cast<void>(cell.write(refused_at));
      }
    });
    ASSERT_TRUE(conflict.has_value()) << "no ConflictingAccess thrown";
    EXPECT_EQ(conflict->what(), c.message);
    EXPECT_EQ(place(conflict->where()), place(refused_at));
  }
}

// Without an explicit place, an access is placed at its caller, not inside the cell.
TEST(CheckedCellTest, AnAccessIsPlacedAtItsCaller) {
  const CheckedCell<int> cell("fail_global");
  // The next three statements must stay on consecutive lines: if after_read is on line N, the
  // checks expect the read at N - 1 and the refused set at N + 1. The latter also shows that set
  // passes its caller's place on to write.
  const auto reader = cell.read();
  const SourceLocation after_read = SourceLocation::current();
  const auto conflict = conflict_of([&] { cell.set(1); });
  ASSERT_TRUE(conflict.has_value()) << "no ConflictingAccess thrown";
  EXPECT_STREQ(conflict->where().file_name(), after_read.file_name());
  EXPECT_EQ(conflict->where().line(), after_read.line() + 1) << conflict->what();
  const std::string read_place =
      std::string(after_read.file_name()) + ":" + std::to_string(after_read.line() - 1);
  EXPECT_NE(std::string(conflict->what()).find("open for reading since " + read_place),
            std::string::npos)
      << conflict->what();
}

// Two readers, one closed: the cell is still open for reading, by the first reader.
TEST(CheckedCellTest, WriteIsRefusedUntilTheLastReaderCloses) {
  const CheckedCell<int> cell("calls", 1);
  const SourceLocation first_at = SourceLocation::current();
  {
    const auto first = cell.read(first_at);
    { const auto second = cell.read(); }
    // The open count has gone 1, 2, 1, so the write is still refused. The recorded place is set
    // only when the count leaves 0, which is why the second reader did not replace first_at.
    const auto conflict = conflict_of([&] { cell.set(2); });
    ASSERT_TRUE(conflict.has_value()) << "a write was allowed while a reader was open";
    EXPECT_NE(std::string(conflict->what()).find("open for reading since " + place(first_at)),
              std::string::npos)
        << conflict->what();
    EXPECT_EQ(*first, 1);
  }
  // The first reader closed with the block, bringing the count to 0, so the write now succeeds.
  cell.set(3);
  EXPECT_EQ(*cell.read(), 3);
}

}  // namespace
}  // namespace scenarios
