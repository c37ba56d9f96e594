/*
 * Composes titles from scripted draws and compares them with exact text. A script follows the
 * order in which a title is built: the subjects with their count draw, the setting draw and any
 * setting, then the draws for the concept title and the shape. The tests cover the cut points of
 * those draws, the way a subject's own choice draw can alter the subject count, and the values a
 * finished title leaves in the shared state.
 */
#include "generator/title_composer.hpp"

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

// Besides returning the title, this fails the calling test when draws are left over, so each
// comparison also checks the draw count.
std::string title_for(const std::vector<double>& script) {
  ScriptedDraws draws(script);
  GeneratorState g(draws);
  Text title;
  compose_title(g, title);
  EXPECT_TRUE(draws.all_used()) << "took " << draws.used() << " of " << script.size();
  return std::string(title.view());
}

// Five shapes split the range at 0.2, 0.4, 0.6 and 0.8, and a value on a cut belongs to the shape
// above it. The head changes at 0.5, from a category to a doctrine with a process.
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

TEST(ComposeTitle, SubjectCountAndThirdSubjectTest) {
  const std::vector<double> women = {0.0, pick(1, 19)};
  const std::vector<double> workers = {0.0, pick(2, 19)};
  const std::vector<double> corporation = {0.9, pick(1, 8)};
  const std::vector<double> struggle_with = {0.4, 0.3, pick(1, 42)};  // ChoiceDraw becomes 0.3
  const auto tail = after_subjects(0.4, exactly(0.2f));
  // A count draw up to 0.8 asks for a second subject; after that, choice_draw at or below 0.5 asks
  // for a third. In the rejected repeat row the count draw is 0.6, but the refused "Struggle"
  // leaves 0.3, and "Women" makes no choice of its own, so a third subject follows.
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

TEST(ComposeTitle, SettingDrawAtTheThreshold) {
  const std::vector<double> setting = {pick(1, 5), 0.1, pick(2, 14), 0.1, pick(2, 32), 0.3};  // "in the Interwar"
  std::vector<double> with = kOneSubject + std::vector<double>{exactly(0.9f)} + setting;
  auto rest = after_subjects(0.4, exactly(0.2f));
  // Left in, it would be read as the first draw after the setting and shift the rest of the script
  // by one.
  rest.erase(rest.begin());  // the setting draw is already in place
  EXPECT_EQ(title_for(with + rest), "Women in the Interwar");
  EXPECT_EQ(title_for(kOneSubject + std::vector<double>{0.9000001} + rest), "Women");
}

// What a title's builders leave in the shared variables is what the entry
// composer reads next, and the draws go on from where the title ended.
TEST(ComposeTitle, LeavesTheSharedVariablesAsItsBuildersDid) {
  // The year draw of 0.5 gives 1750. "Modern" is a period adjective, so the year is missing from
  // the title but still stays in the state.
  const std::vector<double> period_setting = {pick(1, 5), 0.9, 0.5, 0.5, pick(2, 32), pick(16, 22), pick(5, 22), 0.9};
  auto rest = after_subjects(0.4, 0.3);
  rest.erase(rest.begin());
  // The extra 0.25 at the end is not for the title; it shows where the title stopped drawing.
  ScriptedDraws draws(kOneSubject + std::vector<double>{exactly(0.9f)} + period_setting + rest +
                      std::vector<double>{0.25});
  GeneratorState g(draws);
  Text title;
  compose_title(g, title);
  EXPECT_EQ(title.view(), "Women in Urban Modern Michigan");
  EXPECT_EQ(g.choice_draw, 0.3f);  // the shape draw
  EXPECT_EQ(g.branch_draw, 0.1f);  // the concept title's theme
  EXPECT_TRUE(g.period_adjective_flag);
  EXPECT_EQ(g.year, 1750.0f);
  EXPECT_EQ(g.draw(), 0.25);  // the next draw is the next in the script
  EXPECT_TRUE(draws.all_used());
}

}  // namespace
}  // namespace quorvex
