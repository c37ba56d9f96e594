#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Reads a text answer: leading blanks skipped; a double-quoted text up to
// the closing quote (or the line's end), otherwise everything up to the
// first comma. Trailing blanks are kept.
std::string read_text_answer(std::string_view line);

// Reads a number answer: leading blanks skipped, the number read and
// rounded to single precision (error 6 beyond its range).
float read_number_answer(std::string_view line);

// Position of the first character that is not a blank (space, tab, LF).
std::size_t skip_blanks(std::string_view line, std::size_t from = 0);

}  // namespace quorvex
