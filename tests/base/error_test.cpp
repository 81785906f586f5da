/*
 * base::describe gives kind and message; std::runtime_error shows as Exception.
 */
#include <gtest/gtest.h>

#include "base/error.hpp"

TEST(Error, DescribeNamesKindAndMessage) {
  EXPECT_EQ(base::describe(base::IOError("disk full")), "IOError: disk full");
  EXPECT_EQ(base::describe(std::runtime_error("x")), "Exception: x");
}
