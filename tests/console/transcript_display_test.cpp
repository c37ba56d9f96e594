#include "console/transcript_display.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "runtime/stop_request.hpp"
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

// A stop keeps a write of the transcript from starting: the rows it held
// back are written at the end, after those written before, and the end
// itself never throws. In a child: the stop request is the process's own.
TEST(TranscriptDisplay, RowsAStopHeldBackAreWrittenAtTheEndWithoutAHole) {
  const pid_t child = ::fork();
  if (child == 0) {
    Shown<TranscriptDisplay> shown;
    shown.screen.place("before");
    shown.screen.end_line();
    shown.display.flush();
    note_stop_signal(SIGTERM);
    for (int i = 0; i < 2000; ++i) {  // past a block of its own, and past a checkpoint
      shown.screen.place("row " + std::to_string(i));
      shown.screen.end_line();
      try {
        shown.display.checkpoint();
      } catch (const StopSignal&) {
      }
    }
    bool stopped = false;
    try {
      shown.display.flush();
    } catch (const StopSignal&) {
      stopped = true;
    }
    const int failure = shown.display.finish(true);
    std::string expected = "before\n";
    for (int i = 0; i < 2000; ++i) expected += "row " + std::to_string(i) + "\n";
    ::_exit(stopped && failure == 0 && shown.output() == expected ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quorvex
