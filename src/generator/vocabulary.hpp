#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "text/text_buffer.hpp"

namespace quorvex {

// The eighteen word lists, numbered as they are built.
enum class List {
  kSocialCategories = 1,
  kSocialGroups,
  kProcesses,
  kDoctrines,
  kPeriods,
  kPlaces,
  kInstitutions,
  kQualifiers,
  kRegionalAdjectives,
  kModifiers,
  kPrepositions,
  kConceptAdjectives,
  kConceptNouns,
  kJournalKinds,
  kSchoolAdjectives,
  kDisciplines,
  kUniversities,
  kPublishers,
};
inline constexpr int kListCount = 18;

// The lists, in the order of List; defined with the words themselves.
extern const std::array<std::span<const PaddedView>, kListCount> kWordLists;

// The entries of a list, position 1 first. The lists are constant.
inline std::span<const PaddedView> words(List list) { return kWordLists[static_cast<int>(list) - 1]; }

}  // namespace quorvex
