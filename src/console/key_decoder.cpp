/*
 * Turns terminal bytes into key codes with a small state machine, so that an escape sequence
 * spread over several bytes becomes one key. feed queues the keys in keys_ and the caller drains
 * them with take, since one byte may yield no key at all. After a pause or at the end of input the
 * caller runs expire, which settles whatever is still incomplete.
 */
#include "console/key_decoder.hpp"

#include "console/console.hpp"

namespace quorvex {

std::optional<int> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      if (utf8_.feed(byte, keys_)) return;
      if (byte == 0x1B) {
        state_ = State::kEscape;
      } else if (byte == 0x7F || byte == 0x08) {
        keys_.push_back(key::kBackspace);
      } else if (byte == '\r' || byte == '\n') {
        keys_.push_back(key::kEnter);
      } else {
        keys_.push_back(byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        plain_ = true;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == 0x1B) {
        // The state stays kEscape, so the second Esc can still open a sequence: ESC ESC [ D gives
        // kEscape, then kLeft.
        keys_.push_back(key::kEscape);  // Esc pressed twice: the first one stands alone
      } else {
        state_ = State::kGround;  // Alt with a key
        keys_.push_back(key::kNoCharacter);
      }
      return;
    case State::kCsi:
      if (byte == '[' && plain_) {  // the Linux console's F1 to F5: ESC [ [ A..E
        state_ = State::kLinuxFunctionKey;
      } else if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
        plain_ = false;
      } else {
        state_ = State::kGround;
        // ESC [ D is kLeft, but ESC [ 1 ; 5 D has cleared plain_ and gives a single kNoCharacter.
        keys_.push_back(plain_ && byte == 'D' ? key::kLeft : key::kNoCharacter);
      }
      return;
    case State::kLinuxFunctionKey:
      state_ = State::kGround;
      keys_.push_back(key::kNoCharacter);
      return;
    case State::kSs3:
      state_ = State::kGround;
      keys_.push_back(byte == 'D' ? key::kLeft : key::kNoCharacter);
      return;
  }
}

void KeyDecoder::expire() {
  utf8_.flush(keys_);
  if (state_ == State::kGround) return;
  // Only a lone ESC counts as the Esc key; a sequence cut off later, such as ESC [, becomes one
  // kNoCharacter.
  keys_.push_back(state_ == State::kEscape ? key::kEscape : key::kNoCharacter);
  state_ = State::kGround;
}

}  // namespace quorvex
