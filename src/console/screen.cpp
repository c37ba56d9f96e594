#include "console/screen.hpp"

#include <algorithm>

namespace quorvex {

Screen::Screen() {
  for (auto& r : cells_) r.fill(' ');
}

std::string_view Screen::row_content(int row) const {
  const auto& r = cells_[slot(row)];
  int end = extent_[slot(row)];
  while (end > 0 && r[end - 1] == ' ') --end;
  return {reinterpret_cast<const char*>(r.data()), static_cast<std::size_t>(end)};
}

void Screen::clear() {
  for (auto& r : cells_) r.fill(' ');
  extent_.fill(0);
  top_ = 0;
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  if (listener_) listener_->cleared();
}

void Screen::scroll() {
  top_ = top_ + 1 < kWindowRows ? top_ + 1 : 0;
  cells_[slot(kWindowRows)].fill(' ');
  extent_[slot(kWindowRows)] = 0;
  if (listener_) listener_->scrolled();
}

void Screen::next_row() {
  if (listener_) listener_->row_left(row_);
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
    const std::size_t r = slot(row_);
    std::copy(run.begin(), run.end(), cells_[r].begin() + (column_ - 1));
    extent_[r] = std::max(extent_[r], column_ - 1 + static_cast<int>(run.size()));
    if (listener_) listener_->placed(row_, column_, run);
    bytes.remove_prefix(run.size());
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
  cells_[slot(row_)][column_ - 1] = ' ';
  if (listener_) listener_->placed(row_, column_, " ");
}

}  // namespace quorvex
