#include "core/driver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/console_output.hpp"
#include "core/entry_source.hpp"
#include "core/screen_devices.hpp"
#include "core/version.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "output/output.hpp"
#include "posix/channels.hpp"
#include "quorvex/generator.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/stop_request.hpp"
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

// An output of the tests' own, in memory: what the driver hands it, write by
// write, and how many entries the screen showed at each write. `many`: it
// takes many lines with one write, as a disk file; else one a write, as a
// device. `store_lines` (when not -1): a write stores only that many more
// whole lines and a part of the next, then fails with error 61.
class MemoryOutput final : public Output {
 public:
  MemoryOutput(const Screen& screen, bool many, long store_lines = -1)
      : screen_(screen), many_(many), store_lines_(store_lines) {}
  void open_output(int, std::string_view name) override { name_ = std::string(name); }
  void write_line(int, std::initializer_list<std::string_view> texts) override {
    std::string line;
    for (const std::string_view text : texts) line += text;
    writes.push_back(line + "\r\n");
    shown_at_write.push_back(shown());
  }
  bool takes_many_lines(int) const override { return many_; }
  void write_entry_line(int, std::string_view line) override {
    EXPECT_FALSE(many_) << "a line a write to an output that takes many";
    writes.emplace_back(line);
    shown_at_write.push_back(shown());
  }
  void write_lines(int, const EntryLines& lines) override {
    EXPECT_TRUE(many_) << "many lines to an output that takes one a write";
    shown_at_write.push_back(shown());
    if (store_lines_ >= 0 && static_cast<std::size_t>(store_lines_) < lines.size()) {
      const auto whole = static_cast<std::size_t>(store_lines_);
      writes.emplace_back(lines.bytes.substr(0, whole == 0 ? 0 : lines.ends[whole - 1]));
      stored_ = whole;
      throw RuntimeError(err::kDiskFull, name_ + ": full");
    }
    writes.emplace_back(lines.bytes);
    stored_ = lines.size();
  }
  std::size_t lines_stored() const override { return stored_; }
  void close_all() override {}
  void close_all_quietly() noexcept override {}

  std::vector<std::string> writes;
  std::vector<int> shown_at_write;  // entries on the screen when each write began

  // The entries shown so far: the screen's lines below the dialogue's
  // seven, each entry two lines or more (its row, the empty one between).
  int shown() const {
    int rows = 0;
    for (std::uint64_t line = 7; line <= screen_.cursor_line(); ++line) {
      const std::string_view text = screen_.line_content(line);
      if (!text.empty() && (line == 7 || screen_.line_content(line - 1).empty())) ++rows;
    }
    return rows;
  }

 private:
  const Screen& screen_;
  bool many_;
  long store_lines_;
  std::size_t stored_ = 0;
  std::string name_;
};

// One route for every output: the file's lines in order, the heading first;
// a device gets each line as its entry stands on the screen, a disk file a
// batch before its entries are shown; a write that stores part of a batch
// ends the run with the entries of the lines stored, and the one torn, on
// the screen.
TEST(Driver, EachOutputGetsTheLinesItsWay) {
  const std::string expected = [] {
    std::string file = heading_line() + "\r\n";
    ReferenceGenerator generator(5);
    for (int n = 1; n <= 40; ++n) file += " " + std::to_string(n) + ". " + generator.next_entry() + " <br>\r\n";
    return file;
  }();
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many ? "many lines a write" : "a line a write");
    Screen screen;
    testing::ScriptedKeys keys;
    keys.type("40\nout\n5\n");
    Console console(screen, keys);
    MemoryOutput output(screen, many);
    RandomSource source;
    Driver(console, output, source).run();
    std::string file;
    for (const std::string& w : output.writes) file += w;
    EXPECT_EQ(file, expected);
    ASSERT_GE(output.writes.size(), 2u);
    if (!many) {
      ASSERT_EQ(output.writes.size(), 41u);  // the heading, then a write a line
      for (int entry = 1; entry <= 40; ++entry) EXPECT_EQ(output.shown_at_write[entry], entry) << entry;
    } else {
      EXPECT_EQ(output.writes.size(), 2u);  // the heading, then all 40 lines with one write
      EXPECT_EQ(output.shown_at_write[1], 0) << "entries shown before their lines were written";
    }
  }
  // Part of a batch stored: 12 whole lines, the run ends at the 13th, with
  // 13 entries shown.
  Screen screen;
  testing::ScriptedKeys keys;
  keys.type("40\nout\n5\n");
  Console console(screen, keys);
  MemoryOutput output(screen, true, 12);
  RandomSource source;
  Driver driver(console, output, source);
  EXPECT_EQ(testing::error_of([&] { driver.run(); }), err::kDiskFull);
  EXPECT_EQ(driver.location(), location::kEntryLoop);
  EXPECT_EQ(output.writes.back(),
            expected.substr(heading_line().size() + 2, expected.find(" 13. ") - heading_line().size() - 2));
  EXPECT_EQ(output.shown(), 13);
}

