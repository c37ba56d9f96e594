#include "console/byte_keys.hpp"

namespace quorvex {

void ByteKeys::feed(unsigned char byte, std::deque<int>& keys) {
  const bool follows_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (utf8_.feed(byte, keys)) return;      // a UTF-8 character is one key
  if (byte == '\n' && follows_cr) return;  // CR LF is one Enter
  keys.push_back(byte == '\n' || byte == '\r' ? key::kEnter : byte);
}

AnswerKeys::AnswerKeys(const std::vector<std::string>& answers, KeySource& then) : then_(then) {
  // As a pipe holding each answer and a line end.
  ByteKeys bytes;
  for (const std::string& answer : answers) {
    for (const char c : answer) bytes.feed(static_cast<unsigned char>(c), keys_);
    bytes.feed('\n', keys_);
  }
  bytes.end(keys_);
}

int AnswerKeys::next_key() {
  if (keys_.empty()) return then_.next_key();
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

int ByteStreamKeys::next_key() {
  for (;;) {
    if (!keys_.empty()) {
      const int k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (position_ < length_) {
      bytes_.feed(buffer_[position_++], keys_);
      continue;
    }
    if (ended_) {
      // A character cut off by the end: its bytes are keys as they are, of
      // the answer they were typed in, before the end of the input.
      bytes_.end(keys_);
      if (!keys_.empty()) continue;
      return key::kEndOfInput;
    }
    length_ = read_(buffer_, sizeof buffer_);
    position_ = 0;
    ended_ = length_ == 0;
  }
}

}  // namespace quorvex
