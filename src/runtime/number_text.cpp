/*
 * Converts between single-precision values and decimal text, in both directions. Printing has a
 * short path for whole numbers below ten million and otherwise rounds an 18-digit expansion to
 * seven digits; both paths end in append_text, which enforces the text limit. Reading a decimal
 * number gathers up to 18 digits as an integer beside a separate power of ten, and scales once at
 * the end in long double. parse_number reports where it stopped instead of failing; to_single is
 * the separate step that rounds and can throw.
 */
#include "runtime/number_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/error_stop.hpp"
#include "runtime/text.hpp"

namespace quorvex {

namespace {

// Any value, through its 18-digit decimal expansion.
std::string general_number_text(float value) {
  std::string text(1, value < 0 ? '-' : ' ');
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return text + "0";

  // 18 significant digits, correctly rounded, then the 8th decides the 7th.
  char expansion[40];
  std::snprintf(expansion, sizeof expansion, "%.17e", magnitude);
  std::array<char, 7> digits{};
  digits[0] = expansion[0];
  for (int i = 1; i < 7; ++i) digits[i] = expansion[i + 1];  // skip the point
  int power = std::atoi(expansion + 20);                      // after "d.<17 digits>e"
  if (expansion[8] >= '5') {
    // The single nearest 0.01 expands to 9.99999977...E-3: seven nines, then a 7. The carry runs
    // through all seven, leaving 1000000 with the power raised to -2, which prints as " .01".
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 9999999 rounded up: one more digit in front
      ++power;
    }
  }
  int k = 7;
  while (k > 1 && digits[k - 1] == '0') --k;
  const int e = power + 1;  // digits before the decimal point

  // With k digits left after trailing zeros: 1234.5 has k = 5 and e = 4, so one decimal place and
  // the fraction form. 16777216 rounds to 1677722 with e = 8, which fits neither form, and takes
  // the exponent.
  if (k <= e && e <= 7) {
    text.append(digits.data(), k);
    text.append(e - k, '0');
  } else if (k > e && k - e <= 7) {
    if (e > 0) {
      text.append(digits.data(), e);
      text += '.';
      text.append(digits.data() + e, k - e);
    } else {
      text += '.';
      // Here e is zero or negative, and -e is the count of zeros after the point: .05 has e = -1
      // and gets one.
      text.append(-e, '0');
      text.append(digits.data(), k);
    }
  } else {
    text += digits[0];
    if (k > 1) {
      text += '.';
      text.append(digits.data() + 1, k - 1);
    }
    text += power < 0 ? "E-" : "E+";
    text += std::to_string(power < 0 ? -power : power);
  }
  return text;
}

}  // namespace

std::string number_text(float value) {
  std::string text;
  append_number_text(text, value);
  return text;
}

void append_number_text(std::string& text, float value) {
  const float magnitude = std::fabs(value);
  // The range tests come first because converting a float outside the range of unsigned is
  // undefined. Zero must stay out too: the digit loop would produce nothing for it.
  if (magnitude >= 1 && magnitude < 1e7f && magnitude == static_cast<float>(static_cast<unsigned>(magnitude))) {
    // A whole number of up to seven digits is its digits: the years,
    // volumes, pages and entry numbers, without the general conversion.
    char digits[8];
    int n = 0;
    for (auto whole = static_cast<unsigned>(magnitude); whole != 0; whole /= 10) {
      digits[7 - n++] = static_cast<char>('0' + whole % 10);
    }
    // Digits were filled from the right end, so the sign goes just before them: 1985 occupies
    // slots 4 to 7 and its blank slot 3.
    digits[7 - n] = value < 0 ? '-' : ' ';
    append_text(text, std::string_view(digits + 7 - n, static_cast<std::size_t>(n) + 1));
    return;
  }
  append_text(text, general_number_text(value));
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int radix) {
  int v = -1;
  if (is_digit(c)) v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  // A digit too large for the radix ends the number, so "&18" reads as 1 and stops at the 8.
  return v < radix ? v : -1;
}

