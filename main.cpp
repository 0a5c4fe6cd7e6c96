// The dashboard refresh check: runs the registered scenarios under the GoogleTest harness, which
// reads its own command-line options, prints a line per scenario and a summary, and exits with 0
// only when every scenario passed.
#include <gtest/gtest.h>

#include "scenarios/registration.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  scenarios::register_with_harness(scenarios::registered_scenarios());
  return RUN_ALL_TESTS();
}
