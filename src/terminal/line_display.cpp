#include "terminal/line_display.hpp"

#include <cerrno>
#include <csignal>

#include "terminal/descriptors.hpp"
#include "text/cp437.hpp"
#include "text/stop_request.hpp"

namespace quorvex {

void LineDisplay::start_from_cursor() {
  out_ += "\r\n";
  line_ = scrolls_ + screen_.row();
  column_ = 1;
  const int before_cursor = screen_.wrap_pending() ? Screen::kColumns : screen_.column() - 1;
  placed(screen_.row(), 1, screen_.row_text(screen_.row()).substr(0, static_cast<std::size_t>(before_cursor)));
}

void LineDisplay::placed(int row, int column, std::string_view bytes) {
  if (scrolls_ + row != line_) return;  // a row above: the line has gone by
  batch_.changed();
  if (column < column_) out_.append(static_cast<std::size_t>(column_ - column), '\b');
  if (column > column_) out_.append(static_cast<std::size_t>(column - column_), ' ');
  append_glyphs(out_, bytes);
  column_ = column + static_cast<int>(bytes.size());
}

void LineDisplay::row_left(int row) {
  batch_.changed();
  out_ += "\r\n";
  line_ = scrolls_ + row + 1;
  column_ = 1;
}

void LineDisplay::flush() {
  if (scrolls_ + screen_.row() == line_ && !screen_.wrap_pending() && screen_.column() < column_) {
    out_.append(static_cast<std::size_t>(column_ - screen_.column()), '\b');
    column_ = screen_.column();
  }
  if (out_.empty()) return;
  batch_.written();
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
