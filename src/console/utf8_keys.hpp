#pragma once
#include <cstddef>
#include <deque>

namespace quorvex {

// Turns the bytes of UTF-8 characters into keys of code page 437: a
// character the code page has gives its code (é gives 0x82), any other
// character 0, the key of a character without a code. Bytes that are not
// valid UTF-8 stay the keys they are, one each.
class Utf8Keys {
 public:
  // Takes one byte. Returns false when the byte is not part of a UTF-8
  // sequence (ASCII, and bytes that cannot begin one): the caller handles
  // it, after the keys this put out. Completed keys go to `keys`.
  bool feed(unsigned char byte, std::deque<int>& keys);
  // True while a sequence has begun and not ended.
  bool pending() const { return held_ != 0; }
  // No more bytes come for now: the bytes held stay keys.
  void flush(std::deque<int>& keys);

 private:
  unsigned char bytes_[4]{};
  std::size_t held_ = 0;
  std::size_t needed_ = 0;
};

}  // namespace quorvex
