#include "terminal/transcript_display.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "terminal/descriptors.hpp"
#include "text/cp437.hpp"
#include "text/stop_request.hpp"

namespace quorvex {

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
  if (line > emitted_through_ &&
      (!shown(screen_.row_content(row)).empty() || line == partial_line_ || line == answer_line_)) {
    emit_through(row);
  } else if (line > emitted_through_ + 1) {
    emit_through(row - 1);  // rows above an empty last row, held back by an answer
  }
  write_out(true, !after_stop);
  return failure_ == EPIPE ? 0 : failure_;
}

}  // namespace quorvex
