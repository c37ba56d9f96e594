#include "text/number_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

TEST(NumberText, Forms) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7, " 7"},
      {100, " 100"},
      {1999, " 1999"},
      {-5, "-5"},
      {1, " 1"},
      {1950, " 1950"},
      {9999999, " 9999999"},
      {16777216, " 1.677722E+7"},
      {10000000, " 1E+7"},
      {12345678, " 1.234568E+7"},
      {1.25f, " 1.25"},
      {0.5f, " .5"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-8"},
      {0.1f, " .1"},
      {-2.5f, "-2.5"},
      {1234567.5f, " 1234568"},
      {9999999.5f, " 1E+7"},
      {0.2f, " .2"},
      {123.456f, " 123.456"},
      {1e20f, " 1E+20"},
      {3.4028235e38f, " 3.402823E+38"},
      {1.7014118e38f, " 1.701412E+38"},
      {1e-40f, " 9.999946E-41"},
      {0.001f, " .001"},
      {1234.5678f, " 1234.568"},
      {-0.0000123f, "-.0000123"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Whole numbers have their own quick path, in both kinds of text: every
// number of up to five digits, then samples to seven, and their negatives.
TEST(NumberText, WholeNumbersAreTheirDigits) {
  Text text;
  for (long n = 1; n < 10000000; n += n < 100000 ? 1 : 997) {
    for (const long v : {n, -n}) {
      const std::string want = (v < 0 ? "-" : " ") + std::to_string(n);
      text.clear();
      text.append("x");
      append_number_text(text, static_cast<float>(v));
      ASSERT_EQ(text.view(), "x" + want);
      std::string plain = "x";
      append_number_text(plain, static_cast<float>(v));
      ASSERT_EQ(plain, "x" + want);
    }
  }
  // Beyond seven digits and with a fraction the general form is used.
  text.clear();
  append_number_text(text, 10000000);
  append_number_text(text, 0.5f);
  append_number_text(text, 0);
  append_number_text(text, -0.0f);
  append_number_text(text, 9999.5f);
  EXPECT_EQ(text.view(), " 1E+7 .5 0 0 9999.5");
}

}  // namespace
}  // namespace quorvex
