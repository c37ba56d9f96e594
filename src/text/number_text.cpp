#include "text/number_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "text/text.hpp"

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
  int power = std::atoi(expansion + 20);                     // after "d.<17 digits>e"
  if (expansion[8] >= '5') {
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

namespace {

// "00" to "99", the first character in the low byte: the text is put
// together as a number, each character at the shift of its place, and only
// the last step lays it out byte by byte, so byte order plays no part.
constexpr auto kTwoDigits = [] {
  std::array<std::uint16_t, 100> table{};
  for (int i = 0; i < 100; ++i) table[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
  return table;
}();

// The four digits of 0..9999, leading zeros included, the first lowest.
std::uint64_t four_digits(unsigned n) { return kTwoDigits[n / 100] | std::uint64_t{kTwoDigits[n % 100]} << 16; }

}  // namespace

constinit const std::array<ShortNumberText, kSmallNumbers> kShortNumberTexts = [] {
  std::array<ShortNumberText, kSmallNumbers> table{};
  for (int n = 0; n < kSmallNumbers; ++n) {
    ShortNumberText& text = table[static_cast<std::size_t>(n)];
    const int digits = 1 + (n >= 10) + (n >= 100) + (n >= 1000);
    text.bytes[0] = ' ';
    for (int i = digits, rest = n; i >= 1; --i, rest /= 10)
      text.bytes[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    text.size = static_cast<std::size_t>(digits + 1);
  }
  return table;
}();

ShortNumberText short_number_text(float value) {
  const float magnitude = std::fabs(value);
  if (!(magnitude >= 1 && magnitude < 1e7f && magnitude == static_cast<float>(static_cast<unsigned>(magnitude))))
    return {};
  const auto whole = static_cast<unsigned>(magnitude);
  // Eight digits from four look-ups, then the leading zeros shifted out and
  // the sign put in front: no branch on the number of digits, which varies
  // from number to number.
  const std::uint64_t eight = four_digits(whole / 10000) | four_digits(whole % 10000) << 32;
  const std::size_t digits =
      1 + (whole >= 10) + (whole >= 100) + (whole >= 1000) + (whole >= 10000) + (whole >= 100000) + (whole >= 1000000);
  const std::uint64_t sign = static_cast<unsigned char>(value < 0 ? '-' : ' ');
  const std::uint64_t text = (eight >> 8 * (8 - digits)) << 8 | sign;
  ShortNumberText out;
  for (std::size_t i = 0; i < out.bytes.size(); ++i) out.bytes[i] = static_cast<char>(text >> 8 * i);
  out.size = digits + 1;
  return out;
}

void append_number_text(std::string& text, float value) {
  const ShortNumberText whole = short_number_text(value);
  if (whole.size != 0) {
    // Never more than its bytes: said so that the optimiser sees it too.
    append_text(text, std::string_view(whole.bytes.data(), std::min<std::size_t>(whole.size, whole.bytes.size())));
  } else {
    append_text(text, general_number_text(value));
  }
}

}  // namespace quorvex
