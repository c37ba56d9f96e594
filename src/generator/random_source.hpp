#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

namespace quorvex {

// A 31-bit draw output rounded to 24 significant bits, to nearest with ties
// to even: the draw's single-precision value in whole units of 2^-31.
// Outputs from 2^31 - 64 up round to 2^31 (1.0), hence unsigned.
constexpr std::uint32_t rounded_to_single(std::uint32_t output) {
  const int excess = std::bit_width(output >> 23 | 1) - 1;  // bits below the 24 kept: 0 to 7
  const std::uint32_t below = (std::uint32_t{1} << excess) - 1;
  // Half a unit less one, and one more when the kept part is odd: a tie
  // carries into the kept part only when that makes it even.
  const std::uint32_t odd = (output >> excess) & static_cast<std::uint32_t>(excess != 0);
  return (output + (below >> 1) + odd) & ~below;
}

// Where the generator's draws come from. The real source is the LCG below;
// tests substitute a script of exact values.
class DrawSource {
 public:
  virtual ~DrawSource() = default;
  // One draw: a multiple of 2^-31 in [0, 1), delivered exactly.
  virtual double random_draw() = 0;
};

// 32-bit linear congruential generator. The state is the whole generator.
class RandomSource final : public DrawSource {
 public:
  static constexpr std::uint32_t kStartState = 0xFFFFFFFFu;
  static constexpr std::uint32_t kMultiplier = 0x08088405u;  // 134,775,813

  RandomSource() = default;
  explicit RandomSource(std::uint32_t state) : state_(state) {}

  // Seeds with the bit pattern of a single-precision number (sign bit 31,
  // exponent, fraction), so -0 and 0 give different states.
  void seed(float value);
  static std::uint32_t seed_state(float value);

  std::uint32_t generator_state() const { return state_; }

  // Advances once and returns the top 31 bits of the new state.
  std::uint32_t advance() { return advance(state_); }
  double random_draw() override { return advance() * 0x1p-31; }

  // The same step on a state kept elsewhere.
  static std::uint32_t advance(std::uint32_t& state) {
    state = state * kMultiplier + 1u;
    return state >> 1;
  }
  // The state `steps` draws after `state`, in a few dozen steps: a draw is
  // the affine map x -> a x + 1 modulo 2^32, and maps compose.
  static constexpr std::uint32_t state_after(std::uint32_t state, std::uint64_t steps) {
    std::uint32_t a = kMultiplier, c = 1;    // the map of 2^k draws
    std::uint32_t total_a = 1, total_c = 0;  // the map of the draws so far
    for (; steps != 0; steps >>= 1) {
      if (steps & 1) total_a *= a, total_c = total_c * a + c;
      c = c * a + c;
      a *= a;
    }
    return state * total_a + total_c;
  }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace quorvex
