#include "terminal/vt_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support.hpp"
#include "terminal/line_display.hpp"
#include "text/cp437.hpp"

namespace quorvex {
namespace {

using testing::Shown;

// The code page 437 byte of the UTF-8 character at `i`, which moves past it.
int next_cell(std::string_view out, std::size_t& i) {
  const auto c = static_cast<unsigned char>(out[i]);
  const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
  char32_t code = length == 1 ? c : c & (0x7f >> length);
  for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(out[i + k]) & 0x3f);
  i += static_cast<std::size_t>(length);
  return code == U' ' ? ' ' : cp437_code_of(code);
}

// An 80x25 terminal as the display takes it: autowrap off, rows 1 to 24 the
// scrolling region, and a scrollback of the rows that leave its top.
// Cells the terminal's erase made (a clear, a row scrolled in) are kErased.
// With `bce` the erase paints in the current colours (grey on black): its
// cells are blanks like any other.
struct Terminal {
  static constexpr int kErased = -1;
  std::array<std::array<int, 80>, 25> cells;
  std::vector<std::string> scrollback;
  int row = 1, column = 1;
  bool bce = false;
  bool onlcr = false;  // the line adds a CR to each line feed
  bool cursor_shown = true;
  explicit Terminal(bool erase_paints = false, bool newline_returns = false)
      : bce(erase_paints), onlcr(newline_returns) {
    for (auto& r : cells) r.fill(kErased);
  }
  int erased() const { return bce ? ' ' : kErased; }
  void scroll() {
    std::string top;
    for (const int c : cells[0]) top += c == kErased ? ' ' : static_cast<char>(c);
    scrollback.push_back(top);
    for (int r = 0; r < 23; ++r) cells[r] = cells[r + 1];
    cells[23].fill(erased());
  }
  void apply(std::string_view out) {
    for (std::size_t i = 0; i < out.size();) {
      const char c = out[i];
      if (c == '\x1b' && out[i + 1] == 'D') {
        if (row == 24)
          scroll();
        else
          ++row;
        i += 2;
      } else if (c == '\x1b' && out[i + 1] == '[') {
        std::size_t end = out.find_first_of("HJmKlh", i);
        ASSERT_NE(end, std::string_view::npos) << "an unknown sequence";
        const std::string args(out.substr(i + 2, end - i - 2));
        if (out[end] == 'H') {
          const std::size_t semicolon = args.find(';');
          row = args.empty() ? 1 : std::stoi(args.substr(0, semicolon));
          column = args.empty() ? 1 : std::stoi(args.substr(semicolon + 1));
        } else if (out[end] == 'J') {
          for (auto& r : cells) r.fill(erased());
        } else if (out[end] == 'K') {
          std::fill(cells[row - 1].begin() + (column - 1), cells[row - 1].end(), erased());
        } else if (args == "?25" && (out[end] == 'l' || out[end] == 'h')) {
          EXPECT_NE(cursor_shown, out[end] == 'h') << "the cursor hidden or shown twice";
          cursor_shown = out[end] == 'h';
        }
        i = end + 1;
      } else if (c == '\r') {
        column = 1, ++i;
      } else if (c == '\n') {
        // A line feed at the region's bottom scrolls it, as an index does.
        if (row == 24)
          scroll();
        else
          ++row;
        if (onlcr) column = 1;
        ++i;
      } else if (c == '\b') {
        if (column > 1) --column;
        ++i;
      } else {
        cells[row - 1][column - 1] = next_cell(out, i);
        if (column < 80) ++column;
      }
    }
  }
  // Fails where the terminal differs from the model, or shows the erase's colours.
  void expect_shows(const Screen& screen) const {
    for (int r = 1; r <= 25; ++r) {
      std::string shown;
      for (const int c : cells[r - 1]) {
        EXPECT_NE(c, kErased) << "row " << r << " left to the terminal's erase";
        shown += static_cast<char>(c);
      }
      EXPECT_EQ(shown, screen.row_text(r)) << "row " << r;
    }
    EXPECT_EQ(row, screen.row());
    EXPECT_EQ(column, screen.column());
    EXPECT_TRUE(cursor_shown);
  }
};

// Entries as the program shows them, of lengths that wrap differently.
void show_entries(Console& console, int count, int first = 0) {
  for (int i = first; i < first + count; ++i) {
    console.end_line();
    console.print_text("Entry " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i * 37 % 170), 'e'));
    console.end_line();
  }
}

