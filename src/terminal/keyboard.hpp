#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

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

// Bytes as a pipe or a file delivers them, made keys: each byte is a key, a
// UTF-8 character one key (its code page 437 code); LF, or CR LF, is Enter.
class ByteKeys {
 public:
  void feed(unsigned char byte, std::deque<int>& keys);
  // The bytes end: those of a character cut off stay keys as they are.
  void end(std::deque<int>& keys) { utf8_.flush(keys); }

 private:
  bool after_cr_ = false;
  Utf8Keys utf8_;
};

// Keys from a pipe or a file.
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
  bool ended_ = false;
  ByteKeys bytes_;
  std::deque<int> keys_;
};

// The answers given on the command line, then the keys of `then`. Each
// answer's bytes are keys as a pipe's bytes are, followed by Enter, so that
// an answer given so is the same as one typed.
class AnswerKeys final : public KeySource {
 public:
  AnswerKeys(const std::vector<std::string>& answers, KeySource& then);
  int next_key() override;

 private:
  std::deque<int> keys_;
  KeySource& then_;
};

}  // namespace quorvex
