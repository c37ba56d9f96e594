#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.hpp"
#include "console/utf8_keys.hpp"

namespace quorvex {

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

// Keys from a stream of bytes (a pipe, a file): `read` fills up to `room`
// bytes and says how many, 0 at the end of the stream.
class ByteStreamKeys final : public KeySource {
 public:
  using Read = std::function<std::size_t(unsigned char* into, std::size_t room)>;
  explicit ByteStreamKeys(Read read) : read_(std::move(read)) {}
  int next_key() override;

 private:
  Read read_;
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
