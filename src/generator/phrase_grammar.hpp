#pragma once
#include <cmath>
#include <string_view>

#include "generator/generator_state.hpp"
#include "generator/word_picker.hpp"
#include "text/number_text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// The phrase builders. Each appends its phrase to `out` and makes exactly
// its own draws, in its own order, whatever part of them the phrase leaves out.
// `out` is a phrase (Phrase) or the pieces of one (Pieces), for the
// title material that may not be used.

// A social group, a category, process or doctrine phrase, or an institution
// (branch draw in `branch_draw`).
inline void subject_phrase(GeneratorState& state, Phrase& out);
// A social category or a doctrine phrase (branch draw in `branch_draw`).
template <typename Out>
void theme_phrase(GeneratorState& state, Out& out);
// Choice draw, a process, and a qualifier in front from 0.5 on.
template <typename Out>
void process_phrase(GeneratorState& state, Out& out);
// A doctrine, choice draw, and a modifier in front from 0.5 on.
template <typename Out>
void doctrine_phrase(GeneratorState& state, Out& out);
// Category, group and adjective always picked, then the choice draw.
template <typename Out>
void category_phrase(GeneratorState& state, Out& out);
// Preposition with a period or a year, and/or "in " and a place phrase.
template <typename Out>
void setting_phrase(GeneratorState& state, Out& out);
// A place, alone or after two different regional adjectives.
template <typename Out>
void place_phrase(GeneratorState& state, Out& out);
// A regional adjective; a period-like one (positions 15 to 22) sets the flag.
inline PaddedView pick_regional_adjective(GeneratorState& state);

// Definitions, here so that a composer can take them in whole (see
// compose_title).

namespace grammar_detail {
inline PaddedView word(GeneratorState& state, List list) { return pick_word(state, list).word; }

// `head` alone below 0.5, else after a word of `in_front` (drawn only then).
template <typename Out>
void with_word_in_front_from_half(GeneratorState& state, Out& out, float choice, PaddedView head, List in_front) {
  if (choice < 0.5f) {
    append_text(out, head);
  } else {
    append_text(out, word(state, in_front), " ", head);
  }
}
}  // namespace grammar_detail

inline void subject_phrase(GeneratorState& state, Phrase& out) {
  // Fractions are compared at double precision: the stored single-precision
  // draw widened, not the fraction rounded.
  const double branch = state.branch_draw = state.draw_single();
  if (branch < kOneSixth) {
    append_text(out, grammar_detail::word(state, List::kSocialGroups));
  } else if (branch < kOneThird) {
    category_phrase(state, out);
  } else if (branch < kOneHalf) {
    process_phrase(state, out);
  } else if (branch < kFiveSixths) {
    doctrine_phrase(state, out);
  } else {
    append_text(out, grammar_detail::word(state, List::kInstitutions));
  }
}

template <typename Out>
void theme_phrase(GeneratorState& state, Out& out) {
  state.branch_draw = state.draw_single();
  if (state.branch_draw < 0.5f) {
    append_text(out, grammar_detail::word(state, List::kSocialCategories));
  } else {
    doctrine_phrase(state, out);
  }
}

template <typename Out>
void process_phrase(GeneratorState& state, Out& out) {
  const float c = state.choose();
  const auto process = grammar_detail::word(state, List::kProcesses);
  grammar_detail::with_word_in_front_from_half(state, out, c, process, List::kQualifiers);
}

template <typename Out>
void doctrine_phrase(GeneratorState& state, Out& out) {
  const auto doctrine = grammar_detail::word(state, List::kDoctrines);
  const float c = state.choose();
  grammar_detail::with_word_in_front_from_half(state, out, c, doctrine, List::kModifiers);
}

template <typename Out>
void category_phrase(GeneratorState& state, Out& out) {
  const auto category = grammar_detail::word(state, List::kSocialCategories);
  const auto group = grammar_detail::word(state, List::kSocialGroups);
  const auto adjective = grammar_detail::word(state, List::kConceptAdjectives);
  const float c = state.choose();
  if (c < 0.5f) {
    append_text(out, category);
  } else if (c < 0.75f) {
    append_text(out, "the ", category, " of ", group);
  } else {
    append_text(out, adjective, " ", category);
  }
}

// From this position on, the regional adjectives name a period ("Contemporary",
// "Interwar", "19th Century"), and a setting then leaves its time part out.
inline constexpr int kFirstPeriodAdjective = 15;

inline PaddedView pick_regional_adjective(GeneratorState& state) {
  const auto picked = pick_word(state, List::kRegionalAdjectives);
  if (picked.position >= kFirstPeriodAdjective) state.period_adjective_flag = true;
  return picked.word;
}

template <typename Out>
void place_phrase(GeneratorState& state, Out& out) {
  const float c = state.choose();
  const auto place = grammar_detail::word(state, List::kPlaces);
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
  const auto preposition = grammar_detail::word(state, List::kPrepositions);
  Phrase& time_part = state.scratch.time_part;
  assign_text(time_part, preposition, " ");
  if (state.choose() < 0.7f) {
    append_text(time_part, grammar_detail::word(state, List::kPeriods));
  } else {
    // The year comes from the exact draw, so it never reaches 2000. The
    // product and the sum are exact (42 significant bits), fused or not.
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

}  // namespace quorvex
