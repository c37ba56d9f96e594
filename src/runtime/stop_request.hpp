#pragma once

namespace quorvex {

// A stop (Ctrl-C, Ctrl-\, SIGTERM, a hang-up, a closed pipe, a page's Stop
// button) asked the program to end. Thrown as control flow from the points
// where the program looks at the request, caught once at the top; not an
// error. A host says what a stop is by the number it notes.
class StopSignal {
 public:
  explicit StopSignal(int signal_number) : signal_(signal_number) {}
  int signal_number() const { return signal_; }
  // The shell's convention: 128 + the signal number.
  int exit_status() const { return 128 + signal_; }

 private:
  int signal_;
};

// Notes a stop; async-signal-safe, for a host's signal handlers. The first
// one noted wins.
void note_stop_signal(int signal_number) noexcept;
// The stop noted so far, or 0.
int pending_stop_signal() noexcept;
// Throws StopSignal when a stop has been noted. Every wait and every retry
// of an interrupted call comes here first.
void stop_if_requested();

}  // namespace quorvex
