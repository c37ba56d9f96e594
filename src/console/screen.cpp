/*
 * Models the text window as a ring of lines with row 25 held apart, so a scroll only advances
 * top_line_ and blanks the slot row 24 then maps to. Text goes in through place(), which may leave
 * a wrap pending on row 24; erase_back() cancels that wrap, while the line moves carry it out
 * through next_row().
 */
#include "console/screen.hpp"

#include <algorithm>

namespace quorvex {

Screen::Screen() : lines_(new Row[kKeptLines]), extent_(new int[kKeptLines]()) {
  for (std::uint64_t i = 0; i < kKeptLines; ++i) lines_[i].fill(' ');
  last_row_.fill(' ');
}

std::string_view Screen::content(const Row& r, int extent) {
  int end = extent;
  while (end > 0 && r[end - 1] == ' ') --end;
  return {reinterpret_cast<const char*>(r.data()), static_cast<std::size_t>(end)};
}

// top_line_ stays, so line numbers run on and lines already scrolled off remain readable.
void Screen::clear() {
  for (int row = 1; row <= kRows; ++row) {
    row_cells(row).fill(' ');
    row_extent(row) = 0;
  }
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
}

void Screen::scroll() {
  ++top_line_;
  row_cells(kWindowRows).fill(' ');
  row_extent(kWindowRows) = 0;
}

void Screen::next_row() {
  if (row_ < kWindowRows) {
    ++row_;
  } else {
    scroll();
  }
  column_ = 1;
}

void Screen::place(std::string_view bytes) {
  while (!bytes.empty()) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      next_row();
    }
    // As much as fits on the rest of the row, at once.
    const std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
    const std::string_view run = bytes.substr(0, room);
    Row& cells = row_cells(row_);
    std::copy(run.begin(), run.end(), cells.begin() + (column_ - 1));
    int& extent = row_extent(row_);
    extent = std::max(extent, column_ - 1 + static_cast<int>(run.size()));
    bytes.remove_prefix(run.size());
    // Five bytes at column 79: room is 2, so two land here and three on the next row.
    if (run.size() < room) {
      column_ += static_cast<int>(run.size());
    } else if (row_ < kWindowRows) {
      next_row();  // a byte in column 80 wraps at once
    } else {
      column_ = kColumns;
      wrap_pending_ = true;  // on row 24 only when something more is shown
    }
  }
}

void Screen::end_line() {
  if (wrap_pending_) {
    wrap_pending_ = false;
    next_row();
  }
  next_row();
}

void Screen::carriage_return() {
  if (wrap_pending_) {
    wrap_pending_ = false;
    next_row();
  }
  column_ = 1;
}

void Screen::line_feed() {
  if (wrap_pending_) {
    wrap_pending_ = false;
    next_row();
  }
  // next_row() resets the column to 1.
  const int column = column_;
  next_row();
  column_ = column;
}

void Screen::erase_back() {
  if (wrap_pending_) {
    wrap_pending_ = false;  // the cursor stands on column 80 again
  } else if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  }
  // The extent is not lowered: it is only an upper bound, and content() trims the blank.
  row_cells(row_)[column_ - 1] = ' ';
}

bool Screen::skip_lines(std::uint64_t count) {
  // Only from here is each ended line exactly one scroll that leaves the cursor in place.
  if (row_ != kWindowRows || column_ != 1 || wrap_pending_) return false;
  top_line_ += count;
  return true;
}

}  // namespace quorvex
