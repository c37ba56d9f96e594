/*
 * Pins down how singles are written as text, how typed text is read as a number, and how text is
 * joined and made from character codes. Parsing works in long double and never fails on the
 * malformed lines tried here; the range check comes later, when to_single narrows the value.
 * Failures are RuntimeErrors told apart by number: 6 for overflow, 15 for text too long, 5 for a
 * bad character code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/error_stop.hpp"
#include "runtime/number_text.hpp"
#include "runtime/text.hpp"

namespace quorvex {
namespace {

TEST(NumberText, Forms) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},          {-0.0f, " 0"},         {7, " 7"},
      {100, " 100"},         {1999, " 1999"},       {-5, "-5"},
      {1, " 1"},             {1950, " 1950"},       {9999999, " 9999999"},
      {16777216, " 1.677722E+7"}, {10000000, " 1E+7"}, {12345678, " 1.234568E+7"},
      {1.25f, " 1.25"},      {0.5f, " .5"},         {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-8"}, {0.1f, " .1"},        {-2.5f, "-2.5"},
      {1234567.5f, " 1234568"}, {9999999.5f, " 1E+7"}, {0.2f, " .2"},
      {123.456f, " 123.456"}, {1e20f, " 1E+20"},    {3.4028235e38f, " 3.402823E+38"},
      {1.7014118e38f, " 1.701412E+38"}, {1e-40f, " 9.999946E-41"}, {0.001f, " .001"},
      {1234.5678f, " 1234.568"}, {-0.0000123f, "-.0000123"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// Reading stops at the first character that does not fit, so "12abc" is 12 and " 5" is 0. Prefixed
// numbers behave as signed 16-bit values: &HFFFF is -1. A bare & means octal, so &17 is 15 and &8
// has no digit to read.
TEST(ParseNumber, Answers) {
  const struct {
    const char* line;
    long double value;
  } cases[] = {
      {"12", 12},        {"12abc", 12},     {"abc", 0},         {"", 0},         {"2.5", 2.5L},
      {"1e3", 1000},     {"1E3", 1000},     {"1d3", 1000},      {"1D-2", 0.01L}, {"&H10", 16},
      {"&h1f", 31},      {"&HFFFF", -1},    {"&H10000", 0},     {"&B101", 5},    {"&O17", 15},
      {"&Q17", 15},      {"&17", 15},       {"&", 0},           {"&Hxyz", 0},    {"&8", 0},
      {"1.2.3", 1.2L},   {"+5", 5},         {"-5", -5},         {".5", 0.5L},    {"007", 7},
      {"0.00012", 0.00012L}, {"3.5xyz", 3.5L}, {"1E", 1},       {"1E+", 1},      {" 5", 0},
      {"1E5000", 0x1p127L}, {"1E-5000", 0}, {"-1E5000", 0x1p127L}, {"1E99999", 0x1p127L},
      {"123456789012345678999", 123456789012345678000.0L},
  };
  for (const auto& c : cases) {
    const long double v = parse_number(c.line, 0).value;
    EXPECT_EQ(v, c.value) << "'" << c.line << "' read as " << static_cast<double>(v);
  }
}

// Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
TEST(ParseNumber, SignedZeroAndPrecision) {
  EXPECT_TRUE(std::signbit(parse_number("-", 0).value));
  EXPECT_TRUE(std::signbit(parse_number("-0", 0).value));
  EXPECT_TRUE(std::signbit(parse_number("-abc", 0).value));
  EXPECT_FALSE(std::signbit(parse_number("0", 0).value));
  // 18 significant digits are used exactly; a 19th only moves the point.
  EXPECT_EQ(parse_number("1234567890123456789", 0).value, 1234567890123456780.0L);
  EXPECT_EQ(parse_number("0.1", 0).value, 1.0L / 10);
  // Exponents are capped at 9999: a huge one still reads as 2^127.
  EXPECT_EQ(parse_number("1E+0000000000000000000000005", 0).value, 100000);
  // 0.1E4933 is 10^4932 and already counts as too large, while a tenth of it does not.
  EXPECT_EQ(parse_number("0.1E4933", 0).value, 0x1p127L);
  EXPECT_NE(parse_number("0.1E4932", 0).value, 0x1p127L);
}

TEST(ParseNumber, StartsWhereToldAndReportsItsEnd) {
  const auto r = parse_number("xx-2.5e1rest", 2);
  EXPECT_EQ(r.value, -25);
  // The end is an index into the whole line, not a length from the start: the "r" of "rest" is at
  // 8.
  EXPECT_EQ(r.end, 8u);
}

TEST(ToSingle, RoundsAndOverflowsAtTheRangeEnd) {
  EXPECT_EQ(to_single(0.1L), 0.1f);
  EXPECT_EQ(to_single(0x1p127L), 0x1p127f);
  EXPECT_EQ(to_single(parse_number("3.4028235E38", 0).value), std::numeric_limits<float>::max());
  // Just below the midpoint to 2^128 still rounds to the largest single.
  EXPECT_EQ(to_single(0x1p128L - 0x1p103L - 0x1p80L), std::numeric_limits<float>::max());
  // 1E5000 would not do here: it reads as 2^127, which fits a single and raises nothing.
  for (const char* line : {"1E39", "-1E39", "3.5E38"}) {
    try {
      to_single(parse_number(line, 0).value);
      ADD_FAILURE() << line << " did not overflow";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 6) << line;
    }
  }
}

TEST(Text, JoiningStopsAtTheLengthLimit) {
  // One short of the limit, so the first append fills the text exactly and the second must fail.
  std::string text(kMaxTextLength - 1, 'x');
  append_text(text, "y");
  EXPECT_EQ(text.size(), kMaxTextLength);
  try {
    append_text(text, "z");
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 15);
  }
  // The failed append must leave the text as it was.
  EXPECT_EQ(text.size(), kMaxTextLength);
  EXPECT_EQ(join("a", std::string("b"), "c"), "abc");
}

TEST(Text, CharText) {
  EXPECT_EQ(char_text(34), "\"");
  // Built by count, since the literal "\0" would convert to an empty string.
  EXPECT_EQ(char_text(0), std::string(1, '\0'));
  EXPECT_EQ(char_text(255), "\xff");
  for (const int bad : {-1, 256}) {
    try {
      char_text(bad);
      ADD_FAILURE();
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
}

}  // namespace
}  // namespace quorvex
