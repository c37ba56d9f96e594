#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/console_output.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"

namespace quorvex {

inline constexpr std::size_t kMaxLineLength = 255;

// The program's console: screen output with its line rules, and prompted
// input through the line editor. `output` (if any) is told when what the
// screen shows must become visible: before every key awaited, and when
// its owner says.
class Console {
 public:
  Console(Screen& screen, KeySource& keys, ConsoleOutput* output = nullptr)
      : screen_(screen), keys_(keys), output_(output) {}

  void clear_screen() { screen_.clear(); }
  // Ends the line first when the text does not fit on the rest of the row
  // but would fit on an empty one.
  void print_text(std::string_view text);
  void end_line() { screen_.end_line(); }
  // Makes everything printed so far visible.
  void flush();
  // Entries are made from now on: what the screen shows becomes visible a
  // flush period after the last time (entries_made tells), before every
  // wait and at the end.
  void begin_entries();
  // `count` more entries made (shown, or counted): what is shown becomes
  // visible, at the least cost, when a flush period has passed. The clock
  // is read coarsely, and at every 16th entry: the period is many of its
  // ticks, and of those entries.
  void entries_made(std::size_t count = 1);
  // Before other output to the screen's stream: the screen, its open row
  // included, comes first.
  void before_other_output();
  // Bytes of the console device shown at the cursor: printable bytes placed
  // and wrapped as any text, CR to column 1, LF to the next row.
  void write_console_device(std::string_view bytes);
  // After a complete piece of output (an entry): what cannot wait for the
  // next flush is done.
  void checkpoint();
  // Whether what is put on the screen is seen anywhere.
  bool shown() const { return !output_ || output_->shown(); }
  // Whether every row must be placed on the screen: a transcript takes each
  // one; a terminal only what the model keeps when it draws a frame.
  bool needs_every_row() const { return !output_ || output_->needs_every_row(); }
  // The lines an entry shown from column 1 takes: the line ended, the text
  // printed, the line ended (an entry of whole rows leaves one more empty).
  static std::uint64_t entry_lines(std::size_t length) {
    const std::size_t columns = Screen::kColumns;
    return 1 + (length + columns - 1) / columns + (length % columns == 0 ? 1 : 0);
  }
  // Entries that take `count` lines, counted and not placed (see
  // Screen::skip_lines); false when the cursor is not where they would
  // start.
  bool skip_lines(std::uint64_t count) { return screen_.skip_lines(count); }

  // The line editor: reads keys until Enter, echoing at the cursor.
  // End of input after some keys ends the line; with no key at all it is
  // error 62.
  std::string read_line();

  // The prompt as it stands, the answer read, a line end; then the answer
  // read as a number (blanks skipped, rounded to single precision) or a text.
  float prompt_number(std::string_view prompt);
  std::string prompt_text(std::string_view prompt);

 private:
  void prompt(std::string_view text);
  static std::chrono::nanoseconds clock();

  Screen& screen_;
  KeySource& keys_;
  ConsoleOutput* output_;
  std::chrono::nanoseconds period_{};
  std::chrono::nanoseconds due_{};
  std::size_t looks_ = 0;
};

}  // namespace quorvex
