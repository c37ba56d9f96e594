#pragma once
#include <string>
#include <string_view>

#include "generation/shared_draws.hpp"

namespace quorvex {

// The phrase builders. Each appends its phrase to `out` and makes exactly
// its own draws, in its own order, whatever part of them the phrase leaves out.

// A social group, a category, process or doctrine phrase, or an institution
// (branch draw in `branch_draw`).
void subject_phrase(SharedDraws& g, std::string& out);
// A social category or a doctrine phrase (branch draw in `branch_draw`).
void theme_phrase(SharedDraws& g, std::string& out);
// Choice draw, a process, and a qualifier in front from 0.5 on.
void process_phrase(SharedDraws& g, std::string& out);
// A doctrine, choice draw, and a modifier in front from 0.5 on.
void doctrine_phrase(SharedDraws& g, std::string& out);
// Category, group and adjective always picked, then the choice draw.
void category_phrase(SharedDraws& g, std::string& out);
// Preposition with a period or a year, and/or "in " and a place phrase.
void setting_phrase(SharedDraws& g, std::string& out);
// A place, alone or after two different regional adjectives.
void place_phrase(SharedDraws& g, std::string& out);
// A regional adjective; a period-like one (positions 15 to 22) sets the flag.
std::string_view pick_regional_adjective(SharedDraws& g);

}  // namespace quorvex
