#include "flow/title_composer.hpp"

#include "generation/phrase_grammar.hpp"
#include "generation/word_picker.hpp"
#include "runtime/text.hpp"

namespace quorvex {

TitleMaterial build_title_material(SharedDraws& g) {
  TitleMaterial m;
  const std::string first = subject_phrase(g);
  m.subject_list = first;
  m.subject_count = 1;
  if (g.choose() <= 0.8f) {
    std::string second;
    do {
      second = subject_phrase(g);
    } while (second == first);
    // Deliberately reads whatever draw the subject builders left behind,
    // not necessarily the subject-count draw.
    if (g.choice_draw > 0.5f) {
      m.subject_list = join(first, " and ", second);
      m.subject_count = 2;
    } else {
      std::string third;
      do {
        third = subject_phrase(g);
      } while (third == second || third == first);
      m.subject_list = join(first, ", ", second, " and ", third);
      m.subject_count = 3;
    }
  }
  if (g.choose() <= 0.9f) {
    const std::string setting = setting_phrase(g);
    append_text(m.subject_list, " ");
    append_text(m.subject_list, setting);
    m.has_setting = true;
  }

  const auto category = pick_word(g, List::kSocialCategories).word;
  const auto group = pick_word(g, List::kSocialGroups).word;
  std::string category_title = join("The ", category, " of ", group);
  const std::string doctrine = doctrine_phrase(g);
  const std::string process = process_phrase(g);
  std::string doctrine_title = join("The ", doctrine, " of ", process);
  m.head_title = g.choose() < 0.5f ? std::move(category_title) : std::move(doctrine_title);

  const auto concept_noun = pick_word(g, List::kConceptNouns).word;
  const std::string theme = theme_phrase(g);
  m.concept_title = join("The ", concept_noun, " of ", theme);
  return m;
}

std::string compose_title(SharedDraws& g) {
  TitleMaterial m = build_title_material(g);
  const float shape = g.choose();
  if (shape < 0.2f) return std::move(m.head_title);
  if (shape < 0.4f) return std::move(m.subject_list);
  if (shape < 0.6f) return std::move(m.concept_title);
  if (shape < 0.8f) return join(m.concept_title, " and ", m.head_title);
  return join(m.head_title, ": ", m.subject_list);
}

}  // namespace quorvex
