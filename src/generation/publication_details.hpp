#pragma once
#include <string>

#include "generation/shared_draws.hpp"

namespace quorvex {

// A discipline, with a school adjective in front from a choice of 0.3 on.
std::string journal_name(SharedDraws& g);
// "<i>" journal title "</i>, " volume, issue, year and page range, ending in ".".
std::string journal_details(SharedDraws& g);
// First page 1..1000, "-", last page (first page plus 1..80).
std::string page_range(SharedDraws& g);
// A publisher entry, ", " and a year 1950..1999, ending in ".".
std::string publisher_details(SharedDraws& g);

}  // namespace quorvex
