/*
 * Builds one reference as a string: a choice draw picks book, article or chapter, then the title
 * and detail builders run in turn on the same shared draws. Their order fixes which draw each
 * receives.
 */
#include "flow/entry_composer.hpp"

#include "flow/title_composer.hpp"
#include "generation/publication_details.hpp"
#include "runtime/text.hpp"

namespace quorvex {

EntryKind entry_kind(float kind_draw) {
  if (kind_draw < 0.2f) return EntryKind::kBook;
  if (kind_draw <= 0.8f) return EntryKind::kArticle;
  return EntryKind::kChapter;
}

std::string compose_entry(SharedDraws& g) {
  const std::string quote = char_text(34);
  switch (entry_kind(g.choose())) {
    case EntryKind::kBook: {
      const std::string title = compose_title(g);
      return join("<i>", title, "</i>, ", publisher_details(g));
    }
    case EntryKind::kArticle: {
      const std::string title = compose_title(g);
      return join(quote, title, quote, ", ", journal_details(g));
    }
    case EntryKind::kChapter:
    default: {
      // Four builders draw here, so each has its own statement; as arguments of join they could
      // run in any order.
      const std::string chapter = compose_title(g);
      const std::string volume = compose_title(g);
      const std::string details = publisher_details(g);
      const std::string pages = page_range(g);
      return join(quote, chapter, quote, " in ", "<i>", volume, "</i>, ", details, ", ", pages, ".");
    }
  }
}

}  // namespace quorvex
