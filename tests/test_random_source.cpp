/*
 * Checks that a source built from 0 first advances to 0.
 */
#include <gtest/gtest.h>
#include "runtime/random_source.hpp"
TEST(RandomSource, Placeholder) { quorvex::RandomSource r(0); EXPECT_EQ(r.advance(), 0u); }
