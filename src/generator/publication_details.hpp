#pragma once
#include <string>

#include "generator/generator_state.hpp"

namespace quorvex {

// Each appends its text to `out`.

// A discipline, with a school adjective in front from a choice of 0.3 on.
void journal_name(GeneratorState& state, Phrase& out);
// "<i>" journal title "</i>, " volume, issue, year and page range, ending in ".".
void journal_details(GeneratorState& state, Text& out);
// First page 1..1000, "-", last page (first page plus 1..80).
void page_range(GeneratorState& state, Text& out);
// A publisher entry, ", " and a year 1950..1999, ending in ".".
void publisher_details(GeneratorState& state, Text& out);

}  // namespace quorvex
