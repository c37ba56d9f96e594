/*
 * Writes what follows a title in a reference: journal or publisher, year and pages. Numbers and
 * words come from the same draw sequence, so each value is drawn in its own statement before the
 * text is joined.
 */
#include "generation/publication_details.hpp"

#include <cmath>

#include "generation/word_picker.hpp"
#include "runtime/number_text.hpp"
#include "runtime/text.hpp"

namespace quorvex {

namespace {

// 1 + the whole part of `range` x an exact draw: 1 to `range`, never more.
float ranged(SharedDraws& g, int range) { return static_cast<float>(1 + std::floor(range * g.draw())); }

// A draw of 0.99 gives floor(49.5) + 1950 = 1999.
float year_from_1950(SharedDraws& g) { return static_cast<float>(std::floor(50 * g.draw()) + 1950); }

}  // namespace

std::string journal_name(SharedDraws& g) {
  const auto discipline = pick_word(g, List::kDisciplines).word;
  if (g.choose() < 0.3f) return std::string(discipline);
  return join(pick_word(g, List::kSchoolAdjectives).word, " ", discipline);
}

std::string journal_details(SharedDraws& g) {
  const std::string name = journal_name(g);
  // Kept in a local because the university draw below replaces the shared choice before this one
  // is tested again.
  const float title_draw = g.choose();
  std::string title;
  if (title_draw < 0.3f) {
    title = name;
  } else {
    const auto kind = pick_word(g, List::kJournalKinds).word;
    const float university_draw = g.choose();
    // A title_draw of 0.8 puts the kind first, with "of"; 0.5 puts the name first.
    title = title_draw >= 0.7f ? join(kind, " of ", name) : join(name, " ", kind);
    if (university_draw < 0.5f) title = join(pick_word(g, List::kUniversities).word, " ", title);
  }
  const float volume = ranged(g, 100);
  const float issue = ranged(g, 12);
  g.year = year_from_1950(g);
  const std::string pages = page_range(g);
  return join("<i>", title, "</i>, ", number_text(volume), ", ", number_text(issue), ", ", number_text(g.year),
              ", ", pages, ".");
}

std::string page_range(SharedDraws& g) {
  const float first_page = ranged(g, 1000);
  const float page_count = ranged(g, 80);
  // The count is at least 1, so the last page always exceeds the first: 1000 and 80 give
  // "1000-1080".
  const float last_page = page_count + first_page;
  return join(number_text(first_page), "-", number_text(last_page));
}

std::string publisher_details(SharedDraws& g) {
  const auto publisher = pick_word(g, List::kPublishers).word;
  // Replaces any year that a title's setting left in the shared state.
  g.year = year_from_1950(g);
  return join(publisher, ", ", number_text(g.year), ".");
}

}  // namespace quorvex
