// The number reader on any line: it never fails, stops within the line, and
// its value is the exact decimal value rounded to nearest at 64 bits. The
// reference here does not divide: it checks the result by multiplying back,
// |digits x 10^power - significand x 2^exponent| <= half a unit of the last
// place (a tie only with an even significand), in whole numbers of its own.
// The rounding to single precision is checked against the machine's own
// conversion of that 64-bit value (exact on x86, whose long double holds it).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "runtime/runtime_error.hpp"
#include "text/number_reader.hpp"

using quorvex::fuzz::check;

namespace {

// Whole numbers as little-endian base-2^16 digits: just multiply and compare.
using Whole = std::vector<std::uint32_t>;

Whole whole(std::uint64_t v) {
  Whole w;
  for (; v != 0; v >>= 16) w.push_back(static_cast<std::uint32_t>(v & 0xFFFF));
  return w;
}

void times(Whole& w, std::uint32_t factor) {  // factor below 2^16
  std::uint64_t carry = 0;
  for (auto& d : w) {
    carry += static_cast<std::uint64_t>(d) * factor;
    d = static_cast<std::uint32_t>(carry & 0xFFFF);
    carry >>= 16;
  }
  for (; carry != 0; carry >>= 16) w.push_back(static_cast<std::uint32_t>(carry & 0xFFFF));
}

// w x 10^n or w x 2^n, four decimal or fifteen binary places at a time.
void times_power(Whole& w, std::uint32_t base, long n) {
  const long step = base == 10 ? 4 : 15;
  for (; n >= step; n -= step) times(w, base == 10 ? 10000 : 32768);
  for (; n > 0; --n) times(w, base);
}

int compare(Whole a, Whole b) {
  while (!a.empty() && a.back() == 0) a.pop_back();
  while (!b.empty() && b.back() == 0) b.pop_back();
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

struct Decimal {
  bool negative = false;
  std::uint64_t digits = 0;  // the first 18 significant digits
  long power = 0;            // value = digits x 10^power
  long p = 0;                // value = 0.d... x 10^p
  bool any_digit = false;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// The accepted text of a decimal number, read again in a straightforward way.
Decimal read_again(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  int significant = 0;
  long after_point = 0, dropped = 0;
  bool point = false;
  for (; i < text.size() && (digit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    d.any_digit = true;
    if (point) ++after_point;
    if (significant == 0 && text[i] == '0') continue;
    if (significant < 18)
      d.digits = d.digits * 10 + static_cast<unsigned>(text[i] - '0');
    else
      ++dropped;
    ++significant;
  }
  long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 9999L);
    if (negative) exponent = -exponent;
  }
  d.power = exponent - after_point + dropped;
  d.p = significant + exponent - after_point;
  return d;
}

// Checks significand x 2^exponent against digits x 10^power, rounded at 64 bits.
void check_rounding(const Decimal& d, const quorvex::ReadValue& v) {
  check(v.significand >> 63 == 1, "the significand is normalised");
  // value x 2 against (2 x significand -/+ 1) x 2^exponent, both scaled to whole numbers.
  Whole value = whole(d.digits);
  times(value, 2);
  // low = 2(m - 1) + 1, high = 2m + 1: adding 1 to an even bottom digit never carries.
  Whole low = whole(v.significand - 1), high = whole(v.significand);
  times(low, 2), times(high, 2);
  low[0] += 1, high[0] += 1;
  if (d.power >= 0) {
    times_power(value, 10, d.power);
  } else {
    times_power(low, 10, -d.power);
    times_power(high, 10, -d.power);
  }
  if (v.exponent >= 0) {
    times_power(low, 2, v.exponent);
    times_power(high, 2, v.exponent);
  } else {
    times_power(value, 2, -v.exponent);
  }
  const int below = compare(low, value), above = compare(value, high);
  check(below <= 0 && above <= 0, "within half a unit of the last place");
  if (below == 0 || above == 0) check((v.significand & 1) == 0, "a tie rounds to even");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::size_t start = size > 0 ? data[0] % (size + 1) : 0;
  const auto parsed = quorvex::parse_number(line, start);
  check(parsed.end >= start && parsed.end <= size, "the reader stays within the line");

  const std::string_view accepted = line.substr(start, parsed.end - start);
  if (accepted.empty() || accepted[0] != '&') {
    const Decimal d = read_again(accepted);
    if (d.digits == 0) {
      check(parsed.value == (quorvex::ReadValue{d.negative, 0, 0}), "no digit reads as a signed zero");
    } else if (d.p >= 4933) {
      check(parsed.value == (quorvex::ReadValue{false, std::uint64_t{1} << 63, 64}), "huge reads as 2^127");
    } else if (d.p <= -4933) {
      check(parsed.value == quorvex::ReadValue{}, "tiny reads as 0");
    } else {
      check(parsed.value.negative == d.negative, "the sign is kept");
      check_rounding(d, parsed.value);
    }
  }

  const long double exact = std::ldexp(static_cast<long double>(parsed.value.significand), parsed.value.exponent);
  const long double signed_exact = parsed.value.negative ? -exact : exact;
  try {
    const float single = quorvex::to_single(parsed.value);
    check(std::bit_cast<std::uint32_t>(single) == std::bit_cast<std::uint32_t>(static_cast<float>(signed_exact)),
          "single rounding as the machine does it");
  } catch (const quorvex::RuntimeError& e) {
    check(e.number() == 6, "only overflow stops the rounding");
    check(std::isinf(static_cast<float>(signed_exact)), "overflow only where the machine overflows too");
  }
  return 0;
}
