#include "platform/display.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/cp437.hpp"
#include "platform/escape_sequences.hpp"
#include "runtime/stop_request.hpp"

namespace quorvex {

int write_all(int fd, std::string_view bytes, bool patient) {
  constexpr int kPatienceMs = 200;
  constexpr std::size_t kPiece = 512;  // a writable pipe or terminal takes this much without blocking
  while (!bytes.empty()) {
    // A stop already asked for: do not start a write that may block for good.
    if (patient && pending_stop_signal() != 0) return EINTR;
    if (!patient) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, kPatienceMs) <= 0) return ETIMEDOUT;
    }
    const ssize_t n = ::write(fd, bytes.data(), patient ? bytes.size() : std::min(bytes.size(), kPiece));
    if (n < 0) {
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};  // a non-blocking descriptor: wait, never drop
        if (::poll(&ready, 1, -1) >= 0 || errno != EINTR) continue;
      }
      if (errno != EINTR) return errno;
      if (pending_stop_signal() != 0) return EINTR;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void VtDisplay::move_to(int row, int column) {
  if (row == row_ && column == column_) return;
  vt::append_cursor_to(out_, row, column);
  row_ = row;
  column_ = column;
}

void VtDisplay::cleared() {
  out_ += vt::kGreyOnBlack;
  out_ += vt::kHomeAndClear;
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
  out_ += vt::kIndex;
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
  const int result = write_all(fd_, out_, patient_);
  bytes_written_ += out_.size();
  ++writes_;
  out_.clear();
  // A terminal that fails has hung up; that ends the run as its SIGHUP does.
  if (result != 0 && result != EINTR) note_stop_signal(SIGHUP);
  if (result != 0 && !finishing_) stop_if_requested();
}

void LineDisplay::start_from_cursor() {
  out_ += "\r\n";
  line_ = scrolls_ + screen_.row();
  column_ = 1;
  const int before_cursor = screen_.wrap_pending() ? Screen::kColumns : screen_.column() - 1;
  placed(screen_.row(), 1, screen_.row_text(screen_.row()).substr(0, static_cast<std::size_t>(before_cursor)));
}

void LineDisplay::placed(int row, int column, std::string_view bytes) {
  if (scrolls_ + row != line_) return;  // a row above: the line has gone by
  if (column < column_) out_.append(static_cast<std::size_t>(column_ - column), '\b');
  if (column > column_) out_.append(static_cast<std::size_t>(column - column_), ' ');
  append_glyphs(out_, bytes);
  column_ = column + static_cast<int>(bytes.size());
}

void LineDisplay::row_left(int row) {
  out_ += "\r\n";
  line_ = scrolls_ + row + 1;
  column_ = 1;
}

void LineDisplay::flush() {
  if (scrolls_ + screen_.row() == line_ && !screen_.wrap_pending() && screen_.column() < column_) {
    out_.append(static_cast<std::size_t>(column_ - screen_.column()), '\b');
    column_ = screen_.column();
  }
  if (out_.empty()) return;
  const int result = write_all(fd_, out_, patient_);
  out_.clear();
  if (result != 0 && result != EINTR) note_stop_signal(SIGHUP);
  if (result != 0 && patient_) stop_if_requested();
}

namespace {
std::string_view shown(std::string_view cells) {
  while (!cells.empty() && cells.back() == '\0') cells.remove_suffix(1);  // byte 0 shows blank too
  return cells;
}
}  // namespace

void TranscriptDisplay::emit_row(int row) {
  std::string_view cells = shown(screen_.row_content(row));
  const long long line = scrolls_ + row;
  if (line == answer_line_) {
    // The blanks an answer ended with are part of it: keep them up to the cursor.
    const auto typed = static_cast<std::size_t>(answer_column_ - 1);
    if (typed > cells.size()) cells = screen_.row_text(row).substr(0, typed);
  }
  if (line == partial_line_) {
    cells.remove_prefix(std::min(partial_length_, cells.size()));
    partial_line_ = 0;
  }
  append_glyphs(out_, cells);
  out_ += '\n';
}

void TranscriptDisplay::emit_through(int row) {
  const long long line = scrolls_ + row;
  for (long long next = emitted_through_ + 1; next <= line; ++next) {
    if (next - scrolls_ >= 1) emit_row(static_cast<int>(next - scrolls_));
  }
  if (line > emitted_through_) emitted_through_ = line;
}

void TranscriptDisplay::awaiting_answer() {
  const int row = screen_.row();
  const long long line = scrolls_ + row;
  in_answer_ = true;
  if (line > emitted_through_ && line != partial_line_) {
    // Up to the cursor, blanks included: a reader may wait for "Seed? ".
    const std::string_view cells = screen_.row_text(row).substr(0, static_cast<std::size_t>(screen_.column() - 1));
    append_glyphs(out_, cells);
    partial_line_ = line;
    partial_length_ = cells.size();
  }
  flush();
}

void TranscriptDisplay::answer_ended() {
  in_answer_ = false;
  answer_line_ = scrolls_ + screen_.row();
  answer_column_ = screen_.wrap_pending() ? Screen::kColumns + 1 : screen_.column();
}

void TranscriptDisplay::row_left(int row) {
  if (in_answer_) return;  // the answer's rows are written once it has ended
  emit_through(row);
}

void TranscriptDisplay::before_other_output() {
  const int row = screen_.row();
  const long long line = scrolls_ + row;
  if (line > emitted_through_ && (!shown(screen_.row_content(row)).empty() || line == partial_line_)) {
    emit_through(row);
  }
  flush();
}

void TranscriptDisplay::write_out(bool finishing, bool patient) {
  if (out_.empty() || failure_ != 0) return;
  const int result = write_all(fd_, out_, patient);
  out_.clear();
  if (result == 0 || (finishing && (result == EINTR || result == ETIMEDOUT))) return;
  if (result == EINTR) stop_if_requested();
  // The reader went away: the same quiet stop as SIGPIPE, also when the
  // signal itself is ignored.
  if (result == EPIPE) note_stop_signal(SIGPIPE);
  failure_ = result;
  if (finishing) return;
  stop_if_requested();
  throw TranscriptFailed{result};
}

void TranscriptDisplay::flush() { write_out(false); }

void TranscriptDisplay::checkpoint() {
  if (out_.size() >= 4096) flush();
}

int TranscriptDisplay::finish(bool after_stop) {
  const int row = screen_.row();
  const long long line = scrolls_ + row;
  if (line > emitted_through_ && (!shown(screen_.row_content(row)).empty() || line == partial_line_ ||
                                  line == answer_line_)) {
    emit_through(row);
  } else if (line > emitted_through_ + 1) {
    emit_through(row - 1);  // rows above an empty last row, held back by an answer
  }
  write_out(true, !after_stop);
  return failure_ == EPIPE ? 0 : failure_;
}

}  // namespace quorvex
