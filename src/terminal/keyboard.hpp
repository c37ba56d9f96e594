#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/byte_keys.hpp"
#include "console/console.hpp"
#include "console/key_decoder.hpp"

namespace quorvex {

// Keys from a terminal in non-canonical mode. `on_wake` runs whenever a
// wait is interrupted by a signal (and before each wait), so the program
// can stop or redraw.
class TerminalKeys final : public KeySource {
 public:
  static constexpr int kEscapeTimeoutMs = 40;

  TerminalKeys(int fd, std::function<void()> on_wake) : fd_(fd), on_wake_(std::move(on_wake)) {}
  int next_key() override;

 private:
  int fd_;
  std::function<void()> on_wake_;
  KeyDecoder decoder_;
  unsigned char buffer_[64];
  std::size_t length_ = 0;
  std::size_t position_ = 0;
};

// Keys from a pipe or a file.
class StreamKeys final : public KeySource {
 public:
  StreamKeys(int fd, std::function<void()> on_wake) : fd_(fd), on_wake_(std::move(on_wake)) {}
  int next_key() override { return keys_.next_key(); }

 private:
  std::size_t read(unsigned char* into, std::size_t room);
  int fd_;
  std::function<void()> on_wake_;
  ByteStreamKeys keys_{[this](unsigned char* into, std::size_t room) { return read(into, room); }};
};

}  // namespace quorvex
