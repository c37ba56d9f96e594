#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvex {

// A number as the reader forms it: significand x 2^exponent, rounded once
// to 64 significant bits (the top bit of a non-zero significand is set).
// Exact integer arithmetic throughout, so the result is the same on every
// machine and under any floating-point flags.
struct ReadValue {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;

  friend bool operator==(const ReadValue&, const ReadValue&) = default;
};

// The value whole x 10^power rounded to nearest (ties to even) at 64 bits.
ReadValue round_decimal(std::uint64_t whole, int power, bool negative = false);
// An exact small whole number (the radix forms).
ReadValue whole_value(std::int32_t value);
// The exact value of a whole number, or of a finite double.
ReadValue exact_value(std::uint64_t whole);
ReadValue exact_value(double value);

// Result of reading a number from a line of input.
struct ParsedNumber {
  ReadValue value;
  std::size_t end = 0;  // position just after the accepted characters
};

// Reads the longest leading number of `line` from `start` on; never fails.
// Forms: "&H", "&B", "&O"/"&Q" or "&" and octal digits (16-bit signed); or a
// sign, digits with one point, and an exponent E/e/D/d. At most 18
// significant digits are used; 0.d x 10^p with p >= 4933 reads as 2^127,
// with p <= -4933 as 0.
ParsedNumber parse_number(std::string_view line, std::size_t start = 0);

// Rounds a read value to single precision (nearest, ties to even, with
// subnormals); beyond the single-precision range this is the overflow
// error 6.
float to_single(const ReadValue& value);
// The nearest single of a whole number or a finite double, rounded in
// integer arithmetic: the same on every machine, whatever precision its
// floating-point unit keeps (a plain conversion on an x87 unit may not round).
float single_of(std::uint64_t whole);
float single_of(double value);

}  // namespace quorvex
