#pragma once
#include <time.h>

#include <string>

#include "console/screen.hpp"
#include "terminal/display.hpp"
#include "terminal/output_batch.hpp"

namespace quorvex {

// Shows the screen on a terminal too small for 80x25 as plain lines, made
// as the model is written: typed keys show as they are typed, Backspace
// erases on the same line, a row left ends the line. Nothing is addressed,
// so nothing is drawn outside the terminal and the shell's next line stays
// intact.
class LineDisplay final : public Display {
 public:
  // `still_ours`, when given, tells whether the terminal may be written now.
  LineDisplay(const Screen& screen, int fd, bool (*still_ours)() = nullptr)
      : screen_(screen), fd_(fd), still_ours_(still_ours) {}

  // Goes on from the model's cursor row, on a line of its own.
  void start_from_cursor();
  void placed(int row, int column, std::string_view bytes) override;
  void scrolled() override { ++scrolls_; }
  void row_left(int row) override;
  void flush() override;
  void checkpoint() override {
    if (batch_.due(out_.size())) flush();
  }
  // Forgets what was collected (the terminal is not ours for now).
  void drop() { out_.clear(); }
  // Whether the terminal's cursor stands at the start of a line of its own.
  bool cursor_on_fresh_row() const { return column_ == 1; }
  // From now on a stop request no longer interrupts the output: the last
  // flush is being made; after a stop it does not wait for a blocked terminal.
  // The last output goes to `fd` (the terminal, non-blocking) and takes
  // at most the way out's time from `since`.
  void finishing(int fd, const timespec& since) {
    finishing_ = true;
    if (fd >= 0) fd_ = fd;
    way_out_since_ = since;
  }

 private:
  const Screen& screen_;
  int fd_;
  bool (*still_ours_)();
  std::string out_;
  long long scrolls_ = 0;
  long long line_ = 1;  // the model's row the terminal's line shows, counted from the first
  int column_ = 1;      // where the terminal's cursor is on it
  bool finishing_ = false;
  timespec way_out_since_{};
  OutputBatch batch_;
};

}  // namespace quorvex
