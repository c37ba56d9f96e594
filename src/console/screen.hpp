#pragma once
#include <array>
#include <string_view>

namespace quorvex {

// Receives every change of the screen model, so that a terminal or a
// transcript can show it; when to show it is the console's business
// (ConsoleOutput). Rows and columns count from 1.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  virtual void cleared() {}
  // Bytes placed on one row from this column on.
  virtual void placed(int /*row*/, int /*column*/, std::string_view /*bytes*/) {}
  // Rows 2 to 24 moved up one, row 24 is blank; row 25 is untouched.
  virtual void scrolled() {}
  // The cursor is about to move down off this row (before a scroll, if any).
  virtual void row_left(int /*row*/) {}
};

// The 80x25 text screen: a grid of code page 437 bytes and a cursor.
// Text output uses the window of rows 1 to 24 and scrolls there.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowRows = 24;

  Screen();

  void set_listener(ScreenListener* listener) { listener_ = listener; }
  ScreenListener* listener() const { return listener_; }

  // Blanks all 25 rows; the cursor goes to row 1, column 1.
  void clear();
  // Places the bytes at the cursor with wrapping at column 80; on row 24 the
  // wrap after column 80 is deferred until something more is shown.
  void place(std::string_view bytes);
  // Moves to column 1 of the next row, scrolling from row 24; a deferred
  // wrap is carried out first.
  void end_line();
  // A console device's CR: column 1 of the cursor's row (a deferred wrap is
  // carried out first). LF: the next row in the same column, scrolling from
  // row 24.
  void carriage_return();
  void line_feed();
  // Moves the cursor back one position (to column 80 of the row above from
  // column 1, never before row 1 column 1) and blanks the cell there.
  void erase_back();

  int row() const { return row_; }
  int column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  // The column a following text starts in: a deferred wrap counts as done.
  int effective_column() const { return wrap_pending_ ? 1 : column_; }

  std::string_view row_text(int row) const {
    const auto& r = cells_[slot(row)];
    return {reinterpret_cast<const char*>(r.data()), r.size()};
  }
  // The row up to its last non-blank byte.
  std::string_view row_content(int row) const;

 private:
  // The window's rows are a ring, so a scroll moves no bytes.
  std::size_t slot(int row) const {
    if (row > kWindowRows) return kWindowRows;
    const std::size_t s = top_ + static_cast<std::size_t>(row) - 1;  // less than two windows
    return s < kWindowRows ? s : s - kWindowRows;
  }
  void scroll();
  void next_row();  // row + 1, or a scroll on row 24

  std::array<std::array<unsigned char, kColumns>, kRows> cells_{};
  // How many columns of each row have been written since it was last
  // blank; everything beyond is blank.
  std::array<int, kRows> extent_{};
  std::size_t top_ = 0;  // the slot of row 1
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  ScreenListener* listener_ = nullptr;
};

}  // namespace quorvex
