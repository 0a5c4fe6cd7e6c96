// Three empty tests under the same GoogleTest harness: the floor for a run of the check executable.
#include <gtest/gtest.h>

TEST(Empty, First) {}
TEST(Empty, Second) {}
TEST(Empty, Third) {}
