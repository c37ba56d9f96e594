#include "text/number_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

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

WholeNumberText::WholeNumberText(float value) {
  const float magnitude = std::fabs(value);
  if (!(magnitude >= 1 && magnitude < 1e7f && magnitude == static_cast<float>(static_cast<unsigned>(magnitude))))
    return;
  char* at = bytes_.data() + kEnd;
  for (auto whole = static_cast<unsigned>(magnitude); whole != 0; whole /= 10) {
    *--at = static_cast<char>('0' + whole % 10);
  }
  *--at = value < 0 ? '-' : ' ';
  start_ = at;
}

void append_number_text(std::string& text, float value) {
  const WholeNumberText whole(value);
  append_text(text, whole.held() ? whole.padded().view() : std::string_view(general_number_text(value)));
}

}  // namespace quorvex
