#include "generator/phrase_grammar.hpp"

#include <cmath>

#include "generator/word_picker.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"

namespace quorvex {

namespace {
std::string_view word(GeneratorState& g, List list) { return pick_word(g, list).word; }
}  // namespace

void subject_phrase(GeneratorState& g, std::string& out) {
  const double b = g.branch_draw = static_cast<float>(g.draw());
  if (b < kOneSixth) {
    append_text(out, word(g, List::kSocialGroups));
  } else if (b < kOneThird) {
    category_phrase(g, out);
  } else if (b < kOneHalf) {
    process_phrase(g, out);
  } else if (b < kFiveSixths) {
    doctrine_phrase(g, out);
  } else {
    append_text(out, word(g, List::kInstitutions));
  }
}

template <typename Out>
void theme_phrase(GeneratorState& g, Out& out) {
  g.branch_draw = static_cast<float>(g.draw());
  if (g.branch_draw < 0.5f) {
    append_text(out, word(g, List::kSocialCategories));
  } else {
    doctrine_phrase(g, out);
  }
}

template <typename Out>
void process_phrase(GeneratorState& g, Out& out) {
  const float c = g.choose();
  const auto process = word(g, List::kProcesses);
  if (c < 0.5f) {
    append_text(out, process);
  } else {
    append_text(out, word(g, List::kQualifiers), " ", process);
  }
}

template <typename Out>
void doctrine_phrase(GeneratorState& g, Out& out) {
  const auto doctrine = word(g, List::kDoctrines);
  const float c = g.choose();
  if (c < 0.5f) {
    append_text(out, doctrine);
  } else {
    append_text(out, word(g, List::kModifiers), " ", doctrine);
  }
}

template <typename Out>
void category_phrase(GeneratorState& g, Out& out) {
  const auto category = word(g, List::kSocialCategories);
  const auto group = word(g, List::kSocialGroups);
  const auto adjective = word(g, List::kConceptAdjectives);
  const float c = g.choose();
  if (c < 0.5f) {
    append_text(out, category);
  } else if (c < 0.75f) {
    append_text(out, "the ", category, " of ", group);
  } else {
    append_text(out, adjective, " ", category);
  }
}

std::string_view pick_regional_adjective(GeneratorState& g) {
  const auto picked = pick_word(g, List::kRegionalAdjectives);
  if (picked.position >= 15) g.period_adjective_flag = true;
  return picked.word;
}

template <typename Out>
void place_phrase(GeneratorState& g, Out& out) {
  const float c = g.choose();
  const auto place = word(g, List::kPlaces);
  if (c < 0.5f) {
    append_text(out, place);
    return;
  }
  const auto first = pick_regional_adjective(g);
  std::string_view second;
  do {
    second = pick_regional_adjective(g);
  } while (second == first);
  append_text(out, second, " ", first, " ", place);
}

template <typename Out>
void setting_phrase(GeneratorState& g, Out& out) {
  g.period_adjective_flag = false;
  const auto preposition = word(g, List::kPrepositions);
  std::string& time_part = g.scratch.time_part;
  assign_text(time_part, preposition, " ");
  if (g.choose() < 0.7f) {
    append_text(time_part, word(g, List::kPeriods));
  } else {
    // The year comes from the exact draw, so it never reaches 2000.
    g.year = static_cast<float>(std::floor(g.draw() * 500 + 1500));
    append_number_text(time_part, g.year);
  }
  // The place part goes to `out` at once and is taken back if unused.
  const std::size_t start = out.size();
  append_text(out, "in ");
  place_phrase(g, out);
  const float c2 = g.choose();
  if (c2 < kOneThird) {
    out.resize(start);
    append_text(out, time_part);
  } else if (c2 >= kTwoThirds && !g.period_adjective_flag) {
    append_text(out, " ", time_part);
  }
}

// The builders write a text, or the pieces of one (see Pieces).
template void theme_phrase(GeneratorState&, std::string&);
template void process_phrase(GeneratorState&, std::string&);
template void doctrine_phrase(GeneratorState&, std::string&);
template void category_phrase(GeneratorState&, std::string&);
template void place_phrase(GeneratorState&, std::string&);
template void setting_phrase(GeneratorState&, std::string&);
template void theme_phrase(GeneratorState&, Pieces&);
template void process_phrase(GeneratorState&, Pieces&);
template void doctrine_phrase(GeneratorState&, Pieces&);
template void category_phrase(GeneratorState&, Pieces&);
template void place_phrase(GeneratorState&, Pieces&);
template void setting_phrase(GeneratorState&, Pieces&);

}  // namespace quorvex
