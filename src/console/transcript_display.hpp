#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_output.hpp"
#include "console/screen.hpp"

namespace quorvex {

// The transcript could not be written (a full disk, an I/O error): the run
// ends with a message on standard error instead of going on unseen.
struct TranscriptFailed {
  int errno_value;
};

// Where a transcript's bytes go: standard output, on a POSIX host.
class TranscriptSink {
 public:
  virtual ~TranscriptSink() = default;
  // Writes all of `bytes`, patient or not (impatient, it gives up when the
  // reader takes none for a moment), and says how many bytes it wrote.
  // Returns 0 when all is written, EINTR when it gave up for a stop,
  // ETIMEDOUT when it gave up impatient, EPIPE when the reader went away
  // (the host has then noted the stop that follows), or the errno of
  // another failure.
  virtual int write(std::string_view bytes, bool patient, std::size_t& written) = 0;
};

// Shows the screen as plain UTF-8 text for a pipe or a file: each row once,
// ended by LF, once the cursor has left it downwards, and the cursor's own
// row at the end. Trailing blanks are left out, but for those before the
// cursor on the row an answer ended on. A prompt's row is written up to the
// cursor (its blank included) when its answer is awaited, the rest of the
// row when it is left. The rows of an answer are written when it has
// ended, as it was entered: keys erased meanwhile never show.
//
// The rows are read from the model's lines: at a flush, and at a
// checkpoint when so many piled up that the model would soon no longer
// keep them. They collect in one buffer, written in blocks of about
// 64 KiB that end on whole rows, and at every flush.
class TranscriptDisplay final : public ConsoleOutput {
 public:
  static constexpr std::size_t kWriteBytes = 64 * 1024;

  TranscriptDisplay(const Screen& screen, TranscriptSink& sink) : screen_(screen), sink_(sink) {}

  void flush() override;
  void checkpoint() override {
    if (screen_.cursor_line() - taken_through_ >= kTakeAt) take_rows();
  }
  void awaiting_answer() override;
  void answer_ended() override;
  // The open row as it stands, so that other output starts on a line of its own.
  void before_other_output() override;
  // Adds the cursor's row, unless empty or already written, and flushes.
  // Returns the errno of a failed write of the transcript, or 0. After a
  // stop it does not wait for a reader that takes nothing.
  int finish(bool after_stop = false) noexcept;

 private:
  // Rows left since the last look, about half a block: well within what
  // the model keeps.
  static constexpr std::uint64_t kTakeAt = 512;
  // Every row the cursor has left (none while an answer is typed); a full
  // buffer is written.
  void take_rows();
  void emit_line(std::uint64_t line);
  // Every line from the first not yet written up to `line`.
  void emit_through(std::uint64_t line);
  // The rows of the end, the cursor's own included.
  void finish_rows();
  // Writes what is collected; a stop keeps what it did not let through.
  // Finishing, it never throws.
  void write_out();

  const Screen& screen_;
  TranscriptSink& sink_;
  std::string out_;
  std::uint64_t taken_through_ = 0;  // lines before this one are written or collected
  bool partial_ = false;             // the line `taken_through_` was written in part (a prompt), so far
  std::size_t partial_length_ = 0;
  int failure_ = 0;         // errno of the first failed write; nothing is written after it
  bool finishing_ = false;  // the program is ending: nothing throws
  bool patient_ = true;     // finishing, waits for a slow reader (not after a stop)
  bool in_answer_ = false;  // an answer is being typed: its rows wait for its end
  bool answered_ = false;   // an answer ended on `answer_line_`, the cursor on `answer_column_`
  std::uint64_t answer_line_ = 0;
  int answer_column_ = 0;
};

}  // namespace quorvex
