#pragma once

namespace quorvex {

// A stop signal (Ctrl-C, Ctrl-\, SIGTERM, a hang-up, a closed pipe) asked
// the program to end. Thrown as control flow from the points where the
// program looks at the request, caught once at the top; not an error.
class StopSignal {
 public:
  explicit StopSignal(int signal_number) : signal_(signal_number) {}
  // The shell's convention: 128 + the signal number.
  int exit_status() const { return 128 + signal_; }

 private:
  int signal_;
};

// Notes a stop signal; async-signal-safe, for the handlers. The first one
// noted wins.
void note_stop_signal(int signal_number) noexcept;
// The signal noted so far, or 0.
int pending_stop_signal() noexcept;
// Throws StopSignal when a stop signal has been noted. Every wait and every
// retry of an interrupted system call comes here first.
void stop_if_requested();

}  // namespace quorvex
