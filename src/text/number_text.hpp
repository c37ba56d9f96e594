#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_buffer.hpp"

namespace quorvex {

// Decimal text of a single-precision value: " " or "-", then at most seven
// significant digits in plain, fraction or exponent form (" 37", " .5",
// " 1.677722E+7").
std::string number_text(float value);
// Appends the number text of `value` to `text` (error 15 beyond the limit).
void append_number_text(std::string& text, float value);

// The number text of a whole number from 1 to 9,999,999 or of its negative,
// at most eight bytes: the sign and the digits. Years, volumes, pages and
// entry numbers are such numbers (four to six an entry), and the general
// conversion through 18 digits is far slower for them (the NumberText
// benchmark). The bytes are put in place as bytes, so the text is the same
// whatever the machine's byte order. `size` 0: not such a number.
struct ShortNumberText {
  std::array<char, 8> bytes{};
  std::size_t size = 0;
};
ShortNumberText short_number_text(float value);

// The texts of 0 to 9999 (years, volumes, issues and pages, most numbers an
// entry holds), made once at compile time: a look-up where the digits would
// otherwise be worked out (the ComposeEntry benchmark).
inline constexpr int kSmallNumbers = 10000;
extern const std::array<ShortNumberText, kSmallNumbers> kShortNumberTexts;

template <std::size_t Capacity>
void append_number_text(TextBuffer<Capacity>& text, float value) {
  // Only whole numbers reach the table; a float in range is exact as an int.
  if (value >= 0 && value < kSmallNumbers && value == static_cast<float>(static_cast<int>(value))) {
    const ShortNumberText& small = kShortNumberTexts[static_cast<std::size_t>(value)];
    text.append_word(small.bytes, small.size);
    return;
  }
  const ShortNumberText whole = short_number_text(value);
  if (whole.size != 0) {
    text.append_word(whole.bytes, whole.size);
  } else {
    text.append(std::string_view(number_text(value)));
  }
}

}  // namespace quorvex
