#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quorvex {

// The 80x25 text screen: a grid of code page 437 bytes and a cursor.
// Text output uses the window of rows 1 to 24 and scrolls there. Rows and
// columns count from 1.
//
// The model pushes nothing anywhere: whoever shows it (a terminal, a
// transcript) reads from it when it is due. For that, each row the window
// has held is a line, numbered from 0 (row 1 at the start) in the order
// the window scrolled them in, and the latest kKeptLines lines stay
// readable after they scrolled off.
class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowRows = 24;
  static constexpr std::uint64_t kKeptLines = 1024;  // a power of two

  Screen();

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
  // With the cursor at column 1 of row 24, as `count` more lines ended
  // there would leave it, without writing their cells: for lines that
  // scroll out of what the model keeps before anyone reads them, so more
  // lines must be ended after them than it keeps, which writes every kept
  // one again. False, and nothing done, when the cursor is elsewhere.
  bool skip_lines(std::uint64_t count);

  int row() const { return row_; }
  int column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  // The column a following text starts in: a deferred wrap counts as done.
  int effective_column() const { return wrap_pending_ ? 1 : column_; }

  std::string_view row_text(int row) const {
    return row > kWindowRows ? cells(last_row_) : line_text(top_line_ + static_cast<std::uint64_t>(row) - 1);
  }
  // The row up to its last non-blank byte.
  std::string_view row_content(int row) const {
    return row > kWindowRows ? content(last_row_, last_extent_)
                             : line_content(top_line_ + static_cast<std::uint64_t>(row) - 1);
  }

  // The line on row 1, and the cursor's.
  std::uint64_t top_line() const { return top_line_; }
  std::uint64_t cursor_line() const { return top_line_ + static_cast<std::uint64_t>(row_) - 1; }
  // Whether a line can still be read: on the window, or among the latest
  // that scrolled off.
  bool keeps(std::uint64_t line) const {
    return line < top_line_ + kWindowRows && line + kKeptLines >= top_line_ + kWindowRows;
  }
  // A kept line's 80 cells, and the same up to its last non-blank byte.
  std::string_view line_text(std::uint64_t line) const { return cells(lines_[slot(line)]); }
  std::string_view line_content(std::uint64_t line) const { return content(lines_[slot(line)], extent_[slot(line)]); }

 private:
  using Row = std::array<unsigned char, kColumns>;
  static std::size_t slot(std::uint64_t line) { return static_cast<std::size_t>(line & (kKeptLines - 1)); }
  static std::string_view cells(const Row& r) { return {reinterpret_cast<const char*>(r.data()), r.size()}; }
  static std::string_view content(const Row& r, int extent);
  Row& row_cells(int row) { return row > kWindowRows ? last_row_ : lines_[slot(top_line_ + row - 1)]; }
  int& row_extent(int row) { return row > kWindowRows ? last_extent_ : extent_[slot(top_line_ + row - 1)]; }
  void scroll();
  void next_row();  // row + 1, or a scroll on row 24

  // The lines are a ring, so a scroll moves no bytes. On the heap: a
  // program's stack may be small.
  std::unique_ptr<Row[]> lines_;
  // How many columns of each line have been written since it was last
  // blank; everything beyond is blank.
  std::unique_ptr<int[]> extent_;
  Row last_row_{};  // row 25, outside the window
  int last_extent_ = 0;
  std::uint64_t top_line_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
};

}  // namespace quorvex
