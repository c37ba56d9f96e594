#include "terminal/vt_display.hpp"

#include <algorithm>

#include "terminal/descriptors.hpp"
#include "terminal/escape_sequences.hpp"
#include "text/cp437.hpp"

namespace quorvex {

void VtDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_) return;
  // To column 1 of the same row a carriage return is the shortest way, of
  // the next row (above the region's bottom) CR LF.
  if (row_ != 0 && column == 1 && row == row_) {
    out_ += '\r';
  } else if (row_ != 0 && column == 1 && row == row_ + 1 && row_ < Screen::kWindowRows) {
    out_ += "\r\n";
  } else {
    vt::append_cursor_to(out_, row, column);
  }
  row_ = row;
  column_ = column;
}

void VtDisplay::draw_row(int row, std::string_view cells) {
  const std::size_t slot = shown_.slot(row);
  Row& have = shown_.rows[slot];
  int first = 0;
  int last = Screen::kColumns - 1;
  if (shown_.painted[slot]) {
    while (first < Screen::kColumns && have[first] == cells[first]) ++first;
    if (first == Screen::kColumns) return;
    while (have[last] == cells[last]) --last;
  }
  shown_.painted[slot] = true;
  move_to(row, first + 1);
  append_glyphs(out_, cells.substr(first, last - first + 1));
  std::copy(cells.begin() + first, cells.begin() + last + 1, have.begin() + first);
  // With autowrap off the cursor stays on column 80 once it is written:
  // counted as not known.
  column_ = last + 2 > Screen::kColumns ? 0 : last + 2;
}

void VtDisplay::scroll() {
  // Index at the bottom margin scrolls rows 1 to 24 only.
  if (row_ != Screen::kWindowRows) move_to(Screen::kWindowRows, 1);
  out_ += vt::kIndex;
  shown_.top = (shown_.top + 1) % Screen::kWindowRows;
  ++shown_.top_line;
  shown_.painted[shown_.slot(Screen::kWindowRows)] = false;  // the terminal's erase
}

bool VtDisplay::draw_in_full() {
  const std::uint64_t target = screen_.top_line();
  if (target == shown_.top_line) return true;
  // Each row scrolled in takes its 80 cells and three bytes at least.
  constexpr std::uint64_t kMostRows = kFullBytes / (Screen::kColumns + 3);
  if (target < shown_.top_line || target - shown_.top_line > kMostRows || !screen_.keeps(shown_.top_line)) {
    return false;
  }
  const std::size_t mark = out_.size();
  const Shown before = shown_;
  const int row = row_, column = column_;
  for (std::uint64_t line = shown_.top_line; line < target + Screen::kWindowRows; ++line) {
    while (line - shown_.top_line >= Screen::kWindowRows) scroll();
    draw_row(static_cast<int>(line - shown_.top_line) + 1, screen_.line_text(line));
    if (out_.size() - mark > kFullBytes) {  // glyphs of more than one byte
      out_.resize(mark);
      shown_ = before;
      row_ = row, column_ = column;
      return false;
    }
  }
  return true;
}

void VtDisplay::frame() {
  if (!known_) {
    out_ += vt::kGreyOnBlack;
    out_ += vt::kHomeAndClear;  // beyond 80x25 too; the cells within are painted
    row_ = column_ = 1;
    shown_.painted.fill(false);
    shown_.top_line = screen_.top_line();
    known_ = true;
  }
  if (!draw_in_full()) shown_.top_line = screen_.top_line();  // each row of the terminal made the model's
  for (int row = 1; row <= Screen::kRows; ++row) draw_row(row, screen_.row_text(row));
  move_to(screen_.row(), screen_.column());
  write_out();
}

void VtDisplay::write_out() {
  if (out_.empty()) return;
  fresh_row_ = screen_.column() == 1 && !screen_.wrap_pending() && screen_.row_content(screen_.row()).empty();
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
