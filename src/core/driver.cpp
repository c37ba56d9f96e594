#include "core/driver.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "core/seed_dialogue.hpp"
#include "core/version.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "output/output.hpp"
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
  output_.open_output(kOutputChannel, output_file_name);
  location_ = location::kSeedPrompt;
  seed_random_source(console_, source_);
  // The vocabulary is a constant table: nothing to build, and no draw.

  location_ = location::kHeadingLine;
  output_.write_line(kOutputChannel, {heading_line()});

  // A wide counter, so that counts from 2^24 on end too; the number shown is
  // the counter in single precision, as for every smaller count.
  location_ = location::kEntryLoop;
  // Both hold texts of up to 32,750 bytes: kept off the stack, which may be
  // small (ulimit -s).
  const auto draws = std::make_unique<GeneratorState>(source_);
  const std::uint64_t last = entries_for_count(entry_count);
  const std::unique_ptr<EntrySource> entries =
      host_.entries ? host_.entries(*draws, last) : std::make_unique<EntriesInTurn>(*draws, last);
  write_entries(*entries);

  location_ = location::kCloseOutput;
  output_.close_all();
  location_ = 0;
}

// Entries come as their lines, many at a time, whatever the output. A
// device, pipe or FIFO gets each line as its entry is put on the screen,
// and a write that waits shows that entry first; a disk file gets them
// all with one write, and only then are their entries put on the screen.
void Driver::write_entries(EntrySource& entries) {
  console_.begin_entries();
  seen_ = console_.shown();
  const bool at_once = output_.takes_many_lines(kOutputChannel);
  for (;;) {
    look_for_stop();  // all before is written and shown
    EntryLines lines;
    try {
      lines = entries.next_lines();
    } catch (const StopSignal&) {
      throw;  // seen while waiting for the lines: between entries, as at the look above
    } catch (...) {
      // Composing this entry failed: what came before is written and shown,
      // and this entry's row begun, as when each is shown at once.
      if (seen_) console_.end_line();
      throw;
    }
    if (lines.empty()) return;
    if (!at_once) {
      write_lines_one_by_one(lines);
      continue;
    }
    write_lines_at_once(lines);
    written_ += lines.size();
    console_.entries_made(lines.size());
  }
}

void Driver::write_lines_one_by_one(const EntryLines& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) look_for_stop();
    if (seen_) {
      console_.end_line();
      console_.print_text(lines.entry(i));
      console_.end_line();
    }
    // The line first, then the screen may show it: what the screen shows of
    // a file is in it.
    output_.write_entry_line(kOutputChannel, lines.line(i));
    if (seen_) console_.checkpoint();
    console_.entries_made();
  }
}

// Of the first `count` entries of `lines`, those whose rows scroll out of
// what the screen model keeps before anyone reads them (no transcript
// takes every row; a frame comes only after them): their lines are counted
// on the screen, not placed. Returns how many they are.
std::size_t Driver::entries_nobody_sees(const EntryLines& lines, std::size_t count) {
  if (console_.needs_every_row()) return 0;
  // From the lines' sizes and numbers alone: the lines' bytes are not read.
  const auto rows = [&](std::size_t i) {
    const std::size_t line = lines.ends[i] - (i == 0 ? 0 : lines.ends[i - 1]);
    const std::size_t prefix = lines.room != 0 ? lines.room : prefixes_.size(written_ + 1 + i);
    return Console::entry_lines(line - prefix - kEntryLineEnd.size());
  };
  std::uint64_t after = 0;
  std::size_t first = count;
  while (first > 0 && after < Screen::kKeptLines) after += rows(--first);
  if (after < Screen::kKeptLines || first == 0) return 0;
  std::uint64_t skipped = 0;
  for (std::size_t i = 0; i < first; ++i) skipped += rows(i);
  return console_.skip_lines(skipped) ? first : 0;
}

// Every entry written is shown, also when a stop comes meanwhile: the
// screen then stands after the file's last line, as the stop finds it.
void Driver::show_entries(const EntryLines& lines, std::size_t count) {
  if (!seen_) return;
  count = std::min(count, lines.size());
  int stop = 0;
  for (std::size_t i = entries_nobody_sees(lines, count); i < count; ++i) {
    try {
      console_.end_line();
      console_.print_text(lines.entry(i));
      console_.end_line();
      console_.checkpoint();
    } catch (const StopSignal& s) {
      stop = s.signal_number();
    }
  }
  if (stop != 0) throw StopSignal(stop);
}

// The screen never shows an entry the file does not hold, and each entry
// goes to the screen as it would, one after the other, only later. A write
// that stores part of the lines ends the run at the first line not stored
// whole, as writing that line alone would have: the entries before it and
// that one are shown, the file keeps the lines stored whole.
void Driver::write_lines_at_once(const EntryLines& lines) {
  try {
    output_.write_lines(kOutputChannel, lines);
  } catch (const RuntimeError&) {
    show_entries(lines, output_.lines_stored() + 1);  // the first line not stored whole was its entry's
    throw;
  } catch (const StopSignal&) {
    show_entries(lines, output_.lines_stored());  // the file keeps those, the line begun is cut back
    throw;
  }
  show_entries(lines, lines.size());
}

}  // namespace quorvex
