#include "terminal/keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "text/stop_request.hpp"

namespace quorvex {

int TerminalKeys::next_key() {
  for (;;) {
    if (const auto k = decoder_.take()) return *k;
    if (position_ < length_) {
      decoder_.feed(buffer_[position_++]);
      continue;
    }
    if (on_wake_) on_wake_();
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, decoder_.pending() ? kEscapeTimeoutMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return key::kEndOfInput;
    }
    if (ready == 0) {
      decoder_.expire();
      continue;
    }
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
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

int StreamKeys::next_key() {
  for (;;) {
    if (!keys_.empty()) {
      const int k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (position_ < length_) {
      const unsigned char byte = buffer_[position_++];
      const bool follows_cr = after_cr_;
      after_cr_ = byte == '\r';
      if (utf8_.feed(byte, keys_)) continue;     // a UTF-8 character is one key
      if (byte == '\n' && follows_cr) continue;  // CR LF is one Enter
      keys_.push_back(byte == '\n' || byte == '\r' ? key::kEnter : byte);
      continue;
    }
    if (ended_) {
      utf8_.flush(keys_);  // a character cut off by the end: its bytes as they are
      if (!keys_.empty()) continue;
      return key::kEndOfInput;
    }
    if (on_wake_) on_wake_();
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLIN, 0};  // a non-blocking descriptor: wait for bytes, do not spin
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) {
      ended_ = true;
      return key::kEndOfInput;
    }
    length_ = static_cast<std::size_t>(n);
    position_ = 0;
  }
}

}  // namespace quorvex
