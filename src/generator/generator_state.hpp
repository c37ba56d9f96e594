#pragma once
#include <algorithm>
#include <bit>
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

// Where an entry starts: the generator's state and every variable the
// composers share. Two walks through the grammar that reach an entry's
// start with these equal compose the same entries from there on. The
// scratch space is not part of it: every entry writes each of its pieces
// before it reads them.
struct EntryStart {
  std::uint32_t lcg;
  std::uint32_t choice_draw, branch_draw, year;  // bit patterns: equal as values are, exactly
  bool period_adjective_flag;
  bool operator==(const EntryStart&) const = default;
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
  explicit GeneratorState(const EntryStart& start) { start_from(start); }
  GeneratorState(const GeneratorState&) = delete;
  GeneratorState& operator=(const GeneratorState&) = delete;

  // One draw, exact. The program's own generator is a state held here and
  // advanced in place.
  double draw() { return scripted_ ? scripted_->random_draw() : RandomSource::advance(lcg_state_) * 0x1p-31; }
  // One draw rounded to single precision, the same on every machine: the
  // whole number is rounded, and only then made a float (which holds it
  // exactly) and scaled by a power of two (exact). Left to the
  // floating-point unit, the rounding might not happen at all: an x87 unit
  // keeps 64 bits in its registers.
  float draw_single() {
    if (scripted_) [[unlikely]]
      return scripted_single();
    return static_cast<float>(rounded_to_single(RandomSource::advance(lcg_state_))) * 0x1p-31f;
  }
  // One draw as a position from 1 to n: 1 + the whole part of n x the
  // draw rounded to single precision, n for a draw that rounds to 1.0. In
  // whole numbers for the program's draws: the rounded draw is a whole
  // number of 2^-31, and so is the product.
  int draw_position(int n) {
    std::uint64_t whole;
    if (scripted_) [[unlikely]]
      whole = static_cast<std::uint64_t>(n * static_cast<double>(scripted_single()));  // exact, not negative
    else
      whole = position_of(RandomSource::advance(lcg_state_), static_cast<unsigned>(n));
    return static_cast<int>(std::min<std::uint64_t>(whole + 1, static_cast<std::uint64_t>(n)));
  }
  // One draw stored into the shared choice variable (rounded to single).
  float choose() { return choice_draw = draw_single(); }
  // The program's generator state after the draws so far.
  std::uint32_t generator_state() const { return lcg_state_; }
  bool scripted() const { return scripted_ != nullptr; }
  EntryStart entry_start() const {
    return {lcg_state_, std::bit_cast<std::uint32_t>(choice_draw), std::bit_cast<std::uint32_t>(branch_draw),
            std::bit_cast<std::uint32_t>(year), period_adjective_flag};
  }
  // Goes on from an entry's start, with the program's generator.
  void start_from(const EntryStart& start) {
    scripted_ = nullptr;
    lcg_state_ = start.lcg;
    choice_draw = std::bit_cast<float>(start.choice_draw);
    branch_draw = std::bit_cast<float>(start.branch_draw);
    year = std::bit_cast<float>(start.year);
    period_adjective_flag = start.period_adjective_flag;
  }

  float choice_draw = 0;
  float branch_draw = 0;  // used by the subject and theme builders only
  bool period_adjective_flag = false;
  float year = 0;
  Scratch scratch;

 private:
  static std::uint64_t position_of(std::uint32_t output, std::uint64_t n) {
    // The rounding moves a draw by at most 64 units: when n x the draw has
    // the same whole part at both ends of that span, it is the rounded
    // draw's too.
    const std::uint64_t low = (output < 64 ? 0 : output - 64) * n >> 31;
    if (low == (output + 64) * n >> 31) [[likely]]
      return low;
    return rounded_to_single(output) * n >> 31;
  }
  // Out of line: the general rounding would swell every choice of the
  // program's own draws.
  [[gnu::noinline, gnu::cold]] float scripted_single() { return single_of(scripted_->random_draw()); }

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
