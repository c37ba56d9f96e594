#include "generator/phrase_grammar.hpp"

#include <cmath>

#include "generator/word_picker.hpp"
#include "text/number_text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

namespace {
PaddedView word(GeneratorState& state, List list) { return pick_word(state, list).word; }
}  // namespace

void subject_phrase(GeneratorState& state, Phrase& out) {
  // Fractions are compared at double precision: the stored single-precision
  // draw widened, not the fraction rounded.
  const double branch = state.branch_draw = static_cast<float>(state.draw());
  if (branch < kOneSixth) {
    append_text(out, word(state, List::kSocialGroups));
  } else if (branch < kOneThird) {
    category_phrase(state, out);
  } else if (branch < kOneHalf) {
    process_phrase(state, out);
  } else if (branch < kFiveSixths) {
    doctrine_phrase(state, out);
  } else {
    append_text(out, word(state, List::kInstitutions));
  }
}

template <typename Out>
void theme_phrase(GeneratorState& state, Out& out) {
  state.branch_draw = static_cast<float>(state.draw());
  if (state.branch_draw < 0.5f) {
    append_text(out, word(state, List::kSocialCategories));
  } else {
    doctrine_phrase(state, out);
  }
}

template <typename Out>
void process_phrase(GeneratorState& state, Out& out) {
  const float c = state.choose();
  const auto process = word(state, List::kProcesses);
  if (c < 0.5f) {
    append_text(out, process);
  } else {
    append_text(out, word(state, List::kQualifiers), " ", process);
  }
}

template <typename Out>
void doctrine_phrase(GeneratorState& state, Out& out) {
  const auto doctrine = word(state, List::kDoctrines);
  const float c = state.choose();
  if (c < 0.5f) {
    append_text(out, doctrine);
  } else {
    append_text(out, word(state, List::kModifiers), " ", doctrine);
  }
}

template <typename Out>
void category_phrase(GeneratorState& state, Out& out) {
  const auto category = word(state, List::kSocialCategories);
  const auto group = word(state, List::kSocialGroups);
  const auto adjective = word(state, List::kConceptAdjectives);
  const float c = state.choose();
  if (c < 0.5f) {
    append_text(out, category);
  } else if (c < 0.75f) {
    append_text(out, "the ", category, " of ", group);
  } else {
    append_text(out, adjective, " ", category);
  }
}

namespace {
// From this position on, the regional adjectives name a period ("Contemporary",
// "Interwar", "19th Century"), and a setting then leaves its time part out.
constexpr int kFirstPeriodAdjective = 15;
}  // namespace

PaddedView pick_regional_adjective(GeneratorState& state) {
  const auto picked = pick_word(state, List::kRegionalAdjectives);
  if (picked.position >= kFirstPeriodAdjective) state.period_adjective_flag = true;
  return picked.word;
}

template <typename Out>
void place_phrase(GeneratorState& state, Out& out) {
  const float c = state.choose();
  const auto place = word(state, List::kPlaces);
  if (c < 0.5f) {
    append_text(out, place);
    return;
  }
  const auto first = pick_regional_adjective(state);
  PaddedView second;
  do {
    second = pick_regional_adjective(state);
  } while (second == first);
  append_text(out, second, " ", first, " ", place);
}

template <typename Out>
void setting_phrase(GeneratorState& state, Out& out) {
  state.period_adjective_flag = false;
  const auto preposition = word(state, List::kPrepositions);
  Phrase& time_part = state.scratch.time_part;
  assign_text(time_part, preposition, " ");
  if (state.choose() < 0.7f) {
    append_text(time_part, word(state, List::kPeriods));
  } else {
    // The year comes from the exact draw, so it never reaches 2000.
    state.year = static_cast<float>(std::floor(state.draw() * 500 + 1500));
    append_number_text(time_part, state.year);
  }
  // The place part goes to `out` at once and is taken back if unused.
  const std::size_t start = out.size();
  append_text(out, "in ");
  place_phrase(state, out);
  const float combination = state.choose();  // which of the time and the place parts stay
  if (combination < kOneThird) {
    out.resize(start);
    append_text(out, time_part);
  } else if (combination >= kTwoThirds && !state.period_adjective_flag) {
    append_text(out, " ", time_part);
  }
}

// The builders write a text, or the pieces of one (see Pieces).
template void theme_phrase(GeneratorState&, Phrase&);
template void process_phrase(GeneratorState&, Phrase&);
template void doctrine_phrase(GeneratorState&, Phrase&);
template void category_phrase(GeneratorState&, Phrase&);
template void place_phrase(GeneratorState&, Phrase&);
template void setting_phrase(GeneratorState&, Phrase&);
template void theme_phrase(GeneratorState&, Pieces&);
template void process_phrase(GeneratorState&, Pieces&);
template void doctrine_phrase(GeneratorState&, Pieces&);
template void category_phrase(GeneratorState&, Pieces&);
template void place_phrase(GeneratorState&, Pieces&);
template void setting_phrase(GeneratorState&, Pieces&);

}  // namespace quorvex
