#pragma once
#include <string_view>

#include "generator/generator_state.hpp"
#include "generator/vocabulary.hpp"

namespace quorvex {

struct PickedWord {
  PaddedView word;
  int position;  // 1 to the list's count
};

// One uniform pick with one draw, rounded to single precision for the pick
// alone; a draw that rounds to 1.0 gives the last entry. Inline: it is the
// innermost step of every title (about 30 picks an entry).
inline PickedWord pick_word(GeneratorState& state, List list) {
  const auto entries = words(list);
  const int n = static_cast<int>(entries.size());
  const int position = state.draw_position(n);
  return {entries[position - 1], position};
}

}  // namespace quorvex
