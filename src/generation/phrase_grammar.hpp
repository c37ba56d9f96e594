#pragma once
#include <string>

#include "generation/shared_draws.hpp"

namespace quorvex {

// The phrase builders. Each makes exactly its own draws, in its own order,
// whatever part of them the result leaves out.

// A social group, a category, process or doctrine phrase, or an institution
// (branch draw in `branch_draw`).
std::string subject_phrase(SharedDraws& g);
// A social category or a doctrine phrase (branch draw in `branch_draw`).
std::string theme_phrase(SharedDraws& g);
// Choice draw, a process, and a qualifier in front from 0.5 on.
std::string process_phrase(SharedDraws& g);
// A doctrine, choice draw, and a modifier in front from 0.5 on.
std::string doctrine_phrase(SharedDraws& g);
// Category, group and adjective always picked, then the choice draw.
std::string category_phrase(SharedDraws& g);
// Preposition with a period or a year, and/or "in " and a place phrase.
std::string setting_phrase(SharedDraws& g);
// A place, alone or after two different regional adjectives.
std::string place_phrase(SharedDraws& g);
// A regional adjective; a period-like one (positions 15 to 22) sets the flag.
std::string pick_regional_adjective(SharedDraws& g);

}  // namespace quorvex
