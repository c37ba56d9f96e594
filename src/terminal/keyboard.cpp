#include "terminal/keyboard.hpp"

#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "posix/signals.hpp"
#include "runtime/runtime_error.hpp"

namespace quorvex {

namespace {

bool in_the_foreground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground <= 0 || foreground == ::getpgrp();
}

// SIGTTIN would not stop the program: ignored, or blocked.
bool stop_for_input_ignored() {
  struct sigaction action {};
  sigset_t blocked;
  return (::sigaction(SIGTTIN, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ||
         (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGTTIN) == 1);
}

RuntimeError background_read_error() {
  return RuntimeError(err::kMediaError, "standard input: a job in the background cannot read its terminal");
}

}  // namespace

int TerminalKeys::next_key() {
  for (;;) {
    if (const auto k = decoder_.take()) return *k;
    if (position_ < length_) {
      decoder_.feed(buffer_[position_++]);
      continue;
    }
    // A job in the background that wants a key stops, as any program
    // reading its terminal there does, until `fg` brings it back. One that
    // SIGTTIN cannot stop (ignored or blocked, or an orphaned group) can
    // never read it: an error, not a wait.
    if (!in_the_foreground(fd_)) {
      if (stop_for_input_ignored()) throw background_read_error();
      ::kill(0, SIGTTIN);
    }
    pollfd p{fd_, POLLIN, 0};
    // Only a lone Esc is timed out: the bytes of one character are one key
    // however far apart they come.
    const int ready = wait_ready(&p, 1, decoder_.escape_pending() ? kEscapeTimeoutMs : -1, on_wake_);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError(err::kMediaError);
    }
    if (ready == 0) {
      decoder_.expire();
      continue;
    }
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && errno == EIO && !in_the_foreground(fd_)) throw background_read_error();
    if (n <= 0) {
      // A terminal that reads nothing, or fails, has hung up, whether or
      // not its SIGHUP has arrived yet.
      note_stop_signal(SIGHUP);
      return key::kEndOfInput;
    }
    length_ = static_cast<std::size_t>(n);
    position_ = 0;
  }
}

std::size_t StreamKeys::read(unsigned char* into, std::size_t room) {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (wait_ready(&p, 1, -1, on_wake_) < 0) {
      if (errno == EINTR) continue;
      throw RuntimeError(err::kMediaError);
    }
    const ssize_t n = ::read(fd_, into, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // EAGAIN: a non-blocking descriptor
    return n > 0 ? static_cast<std::size_t>(n) : 0;              // a failure ends the input too
  }
}

}  // namespace quorvex
