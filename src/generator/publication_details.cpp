/*
 * Writes the publication half of a reference, either a journal title with its numbers and pages or
 * a publisher with a year, straight into the caller's buffer. Words and numbers come from draws on
 * one shared GeneratorState, so the order of the statements is part of the result: moving a draw
 * changes the text that follows from the same state. Both kinds leave their year in state.year.
 */
#include "generator/publication_details.hpp"

#include <cmath>

#include "generator/word_picker.hpp"
#include "text/number_text.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

namespace {

// 1 + the whole part of `range` x an exact draw: 1 to `range`, never more.
// Exact at any evaluation precision: the product has at most 41
// significant bits, and the whole numbers are small.
float whole_number_up_to(GeneratorState& state, int range) {
  return static_cast<float>(1 + std::floor(range * state.draw()));
}

float year_from_1950(GeneratorState& state) { return static_cast<float>(std::floor(50 * state.draw()) + 1950); }

}  // namespace

void journal_name(GeneratorState& state, Phrase& out) {
  // Picked first although it is printed last: the choice and the adjective take the draws after
  // it.
  const auto discipline = pick_word(state, List::kDisciplines).word;
  if (state.choose() < 0.3f) {
    append_text(out, discipline);
  } else {
    append_text(out, pick_word(state, List::kSchoolAdjectives).word, " ", discipline);
  }
}

void journal_details(GeneratorState& state, Text& out) {
  Phrase& name = state.scratch.journal_name;
  // journal_name only appends, so a name left from an earlier entry has to go first.
  name.clear();
  journal_name(state, name);
  // Kept because it is tested twice: below 0.3 the name stands alone, from 0.3 the kind follows it
  // ("Ethics Review"), from 0.7 the kind leads ("Review of Ethics").
  const float title_draw = state.choose();
  append_text(out, "<i>");
  if (title_draw < 0.3f) {
    append_text(out, name);
  } else {
    const auto kind = pick_word(state, List::kJournalKinds).word;
    if (state.choose() < 0.5f) append_text(out, pick_word(state, List::kUniversities).word, " ");
    if (title_draw >= 0.7f) {
      append_text(out, kind, " of ", name);
    } else {
      append_text(out, name, " ", kind);
    }
  }
  append_text(out, "</i>, ");
  const float volume = whole_number_up_to(state, 100);
  const float issue_number = whole_number_up_to(state, 12);
  state.year = year_from_1950(state);
  append_number_text(out, volume);
  append_text(out, ", ");
  append_number_text(out, issue_number);
  append_text(out, ", ");
  append_number_text(out, state.year);
  append_text(out, ", ");
  page_range(state, out);
  append_text(out, ".");
}

void page_range(GeneratorState& state, Text& out) {
  const float first_page = whole_number_up_to(state, 1000);
  const float page_count = whole_number_up_to(state, 80);
  // Can pass 1000: first page 1000 and a count of 80 give 1080.
  const float last_page = page_count + first_page;
  append_number_text(out, first_page);
  append_text(out, "-");
  append_number_text(out, last_page);
}

void publisher_details(GeneratorState& state, Text& out) {
  append_text(out, pick_word(state, List::kPublishers).word, ", ");
  state.year = year_from_1950(state);
  append_number_text(out, state.year);
  append_text(out, ".");
}

}  // namespace quorvex
