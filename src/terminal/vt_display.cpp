#include "terminal/vt_display.hpp"

#include <algorithm>

#include "terminal/descriptors.hpp"
#include "terminal/escape_sequences.hpp"
#include "text/cp437.hpp"

namespace quorvex {

namespace {
// Cells whose glyph is one byte, the same as the cell: printable ASCII.
template <typename Cells>
bool one_byte_glyphs(Cells begin, Cells end) {
  return std::all_of(begin, end, [](char c) { return c >= ' ' && static_cast<unsigned char>(c) < 0x7f; });
}
}  // namespace

std::size_t VtDisplay::move_cost(int row, int column) const {
  if (row == row_ && column == column_) return 0;
  if (row_ != 0 && row == row_ && column > column_ && column - column_ <= 4 && column_ > 0 &&
      shown_.painted[shown_.slot(row)])
    return static_cast<std::size_t>(column - column_);
  if (row_ != 0 && column == 1 && row == row_) return 1;
  if (row_ != 0 && column == 1 && row > row_ && row <= Screen::kWindowRows && row - row_ <= (newline_returns_ ? 3 : 1))
    return newline_returns_ ? static_cast<std::size_t>(row - row_) : 2;
  return 6;  // a cursor position, at least
}

void VtDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_) return;
  // A few columns to the right over cells the terminal shows: they are
  // written again, shorter than any move.
  if (row_ != 0 && row == row_ && column > column_ && column - column_ <= 4 && column_ > 0) {
    const Row& have = shown_.rows[shown_.slot(row)];
    const auto from = have.begin() + (column_ - 1), to = have.begin() + (column - 1);
    if (shown_.painted[shown_.slot(row)] && one_byte_glyphs(from, to)) {
      out_.append(from, to);
      column_ = column;
      return;
    }
  }
  // To column 1 of the same row a carriage return is the shortest way, of
  // the next row (above the region's bottom) CR LF, or a line feed alone
  // where the line adds the CR; of the rows just below, line feeds so.
  if (row_ != 0 && column == 1 && row == row_) {
    out_ += '\r';
  } else if (row_ != 0 && column == 1 && row > row_ && row <= Screen::kWindowRows &&
             row - row_ <= (newline_returns_ ? 3 : 1)) {
    if (newline_returns_)
      out_.append(static_cast<std::size_t>(row - row_), '\n');
    else
      out_ += "\r\n";
  } else {
    vt::append_cursor_to(out_, row, column);
    ++jumps_;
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
  // Cells that are the same before the first that differs are sent again
  // where that is shorter than moving to it.
  if (first > 0 && move_cost(row, 1) + static_cast<std::size_t>(first) < move_cost(row, first + 1) &&
      one_byte_glyphs(cells.begin(), cells.begin() + first))
    first = 0;
  shown_.painted[slot] = true;
  // Where the erase paints in grey on black, the blanks that end the row
  // are erased, when that is shorter than painting them.
  int blank_from = last + 1;
  if (erase_paints_) {
    int end = Screen::kColumns;
    while (end > first && cells[end - 1] == ' ') --end;
    if (end <= last && last - end + 1 > static_cast<int>(vt::kEraseToEnd.size())) blank_from = end;
  }
  move_to(row, first + 1);
  append_glyphs(out_, cells.substr(first, blank_from - first));
  std::copy(cells.begin() + first, cells.begin() + last + 1, have.begin() + first);
  if (blank_from <= last) {
    out_ += vt::kEraseToEnd;  // the rest of the row, blank in cells too
    std::fill(have.begin() + blank_from, have.end(), ' ');
    column_ = blank_from + 1;
    return;
  }
  // With autowrap off the cursor stays on column 80 once it is written:
  // counted as not known.
  column_ = last + 2 > Screen::kColumns ? 0 : last + 2;
}

void VtDisplay::scroll() {
  // Index at the bottom margin scrolls rows 1 to 24 only; so does a line
  // feed, which where the line adds the CR also goes to column 1.
  if (row_ != Screen::kWindowRows) move_to(Screen::kWindowRows, 1);
  if (newline_returns_) {
    out_ += '\n';
    column_ = 1;
  } else {
    out_ += vt::kIndex;
  }
  shown_.top = (shown_.top + 1) % Screen::kWindowRows;
  ++shown_.top_line;
  const std::size_t bottom = shown_.slot(Screen::kWindowRows);
  // The terminal's erase: blank in grey on black where it paints so.
  shown_.painted[bottom] = erase_paints_;
  shown_.rows[bottom].fill(' ');
}

