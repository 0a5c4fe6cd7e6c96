#include "scenarios/registration.h"

#include <gtest/gtest.h>

#include "scenarios/checked_cell.h"

namespace scenarios {
namespace {

class ScenarioTest : public testing::Test {
 public:
  explicit ScenarioTest(const ScenarioRecord& record) : record_(record) {}
  void TestBody() override { run_scenario(record_); }

 private:
  ScenarioRecord record_;
};

}  // namespace

void run_scenario(const ScenarioRecord& record) {
  try {
    record.run();
  } catch (const ConflictingAccess& conflict) {
    // Left to the harness, the exception would be reported at "unknown file" with its message only.
    GTEST_FAIL_AT(conflict.where().file_name(), static_cast<int>(conflict.where().line()))
        << conflict.what();
  }
}

void register_with_harness(std::span<const ScenarioRecord> records) {
  for (const ScenarioRecord& record : records) {
    // GoogleTest takes ownership of the test object that the factory returns.
    testing::RegisterTest(kSuiteName, record.name, nullptr, nullptr, record.file, record.line,
                          [record]() -> ScenarioTest* { return new ScenarioTest(record); });
  }
}

}  // namespace scenarios
