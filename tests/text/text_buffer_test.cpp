/*
 * Checks that text joined from parts in fixed-capacity buffers comes out byte for byte, and that a
 * join which would not fit reports an error and leaves the buffer as it was. Padded supplies words
 * with filler behind them, so bytes copied from beyond a word's end would spoil the compared
 * result. Pieces gathers parts first, can drop the latest ones again, and joins them into a buffer
 * only through append_to.
 */
#include "text/text_buffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/runtime_error.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

// A word with room to spare after it, as the vocabulary holds them.
struct Padded {
  // The '#' filler would show in a compared text if a wide copy were counted into its length. The
  // view points into storage, so the Padded must outlive it.
  explicit Padded(const std::string& word) : storage(word + std::string(kCopyWidth, '#')), size(word.size()) {}
  PaddedView view() const { return {storage.data(), size}; }
  std::string storage;
  std::size_t size;
};

TEST(TextBuffer, JoinsEveryKindOfPart) {
  const Padded shortWord("Class");
  const Padded longWord("Pyong Yang: National Socialist University Press");  // longer than one move
  Phrase other;
  other.append("of ", shortWord.view());
  const std::string plain = "plain";

  Text text;
  text.append("The ", longWord.view(), " ", other, ", ", std::string_view(plain), "");
  EXPECT_EQ(text.view(), "The Pyong Yang: National Socialist University Press of Class, plain");
  // The spare bytes a fixed-width move wrote past the end never show.
  text.append(".");
  EXPECT_EQ(text.view(), "The Pyong Yang: National Socialist University Press of Class, plain.");
  text.resize(3);
  EXPECT_EQ(text.view(), "The");
  text.resize(10);  // only ever takes back
  EXPECT_EQ(text.view(), "The");
}

TEST(TextBuffer, StopsAtItsCapacityUnchanged) {
  TextBuffer<8> text;
  text.append("1234567");
  const Padded two("ab");
  EXPECT_EQ(testing::error_of([&] { text.append(two.view()); }), err::kTextTooLong);
  // One byte is free, so "x" alone would fit; the parts count together, 7 + 2 = 9 > 8, and neither
  // is kept.
  EXPECT_EQ(testing::error_of([&] { text.append("x", "y"); }), err::kTextTooLong);
  EXPECT_EQ(testing::error_of([&] { text.append_word({'A', 'A'}, 2); }), err::kTextTooLong);
  EXPECT_EQ(text.view(), "1234567");
  text.append("8");  // exactly full
  EXPECT_EQ(text.view(), "12345678");
}

TEST(TextBuffer, AppendsTheFirstBytesOfAWord) {
  Text text;
  text.append("x");
  text.append_word({' ', '1', '9', '8', '7', 'Z', 'Z', 'Z'}, 5);
  text.append(".");
  EXPECT_EQ(text.view(), "x 1987.");
}

TEST(Pieces, JoinOnlyWhenAskedAndTakeBackParts) {
  const Padded category("Gender"), group("The Masses");
  Phrase time_part;
  time_part.append("during ", category.view());
  Pieces pieces;
  append_text(pieces, "the ", category.view(), " of ", group.view());
  const std::size_t mark = pieces.size();
  append_text(pieces, " ", time_part);
  // Back to the first four parts, so " and " follows "The Masses" directly.
  pieces.resize(mark);  // the time part taken back
  append_text(pieces, " and ", time_part);

  Text text;
  text.append("[");
  pieces.append_to(text);
  EXPECT_EQ(text.view(), "[the Gender of The Masses and during Gender");

  pieces.clear();
  append_text(pieces, "x");
  text.clear();
  pieces.append_to(text);
  EXPECT_EQ(text.view(), "x");
}

TEST(Pieces, LimitsAreErrors) {
  Pieces pieces;
  const Padded word("w");
  for (std::size_t i = 0; i < Pieces::kCapacity; ++i) pieces.add(word.view());
  EXPECT_EQ(testing::error_of([&] { pieces.add(word.view()); }), err::kInternalError);

  Pieces literals;
  for (std::size_t i = 0; i < Pieces::kCapacity; ++i) literals.add("abcd");
  EXPECT_EQ(testing::error_of([&] { literals.add("e"); }), err::kInternalError);
  // The size counts parts, not bytes: two times "abcd" remain, 8 bytes, before "xy" is added.
  literals.resize(2);  // the room of the parts taken back is theirs again
  literals.add("xy");
  Text joined;
  literals.append_to(joined);
  EXPECT_EQ(joined.view(), "abcdabcdxy");

  TextBuffer<4> small;
  small.append("ab");
  Pieces three;
  // "c" and "d" would just fill the 4 bytes, but 2 + 3 = 5, so not even those two may be left
  // behind.
  append_text(three, "c", "d", "e");
  EXPECT_EQ(testing::error_of([&] { three.append_to(small); }), err::kTextTooLong);
  EXPECT_EQ(small.view(), "ab");
}

}  // namespace
}  // namespace quorvex
