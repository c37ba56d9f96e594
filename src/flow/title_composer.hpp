#pragma once
#include <string>

#include "generation/shared_draws.hpp"

namespace quorvex {

// One title. All the material (a subject list with an optional setting and
// three candidate titles) is built on every call; a last draw picks the shape.
std::string compose_title(SharedDraws& g);

}  // namespace quorvex
