#pragma once
#include <optional>

namespace quorvex {

// Turns the bytes a terminal sends into key codes: DEL and BS are
// Backspace (8), CR and LF are Enter (13), ESC [ D and ESC O D the Left
// arrow; every other escape sequence is consumed whole and delivered as
// character 0. A lone ESC is only known as such when no byte follows in
// time: the reader then calls expire().
class KeyDecoder {
 public:
  // The key this byte completes, if any.
  std::optional<int> feed(unsigned char byte);
  // True while an escape sequence has begun and not ended.
  bool pending() const { return state_ != State::kGround; }
  // No more bytes came in time: a lone ESC is the Esc key, a cut-off
  // sequence is a key without a character.
  std::optional<int> expire();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunctionKey, kSs3 };
  State state_ = State::kGround;
  bool plain_ = true;  // the CSI so far has no parameters or intermediates
};

}  // namespace quorvex
