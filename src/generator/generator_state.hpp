#pragma once
#include <cstdint>

#include "generator/random_source.hpp"
#include "text/number_reader.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// What the composers build before they know where it goes. Kept apart from
// the draw variables and reused from one entry to the next; the pieces view
// constant words and `time_part`, and live until the next title.
struct Scratch {
  Phrase first_subject, second_subject, third_subject;
  Pieces setting, doctrine_title, concept_title;
  PaddedView category, group;
  Phrase time_part, journal_name;
};

// The generator's one object: its draw source, the variables that the
// composers and builders share, and their scratch space. Which builder last
// stored a draw in `choice_draw` is behaviour: the title composer's
// third-subject test reads whatever the subject builders left there.
class GeneratorState {
 public:
  // Draws from `draws`, a script in tests.
  explicit GeneratorState(DrawSource& draws) : scripted_(&draws) {}
  // Draws from here on where `lcg` stands; `lcg` itself stays where it is.
  explicit GeneratorState(const RandomSource& lcg) : lcg_state_(lcg.generator_state()) {}
  GeneratorState(const GeneratorState&) = delete;
  GeneratorState& operator=(const GeneratorState&) = delete;

  // One draw, exact. The program's own generator is a state held here and
  // advanced in place.
  double draw() { return scripted_ ? scripted_->random_draw() : RandomSource::advance(lcg_state_) * 0x1p-31; }
  // One draw rounded to single precision, exactly the same on every machine:
  // the rounding is done on the draw's whole number, and the float is made
  // only from a value it holds exactly (at most 24 significant bits, scaled
  // by a power of two). Rounding in a floating-point register instead would
  // depend on its precision: an x87 unit keeps 64 bits there.
  float draw_single() {
    if (scripted_) return single_of(scripted_->random_draw());
    return static_cast<float>(rounded_to_single(RandomSource::advance(lcg_state_))) * 0x1p-31f;
  }
  // One draw stored into the shared choice variable (rounded to single).
  float choose() { return choice_draw = draw_single(); }
  // The program's generator state after the draws so far.
  std::uint32_t generator_state() const { return lcg_state_; }

  float choice_draw = 0;
  float branch_draw = 0;  // used by the subject and theme builders only
  bool period_adjective_flag = false;
  float year = 0;
  Scratch scratch;

 private:
  DrawSource* scripted_ = nullptr;  // none: the program's generator
  std::uint32_t lcg_state_ = 0;
};

// Fraction thresholds are compared at double precision, never rounded to
// single (only 1/2 is met exactly by a single-precision draw).
inline constexpr double kOneSixth = 1.0 / 6.0;
inline constexpr double kOneThird = 1.0 / 3.0;
inline constexpr double kOneHalf = 1.0 / 2.0;
inline constexpr double kTwoThirds = 2.0 / 3.0;
inline constexpr double kFiveSixths = 5.0 / 6.0;

}  // namespace quorvex
