#include "flow/title_composer.hpp"

#include "generation/phrase_grammar.hpp"
#include "generation/word_picker.hpp"
#include "runtime/text.hpp"

namespace quorvex {

std::string compose_title(SharedDraws& g) {
  const std::string first = subject_phrase(g);
  std::string subjects = first;
  if (g.choose() <= 0.8f) {
    std::string second;
    do {
      second = subject_phrase(g);
    } while (second == first);
    // Deliberately reads whatever draw the subject builders left behind,
    // not necessarily the subject-count draw.
    if (g.choice_draw > 0.5f) {
      subjects = join(first, " and ", second);
    } else {
      std::string third;
      do {
        third = subject_phrase(g);
      } while (third == second || third == first);
      subjects = join(first, ", ", second, " and ", third);
    }
  }
  if (g.choose() <= 0.9f) {
    const std::string setting = setting_phrase(g);
    append_text(subjects, " ");
    append_text(subjects, setting);
  }

  const auto category = pick_word(g, List::kSocialCategories).word;
  const auto group = pick_word(g, List::kSocialGroups).word;
  const std::string category_title = join("The ", category, " of ", group);
  const std::string doctrine = doctrine_phrase(g);
  const std::string process = process_phrase(g);
  const std::string doctrine_title = join("The ", doctrine, " of ", process);
  const std::string& head = g.choose() < 0.5f ? category_title : doctrine_title;

  const auto concept_noun = pick_word(g, List::kConceptNouns).word;
  const std::string theme = theme_phrase(g);
  const std::string concept_title = join("The ", concept_noun, " of ", theme);

  const float shape = g.choose();
  if (shape < 0.2f) return head;
  if (shape < 0.4f) return subjects;
  if (shape < 0.6f) return concept_title;
  if (shape < 0.8f) return join(concept_title, " and ", head);
  return join(head, ": ", subjects);
}

}  // namespace quorvex
