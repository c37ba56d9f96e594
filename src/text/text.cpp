#include "text/text.hpp"

#include "text/runtime_error.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

void text_too_long() { throw RuntimeError(err::kTextTooLong); }

// More parts than any phrase has: a fault of the program itself.
void Pieces::too_many_parts() { throw RuntimeError(err::kInternalError); }

std::string char_text(int code) {
  if (code < 0 || code > 255) throw RuntimeError(err::kIllegalFunction);
  return std::string(1, static_cast<char>(code));
}

}  // namespace quorvex
