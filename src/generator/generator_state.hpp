#pragma once
#include <string>

#include "generator/random_source.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// The generator's one object: its draw source and the variables that the
// composers and builders share. Which builder last stored a draw in
// `choice_draw` is behaviour: the title composer's third-subject test reads
// whatever the subject builders left there.
struct GeneratorState {
  explicit GeneratorState(DrawSource& draws) : source(draws) {}
  explicit GeneratorState(RandomSource& lcg) : source(lcg), lcg_(&lcg) {}

  // One draw, exact. The program's own source is called directly, inlined:
  // about 2 % of composing, measured pair by pair, against the call through
  // DrawSource.
  double draw() { return lcg_ ? lcg_->random_draw() : source.random_draw(); }
  // One draw stored into the shared choice variable (rounded to single).
  float choose() { return choice_draw = static_cast<float>(draw()); }

  DrawSource& source;
  float choice_draw = 0;
  float branch_draw = 0;  // used by the subject and theme builders only
  bool period_adjective_flag = false;
  float year = 0;

  // What the composers build before they know where it goes. Kept here so
  // that its space is reused from one entry to the next; the pieces view
  // constant words and `time_part`, and live until the next title.
  struct Scratch {
    Phrase first_subject, second_subject, third_subject;
    Pieces setting, doctrine_title, concept_title;
    PaddedView category, group;
    Phrase time_part, journal_name;
  } scratch;

 private:
  RandomSource* lcg_ = nullptr;  // set when `source` is the program's LCG
};

// Fraction thresholds are compared at double precision, never rounded to
// single (only 1/2 is met exactly by a single-precision draw).
inline constexpr double kOneSixth = 1.0 / 6.0;
inline constexpr double kOneThird = 1.0 / 3.0;
inline constexpr double kOneHalf = 1.0 / 2.0;
inline constexpr double kTwoThirds = 2.0 / 3.0;
inline constexpr double kFiveSixths = 5.0 / 6.0;

}  // namespace quorvex
