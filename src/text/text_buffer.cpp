#include "text/text_buffer.hpp"

#include "runtime/runtime_error.hpp"

namespace quorvex {

// More parts than any phrase has: a fault of the program itself.
void Pieces::too_many_parts() { throw RuntimeError(err::kInternalError); }

}  // namespace quorvex
