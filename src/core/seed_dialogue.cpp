/*
 * Turns one typed console line into the random source's state.
 */
#include "core/seed_dialogue.hpp"

#include "console/console.hpp"
#include "generator/random_source.hpp"
#include "text/number_reader.hpp"

namespace quorvex {

void seed_random_source(Console& console, RandomSource& source) {
  console.end_line();
  console.print_text("Random Number Seed? ");
  const std::string line = console.read_line();
  // Replies that narrow to the same single give the same seed.
  source.seed(to_single(parse_number(line, 0).value));
}

}  // namespace quorvex
