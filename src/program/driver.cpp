#include "program/driver.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "output/channel.hpp"
#include "program/composed_entries.hpp"
#include "program/seed_dialogue.hpp"
#include "program/version.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/stop_request.hpp"
#include "text/number_reader.hpp"
#include "text/text.hpp"

namespace quorvex {

std::uint64_t entries_for_count(float count) {
  if (!(count >= 1)) return 0;
  if (count >= 0x1p64f) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::floor(count));
}

void Driver::run() {
  console_.clear_screen();
  const std::string version_line = join("This is version ", kVersion);
  for (const std::string_view greeting :
       {std::string_view("Welcome to the Quorvex."), std::string_view(version_line),
        std::string_view("This version generates a bibliographical file in HTML format.")}) {
    console_.print_text(greeting);
    console_.end_line();
  }

  location_ = location::kNumberPrompt;
  const float entry_count = console_.prompt_number("Number of references?");
  location_ = location::kPathPrompt;
  const std::string output_path = console_.prompt_text("Name of output file? [Full path, no extension]");
  const std::string output_file_name = join(output_path, ".htm");

  location_ = location::kOpenOutput;
  channels_.open_output(kOutputChannel, output_file_name);
  location_ = location::kSeedPrompt;
  seed_random_source(console_, source_);
  // The vocabulary is a constant table: nothing to build, and no draw.

  location_ = location::kHeadingLine;
  write_heading_line(channels_, kOutputChannel);
  channels_.write_held_lines(kOutputChannel);  // at once: a failure here is this step's

  // A wide counter, so that counts from 2^24 on end too; the number shown is
  // the counter in single precision, as for every smaller count.
  location_ = location::kEntryLoop;
  // Both hold texts of up to 32,750 bytes: kept off the stack, which may be
  // small (ulimit -s).
  const auto draws = std::make_unique<GeneratorState>(source_);
  const std::uint64_t last = entries_for_count(entry_count);
  const auto composed = std::make_unique<ComposedEntries>(*draws, last);
  if (channels_.holds_lines(kOutputChannel))
    write_held_entries(*composed);
  else
    write_entries(*composed, last);

  location_ = location::kCloseOutput;
  channels_.close_channel(kOutputChannel);
  location_ = 0;
}

void Driver::show_entry(std::string_view entry) {
  console_.end_line();
  console_.print_text(entry);
  console_.end_line();
  console_.checkpoint();
}

// Output is due a flush period after the last: the console's output (a
// terminal's frame, a transcript's pending rows) is shown then, and before
// every wait and at the end, which the console sees to. The clock is read
// coarsely, and at every 16th entry: the period is many of its ticks, and
// of those entries.
class Driver::OutputDue {
 public:
  explicit OutputDue(std::chrono::milliseconds period) : period_(period) { done(); }
  // After `entries` more entries.
  bool now(std::size_t entries = 1) {
    looks_ += entries;
    if (looks_ < 16) return false;
    looks_ = 0;
    return clock() >= due_;
  }
  void done() { due_ = clock() + period_; }

 private:
  static std::chrono::nanoseconds clock() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  std::chrono::nanoseconds period_;
  std::chrono::nanoseconds due_{};
  std::size_t looks_ = 0;
};

// A device, pipe or FIFO gets each line as its entry is put on the screen;
// a write that waits shows that entry first.
void Driver::write_entries(ComposedEntries& entries, std::uint64_t last) {
  OutputDue due(console_.flush_period());
  const bool seen = console_.shown();
  EntryPrefixes prefixes;
  for (std::uint64_t entry_number = 1; entry_number <= last; ++entry_number) {
    if (between_entries_) between_entries_();
    if (seen) console_.end_line();
    const std::string_view entry = entries.next();
    if (seen) {
      console_.print_text(entry);
      console_.end_line();
    }
    // The line first, then the screen may show it: what the screen shows of
    // a file is in it.
    write_entry_line(channels_, kOutputChannel, prefixes, entry_number, entry);
    if (seen) console_.checkpoint();
    if (due.now()) {
      console_.output_due();
      due.done();
    }
  }
}

namespace {

// The entry in its line: after the number's prefix, before the line's end.
std::string_view entry_in_line(std::string_view line) {
  const std::size_t begin = entry_text_offset(line);
  return line.substr(begin, line.size() - begin - kEntryLineEnd.size());
}

}  // namespace

// Of the first `count` entries of `lines`, those whose rows scroll out of
// what the screen model keeps before anyone reads them (no transcript
// takes every row; a frame comes only after them): their lines are counted
// on the screen, not placed. Returns how many they are.
std::size_t Driver::entries_nobody_sees(const EntryLines& lines, std::size_t count) {
  if (console_.needs_every_row()) return 0;
  std::uint64_t after = 0;
  std::size_t first = count;
  while (first > 0 && after < Screen::kKeptLines)
    after += Console::entry_lines(entry_in_line(lines.line(--first)).size());
  if (after < Screen::kKeptLines || first == 0) return 0;
  std::uint64_t skipped = 0;
  for (std::size_t i = 0; i < first; ++i) skipped += Console::entry_lines(entry_in_line(lines.line(i)).size());
  return console_.skip_lines(skipped) ? first : 0;
}

// A disk file's lines are written many together, as they come composed (a
// window's, or a few hundred KiB composed in turn), and only then are their
// entries put on the screen: the screen never shows an entry the file does
// not hold, and each entry goes to the screen as it would, one after the
// other, only later. A write that stores part of the lines ends the run at
// the first line not stored whole, as writing that line alone would have:
// the entries before it and that one are shown, the file keeps the lines
// stored whole.
void Driver::write_held_entries(ComposedEntries& entries) {
  OutputDue due(console_.flush_period());
  const bool seen = console_.shown();
  for (;;) {
    if (between_entries_) between_entries_();  // all before is written and shown
    EntryLines lines;
    try {
      lines = entries.next_lines();
    } catch (...) {
      // Composing this entry failed: what came before is written and shown,
      // and this entry's row begun, as when each is shown at once.
      if (seen) console_.end_line();
      throw;
    }
    if (lines.empty()) return;
    // Every entry written is shown, also when a stop comes meanwhile: the
    // screen then stands after the file's last line, as the stop finds it.
    const auto show_up_to = [&](std::size_t count) {
      if (!seen) return;
      count = std::min(count, lines.ends.size());
      const std::size_t from = entries_nobody_sees(lines, count);
      int stop = 0;
      for (std::size_t i = from; i < count; ++i) {
        try {
          show_entry(entry_in_line(lines.line(i)));
        } catch (const StopSignal& s) {
          stop = s.signal_number();
        }
      }
      if (stop != 0) throw StopSignal(stop);
    };
    try {
      channels_.write_lines(kOutputChannel, lines.bytes, lines.ends);
    } catch (const RuntimeError&) {
      show_up_to(channels_.lines_stored() + 1);  // the first line not stored whole was its entry's
      throw;
    } catch (const StopSignal&) {
      show_up_to(channels_.lines_stored());  // the file keeps those, the line begun is cut back
      throw;
    }
    show_up_to(lines.ends.size());
    if (due.now(lines.ends.size())) {
      console_.output_due();
      due.done();
    }
  }
}

}  // namespace quorvex
