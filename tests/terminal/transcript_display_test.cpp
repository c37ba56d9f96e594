#include "terminal/transcript_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::Shown;

TEST(TranscriptDisplay, EachRowOnceAsTheCursorLeavesIt) {
  Shown<TranscriptDisplay> shown;
  Screen& screen = shown.screen;
  screen.place("Prompt?");
  screen.place(std::string(80, 'w'));  // wraps onto the next row
  screen.erase_back();
  screen.erase_back();  // back up into the first row...
  screen.place("WW");   // ...and down again: no row is written twice
  screen.end_line();
  screen.end_line();
  screen.place("last \x82");
  for (int i = 0; i < 30; ++i) screen.end_line();
  screen.place("tail");
  shown.display.finish();
  const std::string expected = "Prompt?" + std::string(73, 'w') + "\n" + std::string(5, 'w') + "WW\n\nlast \xc3\xa9\n" +
                               std::string(29, '\n') + "tail\n";
  EXPECT_EQ(shown.output(), expected);
}

TEST(TranscriptDisplay, APromptIsWrittenWhenItsAnswerIsAwaited) {
  Shown<TranscriptDisplay> shown;
  shown.screen.place("Seed? ");
  shown.display.awaiting_answer();  // what a reader of the pipe sees while the program waits
  EXPECT_EQ(shown.output(), "Seed? ");
}

TEST(TranscriptDisplay, ThePromptRowIsCompletedWhenLeft) {
  Shown<TranscriptDisplay> shown;
  testing::ScriptedKeys keys;
  keys.type(
      "ab\x08"
      "c\n");
  Console console(shown.screen, keys, &shown.display);
  shown.screen.place("Seed? ");
  EXPECT_EQ(console.read_line(), "ac");
  console.end_line();
  shown.screen.place("Again? ");
  shown.display.awaiting_answer();
  shown.display.finish();
  EXPECT_EQ(shown.output(), "Seed? ac\nAgain? \n");
}

}  // namespace
}  // namespace quorvex
