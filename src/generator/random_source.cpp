/*
 * Seeds the generator with a float's bits, unconverted: 1.0f gives state 0x3F800000.
 */
#include "generator/random_source.hpp"

#include <bit>

namespace quorvex {

std::uint32_t RandomSource::seed_state(float value) { return std::bit_cast<std::uint32_t>(value); }

void RandomSource::seed(float value) { state_ = seed_state(value); }

}  // namespace quorvex
