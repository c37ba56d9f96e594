/*
 * Runs the phrase and publication detail builders on chosen draws and compares their text. Small
 * wrappers turn a builder and its output buffer into one callable that returns a string, so a
 * single loop can drive builders of either buffer type. Scripted draws pin the wording and the
 * exact draws taken, while counting draws run the builders over many states to pin how many they
 * take. Builders also leave values in GeneratorState, such as choice_draw and the period flag, and
 * those are checked because later steps read them.
 */
#include "generator/phrase_grammar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "generator/publication_details.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::exactly;
using testing::pick;
using testing::ScriptedDraws;
// A builder run on a buffer of the kind it writes; its text as a string.
using Builder = std::function<std::string(GeneratorState&)>;

// Hides the buffer type behind Builder. The buffer is cleared before each run, and the text is
// copied into a string because the next run reuses the same buffer. Copies of the returned
// callable share that buffer through the shared_ptr, so two of them must not run at the same time.
template <typename Buffer>
Builder writing_to(void (*builder)(GeneratorState&, Buffer&)) {
  auto out = std::make_shared<Buffer>();  // shared: an entry's buffer is large
  return [builder, out](GeneratorState& g) {
    out->clear();
    builder(g, *out);
    return std::string(out->view());
  };
}
// These two fix the buffer type, so a table row can name a builder without spelling out the
// template argument.
Builder phrase(void (*builder)(GeneratorState&, Phrase&)) { return writing_to(builder); }
Builder text(void (*builder)(GeneratorState&, Text&)) { return writing_to(builder); }

std::string text_of(const Builder& builder, GeneratorState& g) { return builder(g); }

// Gives a function that returns its word the signature the wrappers expect, so that its draws can
// be counted in the same table.
void regional_adjective(GeneratorState& g, Phrase& out) { out.append(pick_regional_adjective(g)); }

// As a single it rounds to 1.0, so rows using it check that a range stops at its last value: the
// year is 1999, not 2000.
const double kTop = 1 - 0x1p-31;                                // the largest draw there is
const double kBelowFiveSixths = static_cast<float>(5.0 / 6.0);  // largest single below 5/6

struct Case {
  const char* name;
  Builder builder;
  std::vector<double> draws;
  std::string text;
};

