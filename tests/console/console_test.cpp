#include "console/console.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime_error.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::row_of;
using testing::ScriptedKeys;

struct ConsoleTest : ::testing::Test {
  Screen screen;
  ScriptedKeys keys;
  // Declared after the screen and the keys, since members are built in order of declaration and
  // the console is made from both.
  Console console{screen, keys};
  void SetUp() override { console.clear_screen(); }
  // Moves the cursor to the given column of row 1.
  void at_column(int column) { screen.place(std::string(static_cast<std::size_t>(column - 1), '.')); }
};

TEST_F(ConsoleTest, FullRowsAndTheLineEnd) {
  // With 80 characters the pending wrap leads to row 2 and the line end to row 3, so row 2 stays
  // empty. With 81 the last one already stands on row 2, and the line end leads to row 3 too.
  const struct {
    std::size_t length;
    int row_after_end_line;
    const char* second_row;
  } cases[] = {{79, 2, ""},
               {80, 3, ""},
               {81, 3, "x"},
               {160, 4, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}};
  for (const auto& c : cases) {
    console.clear_screen();
    console.print_text(std::string(c.length, 'x'));
    console.end_line();
    EXPECT_EQ(screen.row(), c.row_after_end_line) << c.length;
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(row_of(screen, 2), c.second_row) << c.length;
  }
}

TEST_F(ConsoleTest, LineEndCheckBeforeAText) {
  // The 59 dots leave columns 60 to 80, 21 cells: 30 characters move down whole, 100 split into 21
  // and 79, and 21 stay on the row.
  at_column(60);
  console.print_text(std::string(30, 'a'));  // does not fit, would fit a row: new row first
  EXPECT_EQ(row_of(screen, 1), std::string(59, '.'));
  EXPECT_EQ(row_of(screen, 2), std::string(30, 'a'));

  console.clear_screen();
  at_column(60);
  console.print_text(std::string(100, 'b'));  // longer than a row: straight on
  EXPECT_EQ(row_of(screen, 1), std::string(59, '.') + std::string(21, 'b'));
  EXPECT_EQ(row_of(screen, 2), std::string(79, 'b'));

  console.clear_screen();
  at_column(60);
  console.print_text(std::string(21, 'c'));  // exactly fits
  EXPECT_EQ(row_of(screen, 1), std::string(59, '.') + std::string(21, 'c'));
}

TEST_F(ConsoleTest, WindowScrollsAndRowTwentyFiveStaysBlank) {
  for (int i = 1; i <= 30; ++i) {
    console.print_text("line " + std::to_string(i));
    console.end_line();
  }
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(row_of(screen, 1), "line 8");
  EXPECT_EQ(row_of(screen, 23), "line 30");
  EXPECT_EQ(row_of(screen, 24), "");
  EXPECT_EQ(row_of(screen, 25), "");
}

TEST_F(ConsoleTest, DeferredWrapOnTheLastRow) {
  // 23 line ends take the cursor from row 1 to row 24, the last row that scrolls.
  for (int i = 1; i < 24; ++i) console.end_line();
  console.print_text("top");
  console.end_line();  // scrolls: "top" on row 23, cursor on row 24
  console.print_text(std::string(80, 'z'));
  EXPECT_TRUE(screen.wrap_pending());
  EXPECT_EQ(row_of(screen, 23), "top");  // no scroll yet
  EXPECT_EQ(row_of(screen, 24), std::string(80, 'z'));
  console.print_text("next");  // the pending wrap scrolls first; a row-wide text fits
  EXPECT_EQ(row_of(screen, 22), "top");
  EXPECT_EQ(row_of(screen, 23), std::string(80, 'z'));
  EXPECT_EQ(row_of(screen, 24), "next");

  // "next" and 76 more make 80. The wrap and the line end then scroll once each, which lifts the
  // row from 24 to 22.
  console.print_text(std::string(76, 'y'));  // fills row 24 exactly
  console.end_line();                        // pending wrap, then the line end: an empty row
  EXPECT_EQ(row_of(screen, 22), "next" + std::string(76, 'y'));
  EXPECT_EQ(row_of(screen, 23), "");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(row_of(screen, 25), "");
}