TEST(VtDisplay, FramesBringTheTerminalToTheModelWithEveryRowInItsScrollback) {
  // Frames after this many entries: each is sent in full.
  for (const int per_frame : {1, 3, 40, 200}) {
    SCOPED_TRACE(per_frame);
    Shown<VtDisplay> shown;
    testing::ScriptedKeys no_keys;
    Console console(shown.screen, no_keys);
    console.print_text("Pr\x82s\r\x01");  // glyphs, never moves
    shown.display.frame();
    for (int i = 0; i < 400; i += per_frame) {
      show_entries(console, per_frame, i);
      shown.display.frame();
    }
    Terminal terminal;
    terminal.apply(shown.output());
    terminal.expect_shows(shown.screen);
    const std::uint64_t scrolled = shown.screen.top_line();
    ASSERT_EQ(terminal.scrollback.size(), scrolled);
    for (std::uint64_t line = scrolled - 100; line < scrolled; ++line)
      EXPECT_EQ(terminal.scrollback[line], shown.screen.line_text(line)) << line;
    EXPECT_EQ(terminal.scrollback[0].substr(0, 7), "Pr\x82s\r\x01 ");
  }
}

TEST(VtDisplay, AFrameAfterMoreThanItSendsInFullBringsOnlyTheScreen) {
  Shown<VtDisplay> shown;
  testing::ScriptedKeys no_keys;
  Console console(shown.screen, no_keys);
  show_entries(console, 50);
  shown.display.frame();
  const std::size_t before = shown.display.bytes_written();
  show_entries(console, 1000, 50);  // some 250 KB of rows
  console.print_text("typed");
  shown.display.frame();
  EXPECT_LT(shown.display.bytes_written() - before, 25 * 80 + 25 * 10u);  // a screenful and its moves
  show_entries(console, 3, 1050);                                         // in full again from here
  shown.display.frame();
  Terminal terminal;
  terminal.apply(shown.output());
  terminal.expect_shows(shown.screen);
}

TEST(VtDisplay, AFrameSendsOnlyWhatChangedAndARepaintAll) {
  Shown<VtDisplay> shown;
  testing::ScriptedKeys keys;
  keys.type("ab\x08");
  Console console(shown.screen, keys);
  console.print_text("Seed? ");
  shown.display.frame();
  std::size_t before = shown.display.bytes_written();
  shown.display.frame();
  EXPECT_EQ(shown.display.bytes_written(), before);  // nothing changed: nothing sent
  shown.screen.place("ab");
  shown.screen.erase_back();
  shown.display.frame();
  EXPECT_LE(shown.display.bytes_written() - before, 12u);
  before = shown.display.bytes_written();
  shown.display.repaint();
  shown.display.frame();
  EXPECT_GE(shown.display.bytes_written() - before, 25 * 80u);
  Terminal terminal;
  terminal.apply(shown.output());
  terminal.expect_shows(shown.screen);
}