// A terminal's frame reads only what the model keeps: where nobody takes
// every row, the rows of a batch's entries that scroll out before a frame
// are counted from the lines' sizes and numbers (or rooms), not placed.
// The model is the same as placing every row, across numbers that gain a
// digit inside a batch, after a write that stored part of a batch, and
// from lines left unmade.
TEST(Driver, RowsCountedAreTheRowsPlaced) {
  struct Frames final : ConsoleOutput {
    explicit Frames(bool every_row) : every_row(every_row) {}
    void flush() override {}
    bool needs_every_row() const override { return every_row; }
    bool every_row;
  };
  // The lines of composing in turn, left unmade: 9 bytes of room each.
  struct Unmade final : EntrySource {
    Unmade(GeneratorState& draws, std::uint64_t count) : in_turn(draws, count) {}
    EntryLines next_lines() override {
      const EntryLines made = in_turn.next_lines();
      bytes.clear();
      ends.clear();
      for (std::size_t i = 0; i < made.size(); ++i) {
        bytes += std::string(9, '#') + std::string(made.entry(i)) + std::string(kEntryLineEnd);
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
      }
      return {bytes, ends, 9};
    }
    EntriesInTurn in_turn;
    std::string bytes;
    std::vector<std::uint32_t> ends;
  };
  for (const long store_lines : {-1L, 2'500L}) {
    SCOPED_TRACE(store_lines);
    std::vector<std::string> screens;
    for (const auto& [every_row, unmade] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
      Screen screen;
      testing::ScriptedKeys keys;
      keys.type("3000\nout\n7\n");
      Frames frames(every_row);
      Console console(screen, keys, &frames);
      MemoryOutput output(screen, true, store_lines);
      RandomSource source;
      DriverHost host;
      if (unmade) {
        host.entries = [](GeneratorState& draws, std::uint64_t count) -> std::unique_ptr<EntrySource> {
          return std::make_unique<Unmade>(draws, count);
        };
      }
      try {
        Driver(console, output, source, std::move(host)).run();
      } catch (const RuntimeError&) {
        EXPECT_NE(store_lines, -1);
      }
      ASSERT_GE(output.writes.size(), 2u);
      std::string rows = std::to_string(screen.cursor_line()) + " " + std::to_string(screen.column()) + "\n";
      for (int r = 1; r <= Screen::kRows; ++r) rows += std::string(screen.row_text(r)) + "\n";
      screens.push_back(rows);
    }
    for (std::size_t i = 1; i < screens.size(); ++i) EXPECT_EQ(screens[i], screens[0]) << "way " << i;
  }
}

// A stop seen while the driver waits for the next lines (composing ahead
// on other threads) comes between entries, as one seen at the look before
// each batch: the screen stands after the last entry shown, no row begun.
// A failure to compose comes at its entry, whose row is begun.
TEST(Driver, AStopWhileWaitingForLinesComesBetweenEntries) {
  // The lines of `count` entries in one batch, then `then`.
  struct Source final : EntrySource {
    Source(GeneratorState& draws, std::function<void()> then) : in_turn(draws, 3), then(std::move(then)) {}
    EntryLines next_lines() override {
      if (!given) {
        given = true;
        return in_turn.next_lines();
      }
      then();
      return {};
    }
    EntriesInTurn in_turn;
    std::function<void()> then;
    bool given = false;
  };
  const auto screen_after = [](std::function<void()> then, bool stop_at_the_look) {
    Screen screen;
    testing::ScriptedKeys keys;
    keys.type("5\nout\n7\n");
    Console console(screen, keys);
    MemoryOutput output(screen, true);
    RandomSource source;
    DriverHost host;
    int looks = 0;
    host.between_entries = [&] {
      if (stop_at_the_look && ++looks == 2) throw StopSignal(SIGINT);
    };
    host.entries = [&](GeneratorState& draws, std::uint64_t) -> std::unique_ptr<EntrySource> {
      return std::make_unique<Source>(draws, then);
    };
    Driver driver(console, output, source, std::move(host));
    try {
      driver.run();
    } catch (const StopSignal&) {
    } catch (const RuntimeError&) {
    }
    return std::to_string(screen.cursor_line()) + " " + std::to_string(screen.column()) + " " +
           std::string(screen.row_text(screen.row() - 1));
  };
  const std::string at_the_look = screen_after([] {}, true);
  EXPECT_EQ(screen_after([] { throw StopSignal(SIGINT); }, false), at_the_look);
  EXPECT_NE(screen_after([] { throw RuntimeError(err::kTextTooLong); }, false), at_the_look)
      << "a failure to compose begins its entry's row";
}

}  // namespace
}  // namespace quorvex
