/*
 * Builds all the material for a title in the shared scratch strings, then lets one more draw pick
 * which parts are appended. Later draws depend on the material's draws, including those for parts
 * the title leaves out.
 */
#include "flow/title_composer.hpp"

#include "generation/phrase_grammar.hpp"
#include "generation/word_picker.hpp"
#include "runtime/text.hpp"

namespace quorvex {

namespace {

// A new subject into `subject`, drawn again while it equals `other`
// (or `another`); every attempt makes all its draws.
void distinct_subject(SharedDraws& g, std::string& subject, const std::string& other,
                      const std::string* another = nullptr) {
  do {
    subject.clear();
    subject_phrase(g, subject);
  } while (subject == other || (another && subject == *another));
}

}  // namespace

TitleMaterial build_title_material(SharedDraws& g) {
  auto& s = g.scratch;
  // The subject and concept pointers are set before their strings are filled, since those strings
  // are rewritten in place; head_title stays null until its own draw.
  TitleMaterial m{&s.subject_list, 1, false, nullptr, &s.concept_title};
  s.first_subject.clear();
  subject_phrase(g, s.first_subject);
  assign_text(s.subject_list, s.first_subject);
  if (g.choose() <= 0.8f) {
    // A group or institution makes no choice draw, so if accepted at once it leaves a count draw
    // of 0.6 standing, which gives two subjects. Other phrases replace that draw with their own.
    distinct_subject(g, s.second_subject, s.first_subject);
    // Deliberately reads whatever draw the subject builders left behind,
    // not necessarily the subject-count draw.
    if (g.choice_draw > 0.5f) {
      append_text(s.subject_list, " and ", s.second_subject);
      m.subject_count = 2;
    } else {
      distinct_subject(g, s.third_subject, s.second_subject, &s.first_subject);
      append_text(s.subject_list, ", ", s.second_subject, " and ", s.third_subject);
      m.subject_count = 3;
    }
  }
  if (g.choose() <= 0.9f) {
    append_text(s.subject_list, " ");
    setting_phrase(g, s.subject_list);
    m.has_setting = true;
  }

  const auto category = pick_word(g, List::kSocialCategories).word;
  const auto group = pick_word(g, List::kSocialGroups).word;
  assign_text(s.category_title, "The ", category, " of ", group);
  assign_text(s.doctrine_title, "The ");
  doctrine_phrase(g, s.doctrine_title);
  append_text(s.doctrine_title, " of ");
  process_phrase(g, s.doctrine_title);
  // Both candidates are complete by now; building just the chosen one would shift every later
  // draw.
  m.head_title = g.choose() < 0.5f ? &s.category_title : &s.doctrine_title;

  assign_text(s.concept_title, "The ", pick_word(g, List::kConceptNouns).word, " of ");
  theme_phrase(g, s.concept_title);
  return m;
}

void compose_title(SharedDraws& g, std::string& out) {
  const TitleMaterial m = build_title_material(g);
  // Five bands of 0.2: a shape of 0.7 joins the concept and head titles with "and".
  const float shape = g.choose();
  if (shape < 0.2f) {
    append_text(out, *m.head_title);
  } else if (shape < 0.4f) {
    append_text(out, *m.subject_list);
  } else if (shape < 0.6f) {
    append_text(out, *m.concept_title);
  } else if (shape < 0.8f) {
    append_text(out, *m.concept_title, " and ", *m.head_title);
  } else {
    append_text(out, *m.head_title, ": ", *m.subject_list);
  }
}

}  // namespace quorvex
