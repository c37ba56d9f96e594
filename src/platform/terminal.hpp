#pragma once
#include <memory>
#include <stdexcept>

#include "runtime/console.hpp"
#include "runtime/screen.hpp"

namespace quorvex {

class VtDisplay;
class TranscriptDisplay;

// Ctrl-C, SIGTERM, a hang-up or a closed pipe asked the program to end.
class StopSignal : public std::runtime_error {
 public:
  explicit StopSignal(int signal_number) : std::runtime_error("stopped by a signal"), signal_(signal_number) {}
  int signal_number() const { return signal_; }
  int exit_status() const { return 128 + signal_; }

 private:
  int signal_;
};

// The one owner of the program's standard input and output. On a terminal
// it switches the keyboard to non-canonical mode without echo and draws the
// screen model with escape sequences; on a pipe it reads keys as bytes and
// writes a plain transcript. The destructor gives the terminal back as it
// was, whichever way the program ends.
class Terminal {
 public:
  explicit Terminal(Screen& screen);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  KeySource& keys() { return *keys_; }
  // Throws StopSignal when a stop was asked for; redraws after a resume.
  void check_signals();
  // Shows the last output and restores the terminal; later calls do nothing.
  void restore();

 private:
  Screen& screen_;
  bool input_is_terminal_;
  bool output_is_terminal_;
  std::unique_ptr<VtDisplay> vt_;
  std::unique_ptr<TranscriptDisplay> transcript_;
  std::unique_ptr<KeySource> keys_;
  bool restored_ = false;
};

}  // namespace quorvex
