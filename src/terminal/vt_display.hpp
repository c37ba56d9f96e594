#pragma once
#include <time.h>

#include <cstddef>
#include <string>

#include "console/screen.hpp"
#include "terminal/display.hpp"
#include "terminal/output_batch.hpp"

namespace quorvex {

// Shows the screen model on a VT100/xterm terminal: autowrap off (the model
// wraps), rows 1 to 24 as the scrolling region, light grey on black, code
// page 437 glyphs as UTF-8. Output is collected and written on flush(), and
// at a checkpoint when the batch is due.
class VtDisplay final : public Display {
 public:
  // `still_ours`, when given, tells whether the terminal may be written now.
  VtDisplay(const Screen& screen, int fd, bool (*still_ours)() = nullptr)
      : screen_(screen), fd_(fd), still_ours_(still_ours) {}

  void cleared() override;
  void placed(int row, int column, std::string_view bytes) override;
  void scrolled() override;
  void flush() override;
  void checkpoint() override;

  // Draws the whole model again (after the terminal was handed back to us).
  void repaint();
  // Forgets what was collected (the terminal is not ours for now); the
  // cursor's place on the terminal is then unknown.
  void drop() {
    out_.clear();
    row_ = column_ = 0;
  }
  // Whether, after the last write, the terminal's cursor stands at column 1
  // of an empty row.
  bool cursor_on_fresh_row() const { return fresh_row_; }
  // From now on a stop request no longer interrupts the output: the last
  // flush is being made; after a stop it does not wait for a blocked terminal.
  // The last output goes to `fd` (the terminal, non-blocking) and takes
  // at most the way out's time from `since`.
  void finishing(int fd, const timespec& since) {
    finishing_ = true;
    if (fd >= 0) fd_ = fd;
    way_out_since_ = since;
  }

  // Bytes handed to the terminal so far, and the write calls they took.
  std::size_t bytes_written() const { return bytes_written_; }
  std::size_t writes() const { return writes_; }

 private:
  void move_to(int row, int column);

  const Screen& screen_;
  int fd_;
  bool (*still_ours_)();
  std::string out_;
  int row_ = 0;  // where the terminal's cursor is; 0 when not known
  int column_ = 0;
  std::size_t bytes_written_ = 0;
  std::size_t writes_ = 0;
  OutputBatch batch_;
  bool finishing_ = false;
  timespec way_out_since_{};
  bool fresh_row_ = true;
};

}  // namespace quorvex
