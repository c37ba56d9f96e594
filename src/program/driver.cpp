#include "program/driver.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "generator/generator_state.hpp"
#include "generator/random_source.hpp"
#include "output/bibliography.hpp"
#include "output/channel.hpp"
#include "program/composed_entries.hpp"
#include "program/seed_dialogue.hpp"
#include "program/version.hpp"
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

  // A wide counter, so that counts from 2^24 on end too; the number shown is
  // the counter in single precision, as for every smaller count.
  location_ = location::kEntryLoop;
  // Both hold texts of up to 32,750 bytes: kept off the stack, which may be
  // small (ulimit -s).
  const auto draws = std::make_unique<GeneratorState>(source_);
  const std::uint64_t last = entries_for_count(entry_count);
  const auto composed = std::make_unique<ComposedEntries>(*draws, last);
  ComposedEntries& entries = *composed;
  for (std::uint64_t entry_number = 1; entry_number <= last; ++entry_number) {
    if (between_entries_) between_entries_();
    console_.end_line();
    const std::string_view entry = entries.next();
    console_.print_text(entry);
    console_.end_line();
    // The line first, then the screen may show it: what the screen shows of
    // a file is in it.
    write_entry_line(channels_, kOutputChannel, single_of(entry_number), entry);
    console_.checkpoint();
  }

  location_ = location::kCloseOutput;
  channels_.close_channel(kOutputChannel);
  location_ = 0;
}

}  // namespace quorvex
