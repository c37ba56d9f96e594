#include "text/number_reader.hpp"

#include <algorithm>
#include <bit>
#include <vector>

#include "runtime/runtime_error.hpp"

namespace quorvex {

namespace {

// An unsigned whole number of any size, little-endian 32-bit limbs, with
// just what an exact quotient of two numbers needs.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      carry += static_cast<std::uint64_t>(limb) * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply_by_power_of_five(int n) {
    constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power of five in 32 bits
    for (; n >= 13; n -= 13) multiply(kFive13);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    multiply(rest);
  }

  int bit_length() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(limbs_.size() * 32) - std::countl_zero(limbs_.back());
  }

  void shift_left(int bits) {
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (auto& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
  }

  bool is_zero() const { return limbs_.empty(); }

  friend bool operator>=(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() > b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] > b.limbs_[i];
    }
    return true;
  }

  // this -= other, where this >= other.
  void subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t d = static_cast<std::int64_t>(limbs_[i]) - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = d < 0;
      limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int radix) {
  int v = -1;
  if (is_digit(c))
    v = c - '0';
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  return v < radix ? v : -1;
}

ParsedNumber parse_radix(std::string_view line, std::size_t i) {
  int radix = 8;
  const char letter = i < line.size() ? line[i] : '\0';
  switch (letter) {
    case 'H':
    case 'h':
      radix = 16;
      ++i;
      break;
    case 'B':
    case 'b':
      radix = 2;
      ++i;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      radix = 8;
      ++i;
      break;
    default: break;  // directly octal digits, or nothing
  }
  std::uint32_t value = 0;
  bool any = false;
  bool too_big = false;
  for (int d; i < line.size() && (d = digit_value(line[i], radix)) >= 0; ++i) {
    any = true;
    if (!too_big) {
      value = value * radix + d;
      too_big = value > 0xFFFF;
    }
  }
  if (!any || too_big) return {ReadValue{}, i};
  return {whole_value(static_cast<std::int16_t>(static_cast<std::uint16_t>(value))), i};
}

}  // namespace

ReadValue round_decimal(std::uint64_t whole, int power, bool negative) {
  if (whole == 0) return {negative, 0, 0};
  // whole x 10^power = numerator / denominator x 2^power, both whole numbers.
  BigUnsigned numerator(whole);
  BigUnsigned denominator(1);
  if (power >= 0)
    numerator.multiply_by_power_of_five(power);
  else
    denominator.multiply_by_power_of_five(-power);

  // Line both up to the same bit length, so the quotient lies in [1/2, 2),
  // then by one more bit in [1, 2): quotient = value x 2^-scale.
  int scale = numerator.bit_length() - denominator.bit_length();
  if (scale >= 0)
    denominator.shift_left(scale);
  else
    numerator.shift_left(-scale);
  if (!(numerator >= denominator)) {
    numerator.shift_left(1);
    --scale;
  }

  // 64 quotient bits by long division, then the next bit and whether any
  // remainder is left decide the rounding.
  std::uint64_t significand = 0;
  for (int bit = 0; bit < 64; ++bit) {
    significand <<= 1;
    if (numerator >= denominator) {
      numerator.subtract(denominator);
      significand |= 1;
    }
    numerator.shift_left(1);
  }
  int exponent = scale - 63 + power;
  bool half = false;
  if (numerator >= denominator) {
    numerator.subtract(denominator);
    half = true;
  }
  if (half && (!numerator.is_zero() || (significand & 1) != 0)) {
    if (++significand == 0) {  // carried out of 64 bits
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {negative, significand, exponent};
}

ReadValue whole_value(std::int32_t value) {
  const bool negative = value < 0;
  const auto magnitude = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(value) : value);
  if (magnitude == 0) return {};
  const int shift = std::countl_zero(magnitude);
  return {negative, magnitude << shift, -shift};
}

ReadValue exact_value(std::uint64_t whole) {
  if (whole == 0) return {};
  const int shift = std::countl_zero(whole);
  return {false, whole << shift, -shift};
}

ReadValue exact_value(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) significand |= std::uint64_t{1} << 52;  // a normal double's leading bit
  if (significand == 0) return {negative, 0, 0};
  const int shift = std::countl_zero(significand);
  // significand x 2^(biased - 1075), with 2^-1074 the last place of a subnormal.
  return {negative, significand << shift, std::max(biased, 1) - 1075 - shift};
}

ParsedNumber parse_number(std::string_view line, std::size_t start) {
  std::size_t i = start;
  if (i < line.size() && line[i] == '&') return parse_radix(line, i + 1);

  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';

  std::uint64_t digits = 0;  // the first 18 significant digits
  int significant = 0;
  long scale = 0;  // power of ten the digits are to be multiplied by
  bool any_digit = false;
  bool point = false;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (is_digit(c)) {
      any_digit = true;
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
      exponent = std::min(exponent * 10 + (line[i] - '0'), 9999L);
    }
    if (exponent_negative) exponent = -exponent;
  }

  if (!any_digit || digits == 0) return {ReadValue{negative, 0, 0}, i};

  const long power = scale + exponent;
  const long p = significant + power;  // value = 0.d... x 10^p
  if (p >= 4933) return {ReadValue{false, std::uint64_t{1} << 63, 127 - 63}, i};
  if (p <= -4933) return {ReadValue{}, i};
  return {round_decimal(digits, static_cast<int>(power), negative), i};
}

float to_single(const ReadValue& value) {
  const std::uint32_t sign = value.negative ? 0x80000000u : 0;
  if (value.significand == 0) return std::bit_cast<float>(sign);
  // Bits of the significand below the single's last place: 40 for a normal
  // single (24 bits kept), more where the result is subnormal (its last
  // place is 2^-149).
  const int dropped = std::max(40, -149 - value.exponent);
  std::uint32_t bits = 0;
  if (dropped <= 64) {
    const std::uint64_t kept = dropped == 64 ? 0 : value.significand >> dropped;
    const std::uint64_t rest =
        dropped == 64 ? value.significand : value.significand & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    std::uint64_t rounded = kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
    // A normal single: biased exponent above the 24-bit significand, whose
    // leading bit (and a carry of the rounding) adds into the exponent field.
    // A subnormal one is its significand as it stands.
    if (dropped == 40) rounded += static_cast<std::uint64_t>(value.exponent + 63 + 126) << 23;
    if (rounded >= 0x7F800000u) throw RuntimeError(err::kOverflow);
    bits = static_cast<std::uint32_t>(rounded);
  }
  return std::bit_cast<float>(sign | bits);
}

float single_of(std::uint64_t whole) { return to_single(exact_value(whole)); }
float single_of(double value) { return to_single(exact_value(value)); }

}  // namespace quorvex
