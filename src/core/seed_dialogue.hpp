#pragma once

namespace quorvex {

class Console;
class RandomSource;

// The seed dialogue: a line end, the prompt "Random Number Seed? ", one line
// read and converted from its first character on (blanks are not skipped),
// and its single-precision bit pattern as the new state. A seed beyond the
// single-precision range is error 6. No line end follows the typed seed.
void seed_random_source(Console& console, RandomSource& source);

}  // namespace quorvex
