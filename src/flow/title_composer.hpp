#pragma once
#include <string>

#include "generation/shared_draws.hpp"

namespace quorvex {

// Everything a title can be made of; all of it is built, with all its
// draws, before the shape is chosen.
struct TitleMaterial {
  std::string subject_list;  // one to three subjects, maybe with a setting
  int subject_count = 0;
  bool has_setting = false;
  std::string head_title;     // "The " category " of " group, or doctrine " of " process
  std::string concept_title;  // "The " concept noun " of " theme
};

TitleMaterial build_title_material(SharedDraws& g);

// One title: the material, then a last draw chooses among its five shapes.
std::string compose_title(SharedDraws& g);

}  // namespace quorvex
