#pragma once

#include "generator/generator_state.hpp"

namespace quorvex {

// Everything a title can be made of; all of it is drawn before the shape is
// chosen. The subjects are texts (they are compared with each other); the
// rest is kept as pieces in the generator's scratch space and joined only
// when the drawn shape uses it.
struct TitleMaterial {
  int subject_count;      // one to three subjects...
  bool has_setting;       // ...maybe followed by a setting
  bool head_is_category;  // "The " category " of " group, or "The " doctrine " of " process
};

TitleMaterial build_title_material(GeneratorState& state);

// Appends one title to `out`: the material, then a last draw chooses among
// its five shapes.
void compose_title(GeneratorState& state, Text& out);

}  // namespace quorvex