ParsedNumber parse_radix(std::string_view line, std::size_t i) {
  int radix = 8;
  const char letter = i < line.size() ? line[i] : '\0';
  switch (letter) {
    case 'H': case 'h': radix = 16; ++i; break;
    case 'B': case 'b': radix = 2; ++i; break;
    case 'O': case 'o': case 'Q': case 'q': radix = 8; ++i; break;
    default: break;  // directly octal digits, or nothing
  }
  std::uint32_t value = 0;
  bool any = false;
  bool too_big = false;
  for (int d; i < line.size() && (d = digit_value(line[i], radix)) >= 0; ++i) {
    any = true;
    // Once past 16 bits the value is frozen so that it cannot wrap around, but the remaining
    // digits are still consumed and `end` lands after them.
    if (!too_big) {
      value = value * radix + d;
      too_big = value > 0xFFFF;
    }
  }
  if (!any || too_big) return {0, i};
  // The upper half of the 16-bit range is negative: "&HFFFF" gives -1, "&H8000" gives -32768.
  const auto signed_value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return {static_cast<long double>(signed_value), i};
}

// 10^n for 0 <= n <= 27 is exact in the 64-bit significand.
long double power_of_ten(int n) {
  static const auto table = [] {
    std::array<long double, 28> t{};
    t[0] = 1;
    for (int i = 1; i < 28; ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  return n >= 0 && n < 28 ? table[static_cast<std::size_t>(n)] : std::pow(10.0L, static_cast<long double>(n));
}

}  // namespace

ParsedNumber parse_number(std::string_view line, std::size_t start) {
  std::size_t i = start;
  if (i < line.size() && line[i] == '&') return parse_radix(line, i + 1);

  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';

  std::uint64_t digits = 0;  // the first 18 significant digits
  int significant = 0;
  long scale = 0;            // power of ten the digits are to be multiplied by
  bool any_digit = false;
  bool point = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (is_digit(c)) {
      any_digit = true;
      // Leading zeros use up none of the 18 digits, but after the point they still shift the
      // scale: "0.0125" ends with digits = 125 and scale = -4. Past 18 digits, which always fit in
      // 64 bits, a digit before the point only raises the scale and one after it is dropped.
      if (c == '0' && significant == 0) {
        if (point) --scale;
      } else if (significant < 18) {
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  long exponent = 0;
  if (i < line.size() && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    ++i;
    bool exponent_negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) exponent_negative = line[i++] == '-';
    for (; i < line.size() && is_digit(line[i]); ++i) {
      // Capped so that a long run of exponent digits cannot overflow; 9999 is already far outside
      // the range tested below.
      exponent = std::min(exponent * 10 + (line[i] - '0'), 9999L);
    }
    if (exponent_negative) exponent = -exponent;
  }

  const long double zero = negative ? -0.0L : 0.0L;
  if (!any_digit || digits == 0) return {zero, i};

  const long power = scale + exponent;
  const long p = significant + power;  // value = 0.d... x 10^p
  if (p >= 4933) return {0x1p127L, i};
  if (p <= -4933) return {0.0L, i};

  long double value = static_cast<long double>(digits);
  // Negative powers divide by 10^n instead of multiplying by 10^-n, which has no exact binary
  // form: "2.5" is 25 / 10.
  if (power >= 0) {
    value *= power_of_ten(static_cast<int>(power));
  } else if (power > -4900) {
    value /= power_of_ten(static_cast<int>(-power));
  } else {
    // 10^4940 would overflow a long double although the quotient is still in range, so the
    // division is done in two steps, here by 10^4000 and 10^940.
    value = value / power_of_ten(4000) / power_of_ten(static_cast<int>(-power - 4000));
  }
  return {negative ? -value : value, i};
}

float to_single(long double value) {
  // Halfway between the largest single and 2^128: from here on rounding overflows.
  constexpr long double kOverflowAt = 0x1p128L - 0x1p103L;
  // The test includes the halfway point itself, since a tie would round to even, up to 2^128.
  if (std::fabs(value) >= kOverflowAt) throw RuntimeError(err::kOverflow);
  return static_cast<float>(value);
}

}  // namespace quorvex
