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

int VtDisplay::cursor_row() const { return screen_.row(); }
int VtDisplay::cursor_column() const { return screen_.column(); }

std::string VtDisplay::restore_sequence() const {
  // Resetting the region homes the cursor, so it is placed again after.
  return "\x1b[r\x1b[" + std::to_string(cursor_row()) + ";" + std::to_string(cursor_column()) +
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

void VtDisplay::placed(int row, int column, unsigned char byte) {
  move_to(row, column);
  out_ += cp437_glyph(byte);
  // With autowrap off the cursor stays on column 80 after it is written.
  if (column < Screen::kColumns) ++column_;
  else column_ = 0;
}

void VtDisplay::scrolled() {
  // Index at the bottom margin scrolls rows 1 to 24 only.
  move_to(Screen::kWindowRows, 1);
  out_ += "\x1b" "D";
}

void VtDisplay::repaint() {
  cleared();
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string_view cells = screen_.row_text(row);
    std::size_t used = cells.find_last_not_of(' ');
    if (used == std::string_view::npos) continue;
    for (std::size_t i = 0; i <= used; ++i) placed(row, static_cast<int>(i) + 1, static_cast<unsigned char>(cells[i]));
  }
}

void VtDisplay::flush() {
  move_to(cursor_row(), cursor_column());
  if (out_.empty()) return;
  write_all(fd_, out_);
  bytes_written_ += out_.size();
  ++writes_;
  out_.clear();
}

void TranscriptDisplay::emit_row(int row) {
  const std::string_view cells = screen_.row_text(row);
  std::size_t end = cells.size();
  while (end > 0 && (cells[end - 1] == ' ' || cells[end - 1] == '\0')) --end;
  for (std::size_t i = 0; i < end; ++i) out_ += cp437_glyph(static_cast<unsigned char>(cells[i]));
  out_ += '\n';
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

void TranscriptDisplay::finish() {
  const int row = screen_.row();
  const std::string_view cells = screen_.row_text(row);
  if (scrolls_ + row > emitted_through_ && cells.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos) {
    emit_row(row);
    emitted_through_ = scrolls_ + row;
  }
  flush();
}

}  // namespace quorvex
