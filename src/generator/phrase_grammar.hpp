#pragma once
#include <string_view>

#include "generator/generator_state.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// The phrase builders. Each appends its phrase to `out` and makes exactly
// its own draws, in its own order, whatever part of them the phrase leaves out.
// `out` is a phrase (Phrase) or the pieces of one (Pieces), for the
// title material that may not be used.

// A social group, a category, process or doctrine phrase, or an institution
// (branch draw in `branch_draw`).
void subject_phrase(GeneratorState& state, Phrase& out);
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
PaddedView pick_regional_adjective(GeneratorState& state);

}  // namespace quorvex
