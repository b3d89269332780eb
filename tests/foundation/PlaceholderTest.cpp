/*
 * Proves only that the test program builds, links and runs.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { SUCCEED(); }
