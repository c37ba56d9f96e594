#pragma once
#include <string>

#include "runtime/screen.hpp"

namespace quorvex {

// Writes all of `bytes` to `fd`, retrying after a signal unless a stop was
// asked for, and waiting on a non-blocking descriptor. Returns 0 when all is
// written, EINTR when it gave up for a stop, or the errno of a failure.
// Impatient, it writes in small pieces and gives up (ETIMEDOUT) when the
// reader takes none for a moment: the last output after a stop must not
// keep the program from ending.
int write_all(int fd, std::string_view bytes, bool patient = true);

// The transcript could not be written (a full disk, an I/O error): the run
// ends with a message on standard error instead of going on unseen.
struct TranscriptFailed {
  int errno_value;
};

// Shows the screen model on a VT100/xterm terminal: autowrap off (the model
// wraps), rows 1 to 24 as the scrolling region, light grey on black, code
// page 437 glyphs as UTF-8. Output is collected and written on flush().
class VtDisplay final : public ScreenListener {
 public:
  VtDisplay(const Screen& screen, int fd) : screen_(screen), fd_(fd) {}

  void cleared() override;
  void placed(int row, int column, std::string_view bytes) override;
  void scrolled() override;
  void flush() override;

  // Draws the whole model again (after the terminal was handed back to us).
  void repaint();
  // From now on a stop request no longer interrupts the output: the last
  // flush is being made; after a stop it does not wait for a blocked terminal.
  void finishing(bool after_stop) {
    finishing_ = true;
    patient_ = !after_stop;
  }

  // Bytes handed to the terminal so far, and the write calls they took.
  std::size_t bytes_written() const { return bytes_written_; }
  std::size_t writes() const { return writes_; }

 private:
  void move_to(int row, int column);

  const Screen& screen_;
  int fd_;
  std::string out_;
  int row_ = 0;  // where the terminal's cursor is; 0 when not known
  int column_ = 0;
  std::size_t bytes_written_ = 0;
  std::size_t writes_ = 0;
  bool finishing_ = false;
  bool patient_ = true;
};

// Shows the screen on a terminal too small for 80x25 as plain lines, made
// as the model is written: typed keys show as they are typed, Backspace
// erases on the same line, a row left ends the line. Nothing is addressed,
// so nothing is drawn outside the terminal and the shell's next line stays
// intact.
class LineDisplay final : public ScreenListener {
 public:
  LineDisplay(const Screen& screen, int fd) : screen_(screen), fd_(fd) {}

  // Goes on from the model's cursor row, on a line of its own.
  void start_from_cursor();
  void placed(int row, int column, std::string_view bytes) override;
  void scrolled() override { ++scrolls_; }
  void row_left(int row) override;
  void flush() override;
  void finishing(bool after_stop) { patient_ = !after_stop; }

 private:
  const Screen& screen_;
  int fd_;
  std::string out_;
  long long scrolls_ = 0;
  long long line_ = 1;  // the model's row the terminal's line shows, counted from the first
  int column_ = 1;      // where the terminal's cursor is on it
  bool patient_ = true;
};

// Hands every change to two displays: the screen on the keyboard's terminal
// and the transcript on standard output.
class BothDisplays final : public ScreenListener {
 public:
  BothDisplays(ScreenListener& first, ScreenListener& second) : first_(first), second_(second) {}
  void cleared() override { first_.cleared(), second_.cleared(); }
  void placed(int row, int column, std::string_view bytes) override {
    first_.placed(row, column, bytes), second_.placed(row, column, bytes);
  }
  void scrolled() override { first_.scrolled(), second_.scrolled(); }
  void row_left(int row) override { first_.row_left(row), second_.row_left(row); }
  void flush() override { first_.flush(), second_.flush(); }
  void checkpoint() override { first_.checkpoint(), second_.checkpoint(); }
  void awaiting_answer() override { first_.awaiting_answer(), second_.awaiting_answer(); }
  void answer_ended() override { first_.answer_ended(), second_.answer_ended(); }
  void before_other_output() override { first_.before_other_output(), second_.before_other_output(); }

 private:
  ScreenListener& first_;
  ScreenListener& second_;
};

// Shows the screen as plain UTF-8 text for a pipe or a file: each row once,
// ended by LF, when the cursor leaves it downwards, and the cursor's own
// row at the end. Trailing blanks are left out, but for those before the
// cursor on the row an answer ended on. A prompt's row is written up to the
// cursor (its blank included) when its answer is awaited, the rest of the
// row when it is left. The rows of an answer are written when it has
// ended, as it was entered: keys erased meanwhile never show. Like any
// program writing to a pipe it collects output and writes it in blocks,
// but always before a key is awaited and at the end.
class TranscriptDisplay final : public ScreenListener {
 public:
  TranscriptDisplay(const Screen& screen, int fd) : screen_(screen), fd_(fd) {}

  void cleared() override { emitted_through_ = scrolls_; }
  void scrolled() override { ++scrolls_; }
  void row_left(int row) override;
  void flush() override;
  // Collects up to a pipe's buffer before writing.
  void checkpoint() override;
  void awaiting_answer() override;
  void answer_ended() override;
  // The open row as it stands, so that other output starts on a line of its own.
  void before_other_output() override;
  // Adds the cursor's row, unless empty or already written, and flushes.
  // Returns the errno of a failed write of the transcript, or 0. After a
  // stop it does not wait for a reader that takes nothing.
  int finish(bool after_stop = false);

 private:
  void emit_row(int row);
  // Every row from the first not yet written down to `row`.
  void emit_through(int row);
  void write_out(bool finishing, bool patient = true);

  const Screen& screen_;
  int fd_;
  std::string out_;
  long long scrolls_ = 0;
  long long emitted_through_ = 0;  // rows counted from the first since start
  long long partial_line_ = 0;     // a row written in part (a prompt), and how far
  std::size_t partial_length_ = 0;
  int failure_ = 0;                // errno of the first failed write; nothing is written after it
  bool in_answer_ = false;         // an answer is being typed: its rows wait for its end
  long long answer_line_ = 0;      // the row an answer ended on, and the cursor's column there
  int answer_column_ = 0;
};

}  // namespace quorvex
