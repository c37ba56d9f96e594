#include "console/utf8_keys.hpp"

#include "text/cp437.hpp"

namespace quorvex {

namespace {

// The length of the sequence a lead byte begins, or 0 for a byte that
// cannot begin one (ASCII, continuation bytes, C0, C1, F5 to FF).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `byte` may follow the bytes held so far (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool may_follow(const unsigned char* held, std::size_t count, unsigned char byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (count != 1) return true;
  switch (held[0]) {
    case 0xE0: return byte >= 0xA0;
    case 0xED: return byte <= 0x9F;
    case 0xF0: return byte >= 0x90;
    case 0xF4: return byte <= 0x8F;
    default: return true;
  }
}

}  // namespace

void Utf8Keys::flush(std::deque<int>& keys) {
  for (std::size_t i = 0; i < held_; ++i) keys.push_back(bytes_[i]);
  held_ = 0;
}

bool Utf8Keys::feed(unsigned char byte, std::deque<int>& keys) {
  if (held_ != 0) {
    if (may_follow(bytes_, held_, byte)) {
      bytes_[held_++] = byte;
      if (held_ < needed_) return true;
      char32_t code = bytes_[0] & (0xFF >> (needed_ + 1));
      for (std::size_t i = 1; i < needed_; ++i) code = (code << 6) | (bytes_[i] & 0x3F);
      keys.push_back(cp437_code_of(code));
      held_ = 0;
      return true;
    }
    flush(keys);  // not valid UTF-8: the bytes held are keys as they are
  }
  needed_ = sequence_length(byte);
  if (needed_ == 0) {
    if (byte < 0x80) return false;
    keys.push_back(byte);  // a byte that cannot begin a sequence stays the key it is
    return true;
  }
  bytes_[0] = byte;
  held_ = 1;
  return true;
}

}  // namespace quorvex
