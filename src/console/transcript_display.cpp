#include "console/transcript_display.hpp"

#include <algorithm>
#include <cerrno>

#include "runtime/stop_request.hpp"
#include "text/cp437.hpp"

namespace quorvex {

namespace {
std::string_view visible(std::string_view cells) {
  while (!cells.empty() && cells.back() == '\0') cells.remove_suffix(1);  // byte 0 shows blank too
  return cells;
}
}  // namespace

void TranscriptDisplay::emit_line(std::uint64_t line) {
  std::string_view cells = visible(screen_.line_content(line));
  if (answered_ && line == answer_line_) {
    // The blanks an answer ended with are part of it: keep them up to the cursor.
    const auto typed = static_cast<std::size_t>(answer_column_ - 1);
    if (typed > cells.size()) cells = screen_.line_text(line).substr(0, typed);
  }
  if (partial_ && line == taken_through_) {
    cells.remove_prefix(std::min(partial_length_, cells.size()));
    partial_ = false;
  }
  append_glyphs(out_, cells);
  out_ += '\n';
}

void TranscriptDisplay::emit_through(std::uint64_t line) {
  for (; taken_through_ <= line; ++taken_through_) emit_line(taken_through_);
}

void TranscriptDisplay::take_rows() {
  if (in_answer_) return;  // the answer's rows are written once it has ended
  const std::uint64_t cursor = screen_.cursor_line();
  if (cursor > taken_through_) emit_through(cursor - 1);
  if (out_.size() >= kWriteBytes) write_out();
}

void TranscriptDisplay::awaiting_answer() {
  take_rows();
  in_answer_ = true;
  if (screen_.cursor_line() == taken_through_ && !partial_) {
    // Up to the cursor, blanks included: a reader may wait for "Seed? ".
    const std::string_view cells =
        screen_.row_text(screen_.row()).substr(0, static_cast<std::size_t>(screen_.column() - 1));
    append_glyphs(out_, cells);
    partial_ = true;
    partial_length_ = cells.size();
  }
  write_out();
}

void TranscriptDisplay::answer_ended() {
  in_answer_ = false;
  answered_ = true;
  answer_line_ = screen_.cursor_line();
  answer_column_ = screen_.wrap_pending() ? Screen::kColumns + 1 : screen_.column();
}

void TranscriptDisplay::before_other_output() {
  take_rows();
  const std::uint64_t line = screen_.cursor_line();
  if (line >= taken_through_ && (!visible(screen_.row_content(screen_.row())).empty() || partial_)) emit_through(line);
  write_out();
}

void TranscriptDisplay::write_out() {
  if (out_.empty() || failure_ != 0) return;
  std::size_t written = 0;
  int result = sink_.write(out_, !finishing_ || patient_, written);
  // What a stop kept from being written stays for the end, after what was:
  // the transcript never has a hole.
  out_.erase(0, written);
  if (result == EINTR && finishing_) {
    // A stop during the last output: the rest, without waiting long.
    written = 0;
    result = sink_.write(out_, false, written);
    out_.erase(0, written);
  }
  if (result == 0 || (finishing_ && result == ETIMEDOUT)) return;
  if (result == EINTR) return stop_if_requested();  // a stop was asked for: it ends the run
  failure_ = result;                                // EPIPE: the reader went away, a stop noted
  if (finishing_) return;
  stop_if_requested();
  throw TranscriptFailed{result};
}

void TranscriptDisplay::flush() {
  take_rows();
  write_out();
}

int TranscriptDisplay::finish(bool after_stop) noexcept {
  // From here on nothing throws: a stop or a failure only shortens the end.
  finishing_ = true;
  patient_ = !after_stop;
  try {
    finish_rows();
  } catch (...) {
    // No memory for the last rows: what is held is still written.
  }
  write_out();
  return failure_ == EPIPE ? 0 : failure_;
}

void TranscriptDisplay::finish_rows() {
  take_rows();
  const std::uint64_t line = screen_.cursor_line();
  if (line >= taken_through_ &&
      (!visible(screen_.row_content(screen_.row())).empty() || partial_ || (answered_ && line == answer_line_))) {
    emit_through(line);
  } else if (line > taken_through_) {
    emit_through(line - 1);  // rows above an empty last row, held back by an answer
  }
}

}  // namespace quorvex
