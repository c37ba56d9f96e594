#include "text/number_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "runtime/runtime_error.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

std::uint32_t single_bits(std::string_view line) {
  return std::bit_cast<std::uint32_t>(to_single(parse_number(line).value));
}

TEST(ParseNumber, AnswersAsSingles) {
  const struct {
    const char* line;
    float value;
  } cases[] = {
      {"12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"2.5", 2.5f},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1d3", 1000},
      {"1D-2", 0.01f},
      {"&H10", 16},
      {"&h1f", 31},
      {"&HFFFF", -1},
      {"&H10000", 0},
      {"&B101", 5},
      {"&O17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&", 0},
      {"&Hxyz", 0},
      {"&8", 0},
      {"&H8000", -32768},
      {"1.2.3", 1.2f},
      {"+5", 5},
      {"-5", -5},
      {".5", 0.5f},
      {"007", 7},
      {"0.00012", 0.00012f},
      {"3.5xyz", 3.5f},
      {"1E", 1},
      {"1E+", 1},
      {" 5", 0},
      {"1E5000", 0x1p127f},
      {"1E-5000", 0},
      {"-1E5000", 0x1p127f},
      {"1E99999", 0x1p127f},
      {"0.1E4933", 0x1p127f},
      {"1E+0000000000000000000000005", 100000},
      {"123456789012345678999", 123456789012345678000.0f},
      {"1.401298464324817E-45", 0x1p-149f},
      {"7.1E-46", 0x1p-149f},
      {"7E-46", 0},
      {"1.1754942E-38", 0x0.fffffep-126f},
      {"3.4028235E38", std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(single_bits(c.line), std::bit_cast<std::uint32_t>(c.value)) << "'" << c.line << "'";
  }
}

// Long digit strings with small powers: the value must be exact before the
// single rounding, and rounded at 64 bits once, then to single precision.
// The patterns were computed with exact fractions.
TEST(ParseNumber, RoundsOnceAt64BitsThenToSingle) {
  const struct {
    const char* line;
    std::uint32_t bits;
  } cases[] = {
      {"5.4902998403084826E-20", 0x1F81A2D3},
      {"8.8079871629793971E-13", 0x2B77EC3C},  // exactly rounded it would be ...3D
      {"0.12345678901234567890123456789", 0x3DFCD6EA},
      {"-0", 0x80000000},
      {"-", 0x80000000},
      {"-abc", 0x80000000},
      {"-0.000", 0x80000000},
      {"0", 0},
      {"-1E-5000", 0},  // far below the range: 0 without its sign
  };
  for (const auto& c : cases) EXPECT_EQ(single_bits(c.line), c.bits) << c.line;
}

TEST(ParseNumber, SixtyFourBitValues) {
  // 0.1 = 0xCCCCCCCCCCCCCCCD x 2^-67 at 64 bits (rounded up); 18 digits
  // are used exactly and a 19th only moves the point.
  EXPECT_EQ(parse_number("0.1").value, (ReadValue{false, 0xCCCCCCCCCCCCCCCDu, -67}));
  EXPECT_EQ(parse_number("-1234567890123456789").value, round_decimal(123456789012345678, 1, true));
  EXPECT_EQ(round_decimal(1, 0), (ReadValue{false, std::uint64_t{1} << 63, -63}));
  // 5 x 3689348814741910325 = 2^64 + 9 and 5 x 3689348814741910327 = 2^64 + 19
  // need 65 bits: both are ties, kept even (2^63 + 4) or rounded up to it
  // (2^63 + 9 to 2^63 + 10).
  EXPECT_EQ(round_decimal(3689348814741910325u, 1), (ReadValue{false, (std::uint64_t{1} << 63) + 4, 2}));
  EXPECT_EQ(round_decimal(3689348814741910327u, 1), (ReadValue{false, (std::uint64_t{1} << 63) + 10, 2}));
  EXPECT_EQ(round_decimal(0, 5, true), (ReadValue{true, 0, 0}));
  EXPECT_EQ(whole_value(-1), (ReadValue{true, std::uint64_t{1} << 63, -63}));
}

TEST(ParseNumber, StartsWhereToldAndReportsItsEnd) {
  const auto r = parse_number("xx-2.5e1rest", 2);
  EXPECT_EQ(to_single(r.value), -25);
  EXPECT_EQ(r.end, 8u);
  EXPECT_EQ(parse_number("&H1G").end, 3u);
  EXPECT_EQ(parse_number("1.2.3").end, 3u);
}

TEST(ToSingle, OverflowsFromTheMidpointToTwoToThe128) {
  // The largest single is (2^24 - 1) x 2^104; the midpoint to 2^128 rounds
  // up (ties to even) and overflows, anything below it does not.
  const std::uint64_t largest = 0xFFFFFF0000000000u;
  EXPECT_EQ(to_single(ReadValue{false, largest + 0x7FFFFFFFFF, 64}), std::numeric_limits<float>::max());
  EXPECT_EQ(to_single(ReadValue{true, largest, 64}), -std::numeric_limits<float>::max());
  for (const ReadValue v : {ReadValue{false, largest + 0x8000000000, 64}, ReadValue{true, std::uint64_t{1} << 63, 65},
                            parse_number("1E39").value, parse_number("-1E39").value, parse_number("3.5E38").value,
                            parse_number("9.9E4931").value}) {
    EXPECT_EQ(testing::error_of([&] { to_single(v); }), 6);
  }
}

// Whole numbers (the entry number) and doubles (scripted draws) become
// singles by rounding in integers, never by the floating-point unit.
TEST(SingleOf, RoundsToNearestTiesToEvenWithSubnormals) {
  const struct {
    std::uint64_t whole;
    std::uint32_t bits;
  } wholes[] = {
      {0, 0x00000000},          {16777216, 0x4B800000}, {16777217, 0x4B800000},  // a tie kept even
      {16777219, 0x4B800002},                                                    // a tie rounded up to even
      {100000051, 0x4CBEBC26},   // 100000048: its text differs from the unrounded number's
      {UINT64_MAX, 0x5F800000},  // 2^64
  };
  for (const auto& c : wholes) EXPECT_EQ(std::bit_cast<std::uint32_t>(single_of(c.whole)), c.bits) << c.whole;
  const struct {
    double value;
    std::uint32_t bits;
  } doubles[] = {
      {0.1, 0x3DCCCCCD},         {-0.0, 0x80000000},
      {1 - 0x1p-31, 0x3F800000}, {1 - 0x1p-25, 0x3F800000},  // the halfway point below 1.0: ties to even, up
      {1 - 0x1p-24, 0x3F7FFFFF}, {0x1.8p-149, 0x00000002},   // subnormal ties: to even
      {0x1p-150, 0x00000000},    {0x1.000001p-150, 0x00000001},
      {1e-300, 0x00000000},      {-0x1.fffffep127, 0xFF7FFFFF},
  };
  for (const auto& c : doubles) EXPECT_EQ(std::bit_cast<std::uint32_t>(single_of(c.value)), c.bits) << c.value;
  EXPECT_EQ(testing::error_of([] { single_of(0x1.ffffffp127); }), 6);
}

}  // namespace
}  // namespace quorvex
