#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_buffer.hpp"

namespace quorvex {

// Decimal text of a single-precision value: " " or "-", then at most seven
// significant digits in plain, fraction or exponent form (" 37", " .5",
// " 1.677722E+7").
std::string number_text(float value);
// Appends the number text of `value` to `text` (error 15 beyond the limit).
void append_number_text(std::string& text, float value);

// The number text of a whole number from 1 to 9,999,999 or of its negative:
// its sign and digits, and room to spare for a fixed-width copy. It is what
// the years, volumes, pages and entry numbers of entries are (four to six an
// entry), made about thirty times faster than the general conversion through
// 18 digits (the NumberText benchmark). Other values are not held.
class WholeNumberText {
 public:
  explicit WholeNumberText(float value);
  bool held() const { return start_ != nullptr; }
  PaddedView padded() const { return {start_, static_cast<std::size_t>(bytes_.data() + kEnd - start_)}; }

 private:
  static constexpr std::size_t kEnd = 8;  // a sign and seven digits end here
  std::array<char, kEnd + kCopyWidth> bytes_{};
  const char* start_ = nullptr;
};

template <std::size_t Capacity>
void append_number_text(TextBuffer<Capacity>& text, float value) {
  const WholeNumberText whole(value);
  if (whole.held()) {
    text.append(whole.padded());
  } else {
    text.append(std::string_view(number_text(value)));
  }
}

}  // namespace quorvex
