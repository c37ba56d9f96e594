/*
 * Places text on the screen model, edits an answer line key by key, and tells the optional output
 * when what is shown must become visible. read_line signals the output before each key it waits
 * for, and entries_made does so once a flush period has passed. begin_entries comes before
 * entries_made, as it sets the period and the due time the clock is compared with. The prompts
 * place their text, read a line, end the row and only then parse the answer.
 */
#include "console/console.hpp"

#include <time.h>

#include <algorithm>

#include "console/answer_readers.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/stop_request.hpp"

namespace quorvex {

void Console::print_text(std::string_view text) {
  const std::size_t n = text.size();
  // Text ending exactly on the last column stays on the row: from column 1, n equal to kColumns
  // gives kColumns, which is not greater. Longer text than a row starts where the cursor stands.
  if (screen_.effective_column() + n - 1 > Screen::kColumns && n <= Screen::kColumns) {
    screen_.end_line();
  }
  screen_.place(text);
}

void Console::flush() {
  if (output_) output_->flush();
}

std::chrono::nanoseconds Console::clock() {
  timespec now{};
#ifdef CLOCK_MONOTONIC_COARSE
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // a host without the coarse clock
#endif
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void Console::begin_entries() {
  period_ = output_ ? output_->flush_period() : std::chrono::milliseconds(100);
  due_ = clock() + period_;
  looks_ = 0;
}

void Console::entries_made(std::size_t count) {
  looks_ += count;
  if (looks_ < 16) return;
  // The excess is dropped: a count of 40 causes one look at the clock, not two.
  looks_ = 0;
  if (clock() < due_) return;
  if (output_) output_->output_due();
  due_ = clock() + period_;
}

void Console::before_other_output() {
  if (output_) output_->before_other_output();
}

void Console::write_console_device(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t run = std::min(bytes.find_first_of("\r\n"), bytes.size());
    if (run > 0) screen_.place(bytes.substr(0, run));
    if (run == bytes.size()) return;
    if (bytes[run] == '\r')
      screen_.carriage_return();
    else
      screen_.line_feed();
    bytes.remove_prefix(run + 1);
  }
}

void Console::checkpoint() {
  if (output_) output_->checkpoint();
}

std::string Console::read_line() {
  std::string line;
  bool any_key = false;
  struct AnswerEnds {  // however the line ends, also by an error or a stop
    ConsoleOutput* output;
    ~AnswerEnds() {
      if (output) output->answer_ended();
    }
  } answer_ends{output_};
  for (;;) {
    if (output_) {
      if (any_key)
        output_->flush();
      else
        output_->awaiting_answer();
    }
    const int k = keys_.next_key();
    if (k == key::kEndOfInput) {
      stop_if_requested();  // a hang-up ends the input too: that is a stop, not an error
      // any_key stays true after everything typed is erased, so input ending then gives an empty
      // answer, not error 62.
      if (!any_key) throw RuntimeError(err::kInputPastEnd);
      return line;
    }
    any_key = true;
    if (k == key::kEnter) return line;
    if (k == key::kBackspace || k == key::kLeft) {
      if (!line.empty()) {
        line.pop_back();
        screen_.erase_back();
      }
    } else if (k == key::kEscape) {
      for (; !line.empty(); line.pop_back()) screen_.erase_back();
    } else if (line.size() < kMaxLineLength) {
      // A key past the limit is dropped without echo, so each character held matches one place
      // call for erase_back to undo.
      const char c = static_cast<char>(k >= 0 && k <= 255 ? k : key::kNoCharacter);
      line.push_back(c);
      screen_.place(std::string_view(&c, 1));
    }
  }
}

void Console::prompt(std::string_view text) { screen_.place(text); }

float Console::prompt_number(std::string_view text) {
  prompt(text);
  const std::string line = read_line();
  end_line();
  return read_number_answer(line);
}

std::string Console::prompt_text(std::string_view text) {
  prompt(text);
  const std::string line = read_line();
  end_line();
  return read_text_answer(line);
}

}  // namespace quorvex
