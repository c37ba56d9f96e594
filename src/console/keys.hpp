#pragma once

namespace quorvex {

// Key codes delivered by a keyboard: 0..255 are characters.
namespace key {
inline constexpr int kNoCharacter = 0;  // function keys, other cursor keys
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 0x100;
inline constexpr int kEndOfInput = -1;
}  // namespace key

// Where the line editor's keys come from: a terminal, a pipe, a script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; blocks until there is one. kEndOfInput when no more come.
  virtual int next_key() = 0;
};

}  // namespace quorvex
