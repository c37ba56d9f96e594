#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/screen.hpp"

namespace quorvex {

// Key codes delivered by a keyboard: 0..255 are characters.
namespace key {
inline constexpr int kNoCharacter = 0;  // function keys, other cursor keys
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 0x100;
inline constexpr int kEndOfInput = -1;
}  // namespace key

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; blocks until there is one. kEndOfInput when no more come.
  virtual int next_key() = 0;
};

inline constexpr std::size_t kMaxLineLength = 255;

// The program's console: screen output with its line rules, and prompted
// input through the line editor.
class Console {
 public:
  Console(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  Screen& screen() { return screen_; }

  void clear_screen() { screen_.clear(); }
  // Ends the line first when the text does not fit on the rest of the row
  // but would fit on an empty one.
  void print_text(std::string_view text);
  void end_line() { screen_.end_line(); }
  // Makes everything printed so far visible.
  void flush();
  // Before other output to the screen's stream: the screen, its open row
  // included, comes first.
  void before_other_output();
  // Bytes of the console device shown at the cursor: printable bytes placed
  // and wrapped as any text, CR to column 1, LF to the next row.
  void write_console_device(std::string_view bytes);
  // After a complete piece of output: visible now on a terminal, soon in a pipe.
  void checkpoint();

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

  Screen& screen_;
  KeySource& keys_;
};

// Reads a text answer: leading blanks skipped; a double-quoted text up to
// the closing quote (or the line's end), otherwise everything up to the
// first comma. Trailing blanks are kept.
std::string read_text_answer(std::string_view line);

// Position of the first character that is not a blank (space, tab, LF).
std::size_t skip_blanks(std::string_view line, std::size_t from = 0);

}  // namespace quorvex
