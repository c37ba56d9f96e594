/*
 * Keeps a grid of character cells and a cursor counted from 1, and reports changes to a listener
 * if one is set. Filling the last column moves to the next row at once, except on the bottom
 * window row, where wrap_pending_ delays the scroll until another byte or a line end arrives.
 */
#include "runtime/screen.hpp"

#include <algorithm>

namespace quorvex {

Screen::Screen() {
  for (auto& r : cells_) r.fill(' ');
}

void Screen::clear() {
  for (auto& r : cells_) r.fill(' ');
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  if (listener_) listener_->cleared();
}

void Screen::set_cell(int row, int column, unsigned char byte) {
  cells_[row - 1][column - 1] = byte;
  if (listener_) listener_->placed(row, column, byte);
}

void Screen::scroll() {
  std::copy(cells_.begin() + 1, cells_.begin() + kWindowRows, cells_.begin());
  cells_[kWindowRows - 1].fill(' ');
  if (listener_) listener_->scrolled();
}

void Screen::next_row() {
  // Reported before any scroll, while the number still names the row being left.
  if (listener_) listener_->row_left(row_);
  if (row_ < kWindowRows) {
    ++row_;
  } else {
    scroll();
  }
  column_ = 1;
}

void Screen::place(std::string_view bytes) {
  for (const char c : bytes) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      next_row();
    }
    set_cell(row_, column_, static_cast<unsigned char>(c));
    if (column_ < kColumns) {
      ++column_;
    } else if (row_ < kWindowRows) {
      next_row();
    } else {
      wrap_pending_ = true;
    }
  }
}

void Screen::end_line() {
  // The delayed wrap is carried out first, so a full bottom row followed by a line end scrolls
  // twice, matching the blank row left higher up.
  if (wrap_pending_) {
    wrap_pending_ = false;
    next_row();
  }
  next_row();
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
  set_cell(row_, column_, ' ');
}

}  // namespace quorvex
