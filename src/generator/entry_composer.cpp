/*
 * Composes one bibliography reference: a single draw picks the kind, then the title and
 * publication builders append to the same `entry` while advancing the shared `state`. Reordering
 * these calls would hand each builder different draws and change the text.
 */
#include "generator/entry_composer.hpp"

#include <memory>

#include "generator/publication_details.hpp"
#include "generator/title_composer.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

EntryKind entry_kind(float kind_draw) {
  // Both bounds fall to the article: a draw equal to 0.2f fails this strict test, and one equal to
  // 0.8f passes the next.
  if (kind_draw < 0.2f) return EntryKind::kBook;
  if (kind_draw <= 0.8f) return EntryKind::kArticle;
  return EntryKind::kChapter;
}

// The pieces are appended in the order their draws are made.
void compose_entry(GeneratorState& state, Text& entry) {
  // Everything below only appends, so a reused buffer must be emptied first.
  entry.clear();
  switch (entry_kind(state.choose())) {
    case EntryKind::kBook:
      append_text(entry, "<i>");
      compose_title(state, entry);
      append_text(entry, "</i>, ");
      publisher_details(state, entry);
      break;
    case EntryKind::kArticle:
      append_text(entry, "\"");
      compose_title(state, entry);
      append_text(entry, "\"", ", ");
      journal_details(state, entry);
      break;
    case EntryKind::kChapter:
      append_text(entry, "\"");
      compose_title(state, entry);  // the chapter
      append_text(entry, "\"", " in ", "<i>");
      // Draws afresh, and reuses the scratch space that the chapter's title was built in.
      compose_title(state, entry);  // the volume
      append_text(entry, "</i>, ");
      publisher_details(state, entry);
      append_text(entry, ", ");
      page_range(state, entry);
      append_text(entry, ".");
      break;
  }
}

}  // namespace quorvex
