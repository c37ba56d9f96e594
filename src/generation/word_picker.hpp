#pragma once
#include <string_view>

#include "generation/shared_draws.hpp"
#include "generation/vocabulary.hpp"

namespace quorvex {

struct PickedWord {
  std::string_view word;
  int position;  // 1 to the list's count
};

// One uniform pick with one draw, rounded to single precision for the pick
// alone; a draw that rounds to 1.0 gives the last entry.
PickedWord pick_word(SharedDraws& g, List list);

}  // namespace quorvex
