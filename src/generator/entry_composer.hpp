#pragma once
#include <string>

#include "generator/generator_state.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

enum class EntryKind { kBook, kArticle, kChapter };

// The kind for a stored kind draw: below 0.2 a book, above 0.8 a chapter.
EntryKind entry_kind(float kind_draw);

// One reference, a book, an article or a chapter in an edited volume,
// replacing the contents of `entry`.
void compose_entry(GeneratorState& state, Text& entry);

}  // namespace quorvex
