#include "program/driver.hpp"

#include <time.h>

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
#include "text/number_reader.hpp"
#include "text/runtime_error.hpp"
#include "text/stop_request.hpp"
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
    write_held_entries(*composed, last);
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
  bool now() { return ++looks_ % 16 == 0 && clock() >= due_; }
  void done() { due_ = clock() + period_; }

 private:
  static std::chrono::nanoseconds clock() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  std::chrono::nanoseconds period_;
  std::chrono::nanoseconds due_{};
  unsigned looks_ = 0;
};

// A device, pipe or FIFO gets each line as its entry is put on the screen;
// a write that waits shows that entry first.
void Driver::write_entries(ComposedEntries& entries, std::uint64_t last) {
  OutputDue due(console_.flush_period());
  const bool seen = console_.shown();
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
    write_entry_line(channels_, kOutputChannel, single_of(entry_number), entry);
    if (seen) console_.checkpoint();
    if (due.now()) {
      console_.flush();
      due.done();
    }
  }
}

// A disk file's lines are written together, about 64 KiB at a time and at
// least once a flush period, and only then are their entries put on the
// screen: the screen never shows an entry the file does not hold, and each
// entry goes to the screen as it would, one after the other, only later. A
// write that stores part of the lines ends the run at the first line not
// stored whole, as writing that line alone would have: the entries before
// it and that one are shown, the file keeps the lines stored whole.
void Driver::write_held_entries(ComposedEntries& entries, std::uint64_t last) {
  constexpr std::size_t kWriteBytes = 64 * 1024;
  OutputDue due(console_.flush_period());
  // The entries whose lines are held, to be shown once written; none when
  // nobody sees the screen.
  const bool seen = console_.shown();
  std::string held;
  std::vector<std::size_t> held_ends;
  const auto write_and_show = [&] {
    std::size_t shown = 0;
    // Every entry written is shown, also when a stop comes meanwhile: the
    // screen then stands after the file's last line, as the stop finds it.
    const auto show_up_to = [&](std::size_t count) {
      int stop = 0;
      for (; shown < count && shown < held_ends.size(); ++shown) {
        const std::size_t begin = shown == 0 ? 0 : held_ends[shown - 1];
        try {
          show_entry(std::string_view(held).substr(begin, held_ends[shown] - begin));
        } catch (const StopSignal& s) {
          stop = s.signal_number();
        }
      }
      if (stop != 0) throw StopSignal(stop);
    };
    try {
      channels_.write_held_lines(kOutputChannel);
    } catch (const RuntimeError&) {
      show_up_to(channels_.lines_stored() + 1);  // the first line not stored whole was its entry's
      throw;
    }
    show_up_to(held_ends.size());
    held.clear();
    held_ends.clear();
  };
  for (std::uint64_t entry_number = 1; entry_number <= last; ++entry_number) {
    std::string_view entry;
    try {
      if (between_entries_) between_entries_();
      entry = entries.next();
    } catch (const StopSignal&) {
      // The lines made so far are written whole and their entries shown,
      // so that the screen stands after the file's last line.
      try {
        write_and_show();
      } catch (const RuntimeError&) {
      }
      throw;
    } catch (...) {
      // Composing this entry failed: what came before is written and shown
      // first, and this entry's row begun, as when each is shown at once.
      write_and_show();
      if (seen) console_.end_line();
      throw;
    }
    write_entry_line(channels_, kOutputChannel, single_of(entry_number), entry);
    if (seen) {
      held += entry;
      held_ends.push_back(held.size());
    }
    if (channels_.held_bytes(kOutputChannel) >= kWriteBytes) write_and_show();
    if (due.now()) {
      write_and_show();  // the file first, then the screen may show it
      console_.flush();
      due.done();
    }
  }
  write_and_show();
}

}  // namespace quorvex
