/*
 * Drives the title, entry and journal builders with scripted draws and compares the exact text,
 * then checks the shares and the repeatability of what seeded sources produce. A script joins the
 * draws of each part in the order the builders take them, and it must be used up exactly. Changing
 * the order or number of draws in a builder therefore breaks these scripts even where the wording
 * stays the same. Many threshold values are singles widened to double, so that they meet the bound
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generator/entry_composer.hpp"
#include "generator/publication_details.hpp"
#include "generator/title_composer.hpp"
#include "generator/vocabulary.hpp"
#include "quorvex/generator.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::exactly;
using testing::pick;
using testing::ScriptedDraws;

// Takes `a` by value, so a shared constant can start a script without being changed.
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The draws of a title after its subject list: no setting; category title
// "The Class of Workers"; doctrine title "The Capitalism of Struggle"; the
// head draw; concept title "The Critique of Gender"; then the shape draw.
std::vector<double> after_subjects(double head, double shape) {
  // The parts of every shape are drawn before the shape is, so these twelve draws are needed even
  // when the title shows only the subjects.
  return {0.95,                                        // setting draw: none
          pick(1, 28), pick(2, 19),                    // Class, Workers
          pick(2, 32), 0.1,         0.1, pick(1, 42),  // Capitalism; Struggle
          head,        pick(1, 20), 0.1, pick(3, 28),  // Critique; Gender
          shape};
}
const std::vector<double> kOneSubject = {0.0, pick(1, 19), 0.9};  // "Women", count draw above 0.8

// Just below 1 as a double, but a conversion to float rounds it to 1.0f.
const double kTop = 1 - 0x1p-31;

// Checks the script's length both ways: ScriptedDraws fails on a draw too many, all_used() on a
// draw too few.
std::string title_for(const std::vector<double>& script) {
  ScriptedDraws draws(script);
  GeneratorState g(draws);
  std::string title;
  compose_title(g, title);
  EXPECT_TRUE(draws.all_used()) << "took " << draws.used() << " of " << script.size();
  return title;
}

// A head draw of 0.4 puts the category title in the head, 0.5 itself the doctrine title. The shape
// draw splits at 0.2, 0.4, 0.6 and 0.8, each bound belonging to the shape above it: 0.1999 still
// gives the head title, 0.2f gives the subjects.
TEST(ComposeTitle, ShapeAndHeadDraws) {
  const struct {
    double head;
    double shape;
    const char* title;
  } cases[] = {
      {0.4, 0.0, "The Class of Workers"},
      {exactly(0.5f), 0.0, "The Capitalism of Struggle"},
      {0.4, 0.1999, "The Class of Workers"},
      {0.4, exactly(0.2f), "Women"},
      {0.4, exactly(0.4f), "The Critique of Gender"},
      {0.4, exactly(0.6f), "The Critique of Gender and The Class of Workers"},
      {0.4, exactly(0.8f), "The Class of Workers: Women"},
      {0.4, 1 - 0x1p-31, "The Class of Workers: Women"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_for(kOneSubject + after_subjects(c.head, c.shape)), c.title);
}

// The test for a third subject reads the last stored choice, which need not be the count draw;
// above 0.5 it stops at two. A count of 0.3 would give three, but building "Social Struggle"
// stores 0.7 over it, so the list ends there. "Workers" stores nothing and leaves the count draw
// to decide.
TEST(ComposeTitle, SubjectCountAndThirdSubjectTest) {
  const std::vector<double> women = {0.0, pick(1, 19)};
  const std::vector<double> workers = {0.0, pick(2, 19)};
  const std::vector<double> corporation = {0.9, pick(1, 8)};
  const std::vector<double> struggle_with = {0.4, 0.3, pick(1, 42)};  // ChoiceDraw becomes 0.3
  // The shape draw 0.2f makes the title the bare subject list, so each case shows the count
  // directly.
  const auto tail = after_subjects(0.4, exactly(0.2f));
  const struct {
    const char* name;
    std::vector<double> script;
    const char* title;
  } cases[] = {
      {"count draw just above 0.8: one subject", women + std::vector<double>{0.8000001} + tail, "Women"},
      {"count 0.8, no builder draw, above 0.5: two", women + std::vector<double>{exactly(0.8f)} + workers + tail,
       "Women and Workers"},
      {"count 0.7 kept: two", women + std::vector<double>{0.7} + workers + tail, "Women and Workers"},
      {"count 0.5 kept: three", women + std::vector<double>{0.5} + workers + corporation + tail,
       "Women, Workers and Corporation"},
      {"count 0.3 but the process draw 0.7 is read: two",
       women + std::vector<double>{0.3} + std::vector<double>{0.4, 0.7, pick(1, 42), pick(5, 18)} + tail,
       "Women and Social Struggle"},
      {"a rejected repeat leaves its draw: three",
       std::vector<double>{0.4, 0.1, pick(1, 42), 0.6} + struggle_with + women + corporation + tail,
       "Struggle, Women and Corporation"},
      {"third subject repeats are drawn again",
       women + std::vector<double>{0.5} + workers + women + workers + corporation + tail,
       "Women, Workers and Corporation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(title_for(c.script), c.title);
  }
}

// A setting is still built at 0.9f itself; at 0.9000001, just above, none is, and its six draws
// must then be left out of the script.
TEST(ComposeTitle, SettingDrawAtTheThreshold) {
  const std::vector<double> setting = {pick(1, 5), 0.1, pick(2, 14), 0.1, pick(2, 32), 0.3};  // "in the Interwar"
  std::vector<double> with = kOneSubject + std::vector<double>{exactly(0.9f)} + setting;
  auto rest = after_subjects(0.4, exactly(0.2f));
  rest.erase(rest.begin());  // the setting draw is already in place
  EXPECT_EQ(title_for(with + rest), "Women in the Interwar");
  EXPECT_EQ(title_for(kOneSubject + std::vector<double>{0.9000001} + rest), "Women");
}

// Both 0.2 and 0.8 belong to the articles. A draw of 1.0 has to be accepted, since a double just
// under 1 can round to it as a float.
TEST(ComposeEntry, KindDrawBoundaries) {
  const struct {
    float draw;
    EntryKind kind;
  } cases[] = {
      {0.0f, EntryKind::kBook},    {0.19999f, EntryKind::kBook},    {0.2f, EntryKind::kArticle},
      {0.8f, EntryKind::kArticle}, {0.80001f, EntryKind::kChapter}, {1.0f, EntryKind::kChapter},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_kind(c.draw), c.kind) << c.draw;
}

// The kind draw comes first, then the title, then the publisher or journal. A chapter takes two
// whole titles, its own and the book's, and ends with two page draws: 0 gives page 1 and kTop
// gives page 81.
TEST(ComposeEntry, TheThreeShapes) {
  const auto title = kOneSubject + after_subjects(0.4, 0.0);  // "The Class of Workers"
  const std::vector<double> publisher = {pick(3, 14), 0.75};
  const std::vector<double> journal = {pick(2, 11), 0.1,  exactly(0.7f), pick(2, 4), 0.4, pick(3, 11),
                                       0.365,       0.25, 0.66,          0.5115,     0.36};
  const struct {
    const char* name;
    std::vector<double> script;
    std::string entry;
  } cases[] = {
      {"book", std::vector<double>{0.1} + title + publisher,
       "<i>The Class of Workers</i>, New York: Academic Press,  1987."},
      {"article", std::vector<double>{exactly(0.2f)} + title + journal,
       "\"The Class of Workers\", <i>Yale Review of Sociology</i>,  37,  4,  1983,  512- 541."},
      {"chapter",
       std::vector<double>{0.9} + title + (kOneSubject + after_subjects(0.4, exactly(0.2f))) + publisher +
           std::vector<double>{0, kTop},
       "\"The Class of Workers\" in <i>Women</i>, New York: Academic Press,  1987.,  1- 81."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDraws draws(c.script);
    GeneratorState g(draws);
    EXPECT_EQ(compose_entry(g), c.entry);
    EXPECT_TRUE(draws.all_used());
  }
}

// Shares over many entries from the real source; each tolerance is several
// standard errors wide.
TEST(Generator, SharesComeOutAsDesigned) {
  RandomSource source(0x42280000);
  GeneratorState g(source);
  const int n = 200000;
  int kinds[3] = {};
  for (int i = 0; i < n; ++i) {
    // Drawing from a copy shows the kind draw ahead of time without advancing the stream;
    // compose_entry then takes the same draw as its first.
    const float kind_draw = static_cast<float>(RandomSource(source).random_draw());
    kinds[static_cast<int>(entry_kind(kind_draw))]++;
    compose_entry(g);
  }
  // The standard error of a 0.2 share over 200000 entries is about 0.0009, so 0.005 is more than
  // five of them.
  EXPECT_NEAR(kinds[0] / double(n), 0.2, 0.005);
  EXPECT_NEAR(kinds[1] / double(n), 0.6, 0.005);
  EXPECT_NEAR(kinds[2] / double(n), 0.2, 0.005);

  int subjects[4] = {};
  int settings = 0;
  for (int i = 0; i < n; ++i) {
    const TitleMaterial m = build_title_material(g);
    // The count is used as an index, so it must stay within 0 to 3.
    subjects[m.subject_count]++;
    settings += m.has_setting;
    g.choose();  // the shape draw, as a whole title takes it
  }
  // One subject needs a count draw above 0.8. Were that draw always kept, two subjects would get
  // 0.30 and three 0.50; builders that store their own choice over it move the shares to 0.37 and
  // 0.43.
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
  for (int i = 0; i < n; ++i) {
    std::string d;
    journal_details(g, d);
    // Skips the three characters of "<i>" and stops before "</i>": with a 24-letter title the end
    // tag is at 27, and 27 - 3 is the length.
    const std::string title = d.substr(3, d.find("</i>") - 3);
    const bool has_kind = title.find("Journal") != std::string::npos || title.find("Review") != std::string::npos ||
                          title.find("Annals") != std::string::npos || title.find("Proceedings") != std::string::npos;
    // The three shapes exclude each other, so their counts add up to n; the university count
    // overlaps them.
    if (!has_kind)
      ++alone;
    else if (title.find(" of ") != std::string::npos)
      ++kind_of;
    else
      ++name_kind;
    for (const auto u : words(List::kUniversities)) {
      // Searching back from position 0 matches only at the start of the title, and the added blank
      // keeps a name from matching part of a longer word.
      if (title.rfind(std::string(u) + " ", 0) == 0 && has_kind) {
        ++university;
        break;
      }
    }
  }
  EXPECT_NEAR(alone / double(n), 0.30, 0.01);
  EXPECT_NEAR(name_kind / double(n), 0.40, 0.01);
  EXPECT_NEAR(kind_of / double(n), 0.30, 0.01);
  // Half of the 0.70 of titles that have a kind word.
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
  // Equal text alone could hide a different use of draws, so the states must agree too.
  EXPECT_EQ(a.generator_state(), b.generator_state());
  // Different seeds may still meet on the same entry; up to 99 matches in 2000 are let pass.
  EXPECT_GT(differing, 1900);
}

}  // namespace
}  // namespace quorvex
