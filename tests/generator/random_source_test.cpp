#include "generator/random_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "generator/generator_state.hpp"
#include "text/number_reader.hpp"

namespace quorvex {
namespace {

struct SeedVector {
  std::string answer;  // as typed at the seed prompt
  std::uint32_t seed_state;
  std::vector<std::uint32_t> states;   // after the first draws
  std::vector<std::uint32_t> outputs;  // their 31-bit outputs (empty: not checked)
  double first_draw;
};

std::uint32_t seed_state_of(const std::string& answer) {
  return RandomSource::seed_state(to_single(parse_number(answer, 0).value));
}

TEST(RandomSource, SeedVectors) {
  const std::vector<SeedVector> vectors = {
      {"0", 0x00000000, {0x00000001, 0x08088406, 0xDC6DAC1F, 0x33DC589C}, {0, 67387907, 1849087503, 435039310}, 0},
      {"1",
       0x3F800000,
       {0x3D800001, 0x3B888406, 0xDDEDAC1F, 0x3B5C589C},
       {515899392, 499401219, 1861670415, 497953870},
       0.240234375},
      {"42", 0x42280000, {0xEAC80001, 0xBDF08406, 0x09F5AC1F, 0x3784589C}, {}, 0.9171142578125},
      {"-1", 0xBF800000, {0xBD800001}, {}, 0.740234375},
      {"-0", 0x80000000, {}, {}, 0.5},
      {"-", 0x80000000, {}, {}, 0.5},
      {"1E5000", 0x7F000000, {}, {}, -1},
      {"", 0x00000000, {0x00000001}, {}, 0},
      {" 7", 0x00000000, {}, {}, 0},  // the seed reader does not skip blanks
      {"12345", 0x4640E400, {}, {}, -1},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE("seed answer '" + v.answer + "'");
    const std::uint32_t state = seed_state_of(v.answer);
    EXPECT_EQ(state, v.seed_state);
    RandomSource source(state);
    for (std::size_t i = 0; i < v.states.size(); ++i) {
      const std::uint32_t output = source.advance();
      EXPECT_EQ(source.generator_state(), v.states[i]) << "draw " << i + 1;
      if (i < v.outputs.size()) {
        EXPECT_EQ(output, v.outputs[i]) << "draw " << i + 1;
      }
    }
    if (v.first_draw >= 0) {
      EXPECT_EQ(RandomSource(state).random_draw(), v.first_draw);
    }
  }
}

TEST(RandomSource, DrawsAreExactAndFollowTheDocumentedValues) {
  RandomSource zero(0);
  EXPECT_EQ(zero.random_draw(), 0.0);
  EXPECT_EQ(zero.random_draw(), 67387907 * 0x1p-31);
  EXPECT_NEAR(zero.random_draw(), 0.8610484669, 1e-10);
  EXPECT_NEAR(zero.random_draw(), 0.2025809651, 1e-10);

  RandomSource forty_two(0x42280000);
  forty_two.random_draw();
  EXPECT_NEAR(forty_two.random_draw(), 0.7419512285, 1e-10);
}

TEST(RandomSource, StartStateAndTheDrawThatRoundsToOne) {
  EXPECT_EQ(RandomSource().generator_state(), 0xFFFFFFFFu);
  // The state reached decides: from 0xFFFFFF80 on the stored draw is 1.0,
  // while the exact draw stays below 1. A state whose successor is s is
  // (s - 1) times the multiplier's inverse.
  for (const std::uint32_t reached : {0xFFFFFF80u, 0xFFFFFFFFu, 0xFFFFFF7Fu}) {
    std::uint32_t inverse = 1;  // Newton's iteration for the inverse mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2 - RandomSource::kMultiplier * inverse;
    RandomSource source((reached - 1u) * inverse);
    const double u = source.random_draw();
    EXPECT_EQ(source.generator_state(), reached);
    EXPECT_LT(u, 1.0);
    EXPECT_EQ(static_cast<float>(u) == 1.0f, reached >= 0xFFFFFF80u) << std::hex << reached;
  }
}

// The generator rounds its draws to single precision its own way (the
// whole number first): bit for bit the exact draw rounded, at the halfway
// cases of every binade, next to them, at 1.0, and along a run of draws.
TEST(RandomSource, SingleDrawsAreTheExactDrawsRounded) {
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2 - RandomSource::kMultiplier * inverse;
  const auto state_before = [&](std::uint32_t output, std::uint32_t low_bit) {
    return ((output << 1 | low_bit) - 1u) * inverse;  // the state whose next output this is
  };
  std::vector<std::uint32_t> outputs = {0, 1, 0x7FFFFFFF, 0x7FFFFFC0, 0x7FFFFF40, 0x7FFFFFBF};
  for (int bits = 24; bits <= 30; ++bits) {
    const std::uint32_t base = 1u << bits;
    const std::uint32_t half_ulp = 1u << (bits - 24);  // the rounding point of this binade
    for (const std::uint32_t offset : {half_ulp, 3 * half_ulp, half_ulp + 1, half_ulp - 1, 5 * half_ulp - 1})
      outputs.push_back(base + offset);
    outputs.push_back(base - 1);
  }
  for (const std::uint32_t output : outputs) {
    for (const std::uint32_t low_bit : {0u, 1u}) {
      const RandomSource lcg(state_before(output, low_bit));
      GeneratorState draws(lcg);
      const float expected = static_cast<float>(output * 0x1p-31);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(draws.draw_single()), std::bit_cast<std::uint32_t>(expected))
          << std::hex << output;
    }
  }
  RandomSource exact(0x42280000);
  GeneratorState draws(exact);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(draws.draw_single(), static_cast<float>(exact.random_draw())) << i;
}

// The rounding in whole numbers, pinned without the machine's own float
// conversion (which the test above uses as its reference).
TEST(RandomSource, OutputsRoundToTwentyFourBitsTiesToEven) {
  const struct {
    std::uint32_t output, rounded;
  } cases[] = {
      {0, 0},
      {0xFFFFFF, 0xFFFFFF},      // 24 bits: kept as they are
      {0x1000001, 0x1000000},    // a tie, kept part even: down
      {0x1000003, 0x1000004},    // a tie, kept part odd: up
      {0x1000005, 0x1000004},    //
      {0x40000040, 0x40000000},  // top binade: ties at 64
      {0x400000C0, 0x40000100},  //
      {0x400000BF, 0x40000080},  // just below a tie
      {0x400000C1, 0x40000100},  // just above one
      {0x7FFFFFBF, 0x7FFFFF80},  // the last output below 1.0
      {0x7FFFFFC0, 0x80000000},  // 2^31 - 64: a draw of 1.0
      {0x7FFFFFFF, 0x80000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rounded_to_single(c.output), c.rounded) << std::hex << c.output;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(c.rounded) * 0x1p-31f),
              std::bit_cast<std::uint32_t>(single_of(c.output * 0x1p-31)))
        << std::hex << c.output;
  }
}

