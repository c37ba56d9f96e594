#pragma once
#include <cstddef>
#include <deque>
#include <functional>

#include "console/console.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/utf8_keys.hpp"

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

// Keys from a pipe or a file: each byte is a key, a UTF-8 character one key
// (its code page 437 code); LF, or CR LF, is Enter.
class StreamKeys final : public KeySource {
 public:
  StreamKeys(int fd, std::function<void()> on_wake) : fd_(fd), on_wake_(std::move(on_wake)) {}
  int next_key() override;

 private:
  int fd_;
  std::function<void()> on_wake_;
  unsigned char buffer_[4096];
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool after_cr_ = false;
  bool ended_ = false;
  Utf8Keys utf8_;
  std::deque<int> keys_;
};

}  // namespace quorvex
