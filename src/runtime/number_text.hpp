#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Decimal text of a single-precision value: " " or "-", then at most seven
// significant digits in plain, fraction or exponent form (" 37", " .5",
// " 1.677722E+7").
std::string number_text(float value);
// Appends the number text of `value` to `text` (error 15 beyond the limit).
void append_number_text(std::string& text, float value);

// Result of reading a number from a line of input.
struct ParsedNumber {
  long double value = 0;
  std::size_t end = 0;  // position just after the accepted characters
};

// Reads the longest leading number of `line` from `start` on; never fails.
// Forms: "&H", "&B", "&O"/"&Q" or "&" and octal digits (16-bit signed); or a
// sign, digits with one point, and an exponent E/e/D/d. The value keeps full
// precision; rounding it to single precision is the caller's business.
ParsedNumber parse_number(std::string_view line, std::size_t start = 0);

// Rounds a read value to single precision; beyond the single-precision range
// this is the overflow error 6.
float to_single(long double value);

}  // namespace quorvex