// Every draw scripted is taken, and no more: the order and count are what
// makes a seed reproducible.
TEST(PhraseGrammar, ScriptedDrawsGiveTheExpectedText) {
  // Picks can be drawn before the choice that decides whether they are used. A category row always
  // takes its group and adjective picks, and a choice of 0.4 still prints just "Class". In a
  // setting, the time is drawn first, then the place, then the draw that keeps time, place or
  // both: 0.3 gives the time, 0.5 the place, 0.9 both. A year draw of 0.5 is 1500 + 0.5 x 500 =
  // 1750. Of two place adjectives, the one drawn second is printed first.
  const std::vector<Case> cases = {
      {"process alone", phrase(process_phrase), {0.49, pick(1, 42)}, "Struggle"},
      {"process qualified at 1/2", phrase(process_phrase), {0.5, pick(1, 42), pick(5, 18)}, "Social Struggle"},
      {"doctrine picks first", phrase(doctrine_phrase), {pick(2, 32), 0.4999}, "Capitalism"},
      {"doctrine modified at 1/2", phrase(doctrine_phrase), {pick(2, 32), 0.5, pick(1, 24)}, "Ethnic Capitalism"},
      {"category alone", phrase(category_phrase), {pick(1, 28), pick(1, 19), pick(1, 12), 0.4}, "Class"},
      {"category of group at 1/2",
       phrase(category_phrase),
       {pick(1, 28), pick(1, 19), pick(1, 12), 0.5},
       "the Class of Women"},
      {"category adjective at 0.75",
       phrase(category_phrase),
       {pick(1, 28), pick(1, 19), pick(1, 12), 0.75},
       "Collective Class"},
      {"subject group below 1/6", phrase(subject_phrase), {0.1666, pick(12, 19)}, "The Poor"},
      {"subject category from 1/6",
       phrase(subject_phrase),
       {1.0 / 6 + 1e-7, pick(2, 28), pick(1, 19), pick(1, 12), 0.1},
       "Race"},
      {"subject process from 1/3", phrase(subject_phrase), {1.0 / 3 + 1e-7, 0.1, pick(6, 42)}, "war"},
      {"subject doctrine at 1/2", phrase(subject_phrase), {0.5, pick(1, 32), 0.1}, "Power"},
      {"subject doctrine above 2/3", phrase(subject_phrase), {0.75, pick(1, 32), 0.1}, "Power"},
      {"subject doctrine just below 5/6", phrase(subject_phrase), {kBelowFiveSixths, pick(1, 32), 0.1}, "Power"},
      {"subject institution from 5/6", phrase(subject_phrase), {5.0 / 6 + 1e-7, pick(3, 8)}, "market"},
      {"theme category below 1/2", phrase(theme_phrase), {0.49, pick(28, 28)}, "Ties"},
      {"theme doctrine at 1/2", phrase(theme_phrase), {0.5, pick(32, 32), 0.9, pick(24, 24)}, "Differential Ideology"},
      {"place alone", phrase(place_phrase), {0.49, pick(19, 32)}, "Saint Germain des Pr\x82s"},
      {"place with two adjectives, a repeat drawn again",
       phrase(place_phrase),
       {0.5, pick(1, 32), pick(1, 22), pick(1, 22), pick(1, 22), pick(2, 22)},
       "Western Eastern America"},
      {"setting with a period",
       phrase(setting_phrase),
       {pick(1, 5), 0.69, pick(2, 14), 0.1, pick(2, 32), 0.3},
       "in the Interwar"},
      {"setting year form at 0.7, top year",
       phrase(setting_phrase),
       {pick(5, 5), exactly(0.7f), kTop, 0.1, pick(1, 32), 0.2},
       "after  1999"},
      {"setting place only",
       phrase(setting_phrase),
       {pick(1, 5), 0.1, pick(1, 14), 0.1, pick(1, 32), 0.5},
       "in America"},
      {"setting place then time",
       phrase(setting_phrase),
       {pick(2, 5), 0.9, 0, 0.1, pick(1, 32), 2.0 / 3 + 1e-7},
       "in America during  1500"},
      {"setting period adjective drops the time",
       phrase(setting_phrase),
       {pick(1, 5), 0.9, 0.5, 0.5, pick(2, 32), pick(16, 22), pick(5, 22), 0.9},
       "in Urban Modern Michigan"},
      {"setting other adjectives keep the time",
       phrase(setting_phrase),
       {pick(1, 5), 0.9, 0.5, 0.5, pick(2, 32), pick(1, 22), pick(5, 22), 0.9},
       "in Urban Eastern Michigan in  1750"},
      {"journal name alone below 0.3", phrase(journal_name), {pick(1, 11), 0.2999}, "Economics"},
      {"journal name with school at 0.3",
       phrase(journal_name),
       {pick(1, 11), exactly(0.3f), pick(2, 29)},
       "Feminist Economics"},
      {"page range", text(page_range), {0.5115, 0.36}, " 512- 541"},
      {"page range at the top", text(page_range), {kTop, kTop}, " 1000- 1080"},
      {"publisher", text(publisher_details), {pick(3, 14), 0.75}, "New York: Academic Press,  1987."},
      {"journal name alone",
       text(journal_details),
       {pick(2, 11), 0.1, 0.2999, 0, 0, 0, 0, 0},
       "<i>Sociology</i>,  1,  1,  1950,  1- 2."},
      {"journal name and kind at 0.3",
       text(journal_details),
       {pick(2, 11), 0.1, exactly(0.3f), pick(2, 4), exactly(0.5f), kTop, kTop, kTop, kTop, kTop},
       "<i>Sociology Review</i>,  100,  12,  1999,  1000- 1080."},
      {"kind of name at 0.7 with university",
       text(journal_details),
       {pick(2, 11), 0.1, exactly(0.7f), pick(2, 4), 0.4, pick(3, 11), 0.365, 0.25, 0.66, 0.5115, 0.36},
       "<i>Yale Review of Sociology</i>,  37,  4,  1983,  512- 541."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDraws draws(c.draws);
    // A new state for each row keeps a choice draw or period flag left by one builder from
    // changing the next row's text.
    GeneratorState g(draws);
    EXPECT_EQ(text_of(c.builder, g), c.text);
    EXPECT_TRUE(draws.all_used()) << "took " << draws.used() << " of " << c.draws.size() << " draws";
  }
}

TEST(PhraseGrammar, ChoiceDrawIsLeftByTheInnerBuilder) {
  {  // a subject that goes through the process builder leaves its choice draw
    // 0.4 lies between 1/3 and 1/2 and so selects the process builder. Its own choice of 0.7 is
    // past 1/2, which is why two picks follow: the process and its qualifier.
    ScriptedDraws draws{0.4, 0.7, pick(1, 42), pick(1, 18)};
    GeneratorState g(draws);
    // A starting value that differs from the scripted draws, so an overwritten variable can be
    // told from an untouched one.
    g.choice_draw = 0.3f;
    text_of(phrase(subject_phrase), g);
    EXPECT_EQ(g.choice_draw, 0.7f);
    EXPECT_EQ(g.branch_draw, 0.4f);
  }
  {  // a group or an institution leaves the caller's value alone
    // 0.0 selects a group and 0.9 an institution. Both then take just one pick, here 0.5, and make
    // no choice of their own.
    for (const double b : {0.0, 0.9}) {
      ScriptedDraws draws{b, 0.5};
      GeneratorState g(draws);
      g.choice_draw = 0.3f;
      text_of(phrase(subject_phrase), g);
      EXPECT_EQ(g.choice_draw, 0.3f);
    }
  }
  {  // the setting leaves its second choice draw and clears a stale flag
    // The first choice, 0.1, asks for a period and the last, 0.95, for place and time together.
    // Had the stale flag survived, the time would be dropped and the text would end at "America".
    ScriptedDraws draws{pick(1, 5), 0.1, pick(1, 14), 0.1, pick(1, 32), 0.95};
    GeneratorState g(draws);
    g.period_adjective_flag = true;
    EXPECT_EQ(text_of(phrase(setting_phrase), g), "in America in the 18th century");
    EXPECT_EQ(g.choice_draw, 0.95f);
    EXPECT_FALSE(g.period_adjective_flag);
  }
  {  // a rejected repeat of a period adjective still sets the flag
    // Adjective 15 is "Contemporary", a period word. Its repeat is refused, and "Eastern", which
    // is not a period word, takes the second place without clearing the flag.
    ScriptedDraws draws{0.5, pick(1, 32), pick(15, 22), pick(15, 22), pick(1, 22)};
    GeneratorState g(draws);
    EXPECT_EQ(text_of(phrase(place_phrase), g), "Eastern Contemporary America");
    EXPECT_TRUE(g.period_adjective_flag);
  }
}

// Over many states, each builder's draw count stays in its range and takes
// every value of it.
TEST(PhraseGrammar, DrawCountsPerBuilder) {
  const struct {
    const char* name;
    Builder builder;
    std::set<std::size_t> allowed;  // the counts that must all occur
    // Needed where a repeated adjective is drawn again, since such repeats have no upper limit. A
    // place takes 2 draws alone, 4 with two adjectives and 5 after one repeat; a setting adds four
    // draws of its own, giving 6, 8 and 9.
    std::size_t at_least;           // counts from here on are also allowed (0: none)
  } cases[] = {
      {"SubjectPhrase", phrase(subject_phrase), {2, 3, 4, 5}, 0},
      {"ThemePhrase", phrase(theme_phrase), {2, 3, 4}, 0},
      {"ProcessPhrase", phrase(process_phrase), {2, 3}, 0},
      {"DoctrinePhrase", phrase(doctrine_phrase), {2, 3}, 0},
      {"CategoryPhrase", phrase(category_phrase), {4}, 0},
      {"SettingPhrase", phrase(setting_phrase), {6, 8, 9}, 8},
      {"PlacePhrase", phrase(place_phrase), {2, 4, 5}, 4},
      {"PickRegionalAdjective", phrase(regional_adjective), {1}, 0},
      {"JournalName", phrase(journal_name), {2, 3}, 0},
      {"JournalDetails", text(journal_details), {8, 9, 10, 11, 12}, 0},
      {"PageRange", text(page_range), {2}, 0},
      {"PublisherDetails", text(publisher_details), {2}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CountingDraws draws(12345);
    // One state serves all the rounds of a row, so every call after the first starts from whatever
    // the previous one left behind.
    GeneratorState g(draws);
    std::set<std::size_t> seen;
    for (int i = 0; i < 20000; ++i) {
      draws.reset_count();
      text_of(c.builder, g);
      const std::size_t n = draws.count();
      seen.insert(n);
      EXPECT_TRUE(c.allowed.count(n) || (c.at_least != 0 && n >= c.at_least)) << "took " << n << " draws";
    }
    // The loop above rejects counts outside the set; this one catches a listed count that never
    // occurs, such as a branch that can no longer be reached. For JournalDetails, 8 is a plain
    // name without a kind word, and 12 has a school, a kind word and a university.
    for (const std::size_t n : c.allowed) EXPECT_TRUE(seen.count(n)) << "never took " << n << " draws";
  }
}

TEST(PublicationDetails, NumbersStayInTheirRanges) {
  testing::CountingDraws draws(777);
  GeneratorState g(draws);
  for (int i = 0; i < 20000; ++i) {
    text_of(text(publisher_details), g);
    // The builder leaves its year in the state, so the range can be checked there without parsing
    // the text.
    EXPECT_GE(g.year, 1950);
    EXPECT_LE(g.year, 1999);
  }
}

}  // namespace
}  // namespace quorvex
