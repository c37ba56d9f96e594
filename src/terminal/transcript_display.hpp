#pragma once
#include <string>

#include "console/screen.hpp"
#include "terminal/display.hpp"

namespace quorvex {

// The transcript could not be written (a full disk, an I/O error): the run
// ends with a message on standard error instead of going on unseen.
struct TranscriptFailed {
  int errno_value;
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
class TranscriptDisplay final : public Display {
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
  int failure_ = 0;            // errno of the first failed write; nothing is written after it
  bool in_answer_ = false;     // an answer is being typed: its rows wait for its end
  long long answer_line_ = 0;  // the row an answer ended on, and the cursor's column there
  int answer_column_ = 0;
};

}  // namespace quorvex