bool VtDisplay::draw_in_full(std::size_t most) {
  const std::uint64_t target = screen_.top_line();
  if (target == shown_.top_line) return true;
  // Each row scrolled in takes its 80 cells and three bytes at least,
  // or, erased, a few bytes.
  const std::uint64_t least_per_row = erase_paints_ ? 6 : Screen::kColumns + 3;
  if (target < shown_.top_line || (target - shown_.top_line) * least_per_row > most ||
      !screen_.keeps(shown_.top_line)) {
    return false;
  }
  const std::size_t mark = out_.size();
  const Shown before = shown_;
  const int row = row_, column = column_;
  for (std::uint64_t line = shown_.top_line; line < target + Screen::kWindowRows; ++line) {
    while (line - shown_.top_line >= Screen::kWindowRows) scroll();
    draw_row(static_cast<int>(line - shown_.top_line) + 1, screen_.line_text(line));
    if (out_.size() - mark > most) {
      out_.resize(mark);
      shown_ = before;
      row_ = row, column_ = column;
      return false;
    }
  }
  return true;
}

void VtDisplay::scroll_off() {
  // Down to the last row that shows something: the blank rows below it
  // were never the session's.
  int rows = 0;
  for (int row = 1; row <= Screen::kWindowRows; ++row) {
    const std::uint64_t line = shown_.top_line + static_cast<std::uint64_t>(row) - 1;
    if (screen_.keeps(line)) draw_row(row, screen_.line_text(line));
    const Row& cells = shown_.rows[shown_.slot(row)];
    if (std::any_of(cells.begin(), cells.end(), [](char c) { return c != ' '; })) rows = row;
  }
  for (int row = 1; row <= rows; ++row) scroll();
}

void VtDisplay::draw_in_place() {
  if (in_order_) {
    if (!cut_) {
      // The first such frame: the session's rows so far go to the
      // scrollback whole, and nothing shown before is overwritten.
      scroll_off();
      cut_ = true;
    }
    sent_line_ = shown_.top_line;  // the rows from here on are not in the scrollback
    in_order_ = false;
  }
  shown_.top_line = screen_.top_line();  // each row of the terminal made the model's
}

void VtDisplay::settle() {
  const std::uint64_t target = screen_.top_line();
  std::uint64_t from = in_order_ ? shown_.top_line : sent_line_;  // the first line not in the scrollback
  if (from > target) from = target;
  if (target - from > kSettleRows || !screen_.keeps(from)) from = target - std::min(target, kSettleRows);
  if (!in_order_ || from != shown_.top_line) {
    if (in_order_ && !cut_) {
      scroll_off();  // what the terminal showed is never overwritten in place
      cut_ = true;
      from = std::max(from, shown_.top_line);  // those rows are in the scrollback now
    }
    // The screen shows no rows in order: it is drawn over with the first
    // ones to send, which then scroll through.
    shown_.top_line = from;
    in_order_ = true;
  }
  draw_in_full(SIZE_MAX);
  sent_line_ = screen_.top_line();
}

void VtDisplay::frame(bool settling) {
  const std::size_t start = out_.size();
  out_ += vt::kHideCursor;
  jumps_ = 0;
  const std::size_t drawn = out_.size();
  if (!known_) {
    // Grey on black is the terminal's from when it was taken, on every way
    // back to it (a resume, a resize): set there.
    out_ += vt::kHomeAndClear;  // beyond 80x25 too; the cells within are painted
    row_ = column_ = 1;
    shown_.painted.fill(erase_paints_);  // the erase's blanks, in grey on black where it paints so
    for (Row& r : shown_.rows) r.fill(' ');
    // The rows the clear took are not in the scrollback.
    if (in_order_) sent_line_ = shown_.top_line;
    shown_.top_line = screen_.top_line();
    in_order_ = sent_line_ == shown_.top_line;
    known_ = true;
  }
  if (settling) {
    settle();
  } else if (!in_order_ || !draw_in_full(kFullBytes)) {
    draw_in_place();
  }
  for (int row = 1; row <= Screen::kRows; ++row) draw_row(row, screen_.row_text(row));
  move_to(screen_.row(), screen_.column());
  if (jumps_ == 0) {
    // Written in sequence, as text is, the cursor goes along with it: it
    // does not flicker across the rows.
    out_.erase(start, drawn - start);
  } else {
    out_ += vt::kShowCursor;
  }
  write_out();
}

void VtDisplay::write_out() {
  if (out_.empty()) return;
  fresh_row_ = screen_.column() == 1 && !screen_.wrap_pending() && screen_.row_content(screen_.row()).empty();
  bytes_written_ += out_.size();
  writer_.write(out_);
}

}  // namespace quorvex
