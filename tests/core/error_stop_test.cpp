#include "core/error_stop.hpp"

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "core/screen_devices.hpp"
#include "posix/channels.hpp"
#include "runtime/runtime_error.hpp"
#include "support.hpp"

namespace quorvex {
namespace {

using testing::row_of;

TEST(ErrorStop, MessageText) {
  EXPECT_EQ(error_message(76, 8), "Error 76 at pgm-ctr: 8");
  EXPECT_EQ(error_message(52, 0), "Error 52");     // location unknown
  EXPECT_EQ(error_message(241, 12), "Error 241");  // internal failures show no location
  EXPECT_EQ(error_message(240, 12), "Error 240 at pgm-ctr: 12");
}

TEST(ErrorStop, LineOnAFreshRowAndChannelsClosed) {
  Screen screen;
  testing::ScriptedKeys keys;
  Console console(screen, keys);
  ScreenDevices devices(console, false);
  Channels channels(&devices);
  console.clear_screen();
  console.print_text("last entry");
  console.end_line();  // the cursor is at column 1: an empty row stays above the message
  channels.open_output(1, "NULL:");
  EXPECT_EQ(error_stop(console, channels, 61, 12), 61);
  EXPECT_EQ(row_of(screen, 1), "last entry");
  EXPECT_EQ(row_of(screen, 2), "");
  EXPECT_EQ(row_of(screen, 3), "Error 61 at pgm-ctr: 12");
  EXPECT_EQ(screen.row(), 3);  // no line end after the message
  EXPECT_EQ(screen.column(), 24);
  EXPECT_FALSE(channels.is_open(1));

  console.clear_screen();
  console.print_text("Random Number Seed? 1E39");
  error_stop(console, channels, 6, 9);
  EXPECT_EQ(row_of(screen, 2), "Error 6 at pgm-ctr: 9");
}

}  // namespace
}  // namespace quorvex
