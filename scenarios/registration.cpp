#include "scenarios/registration.h"

#include <gtest/gtest.h>

namespace scenarios {
namespace {

class ScenarioTest : public testing::Test {
 public:
  explicit ScenarioTest(void (*run)()) : run_(run) {}
  void TestBody() override { run_(); }

 private:
  void (*run_)();
};

}  // namespace

void register_with_harness(std::span<const ScenarioRecord> records) {
  for (const ScenarioRecord& record : records) {
    // GoogleTest takes ownership of the test object that the factory returns.
    testing::RegisterTest("scenarios", record.name, nullptr, nullptr, record.file, record.line,
                          [run = record.run]() -> ScenarioTest* { return new ScenarioTest(run); });
  }
}

}  // namespace scenarios
