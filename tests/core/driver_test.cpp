#include "core/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "console/console.hpp"
#include "core/screen_devices.hpp"
#include "core/version.hpp"
#include "generator/random_source.hpp"
#include "posix/channels.hpp"
#include "quorvex/generator.hpp"
#include "runtime/runtime_error.hpp"
#include "support.hpp"
#include "text/number_text.hpp"

namespace quorvex {
namespace {

TEST(Driver, EntriesForACount) {
  const struct {
    float count;
    std::uint64_t entries;
  } cases[] = {
      {0, 0},
      {-0.0f, 0},
      {-1, 0},
      {0.5f, 0},
      {1, 1},
      {2.5f, 2},
      {16777215, 16777215},
      {16777216, 16777216},  // a single-precision counter would stop advancing here
      {1e10f, 10000000000u},
      {std::numeric_limits<float>::max(), UINT64_MAX},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(entries_for_count(c.count), c.entries) << c.count;
  // Entry numbers from 2^24 on are shown as their single-precision value.
  EXPECT_EQ(number_text(static_cast<float>(16777217u)), " 1.677722E+7");
  EXPECT_EQ(number_text(static_cast<float>(10000000u)), " 1E+7");
}

// A whole session on the screen model: rows as the user sees them.
TEST(Driver, ScreenOfASession) {
  char pattern[] = "/tmp/quorvex-driver-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Screen screen;
  testing::ScriptedKeys keys;
  keys.type("2\n" + dir + "/out\n42\n");
  Console console(screen, keys);
  ScreenDevices devices(console, false);
  Channels channels(&devices);
  RandomSource source;
  Driver(console, channels, source).run();

  ReferenceGenerator expected(42);
  const std::string first = expected.next_entry();
  const std::string second = expected.next_entry();
  std::vector<std::string> rows = {"Welcome to the Quorvex.",
                                   "This is version " + std::string(kVersion),
                                   "This version generates a bibliographical file in HTML format.",
                                   "Number of references?2",
                                   "Name of output file? [Full path, no extension]" + dir + "/out",
                                   "",
                                   "Random Number Seed? 42"};
  for (const std::string* entry : {&first, &second}) {
    if (entry == &second) rows.push_back("");  // the line end before a later entry leaves a row empty
    for (std::size_t at = 0; at < entry->size(); at += 80) rows.push_back(entry->substr(at, 80));
  }
  // Whole rows, blanks included: an entry may have one in column 80.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r].resize(Screen::kColumns, ' ');
    EXPECT_EQ(screen.row_text(int(r) + 1), rows[r]) << r + 1;
  }
  EXPECT_EQ(screen.row(), int(rows.size()) + 1);  // below the last entry, column 1
  EXPECT_EQ(screen.column(), 1);
  for (int r = int(rows.size()) + 1; r <= 25; ++r) EXPECT_EQ(testing::row_of(screen, r), "");
  EXPECT_FALSE(channels.is_open(kOutputChannel));
  std::filesystem::remove_all(dir);
}

TEST(Driver, StepsTellWhereAnErrorCameFrom) {
  Screen screen;
  testing::ScriptedKeys keys;
  keys.type("1\n/no/such/dir/x\n");
  Console console(screen, keys);
  ScreenDevices devices(console, false);
  Channels channels(&devices);
  RandomSource source;
  Driver driver(console, channels, source);
  try {
    driver.run();
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::kPathNotFound);
    EXPECT_EQ(driver.location(), location::kOpenOutput);
  }
  EXPECT_EQ(source.generator_state(), RandomSource::kStartState);  // no seed taken, no draw made
}

}  // namespace
}  // namespace quorvex
