/*
 * Two readers turn a descriptor's bytes into keys: TerminalKeys through the decoder, with a time
 * limit while a sequence is open, StreamKeys directly, folding line ends. Both empty buffer_
 * before they call on_wake_ and wait for more.
 */
#include "platform/keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "runtime/stop_request.hpp"

namespace quorvex {

int TerminalKeys::next_key() {
  for (;;) {
    while (position_ < length_) {
      if (const auto k = decoder_.feed(buffer_[position_++])) return *k;
    }
    // An interrupted poll comes back through here, so Terminal's check_signals() can throw
    // StopSignal or repaint before the next wait.
    if (on_wake_) on_wake_();
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, decoder_.pending() ? kEscapeTimeoutMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return key::kEndOfInput;
    }
    if (ready == 0) {
      if (const auto k = decoder_.expire()) return *k;
      continue;
    }
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // A terminal that reads nothing, or fails, has hung up, whether or
      // not its SIGHUP has arrived yet.
      note_stop_signal(SIGHUP);
      // A sequence cut off by the hang-up is still delivered as a key; kEndOfInput is returned
      // here only when nothing was pending.
      if (const auto k = decoder_.expire()) return *k;
      return key::kEndOfInput;
    }
    length_ = static_cast<std::size_t>(n);
    position_ = 0;
  }
}

int StreamKeys::next_key() {
  for (;;) {
    while (position_ < length_) {
      const unsigned char byte = buffer_[position_++];
      // after_cr_ outlives the call and the buffer, so a CR LF split between two reads is still
      // one Enter, while CR LF LF gives two.
      const bool follows_cr = after_cr_;
      after_cr_ = byte == '\r';
      if (byte == '\n' && follows_cr) continue;  // CR LF is one Enter
      if (byte == '\n' || byte == '\r') return key::kEnter;
      return byte;
    }
    if (ended_) return key::kEndOfInput;
    if (on_wake_) on_wake_();
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLIN, 0};  // a non-blocking descriptor: wait for bytes, do not spin
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) {
      // The end is remembered: later calls return kEndOfInput without reading or calling on_wake_.
      ended_ = true;
      return key::kEndOfInput;
    }
    length_ = static_cast<std::size_t>(n);
    position_ = 0;
  }
}

}  // namespace quorvex
