/*
 * Raises the length error for the joining templates and makes one-byte texts; code 0 gives a zero
 * byte, not an empty text.
 */
#include "text/text.hpp"

#include "runtime/runtime_error.hpp"

namespace quorvex {

void text_too_long() { throw RuntimeError(err::kTextTooLong); }

std::string char_text(int code) {
  if (code < 0 || code > 255) throw RuntimeError(err::kIllegalFunction);
  return std::string(1, static_cast<char>(code));
}

}  // namespace quorvex
