/*
 * Checks how draws become an entry, first at the cut-offs between kinds and then as whole entries.
 * The second test feeds a fixed script of draws through the generator state, so each result is one
 * exact string.
 */
#include "generator/entry_composer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generator/title_scripts.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::exactly;
using testing::pick;
using testing::ScriptedDraws;
using namespace testing::title_scripts;

// Below 0.2 is a book, 0.2 up to and including 0.8 an article, anything above a chapter.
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

TEST(ComposeEntry, TheThreeShapes) {
  const auto title = kOneSubject + after_subjects(0.4, 0.0);  // "The Class of Workers"
  const std::vector<double> publisher = {pick(3, 14), 0.75};
  const std::vector<double> journal = {pick(2, 11), 0.1,  exactly(0.7f), pick(2, 4), 0.4, pick(3, 11),
                                       0.365,       0.25, 0.66,          0.5115,     0.36};
  // Each script lists draws in the order they are taken: kind, title, details. The chapter needs a
  // second title for the containing book, then the publisher, then two page draws, where 0 and
  // kTop give 1- 81.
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
    EXPECT_EQ(testing::next_entry(g), c.entry);
    // Catches a composer that takes fewer draws than scripted though the text matches.
    EXPECT_TRUE(draws.all_used());
  }
}

// Shares over many entries from the real source; each tolerance is several
// standard errors wide.

}  // namespace
}  // namespace quorvex