TEST_F(ConsoleTest, TypingAfterThePrompt) {
  keys.type("5\n");
  EXPECT_EQ(console.prompt_number("Number of references?"), 5.0f);
  EXPECT_EQ(row_of(screen, 1), "Number of references?5");
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ConsoleTest, LineEditorKeys) {
  const struct {
    const char* name;
    std::vector<int> keys;
    // A std::string, not a C string, so that the zero byte in the middle of a case does not cut
    // off what follows it.
    std::string line;
    std::string row;
  } cases[] = {
      {"backspace", {'a', 'b', key::kBackspace, 'c', key::kEnter}, "ac", "ac"},
      {"left arrow", {'a', 'b', key::kLeft, key::kEnter}, "a", "a"},
      {"backspace on empty is ignored", {key::kBackspace, 'x', key::kEnter}, "x", "x"},
      {"escape erases all", {'a', 'b', 'c', key::kEscape, 'd', key::kEnter}, "d", "d"},
      {"a key without a character stores 0",
       {'a', key::kNoCharacter, 'b', key::kEnter},
       std::string("a\0b", 3),
       std::string("a\0b", 3)},
      {"end of input ends a started line", {'4', '2'}, "42", "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear_screen();
    ScriptedKeys k;
    for (const int key : c.keys) k.press(key);
    // Each case has its own keys, so none left over from one case can reach the next; only the
    // screen is shared.
    Console editor(screen, k);
    EXPECT_EQ(editor.read_line(), c.line);
    EXPECT_EQ(row_of(screen, 1), c.row);
  }
}

TEST_F(ConsoleTest, BackspaceCrossesRowsButNeverBeforeTheTopLeft) {
  at_column(80);  // cursor on column 80 of row 1
  // The "a" fills column 80 and the "b" goes to row 2, so the two Backspaces have to come back
  // over the row's edge.
  keys.type("ab");
  keys.press(key::kBackspace);
  keys.press(key::kBackspace);
  keys.press(key::kEnter);
  EXPECT_EQ(console.read_line(), "");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 80);
  EXPECT_EQ(row_of(screen, 1), std::string(79, '.'));
  EXPECT_EQ(row_of(screen, 2), "");

  console.clear_screen();
  screen.place("q");
  screen.erase_back();
  screen.erase_back();  // already at row 1 column 1
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(ConsoleTest, TheLineHoldsAtMost255Characters) {
  // One key more than the line holds, so the last press must leave no trace in the line.
  for (int i = 0; i < 256; ++i) keys.press('a' + i % 26);
  keys.press(key::kBackspace);
  keys.press('!');
  keys.press(key::kEnter);
  const std::string line = console.read_line();
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.back(), '!');  // the 256th was dropped, Backspace removed the 255th
  // The 254th character, just before the replaced one: it shows that Backspace took a single
  // character.
  EXPECT_EQ(line[253], 'a' + 253 % 26);
  // 255 characters shown from column 1: rows 1 to 3 full, 15 on row 4.
  EXPECT_EQ(row_of(screen, 4).size(), 15u);
  EXPECT_EQ(row_of(screen, 4).back(), '!');
}

TEST_F(ConsoleTest, EndOfInputWithNothingTypedIsError62) {
  // No key is scripted here. Once a character has been typed, the end of input ends the line
  // instead, as the "42" case of LineEditorKeys shows.
  EXPECT_EQ(testing::error_of([&] { console.read_line(); }), 62);
}

