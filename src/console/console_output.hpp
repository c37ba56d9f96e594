#pragma once

namespace quorvex {

// When the console's output must become visible. The screen model only
// tells what changed (ScreenListener); the console tells, through this,
// when it has to show: a terminal or a transcript decides how.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // Everything shown so far must now be visible (a key is awaited, the
  // program ends).
  virtual void flush() = 0;
  // A natural break (an entry is complete): a terminal shows it soon, a
  // pipe may collect more first.
  virtual void checkpoint() { flush(); }
  // A prompt stands on the cursor's row and its answer is awaited.
  virtual void awaiting_answer() { flush(); }
  // The answer being typed ended (Enter, or the end of the input).
  virtual void answer_ended() {}
  // Other output is about to go where the screen goes (the CONS: device):
  // what the screen shows must come first, the open row included.
  virtual void before_other_output() { flush(); }
};

}  // namespace quorvex
