#pragma once
#include <cstddef>
#include <span>
#include <string_view>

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

// The entries of a list, position 1 first. The lists are constant.
std::span<const std::string_view> words(List list);

}  // namespace quorvex
