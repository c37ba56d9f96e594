/*
 * A state machine fed one byte at a time: feed() returns a finished key, or nothing while state_
 * records how far an escape sequence has come. expire() closes an unfinished sequence once the
 * reader's wait runs out.
 */
#include "platform/key_decoder.hpp"

#include "runtime/console.hpp"

namespace quorvex {

std::optional<int> KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      if (byte == 0x1B) {
        state_ = State::kEscape;
        return std::nullopt;
      }
      if (byte == 0x7F || byte == 0x08) return key::kBackspace;
      if (byte == '\r' || byte == '\n') return key::kEnter;
      return byte;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        plain_ = true;
        return std::nullopt;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        return std::nullopt;
      }
      // state_ stays kEscape, so the second Esc can still open a sequence: ESC ESC [ D gives Esc,
      // then Left.
      if (byte == 0x1B) return key::kEscape;  // Esc pressed twice: the first one stands alone
      state_ = State::kGround;                // Alt with a key
      return key::kNoCharacter;
    case State::kCsi:
      // Without a state of its own, the letter after the second [ would come out as typed text.
      if (byte == '[' && plain_) {  // the Linux console's F1 to F5: ESC [ [ A..E
        state_ = State::kLinuxFunctionKey;
        return std::nullopt;
      }
      // In ESC [ 1 ; 5 D the 1 clears plain_, so the final D gives kNoCharacter, not Left.
      if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
        plain_ = false;
        return std::nullopt;
      }
      state_ = State::kGround;
      return plain_ && byte == 'D' ? key::kLeft : key::kNoCharacter;
    case State::kLinuxFunctionKey:
      state_ = State::kGround;
      return key::kNoCharacter;
    case State::kSs3:
      state_ = State::kGround;
      return byte == 'D' ? key::kLeft : key::kNoCharacter;
  }
  return std::nullopt;
}

std::optional<int> KeyDecoder::expire() {
  if (state_ == State::kGround) return std::nullopt;
  const bool lone_escape = state_ == State::kEscape;
  state_ = State::kGround;
  return lone_escape ? key::kEscape : key::kNoCharacter;
}

}  // namespace quorvex
