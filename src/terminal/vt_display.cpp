#include "terminal/vt_display.hpp"

#include <cerrno>
#include <csignal>

#include "terminal/descriptors.hpp"
#include "terminal/escape_sequences.hpp"
#include "text/cp437.hpp"
#include "text/stop_request.hpp"

namespace quorvex {

void VtDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_) return;
  // To column 1 of the same row a carriage return is the shortest way: after
  // a wrap on the last row it and an index scroll in three bytes.
  if (row == row_ && row_ != 0 && column == 1)
    out_ += '\r';
  else
    vt::append_cursor_to(out_, row, column);
  row_ = row;
  column_ = column;
}

void VtDisplay::cleared() {
  batch_.changed();
  out_ += vt::kGreyOnBlack;
  out_ += vt::kHomeAndClear;
  row_ = 1;
  column_ = 1;
}

void VtDisplay::placed(int row, int column, std::string_view bytes) {
  batch_.changed();
  move_to(row, column);
  append_glyphs(out_, bytes);
  // With autowrap off the cursor stays on column 80 once it is written.
  column_ = column + static_cast<int>(bytes.size());
  if (column_ > Screen::kColumns) column_ = 0;
}

void VtDisplay::scrolled() {
  // Index at the bottom margin scrolls rows 1 to 24 only.
  batch_.changed();
  move_to(Screen::kWindowRows, 1);
  out_ += vt::kIndex;
}

void VtDisplay::repaint() {
  cleared();
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string_view cells = screen_.row_content(row);
    if (!cells.empty()) placed(row, 1, cells);
  }
}

void VtDisplay::checkpoint() {
  if (batch_.due(out_.size())) flush();
}

void VtDisplay::flush() {
  move_to(screen_.row(), screen_.column());
  if (out_.empty()) return;
  fresh_row_ = screen_.column() == 1 && !screen_.wrap_pending() && screen_.row_content(screen_.row()).empty();
  batch_.written();
  bytes_written_ += out_.size();
  ++writes_;
  // The last output is not waited for beyond the way out's time; none is
  // written to a terminal given back (Ctrl-Z).
  const bool ours = !still_ours_ || still_ours_();
  const int result = !finishing_ ? write_all(fd_, out_, true, still_ours_)
                     : ours      ? write_within(fd_, out_.data(), out_.size(), way_out_since_, kWayOutMs)
                                 : 0;
  out_.clear();
  after_terminal_write(result, finishing_);
}

}  // namespace quorvex
