/*
 * Seeds the generator with the raw bits of a single-precision value, so 1 gives 0x3F800000; the
 * typed answer goes through to_single first, which raises error 6 on overflow.
 */
#include "runtime/random_source.hpp"

#include <bit>

#include "runtime/console.hpp"
#include "runtime/number_reader.hpp"

namespace quorvex {

std::uint32_t RandomSource::seed_state(float value) { return std::bit_cast<std::uint32_t>(value); }

void RandomSource::seed(float value) { state_ = seed_state(value); }

void seed_random_source(Console& console, RandomSource& source) {
  console.end_line();
  console.print_text("Random Number Seed? ");
  const std::string line = console.read_line();
  source.seed(to_single(parse_number(line, 0).value));
}

}  // namespace quorvex
