#include "output/bibliography.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "text/number_reader.hpp"
#include "text/number_text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {
namespace {

// Every entry number's text as the counter keeps it equals the conversion
// of the number in single precision: each carry (9 to 10, 999,999 to
// 1,000,000), and past 9,999,999, where the counter hands over.
TEST(EntryNumbers, EachTextIsTheNumbersInSinglePrecision) {
  EntryNumbers numbers;
  TextBuffer<16> expected;
  for (std::uint64_t n = 1; n <= 10'000'100; ++n) {
    expected.clear();
    append_number_text(expected, single_of(n));
    const std::string_view got = numbers.next();
    if (got != expected.view()) {
      FAIL() << "entry " << n << ": \"" << got << "\", not \"" << expected.view() << "\"";
    }
  }
}

}  // namespace
}  // namespace quorvex
