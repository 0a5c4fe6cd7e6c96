// A test that fails after printing GoogleTest's skip mark, for CTest to report failed: it is
// registered as a test that must fail (testing/CMakeLists.txt), so it passes only when CTest
// counts it failed, and a run in which CTest reported it skipped fails where .ci/run looks for
// unexpected skips.
#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(SkipMarkProbe, PrintsTheSkipMarkAndFails) {
  std::cout << "[  SKIPPED ] as if GoogleTest had skipped this test\n";
  ADD_FAILURE() << "a test that fails is never skipped, whatever it printed";
}

}  // namespace
