/*
 * Checks the vocabulary lists and the step that turns a random draw into a word. The list tests
 * walk the lists by number and compare counts, lengths and chosen entries, then copy the words
 * through a Phrase. The picker tests feed scripted draws through a GeneratorState into pick_word
 * and compare the word with its one-based position, so adding or reordering words can break
 * expectations here.
 */
#include "generator/vocabulary.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "generator/word_picker.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::ScriptedDraws;

TEST(Vocabulary, ListsHaveTheirCountsAndSpecialEntries) {
  // In the order of List, whose values start at 1: counts[0] belongs to list 1. A word added to a
  // list changes its count here and the total below.
  const int counts[kListCount] = {28, 19, 42, 32, 14, 32, 8, 18, 22, 24, 5, 12, 20, 4, 29, 11, 11, 14};
  std::size_t total = 0;
  std::size_t longest = 0;
  for (int i = 0; i < kListCount; ++i) {
    const auto list = words(static_cast<List>(i + 1));
    EXPECT_EQ(static_cast<int>(list.size()), counts[i]) << "list " << i + 1;
    total += list.size();
    for (const std::string_view w : list) {
      longest = std::max(longest, w.size());
      EXPECT_FALSE(w.empty());
      EXPECT_NE(w.front(), ' ');
      EXPECT_NE(w.back(), ' ');
    }
  }
  EXPECT_EQ(total, 345u);
  EXPECT_EQ(longest, 47u);

  const std::string_view place = words(List::kPlaces)[18];
  EXPECT_EQ(place.size(), 22u);
  // Where char is signed, byte 0x82 would compare as -126 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(place[20]), 0x82);
  EXPECT_EQ(place, "Saint Germain des Pr\x82s");
  // A repeated word keeps both its places: dropping one would shift the words after it, and draws
  // would pick differently.
  EXPECT_EQ(words(List::kProcesses)[25].view(), "Relations");
  EXPECT_EQ(words(List::kProcesses)[41].view(), "Relations");
  EXPECT_EQ(words(List::kConceptNouns)[12].view(), "essence");
  EXPECT_EQ(words(List::kConceptNouns)[13].view(), "Essence");
  EXPECT_EQ(words(List::kInstitutions)[2].view(), "market");
  EXPECT_EQ(words(List::kRegionalAdjectives)[14].view(), "Contemporary");
  EXPECT_EQ(words(List::kPublishers)[13].view(), "Ryiadh: Wahhabi Press");
}

// Every word is copied with a fixed-width move that reads past its end; the
// sanitizer build checks that each such read stays in the vocabulary.
TEST(Vocabulary, EveryWordCopiesWhole) {
  for (int i = 0; i < kListCount; ++i) {
    for (const PaddedView w : words(static_cast<List>(i + 1))) {
      Phrase copy;
      copy.append(w);
      EXPECT_EQ(copy.view(), w.view());
    }
  }
}

TEST(PickWord, PositionsAtTheBoundaries) {
  const double top = 1 - 0x1p-31;  // rounds to 1.0 in single precision
  // The position is the whole part of draw times list size, plus 1: with four journal kinds, 0.25
  // gives 1 + 1 = 2, while 0.2499999 stays just under 1 and gives 1. A draw rounded to 1.0 must
  // give the last word, 28 and not 29.
  const struct {
    List list;
    double draw;
    const char* word;
    int position;
  } cases[] = {
      {List::kSocialCategories, 0, "Class", 1},
      {List::kPrepositions, 0, "in", 1},
      {List::kSocialCategories, top, "Ties", 28},
      {List::kPublishers, top, "Ryiadh: Wahhabi Press", 14},
      {List::kPrepositions, testing::exactly(0.8f), "after", 5},
      {List::kPrepositions, 0.19999, "in", 1},
      {List::kPrepositions, 0.2, "during", 2},
      {List::kJournalKinds, 0.25, "Review", 2},
      {List::kJournalKinds, 0.2499999, "Journal", 1},
      {List::kInstitutions, testing::pick(3, 8), "market", 3},
      // 1 - 2^-25 is the first draw that rounds up to 1.0.
      {List::kRegionalAdjectives, 1 - 0x1p-25, "18th century", 22},
  };
  for (const auto& c : cases) {
    ScriptedDraws draws{c.draw};
    GeneratorState g(draws);
    const auto picked = pick_word(g, c.list);
    EXPECT_EQ(picked.word.view(), c.word) << c.draw;
    EXPECT_EQ(picked.position, c.position) << c.draw;
    EXPECT_TRUE(draws.all_used());
  }
}

TEST(PickWord, TakesOneDrawAndTouchesNoSharedVariable) {
  ScriptedDraws draws{0.99, 0.01};
  GeneratorState g(draws);
  // Values unlike either scripted draw, so that a pick storing its draw here would show.
  g.choice_draw = 0.25f;
  g.branch_draw = 0.75f;
  EXPECT_EQ(pick_word(g, List::kJournalKinds).word.view(), "Proceedings");
  EXPECT_EQ(pick_word(g, List::kJournalKinds).word.view(), "Journal");
  EXPECT_EQ(g.choice_draw, 0.25f);
  EXPECT_EQ(g.branch_draw, 0.75f);
  EXPECT_FALSE(g.period_adjective_flag);
  EXPECT_TRUE(draws.all_used());
}

}  // namespace
}  // namespace quorvex
