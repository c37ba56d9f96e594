/*
 * Pins down how typed answers become numbers and texts: leading blanks are skipped, a number ends
 * at the first character that cannot continue it, and quotes protect a comma.
 */
#include "console/answer_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support.hpp"

namespace quorvex {
namespace {

TEST(AnswerReaders, Numbers) {
  const struct {
    const char* answer;
    float value;
  } cases[] = {{"  12", 12}, {"12abc", 12},   {"abc", 0},  {"", 0},     {"2.5", 2.5f}, {"1e3", 1000},
               {"&H10", 16}, {"1.2.3", 1.2f}, {"\t 7", 7}, {"\n 8", 8}, {"0.1", 0.1f}};
  for (const auto& c : cases) EXPECT_EQ(read_number_answer(c.answer), c.value) << c.answer;
  // A lone minus gives negative zero, which a comparison with 0 would not tell from plain zero.
  EXPECT_TRUE(std::signbit(read_number_answer("-")));
  // Beyond the largest float, about 3.4E38, so overflow.
  EXPECT_EQ(testing::error_of([] { read_number_answer("1E39"); }), 6);
}

TEST(AnswerReaders, Texts) {
  const struct {
    const char* answer;
    const char* text;
  } cases[] = {{"  out", "out"}, {"\"a,b\" c", "a,b"}, {"\"open", "open"},
               {"out,1", "out"}, {"   ", ""},          {"out  ", "out  "},
               {"", ""},         {"  \"x\"", "x"},     {"/tmp/A b", "/tmp/A b"}};
  for (const auto& c : cases) EXPECT_EQ(read_text_answer(c.answer), c.text) << c.answer;
}

TEST(AnswerReaders, BlanksAreSpaceTabAndLineFeed) {
  EXPECT_EQ(skip_blanks(" \t\nx"), 3u);
  EXPECT_EQ(skip_blanks("\rx"), 0u);  // a carriage return is not a blank
  // The result is an index into the whole text, not a count of blanks.
  EXPECT_EQ(skip_blanks("ab  ", 2), 4u);
}

}  // namespace
}  // namespace quorvex
