/*
 * Turns the screen model into plain lines, using only text, backspaces and CR LF. Each frame first
 * moves the terminal's line up to the cursor's, in full or by skipping, then updates that line in
 * place and writes the collected bytes. The model line, the cells shown on it and the terminal's
 * column must change together, since the next difference is worked out from them.
 */
#include "terminal/line_display.hpp"

#include <algorithm>

#include "terminal/descriptors.hpp"
#include "text/cp437.hpp"

namespace quorvex {

void LineDisplay::start_from_cursor() {
  if (column_ != 1) out_ += "\r\n";
  line_ = screen_.cursor_line();
  shown_.clear();
  column_ = 1;
}

void LineDisplay::bring_line(std::uint64_t line, bool at_cursor) {
  // Covers the cells shown before too, so a line that got shorter has its old tail overwritten.
  std::size_t length = std::max(screen_.line_content(line).size(), shown_.size());
  if (at_cursor) {
    const int before_cursor = screen_.wrap_pending() ? Screen::kColumns : screen_.column() - 1;
    length = std::max(length, static_cast<std::size_t>(before_cursor));
  }
  const std::string_view cells = screen_.line_text(line).substr(0, length);
  // From the first cell that differs, or the cursor if that is before it.
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(shown_.begin(), shown_.end(), cells.begin(), cells.end()).first - shown_.begin());
  // With "abcd" shown, the column at 5 and "abXd" wanted, this is 2: two backspaces, then "Xd".
  const std::size_t from = std::min(same, static_cast<std::size_t>(column_ - 1));
  if (from == cells.size() && shown_.size() == cells.size()) return;
  out_.append(static_cast<std::size_t>(column_ - 1) - from, '\b');
  append_glyphs(out_, cells.substr(from));
  shown_.assign(cells);
  column_ = static_cast<int>(cells.size()) + 1;
}

bool LineDisplay::send_in_full(std::size_t most) {
  const std::uint64_t cursor = screen_.cursor_line();
  if (cursor == line_) return true;
  if (cursor < line_ || cursor - line_ > kSettleLines || !screen_.keeps(line_)) return false;
  std::size_t least = 0;  // a byte a cell at least, and CR LF
  // A cheap lower bound, which refuses a large backlog before any glyphs are built.
  for (std::uint64_t line = line_; line < cursor; ++line) least += screen_.line_content(line).size() + 2;
  if (least > most) return false;
  const std::size_t mark = out_.size();
  const std::uint64_t line = line_;
  const std::string shown = shown_;
  const int column = column_;
  for (; line_ < cursor; ++line_) {
    bring_line(line_, false);
    out_ += "\r\n";
    shown_.clear();
    column_ = 1;
  }
  if (out_.size() - mark <= most) return true;
  // The bytes and the line state go back together, or the next difference would start from cells
  // never sent.
  out_.resize(mark);  // glyphs of more than one byte
  line_ = line;
  shown_ = shown;
  column_ = column;
  return false;
}

void LineDisplay::skip_to_latest() {
  const std::uint64_t cursor = screen_.cursor_line();
  const auto rows_of = [&](std::uint64_t line) {
    const std::size_t cells = screen_.line_content(line).size();
    // Rounds up: 81 cells on 40 columns take 3 rows, and an empty line takes 1.
    return std::max<std::size_t>(1,
                                 (cells + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_));
  };
  // As many lines before the cursor's as fit on the rows above it.
  std::uint64_t first = cursor;
  std::size_t used = rows_of(cursor);
  while (first > line_ + 1 && screen_.keeps(first - 1) &&
         used + rows_of(first - 1) <= static_cast<std::size_t>(rows_)) {
    used += rows_of(--first);
  }
  // Whole entries: an entry begins below an empty row.
  for (std::uint64_t line = first; line < cursor; ++line) {
    if (screen_.keeps(line - 1) && screen_.line_content(line - 1).empty()) {
      first = line;
      break;
    }
  }
  start_from_cursor();
  // Must follow start_from_cursor, which sets the line to the cursor's.
  line_ = first;
}

void LineDisplay::frame(bool settle) {
  if (settle && !send_in_full(SIZE_MAX)) {
    // Before a wait or the end, the last lines come in full.
    const std::uint64_t cursor = screen_.cursor_line();
    start_from_cursor();
    line_ = cursor - std::min(cursor, kSettleLines);
    send_in_full(SIZE_MAX);
  } else if (!settle && !send_in_full(kFullBytes)) {
    skip_to_latest();
    send_in_full(kFullBytes);
  }
  bring_line(line_, true);
  const int cursor = screen_.wrap_pending() ? Screen::kColumns + 1 : screen_.column();
  if (cursor < column_) {
    out_.append(static_cast<std::size_t>(column_ - cursor), '\b');
    column_ = cursor;
  }
  write_out();
}

void LineDisplay::write_out() { writer_.write(out_); }

}  // namespace quorvex