// A word pick's position comes from the rounded draw in whole numbers, with
// a shortcut where the rounding cannot move it: the same as 1 + the whole
// part of n x the single draw, at every boundary j/n and around it.
TEST(RandomSource, PositionsAreTheSingleDrawsWholePart) {
  std::uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2 - RandomSource::kMultiplier * inverse;
  for (const int n : {1, 3, 5, 7, 12, 24, 29, 31, 64}) {
    std::vector<std::uint32_t> outputs = {0, 1, 63, 64, 65, 0x7FFFFFBF, 0x7FFFFFC0, 0x7FFFFFFF};
    for (int j = 1; j < n; ++j) {
      const auto boundary = static_cast<std::uint32_t>((std::uint64_t{1} << 31) * j / n);
      for (std::uint32_t offset = 0; offset <= 140; ++offset) {
        outputs.push_back(boundary - 70 + offset);
      }
    }
    for (const std::uint32_t output : outputs) {
      GeneratorState draws(RandomSource(((output << 1) - 1u) * inverse));
      const float single = single_of(output * 0x1p-31);
      const int expected = std::min(1 + static_cast<int>(n * static_cast<double>(single)), n);
      ASSERT_EQ(draws.draw_position(n), expected) << "n " << n << " output " << std::hex << output;
    }
  }
}

TEST(RandomSource, SeedsThatRoundAlikeGiveTheSameState) {
  EXPECT_EQ(seed_state_of("16777216"), seed_state_of("16777217"));
  EXPECT_EQ(seed_state_of("0.1"), seed_state_of("0.10000000001"));
  EXPECT_EQ(seed_state_of("3.5"), seed_state_of("3.5xyz"));
  EXPECT_EQ(seed_state_of("7  "), seed_state_of("7"));
  EXPECT_NE(seed_state_of("-0"), seed_state_of("0"));
}

TEST(RandomSource, SeedBeyondSingleRangeIsOverflow) {
  EXPECT_THROW(seed_state_of("1E39"), std::exception);
  try {
    seed_state_of("-1E39");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Error 6");
  }
}

}  // namespace
}  // namespace quorvex
