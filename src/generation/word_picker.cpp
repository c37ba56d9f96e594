#include "generation/word_picker.hpp"

namespace quorvex {

PickedWord pick_word(SharedDraws& g, List list) {
  const auto entries = words(list);
  const int n = static_cast<int>(entries.size());
  const float d = static_cast<float>(g.draw());
  // n x d is never negative, so truncation is the whole-number part.
  int position = 1 + static_cast<int>(n * static_cast<double>(d));
  if (position > n) position = n;
  return {entries[position - 1], position};
}

}  // namespace quorvex
