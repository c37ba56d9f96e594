#include "terminal/vt_display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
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

}  // namespace
}  // namespace quorvex
