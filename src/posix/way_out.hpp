#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace quorvex {

// What a fault handler needs to leave the output file on a whole line: a
// fault ends the program without unwinding, on whichever thread it hit, so
// the handler cuts the file back itself, to where the channel last said its
// whole lines end.

// The disk file being written (-1: none), and where its whole lines end.
void guard_file(int fd) noexcept;
void guard_whole_lines(off_t end) noexcept;
// Around each write to the guarded file. False when the program is dying:
// nothing more may be written.
bool begin_guarded_write() noexcept;
void end_guarded_write() noexcept;
// For a fault handler: no write starts any more, one under way is waited
// for (a short while), and the file is cut back to its last whole line.
void cut_back_guarded_file() noexcept;

// A stack of its own for the signal handlers of the thread that makes it,
// so that a stack overflow still reaches the fault handler; given up when
// it goes. One for each thread the program has.
class SignalStack {
 public:
  SignalStack();
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  std::unique_ptr<char[]> memory_;
  bool installed_ = false;
};

}  // namespace quorvex
