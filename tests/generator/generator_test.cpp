/*
 * Measures the generator's output over many seeded draws and compares the observed shares with the
 * designed ones, then checks that a seed fully determines the sequence of entries. Fixed seeds
 * make each run repeat the same sample.
 */
#include "quorvex/generator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generator/entry_composer.hpp"
#include "generator/publication_details.hpp"
#include "generator/title_composer.hpp"
#include "generator/vocabulary.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

TEST(Generator, SharesComeOutAsDesigned) {
  RandomSource source(0x42280000);
  GeneratorState g(source);
  const int n = 200000;
  int kinds[3] = {};
  for (int i = 0; i < n; ++i) {
    // A temporary source started from the current state yields the draw that next_entry will take
    // first, its kind, without advancing g.
    const float kind_draw = static_cast<float>(RandomSource(g.generator_state()).random_draw());
    kinds[static_cast<int>(entry_kind(kind_draw))]++;
    testing::next_entry(g);
  }
  EXPECT_NEAR(kinds[0] / double(n), 0.2, 0.005);
  EXPECT_NEAR(kinds[1] / double(n), 0.6, 0.005);
  EXPECT_NEAR(kinds[2] / double(n), 0.2, 0.005);

  // Indexed by subject count, 1 to 3; slot 0 stays outside the checks.
  int subjects[4] = {};
  int settings = 0;
  for (int i = 0; i < n; ++i) {
    const TitleMaterial m = build_title_material(g);
    subjects[m.subject_count]++;
    settings += m.has_setting;
    g.choose();  // the shape draw, as a whole title takes it
  }
  EXPECT_NEAR(subjects[1] / double(n), 0.20, 0.005);
  EXPECT_NEAR(subjects[2] / double(n), 0.37, 0.01);
  EXPECT_NEAR(subjects[3] / double(n), 0.43, 0.01);
  EXPECT_NEAR(settings / double(n), 0.90, 0.005);
}

TEST(Generator, JournalTitleShapes) {
  RandomSource source(1);
  GeneratorState g(source);
  const int n = 100000;
  int alone = 0, name_kind = 0, kind_of = 0, university = 0;
  Text details;
  for (int i = 0; i < n; ++i) {
    details.clear();
    journal_details(g, details);
    const std::string d(details.view());
    // Skips the three characters of the opening tag: for "<i>Yale Review of Sociology</i>" the
    // closing tag is at 27, so 24 characters are kept.
    const std::string title = d.substr(3, d.find("</i>") - 3);
    const bool has_kind = title.find("Journal") != std::string::npos || title.find("Review") != std::string::npos ||
                          title.find("Annals") != std::string::npos || title.find("Proceedings") != std::string::npos;
    // Tested before " of ", so a bare name containing " of " still counts as alone.
    if (!has_kind)
      ++alone;
    else if (title.find(" of ") != std::string::npos)
      ++kind_of;
    else
      ++name_kind;
    for (const auto u : words(List::kUniversities)) {
      // The added space makes the prefix match whole words. This count overlaps the two shapes
      // with a kind word, so the four shares exceed 1.
      if (title.rfind(std::string(u) + " ", 0) == 0 && has_kind) {
        ++university;
        break;
      }
    }
  }
  EXPECT_NEAR(alone / double(n), 0.30, 0.01);
  EXPECT_NEAR(name_kind / double(n), 0.40, 0.01);
  EXPECT_NEAR(kind_of / double(n), 0.30, 0.01);
  EXPECT_NEAR(university / double(n), 0.35, 0.01);
}

TEST(Generator, SameSeedSameEntries) {
  ReferenceGenerator a(42), b(42), c(43);
  int differing = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string x = a.next_entry();
    ASSERT_EQ(x, b.next_entry()) << "entry " << i + 1;
    differing += x != c.next_entry();
  }
  EXPECT_EQ(a.generator_state(), b.generator_state());
  // Up to 99 of the 2000 entries may coincide between different seeds.
  EXPECT_GT(differing, 1900);
}

}  // namespace
}  // namespace quorvex
