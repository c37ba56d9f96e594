#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// Every stored number is an exact IEEE single: a compiler allowed to drop
// signed zeros or to reorder arithmetic would change the output. The build
// turns such flags off; this stops any other build that has them.
#if defined(__FAST_MATH__) || defined(__NO_SIGNED_ZEROS__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "build without -ffast-math, -Ofast or -fno-signed-zeros: the program needs exact floating point"
#endif

// Numbers are turned into texts and draws rounded by their IEEE bits.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24 &&
                  std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the program needs IEEE 754 single and double precision");
// Floating constants are doubles: -fsingle-precision-constant would round
// the draws' thresholds (1/6, 0.1) to single precision.
static_assert(0.1 != static_cast<double>(0.1f) && 1.0 / 6.0 != static_cast<double>(1.0f / 6.0f),
              "build without -fsingle-precision-constant: the program's constants must be double precision");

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

// The one-byte text of a character code 0..255; any other code is error 5.
std::string char_text(int code);

}  // namespace quorvex
