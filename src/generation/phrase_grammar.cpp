/*
 * Turns draws into the phrases that titles are made of, with the larger phrases calling the
 * smaller ones. The order of picks often differs from the order of words in the result, and must
 * stay as it is for the same draws to give the same text. The builders also leave their last
 * choice, branch and year in the shared state.
 */
#include "generation/phrase_grammar.hpp"

#include <cmath>

#include "generation/word_picker.hpp"
#include "runtime/number_text.hpp"
#include "runtime/text.hpp"

namespace quorvex {

namespace {
std::string word(SharedDraws& g, List list) { return std::string(pick_word(g, list).word); }
}  // namespace

std::string subject_phrase(SharedDraws& g) {
  // b is widened from the rounded float, so the tests see the same value that branch_draw keeps.
  // Doctrine phrases get the band from 1/2 to 5/6, twice as wide as the others.
  const double b = g.branch_draw = static_cast<float>(g.draw());
  if (b < kOneSixth) return word(g, List::kSocialGroups);
  if (b < kOneThird) return category_phrase(g);
  if (b < kOneHalf) return process_phrase(g);
  if (b < kFiveSixths) return doctrine_phrase(g);
  return word(g, List::kInstitutions);
}

std::string theme_phrase(SharedDraws& g) {
  g.branch_draw = static_cast<float>(g.draw());
  if (g.branch_draw < 0.5f) return word(g, List::kSocialCategories);
  return doctrine_phrase(g);
}

std::string process_phrase(SharedDraws& g) {
  const float c = g.choose();
  // Picked before the qualifier, although it is printed after it.
  const auto process = pick_word(g, List::kProcesses).word;
  if (c < 0.5f) return std::string(process);
  return join(pick_word(g, List::kQualifiers).word, " ", process);
}

std::string doctrine_phrase(SharedDraws& g) {
  // Here the pick precedes the choice draw, the reverse of process_phrase.
  const auto doctrine = pick_word(g, List::kDoctrines).word;
  const float c = g.choose();
  if (c < 0.5f) return std::string(doctrine);
  return join(pick_word(g, List::kModifiers).word, " ", doctrine);
}

std::string category_phrase(SharedDraws& g) {
  const auto category = pick_word(g, List::kSocialCategories).word;
  const auto group = pick_word(g, List::kSocialGroups).word;
  const auto adjective = pick_word(g, List::kConceptAdjectives).word;
  const float c = g.choose();
  if (c < 0.5f) return std::string(category);
  if (c < 0.75f) return join("the ", category, " of ", group);
  return join(adjective, " ", category);
}

std::string pick_regional_adjective(SharedDraws& g) {
  const auto picked = pick_word(g, List::kRegionalAdjectives);
  // The flag is only raised here; setting_phrase lowers it.
  if (picked.position >= 15) g.period_adjective_flag = true;
  return std::string(picked.word);
}

std::string place_phrase(SharedDraws& g) {
  const float c = g.choose();
  const auto place = pick_word(g, List::kPlaces).word;
  if (c < 0.5f) return std::string(place);
  const std::string first = pick_regional_adjective(g);
  std::string second;
  // A repeat costs another draw. The list needs two different words, or this loop would not end.
  do {
    second = pick_regional_adjective(g);
  } while (second == first);
  return join(second, " ", first, " ", place);
}

std::string setting_phrase(SharedDraws& g) {
  // Without this reset, a period adjective from an earlier setting could suppress this one's time
  // part.
  g.period_adjective_flag = false;
  const auto preposition = pick_word(g, List::kPrepositions).word;
  const float c1 = g.choose();
  std::string time_part;
  if (c1 < 0.7f) {
    time_part = join(preposition, " ", pick_word(g, List::kPeriods).word);
  } else {
    // The year comes from the exact draw, so it never reaches 2000.
    g.year = static_cast<float>(std::floor(g.draw() * 500 + 1500));
    // An exact draw of 0.5 gives 0.5 * 500 + 1500 = 1750.
    time_part = join(preposition, " ", number_text(g.year));
  }
  std::string place_part = join("in ", place_phrase(g));
  const float c2 = g.choose();
  if (c2 < kOneThird) return time_part;
  // A c2 of 0.9 normally keeps both parts, but a raised flag reduces that to the place alone.
  // Below one third the time part has already been returned, whatever the flag says.
  if (c2 < kTwoThirds || g.period_adjective_flag) return place_part;
  append_text(place_part, " ");
  append_text(place_part, time_part);
  return place_part;
}

}  // namespace quorvex
