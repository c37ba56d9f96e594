#include "generator/publication_details.hpp"

#include <cmath>

#include "generator/word_picker.hpp"
#include "text/number_text.hpp"
#include "text/text.hpp"

namespace quorvex {

namespace {

// 1 + the whole part of `range` x an exact draw: 1 to `range`, never more.
float ranged(GeneratorState& g, int range) { return static_cast<float>(1 + std::floor(range * g.draw())); }

float year_from_1950(GeneratorState& g) { return static_cast<float>(std::floor(50 * g.draw()) + 1950); }

}  // namespace

void journal_name(GeneratorState& g, std::string& out) {
  const auto discipline = pick_word(g, List::kDisciplines).word;
  if (g.choose() < 0.3f) {
    append_text(out, discipline);
  } else {
    append_text(out, pick_word(g, List::kSchoolAdjectives).word, " ", discipline);
  }
}

void journal_details(GeneratorState& g, std::string& out) {
  std::string& name = g.scratch.journal_name;
  name.clear();
  journal_name(g, name);
  const float title_draw = g.choose();
  append_text(out, "<i>");
  if (title_draw < 0.3f) {
    append_text(out, name);
  } else {
    const auto kind = pick_word(g, List::kJournalKinds).word;
    if (g.choose() < 0.5f) append_text(out, pick_word(g, List::kUniversities).word, " ");
    if (title_draw >= 0.7f) {
      append_text(out, kind, " of ", name);
    } else {
      append_text(out, name, " ", kind);
    }
  }
  append_text(out, "</i>, ");
  const float volume = ranged(g, 100);
  const float issue_number = ranged(g, 12);
  g.year = year_from_1950(g);
  append_number_text(out, volume);
  append_text(out, ", ");
  append_number_text(out, issue_number);
  append_text(out, ", ");
  append_number_text(out, g.year);
  append_text(out, ", ");
  page_range(g, out);
  append_text(out, ".");
}

void page_range(GeneratorState& g, std::string& out) {
  const float first_page = ranged(g, 1000);
  const float page_count = ranged(g, 80);
  const float last_page = page_count + first_page;
  append_number_text(out, first_page);
  append_text(out, "-");
  append_number_text(out, last_page);
}

void publisher_details(GeneratorState& g, std::string& out) {
  append_text(out, pick_word(g, List::kPublishers).word, ", ");
  g.year = year_from_1950(g);
  append_number_text(out, g.year);
  append_text(out, ".");
}

}  // namespace quorvex
