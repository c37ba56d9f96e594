#pragma once
#include <string>

#include "generation/shared_draws.hpp"

namespace quorvex {

// Everything a title can be made of; all of it is built, with all its
// draws, before the shape is chosen. The texts live in the generator's
// scratch space until the next title is built.
struct TitleMaterial {
  const std::string* subject_list;  // one to three subjects, maybe with a setting
  int subject_count;
  bool has_setting;
  const std::string* head_title;     // "The " category " of " group, or doctrine " of " process
  const std::string* concept_title;  // "The " concept noun " of " theme
};

TitleMaterial build_title_material(SharedDraws& g);

// Appends one title to `out`: the material, then a last draw chooses among
// its five shapes.
void compose_title(SharedDraws& g, std::string& out);

}  // namespace quorvex
