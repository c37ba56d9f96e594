#pragma once
#include <chrono>

namespace quorvex {

// Where the console's output becomes visible: a terminal, a transcript. The
// screen model tells nothing; whoever shows it reads it when told, through
// this, that output is due.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // Everything shown so far must now be visible (a key is awaited, a frame
  // is due, the program ends).
  virtual void flush() = 0;
  // A flush period passed while entries are made: what was shown becomes
  // visible, as cheaply as it can (a terminal may leave out rows that
  // scrolled by, to send them at the next flush).
  virtual void output_due() { flush(); }
  // Rows were added: what cannot wait for the next flush is done (rows
  // about to leave what the model keeps are taken, a full buffer written).
  virtual void checkpoint() {}
  // A prompt stands on the cursor's row and its answer is awaited.
  virtual void awaiting_answer() { flush(); }
  // The answer being typed ended (Enter, or the end of the input).
  virtual void answer_ended() {}
  // Other output is about to go where the screen goes (the CONS: device):
  // what the screen shows must come first, the open row included.
  virtual void before_other_output() { flush(); }
  // Whether anybody sees the screen (a terminal, a transcript): when not,
  // the entries need not be put on it.
  virtual bool shown() const { return true; }
  // Whether it reads every row the model holds (a transcript), or only what
  // the model keeps when it is due (a terminal's frame).
  virtual bool needs_every_row() const { return true; }
  // How often, while entries are made, a flush is due: a frame on a
  // terminal, less often for a pipe or a file.
  virtual std::chrono::milliseconds flush_period() const { return std::chrono::milliseconds(100); }
};

}  // namespace quorvex
