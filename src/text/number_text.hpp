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

}  // namespace quorvex
