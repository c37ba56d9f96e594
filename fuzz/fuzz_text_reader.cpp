// The text reader on any line: the answer is a piece of the line; an
// unquoted one has no comma, a quoted one no double quote.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "console/answer_readers.hpp"

using quorvex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string text = quorvex::read_text_answer(line);
  check(text.size() <= line.size(), "the answer is no longer than the line");
  check(line.find(text) != std::string_view::npos, "the answer is a piece of the line");
  const std::size_t start = quorvex::skip_blanks(line);
  const bool quoted = start < line.size() && line[start] == '"';
  if (!quoted) {
    check(text.find(',') == std::string::npos, "an unquoted answer stops at the comma");
    check(line.substr(start, text.size()) == text, "an unquoted answer starts after the blanks");
  } else {
    check(line.substr(start + 1, text.size()) == text, "a quoted answer starts after the quote");
    check(text.find('"') == std::string::npos, "a quoted answer ends at the next quote");
  }
  return 0;
}
