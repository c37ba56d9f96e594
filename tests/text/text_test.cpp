/*
 * Checks the limits of the string helpers: joining past kMaxTextLength gives error 15, and
 * char_text refuses codes just outside 0 to 255 with error 5.
 */
#include "text/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime_error.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

TEST(Text, JoiningStopsAtTheLengthLimit) {
  std::string text(kMaxTextLength - 1, 'x');
  append_text(text, "y");
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(testing::error_of([&] { append_text(text, "z"); }), 15);
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(join("a", std::string("b"), "c"), "abc");
}

TEST(Text, CharText) {
  EXPECT_EQ(char_text(34), "\"");
  // The length is spelled out because a plain "\0" literal would convert to an empty string.
  EXPECT_EQ(char_text(0), std::string(1, '\0'));
  EXPECT_EQ(char_text(255), "\xff");
  for (const int bad : {-1, 256}) {
    EXPECT_EQ(testing::error_of([&] { char_text(bad); }), 5);
  }
}

}  // namespace
}  // namespace quorvex
