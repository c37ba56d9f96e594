// The number reader on any line: it never fails, stops within the line, and
// where an exact reference is cheap (at most 18 significant digits and a
// power of ten the 64-bit significand holds exactly) gives the value the C
// library's correctly rounded conversion gives.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.hpp"
#include "runtime/error_stop.hpp"
#include "runtime/number_text.hpp"

using quorvex::fuzz::check;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The decimal reference for the accepted text, or false when not cheap.
bool reference(std::string_view text, long double& value) {
  std::string normal;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
  int significant = 0;
  bool any = false;
  for (; i < text.size() && (digit(text[i]) || text[i] == '.'); ++i) {
    if (digit(text[i])) {
      any = true;
      if (significant > 0 || text[i] != '0') ++significant;
    }
    normal += text[i];
  }
  if (!any || significant == 0 || significant > 18) return false;
  long exponent = 0;
  if (i < text.size()) {
    ++i;  // E, e, D or d
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      if (digits > 4) return false;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // The power applied to the digits as a whole number must be exact.
  const std::size_t point = normal.find('.');
  const long fraction = point == std::string::npos ? 0 : static_cast<long>(normal.size() - point - 1);
  const long power = exponent - fraction;
  if (power < -27 || power > 27) return false;
  normal += "e" + std::to_string(exponent);
  value = std::strtold(normal.c_str(), nullptr);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::size_t start = size > 0 ? data[0] % (size + 1) : 0;
  const auto parsed = quorvex::parse_number(line, start);
  check(parsed.end >= start && parsed.end <= size, "the reader stays within the line");
  check(std::isfinite(parsed.value), "the value is finite");

  const std::string_view accepted = line.substr(start, parsed.end - start);
  if (!accepted.empty() && accepted[0] != '&') {
    long double expected;
    if (reference(accepted, expected)) check(parsed.value == expected, "the value equals the exact reference");
  }
  try {
    const float single = quorvex::to_single(parsed.value);
    check(std::isfinite(single), "single precision without overflow is finite");
  } catch (const quorvex::RuntimeError& e) {
    check(e.number() == 6, "only overflow stops the rounding");
    check(std::fabs(parsed.value) > 3.4e38L, "overflow only beyond the single range");
  }
  return 0;
}
