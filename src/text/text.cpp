#include "text/text.hpp"

#include "text/runtime_error.hpp"

namespace quorvex {

void text_too_long() { throw RuntimeError(err::kTextTooLong); }

// More parts than any phrase has: a fault of the program itself.
void Pieces::too_many_parts() { throw RuntimeError(err::kInternalError); }

void Pieces::append_to(std::string& text) const {
  std::size_t total = text.size();
  for (std::size_t i = 0; i < count_; ++i) total += parts_[i].size();
  if (total > kMaxTextLength) text_too_long();
  for (std::size_t i = 0; i < count_; ++i) text.append(parts_[i]);
}

std::string char_text(int code) {
  if (code < 0 || code > 255) throw RuntimeError(err::kIllegalFunction);
  return std::string(1, static_cast<char>(code));
}

}  // namespace quorvex