// The scrollback keeps the session as a terminal would: what was shown
// before a long run whole, one cut, then the run's last rows whole and in
// order right above the screen, nothing twice; a run whose rows fit the
// model's kept lines leaves every row, with or without frames between.
TEST(VtDisplay, TheScrollbackHoldsTheSessionWithAtMostOneCut) {
  struct Case {
    int entries;    // shown after the dialogue
    int per_frame;  // entries between frames during the run; 0: none
    bool bce;
    bool newline_returns;
  };
  std::vector<Case> cases = {{250, 0, false, false},  {250, 0, true, true},     {330, 7, false, true},
                             {3000, 0, false, false}, {3000, 400, false, true}, {3000, 400, true, false},
                             {5000, 1, false, false}, {5000, 1, true, true}};
  // Just past what the model keeps: the last rows to send and those
  // shown before the run are close.
  for (int entries = 360; entries <= 400; ++entries) cases.push_back({entries, 0, false, entries % 2 == 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries, " << c.per_frame << " a frame, bce " << c.bce
                                      << ", line feeds return " << c.newline_returns);
    Screen screen;
    screen.clear();
    std::string out;
    testing::ScriptedKeys no_keys;
    Console console(screen, no_keys);
    std::FILE* file = std::tmpfile();
    VtDisplay display(screen, ::fileno(file), nullptr, {c.bce, c.newline_returns});
    for (int i = 0; i < 30; ++i) {  // the dialogue: more than a screenful, every row sent
      console.print_text("dialogue " + std::to_string(i));
      console.end_line();
      display.frame(true);
    }
    // Every row shown before the run, those on the screen too.
    const std::uint64_t run_start = screen.cursor_line();
    // Every line once it has scrolled off (it changes no more), which the
    // model will not keep.
    std::vector<std::string> session;
    const auto record = [&] {
      while (session.size() < screen.top_line()) session.emplace_back(screen.line_text(session.size()));
    };
    record();
    for (int i = 0; i < c.entries; ++i) {
      show_entries(console, 1, i);
      record();
      if (c.per_frame != 0 && i % c.per_frame == 0) display.frame(false);
    }
    display.frame(true);  // the end
    ::lseek(::fileno(file), 0, SEEK_SET);
    Terminal terminal(c.bce, c.newline_returns);
    terminal.apply(testing::drain(::fileno(file)));
    std::fclose(file);
    terminal.expect_shows(screen);
    const std::uint64_t target = screen.top_line();
    const std::vector<std::string>& back = terminal.scrollback;
    // Every row of the session before the run, in order, from the top.
    ASSERT_GE(back.size(), run_start);
    for (std::uint64_t line = 0; line < run_start; ++line) ASSERT_EQ(back[line], session[line]) << line;
    if (target + Screen::kWindowRows <= Screen::kKeptLines) {
      ASSERT_EQ(back.size(), target);  // every row, no cut
      for (std::uint64_t line = run_start; line < target; ++line) EXPECT_EQ(back[line], session[line]);
      continue;
    }
    // The last 1,000 rows, whole and in order, above the screen; before
    // them the rows of one stretch from the start, in order: one cut.
    ASSERT_GE(back.size(), VtDisplay::kSettleRows);
    const std::size_t tail = back.size() - VtDisplay::kSettleRows;
    ASSERT_LE(tail, target - VtDisplay::kSettleRows) << "rows twice";
    for (std::size_t i = 0; i < tail; ++i) ASSERT_EQ(back[i], session[i]) << i;
    for (std::size_t i = 0; i < VtDisplay::kSettleRows; ++i)
      ASSERT_EQ(back[tail + i], session[target - VtDisplay::kSettleRows + i]) << i;
  }
}

// Where the erase paints in the current colours, blanks cost nothing of
// their own; the screen is the same.
TEST(VtDisplay, BlanksAreErasedWhereTheEraseIsGreyOnBlack) {
  std::size_t bytes[2];
  for (const bool bce : {false, true}) {
    Shown<VtDisplay> shown;
    VtDisplay display(shown.screen, ::fileno(shown.file), nullptr, {bce, true});
    testing::ScriptedKeys no_keys;
    Console console(shown.screen, no_keys);
    console.print_text("Number of references?");
    display.frame(true);
    show_entries(console, 100);
    display.frame(true);
    Terminal terminal(bce, true);
    terminal.apply(shown.output());
    terminal.expect_shows(shown.screen);
    bytes[bce] = display.bytes_written();
  }
  EXPECT_LT(bytes[1] * 2, bytes[0]);
}

