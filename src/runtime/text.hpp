#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Texts are byte strings (code page 437) of at most this many bytes.
inline constexpr std::size_t kMaxTextLength = 32750;

// Appends `tail` to `text`; a result beyond the limit is error 15 and leaves
// `text` unchanged.
void append_text(std::string& text, std::string_view tail);

// The joined text of all parts, checked against the limit as it grows.
template <typename... Parts>
std::string join(const Parts&... parts) {
  std::string text;
  (append_text(text, std::string_view(parts)), ...);
  return text;
}

// The one-byte text of a character code 0..255; any other code is error 5.
std::string char_text(int code);

}  // namespace quorvex
