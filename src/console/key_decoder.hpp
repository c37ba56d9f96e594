#pragma once
#include <deque>
#include <optional>

#include "console/utf8_keys.hpp"

namespace quorvex {

// Turns the bytes a terminal sends into key codes: DEL and BS are
// Backspace (8), CR and LF are Enter (13), ESC [ D and ESC O D the Left
// arrow; every other escape sequence is consumed whole and delivered as
// character 0. A UTF-8 character is one key, its code page 437 code. A lone
// ESC is only known as such when no byte follows in time: the reader then
// calls expire().
class KeyDecoder {
 public:
  // Takes one byte; the keys it completes can then be taken.
  void feed(unsigned char byte);
  // The next completed key, if any.
  std::optional<int> take();
  // True while an escape sequence or a UTF-8 character has begun and not ended.
  bool pending() const { return escape_pending() || utf8_.pending(); }
  // True while an escape sequence has begun and not ended.
  bool escape_pending() const { return state_ != State::kGround; }
  // No more bytes came in time: a lone ESC is the Esc key, a cut-off
  // sequence is a key without a character, the bytes of a cut-off UTF-8
  // character are keys as they are.
  void expire();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunctionKey, kSs3 };
  State state_ = State::kGround;
  bool plain_ = true;  // the CSI so far has no parameters or intermediates
  Utf8Keys utf8_;
  std::deque<int> keys_;
};

}  // namespace quorvex
