#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Every stored number is an exact IEEE single: a compiler allowed to drop
// signed zeros or to reorder arithmetic would change the output. The build
// turns such flags off; this stops any other build that has them.
#if defined(__FAST_MATH__) || defined(__NO_SIGNED_ZEROS__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "build without -ffast-math, -Ofast or -fno-signed-zeros: the program needs exact floating point"
#endif

namespace quorvex {

// Texts are byte strings (code page 437) of at most this many bytes.
inline constexpr std::size_t kMaxTextLength = 32750;

// Raises error 15, a text beyond the limit.
[[noreturn]] void text_too_long();

// A part of a text as a view. A literal's length is known at compile time:
// no strlen for the many short literals an entry is joined from.
template <std::size_t N>
constexpr std::string_view text_part(const char (&literal)[N]) {
  return {literal, N - 1};
}
inline std::string_view text_part(std::string_view part) { return part; }

// Appends the parts to `text`; a result beyond the limit is error 15 and
// leaves `text` unchanged.
template <typename... Parts>
void append_text(std::string& text, const Parts&... parts) {
  const std::string_view views[] = {text_part(parts)...};
  std::size_t total = text.size();
  for (const auto v : views) total += v.size();
  if (total > kMaxTextLength) text_too_long();
  for (const auto v : views) text.append(v);
}

// Replaces `text` with the joined parts, keeping its space.
template <typename... Parts>
void assign_text(std::string& text, const Parts&... parts) {
  text.clear();
  append_text(text, parts...);
}

// The joined text of all parts; beyond the limit it is error 15.
template <typename... Parts>
std::string join(const Parts&... parts) {
  std::string text;
  append_text(text, parts...);
  return text;
}

// A text not joined yet: the views of its parts, each a constant word or a
// text that outlives it. The title composer keeps the material a title may
// use this way and joins only what the drawn shape takes.
class Pieces {
 public:
  static constexpr std::size_t kCapacity = 16;  // the longest phrase has 8

  std::size_t size() const { return count_; }
  void resize(std::size_t count) { count_ = count; }  // takes back the last parts
  void clear() { count_ = 0; }
  void add(std::string_view part) {
    if (count_ == kCapacity) too_many_parts();
    parts_[count_++] = part;
  }
  // Appends the joined parts to `text` (error 15 beyond the limit).
  void append_to(std::string& text) const;

 private:
  [[noreturn]] static void too_many_parts();

  std::array<std::string_view, kCapacity> parts_{};
  std::size_t count_ = 0;
};

template <typename... Parts>
void append_text(Pieces& pieces, const Parts&... parts) {
  (pieces.add(text_part(parts)), ...);
}

// The one-byte text of a character code 0..255; any other code is error 5.
std::string char_text(int code);

}  // namespace quorvex
