#include "platform/display.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.hpp"

namespace quorvex {

namespace {
constexpr std::string_view kAttributes = "\x1b[0;37;40m";  // light grey on black
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string VtDisplay::setup_sequence() { return std::string("\x1b[?7l\x1b[1;24r") + std::string(kAttributes); }

std::string VtDisplay::restore_sequence() const {
  // Resetting the region homes the cursor, so it is placed again after.
  return "\x1b[r\x1b[" + std::to_string(screen_.row()) + ";" + std::to_string(screen_.column()) +
         "H\x1b[?7h\x1b[0m\x1b[?25h";
}

void VtDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_) return;
  out_ += "\x1b[";
  out_ += std::to_string(row);
  out_ += ';';
  out_ += std::to_string(column);
  out_ += 'H';
  row_ = row;
  column_ = column;
}

void VtDisplay::cleared() {
  out_ += kAttributes;
  out_ += "\x1b[H\x1b[2J";
  row_ = 1;
  column_ = 1;
}

void VtDisplay::placed(int row, int column, std::string_view bytes) {
  move_to(row, column);
  append_glyphs(out_, bytes);
  // With autowrap off the cursor stays on column 80 once it is written.
  column_ = column + static_cast<int>(bytes.size());
  if (column_ > Screen::kColumns) column_ = 0;
}

void VtDisplay::scrolled() {
  // Index at the bottom margin scrolls rows 1 to 24 only.
  move_to(Screen::kWindowRows, 1);
  out_ += "\x1b" "D";
}

void VtDisplay::repaint() {
  cleared();
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string_view cells = screen_.row_content(row);
    if (!cells.empty()) placed(row, 1, cells);
  }
}

void VtDisplay::flush() {
  move_to(screen_.row(), screen_.column());
  if (out_.empty()) return;
  write_all(fd_, out_);
  bytes_written_ += out_.size();
  ++writes_;
  out_.clear();
}

namespace {
std::string_view shown(std::string_view cells) {
  while (!cells.empty() && cells.back() == '\0') cells.remove_suffix(1);  // byte 0 shows blank too
  return cells;
}
}  // namespace

void TranscriptDisplay::emit_row(int row) {
  std::string_view cells = shown(screen_.row_content(row));
  if (scrolls_ + row == partial_line_) {
    cells.remove_prefix(std::min(partial_length_, cells.size()));
    partial_line_ = 0;
  }
  append_glyphs(out_, cells);
  out_ += '\n';
}

void TranscriptDisplay::awaiting_answer() {
  const int row = screen_.row();
  const long long line = scrolls_ + row;
  if (line > emitted_through_ && line != partial_line_) {
    const std::string_view cells = shown(screen_.row_content(row));
    append_glyphs(out_, cells);
    partial_line_ = line;
    partial_length_ = cells.size();
  }
  flush();
}

void TranscriptDisplay::row_left(int row) {
  const long long line = scrolls_ + row;
  if (line <= emitted_through_) return;  // the line editor went back up into it
  emit_row(row);
  emitted_through_ = line;
}

void TranscriptDisplay::flush() {
  if (out_.empty()) return;
  write_all(fd_, out_);
  out_.clear();
}

void TranscriptDisplay::checkpoint() {
  if (out_.size() >= 4096) flush();
}

void TranscriptDisplay::finish() {
  const int row = screen_.row();
  const std::string_view cells = shown(screen_.row_content(row));
  if (scrolls_ + row > emitted_through_ && (!cells.empty() || scrolls_ + row == partial_line_)) {
    emit_row(row);
    emitted_through_ = scrolls_ + row;
  }
  flush();
}

}  // namespace quorvex
