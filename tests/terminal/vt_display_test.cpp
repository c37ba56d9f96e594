#include "terminal/vt_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::Shown;

TEST(VtDisplay, DrawsWithoutAutowrapAndScrollsTheRegion) {
  Shown<VtDisplay> shown;
  Screen& screen = shown.screen;
  VtDisplay& display = shown.display;
  screen.place("Pr\x82s\r");
  display.flush();
  for (int i = 0; i < 24; ++i) screen.end_line();
  display.flush();
  const std::string out = shown.output();
  EXPECT_NE(out.find("\x1b[0;37;40m\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("Pr\xc3\xa9s\xe2\x99\xaa"), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);  // a CR byte shows its glyph, never moves the cursor
  EXPECT_NE(out.find("\x1b[24;1H\x1b"
                     "D"),
            std::string::npos);
}

TEST(VtDisplay, OutputPerEntryGrowsWithItsLengthNotTheScreen) {
  Shown<VtDisplay> shown;
  Screen& screen = shown.screen;
  VtDisplay& display = shown.display;
  testing::ScriptedKeys no_keys;
  Console console(screen, no_keys);
  for (int i = 0; i < 30; ++i) console.end_line();  // the window is scrolling from here on
  display.flush();
  const auto cost = [&](std::size_t length) {
    const std::size_t before = display.bytes_written();
    const std::size_t writes_before = display.writes();
    console.end_line();
    console.print_text(std::string(length, 'e'));
    console.end_line();
    display.flush();
    EXPECT_EQ(display.writes() - writes_before, 1u);
    return display.bytes_written() - before;
  };
  const std::size_t short_entry = cost(100);
  const std::size_t long_entry = cost(300);
  shown.output();
  EXPECT_LT(short_entry, 100 + 60u);
  EXPECT_LT(long_entry, 300 + 80u);
  EXPECT_GT(long_entry, short_entry + 150);
}

// Entries made quickly reach the terminal in batches of about 4 KiB; a lone
// change is written at the next checkpoint a frame later.
TEST(VtDisplay, OutputIsBatchedButNeverHeldLongerThanAFrame) {
  Shown<VtDisplay> shown;
  testing::ScriptedKeys no_keys;
  Console console(shown.screen, no_keys, &shown.display);
  shown.display.flush();
  const std::size_t before = shown.display.writes();
  for (int i = 0; i < 400; ++i) {  // 44 KB: within what the pipe holds unread
    console.end_line();
    console.print_text(std::string(100, 'e'));
    console.end_line();
    console.checkpoint();
  }
  // 400 entries of over 100 bytes each in batches of 4 KiB: about 11 writes,
  // and one a frame on a machine that takes longer.
  const std::size_t batched = shown.display.writes() - before;
  EXPECT_GE(batched, 8u);
  EXPECT_LE(batched, 60u);

  shown.display.flush();
  console.print_text("x");
  console.checkpoint();  // too soon: held back
  const std::size_t held = shown.display.writes();
  std::this_thread::sleep_for(OutputBatch::kFrame + std::chrono::milliseconds(4));
  console.checkpoint();  // a frame later: written
  EXPECT_EQ(shown.display.writes(), held + 1);

  // The frame counts from the change, not from the first checkpoint after
  // it: a change a frame old is written at the first checkpoint that sees it.
  console.print_text("y");
  std::this_thread::sleep_for(OutputBatch::kFrame + std::chrono::milliseconds(4));
  console.checkpoint();
  EXPECT_EQ(shown.display.writes(), held + 2);
  shown.output();
}

}  // namespace
}  // namespace quorvex