// Plain lines as a terminal shows them: CR, LF and Backspace move, any
// other character is written at the cursor.
std::vector<std::string> plain_lines(std::string_view out) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == '\r') {
      column = 0, ++i;
    } else if (out[i] == '\n') {
      lines.emplace_back(), ++i;
    } else if (out[i] == '\b') {
      if (column > 0) --column;
      ++i;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = static_cast<char>(next_cell(out, i));
    }
  }
  return lines;
}

TEST(LineDisplay, EachLineOnceAndTypedKeysAsTyped) {
  Shown<LineDisplay> shown;
  testing::ScriptedKeys no_keys;
  Console console(shown.screen, no_keys);
  console.print_text("Number? ");
  shown.display.frame();
  shown.screen.place("12x");
  shown.display.frame();
  shown.screen.erase_back();
  shown.display.frame();
  shown.screen.place("3");
  console.end_line();
  show_entries(console, 30);
  shown.display.frame();
  console.print_text("Seed? ");
  shown.display.frame();
  const std::vector<std::string> lines = plain_lines(shown.output());
  std::vector<std::string> expected;
  for (std::uint64_t line = 0; line <= shown.screen.cursor_line(); ++line)
    expected.emplace_back(shown.screen.line_content(line));
  expected.back() = "Seed? ";
  EXPECT_EQ(lines, expected);
}

TEST(LineDisplay, ASettlingFrameSendsTheLastLinesInFull) {
  for (const int entries : {300, 3000}) {
    Shown<LineDisplay> shown;
    shown.display.set_size(10, 40);
    testing::ScriptedKeys no_keys;
    Console console(shown.screen, no_keys);
    console.print_text("Seed? 1");
    shown.display.frame(true);
    show_entries(console, entries);
    shown.display.frame(true);
    const std::vector<std::string> lines = plain_lines(shown.output());
    // The lines end with the model's, up to the cursor's, the last 1,000
    // at least (all of the run's where it has fewer), in order.
    const std::uint64_t cursor = shown.screen.cursor_line();
    const std::uint64_t want = std::min<std::uint64_t>(LineDisplay::kSettleLines, cursor);
    ASSERT_GE(lines.size(), want + 1);
    for (std::uint64_t i = 0; i <= want; ++i)
      ASSERT_EQ(lines[lines.size() - 1 - i], shown.screen.line_content(cursor - i)) << i;
    EXPECT_EQ(lines[0], "Seed? 1");  // nothing shown before is written over
  }
}

TEST(LineDisplay, AfterMoreThanItSendsInFullOnlyTheLatestWholeEntriesThatFit) {
  Shown<LineDisplay> shown;
  shown.display.set_size(10, 40);
  testing::ScriptedKeys no_keys;
  Console console(shown.screen, no_keys);
  show_entries(console, 2000);
  shown.display.frame();
  const std::vector<std::string> lines = plain_lines(shown.output());
  ASSERT_GE(lines.size(), 3u);
  // The model's latest lines, from the start of an entry on, as many as
  // fit ten rows of 40 columns.
  std::size_t rows = 0;
  for (const std::string& line : lines) rows += std::max<std::size_t>(1, (line.size() + 39) / 40);
  EXPECT_LE(rows, 10u);
  EXPECT_EQ(lines[0].substr(0, 6), "Entry ");
  const std::uint64_t first = shown.screen.cursor_line() + 1 - lines.size();
  EXPECT_TRUE(shown.screen.line_content(first - 1).empty());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], shown.screen.line_content(first + i)) << i;
}

}  // namespace
}  // namespace quorvex
