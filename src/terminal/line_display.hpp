#pragma once
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.hpp"
#include "terminal/descriptors.hpp"

namespace quorvex {

// Shows the screen on a terminal too small for 80x25 as plain lines, in
// frames: the lines the model's cursor has left since the last frame, each
// once, and the cursor's line as far as it goes; typed keys show as they
// are typed, Backspace erases on the same line. When the new lines would
// take more than kFullBytes, only the latest whole entries that fit the
// terminal's rows are sent; a settling frame (before a wait, a stop, the
// end) sends them all, or the last kSettleLines. Nothing is addressed, so
// nothing is drawn outside the terminal, nothing shown before is written
// over, and the shell's next line stays intact.
class LineDisplay final {
 public:
  static constexpr std::size_t kFullBytes = 64 * 1024;
  static constexpr std::uint64_t kSettleLines = 1000;

  // `still_ours`, when given, tells whether the terminal may be written now.
  LineDisplay(const Screen& screen, int fd, bool (*still_ours)() = nullptr)
      : screen_(screen), writer_(fd, still_ours) {}

  // The terminal's size, for what fits on it.
  void set_size(int rows, int columns) {
    rows_ = rows > 1 ? rows : 2;
    columns_ = columns > 0 ? columns : Screen::kColumns;
  }
  // Goes on from the model's cursor line, on a line of its own.
  void start_from_cursor();
  void frame(bool settle = false);
  // Whether the terminal's cursor stands at the start of a line of its own.
  bool cursor_on_fresh_row() const { return column_ == 1; }
  // From now on a stop request no longer interrupts the output: the last
  // frame is being drawn; after a stop it does not wait for a blocked
  // terminal. The last output goes to `fd` (the terminal, non-blocking) and
  // takes at most the way out's time from `since`.
  void finishing(int fd, const timespec& since) { writer_.finishing(fd, since); }

 private:
  // Brings the terminal's line to the model's `line`, up to the cursor on
  // the cursor's line.
  void bring_line(std::uint64_t line, bool at_cursor);
  // Sends the lines from the terminal's up to the cursor's; false (nothing
  // kept) when they would take more than `most` bytes or kSettleLines.
  bool send_in_full(std::size_t most);
  // Leaves the terminal's line for the first of the latest whole entries
  // that fit the terminal.
  void skip_to_latest();
  void write_out();

  const Screen& screen_;
  TerminalWriter writer_;
  std::string out_;
  std::uint64_t line_ = 0;  // the model's line the terminal's line shows
  std::string shown_;       // the cells shown on it
  int column_ = 1;          // where the terminal's cursor is on it
  int rows_ = 24;
  int columns_ = Screen::kColumns;
};

}  // namespace quorvex