// The prompts read their answers with the readers (tested on their own).
TEST_F(ConsoleTest, PromptsReadTheirAnswers) {
  ScriptedKeys number;
  number.type("  12abc\n");
  EXPECT_EQ(Console(screen, number).prompt_number("?"), 12);
  ScriptedKeys text;
  text.type("  \"a,b\" c\n");
  EXPECT_EQ(Console(screen, text).prompt_text("Name?"), "a,b");
  ScriptedKeys huge;
  huge.type("1E39\n");
  // The reader's overflow error passes out through the prompt, which does not ask again.
  EXPECT_EQ(testing::error_of([&] { Console(screen, huge).prompt_number("?"); }), 6);
}

// Entries counted instead of placed, where later ones write over every
// line the model keeps, leave it exactly as placing every one: its kept
// lines, its cursor, a deferred wrap. Lengths of whole rows (an empty line
// more), of one cell, and long ones; and nothing is skipped from anywhere
// but column 1 of row 24.
TEST(ConsoleSkip, EntriesCountedLeaveTheModelAsPlacingThemAll) {
  std::uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  std::vector<std::size_t> lengths;
  for (int i = 0; i < 900; ++i) {
    const std::uint32_t r = next() >> 16;
    lengths.push_back(r % 7 == 0 ? 80 * (1 + r % 4) : r % 11 == 0 ? 1 : 1 + r % 390);
  }
  const auto entry = [](std::size_t i, std::size_t length) {
    std::string text(length, static_cast<char>('a' + i % 26));
    text[0] = '"';
    return text;
  };
  const auto show = [&](Console& console, std::size_t i) {
    console.end_line();
    console.print_text(entry(i, lengths[i]));
    console.end_line();
  };
  // Two lines each, the last 512 entries taking the kept lines exactly;
  // from past the first 1,024 lines, every slot of the model written.
  const std::vector<std::size_t> short_ones(2000, 1);
  const std::vector<std::size_t> random_ones = lengths;
  for (const auto& [pattern, batch_start] :
       {std::pair{&random_ones, std::size_t{0}}, std::pair{&random_ones, std::size_t{40}},
        std::pair{&short_ones, std::size_t{600}}}) {
    lengths = *pattern;
    SCOPED_TRACE(::testing::Message() << batch_start << (pattern == &short_ones ? " one cell each" : ""));
    Screen placed, counted;
    testing::ScriptedKeys no_keys;
    Console all(placed, no_keys), some(counted, no_keys);
    for (Console* c : {&all, &some}) {
      c->clear_screen();
      c->print_text("Random Number Seed? 42");
    }
    for (std::size_t i = 0; i < batch_start; ++i) show(all, i), show(some, i);
    for (std::size_t i = batch_start; i < lengths.size(); ++i) show(all, i);
    // The batch's last entries that take the kept lines, placed; the
    // ones before them counted.
    std::size_t first = lengths.size();
    std::uint64_t after = 0;
    while (after < Screen::kKeptLines) after += Console::entry_lines(lengths[--first]);
    std::uint64_t skipped = 0;
    for (std::size_t i = batch_start; i < first; ++i) skipped += Console::entry_lines(lengths[i]);
    // At the start the cursor stands after the seed: nothing can be counted.
    ASSERT_EQ(some.skip_lines(skipped), batch_start != 0);
    for (std::size_t i = batch_start == 0 ? 0 : first; i < lengths.size(); ++i) show(some, i);
    ASSERT_EQ(counted.top_line(), placed.top_line());
    EXPECT_EQ(counted.row(), placed.row());
    EXPECT_EQ(counted.column(), placed.column());
    EXPECT_EQ(counted.wrap_pending(), placed.wrap_pending());
    for (std::uint64_t line = placed.top_line() + Screen::kWindowRows - Screen::kKeptLines;
         line < placed.top_line() + Screen::kWindowRows; ++line) {
      ASSERT_TRUE(placed.keeps(line));
      ASSERT_EQ(counted.line_text(line), placed.line_text(line)) << line;
      ASSERT_EQ(counted.line_content(line), placed.line_content(line)) << line;
    }
    EXPECT_EQ(counted.row_text(25), placed.row_text(25));
  }
}

}  // namespace
}  // namespace quorvex
