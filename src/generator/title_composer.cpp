#include "generator/title_composer.hpp"

#include "generator/phrase_grammar.hpp"
#include "generator/word_picker.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

namespace {

// A new subject into `subject`, drawn again while it equals `other`
// (or `another`); every attempt makes all its draws.
void distinct_subject(GeneratorState& state, Phrase& subject, const Phrase& other, const Phrase* another = nullptr) {
  do {
    subject.clear();
    subject_phrase(state, subject);
  } while (subject.view() == other.view() || (another && subject.view() == another->view()));
}

}  // namespace

TitleMaterial build_title_material(GeneratorState& state) {
  auto& s = state.scratch;
  TitleMaterial m{1, false, false};
  s.first_subject.clear();
  subject_phrase(state, s.first_subject);
  if (state.choose() <= 0.8f) {
    distinct_subject(state, s.second_subject, s.first_subject);
    // Deliberately reads whatever draw the subject builders left behind,
    // not necessarily the subject-count draw.
    if (state.choice_draw > 0.5f) {
      m.subject_count = 2;
    } else {
      distinct_subject(state, s.third_subject, s.second_subject, &s.first_subject);
      m.subject_count = 3;
    }
  }
  s.setting.clear();
  if (state.choose() <= 0.9f) {
    setting_phrase(state, s.setting);
    m.has_setting = true;
  }

  s.category = pick_word(state, List::kSocialCategories).word;
  s.group = pick_word(state, List::kSocialGroups).word;
  s.doctrine_title.clear();
  append_text(s.doctrine_title, "The ");
  doctrine_phrase(state, s.doctrine_title);
  append_text(s.doctrine_title, " of ");
  process_phrase(state, s.doctrine_title);
  m.head_is_category = state.choose() < 0.5f;

  s.concept_title.clear();
  append_text(s.concept_title, "The ", pick_word(state, List::kConceptNouns).word, " of ");
  theme_phrase(state, s.concept_title);
  return m;
}

namespace {

void append_subject_list(const GeneratorState& state, const TitleMaterial& m, Text& out) {
  const auto& s = state.scratch;
  if (m.subject_count == 1)
    append_text(out, s.first_subject);
  else if (m.subject_count == 2)
    append_text(out, s.first_subject, " and ", s.second_subject);
  else
    append_text(out, s.first_subject, ", ", s.second_subject, " and ", s.third_subject);
  if (m.has_setting) {
    append_text(out, " ");
    s.setting.append_to(out);
  }
}

void append_head_title(const GeneratorState& state, const TitleMaterial& m, Text& out) {
  if (m.head_is_category)
    append_text(out, "The ", state.scratch.category, " of ", state.scratch.group);
  else
    state.scratch.doctrine_title.append_to(out);
}

}  // namespace

// Flattened: every builder a title calls is taken into this function, so
// the draw variables are not stored and loaded again around each call (the
// ComposeEntry benchmark, with and without the attribute).
[[gnu::flatten]] void compose_title(GeneratorState& state, Text& out) {
  const TitleMaterial m = build_title_material(state);
  const float shape = state.choose();
  if (shape < 0.2f) {
    append_head_title(state, m, out);
  } else if (shape < 0.4f) {
    append_subject_list(state, m, out);
  } else if (shape < 0.6f) {
    state.scratch.concept_title.append_to(out);
  } else if (shape < 0.8f) {
    state.scratch.concept_title.append_to(out);
    append_text(out, " and ");
    append_head_title(state, m, out);
  } else {
    append_head_title(state, m, out);
    append_text(out, ": ");
    append_subject_list(state, m, out);
  }
}

}  // namespace quorvex
