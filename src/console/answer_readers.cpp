/*
 * Turns a typed line into a number or a text, both starting at the first character after the
 * blanks.
 */
#include "console/answer_readers.hpp"

#include "text/number_reader.hpp"

namespace quorvex {

std::size_t skip_blanks(std::string_view line, std::size_t from) {
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t' || line[from] == '\n')) ++from;
  return from;
}

float read_number_answer(std::string_view line) { return to_single(parse_number(line, skip_blanks(line)).value); }

std::string read_text_answer(std::string_view line) {
  std::size_t start = skip_blanks(line);
  std::size_t end;
  if (start < line.size() && line[start] == '"') {
    ++start;
    end = line.find('"', start);
  } else {
    end = line.find(',', start);
  }
  // Without a closing delimiter the rest is the answer. For ` "a,b",c` start is 2 and end 5,
  // giving a,b.
  if (end == std::string_view::npos) end = line.size();
  return std::string(line.substr(start, end - start));
}

}  // namespace quorvex
