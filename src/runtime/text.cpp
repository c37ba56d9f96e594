/*
 * Appends to and creates byte texts, checking limits before anything changes, so a thrown error
 * leaves the caller's text as it was.
 */
#include "runtime/text.hpp"

#include "runtime/error_stop.hpp"

namespace quorvex {

void append_text(std::string& text, std::string_view tail) {
  if (text.size() + tail.size() > kMaxTextLength) throw RuntimeError(err::kTextTooLong);
  text.append(tail);
}

std::string char_text(int code) {
  if (code < 0 || code > 255) throw RuntimeError(err::kIllegalFunction);
  return std::string(1, static_cast<char>(code));
}

}  // namespace quorvex
