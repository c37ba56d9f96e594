#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace quorvex {

class Console;
class Channels;
class RandomSource;
class ComposedEntries;
struct EntryLines;

// Where an error stop came from, shown after " at pgm-ctr:". The numbers
// are the driver's steps.
namespace location {
inline constexpr int kNumberPrompt = 5;
inline constexpr int kPathPrompt = 6;
inline constexpr int kOpenOutput = 8;
inline constexpr int kSeedPrompt = 9;
inline constexpr int kHeadingLine = 11;
inline constexpr int kEntryLoop = 12;
inline constexpr int kCloseOutput = 13;
}  // namespace location

inline constexpr int kOutputChannel = 1;

// How many entries a count asks for: the whole numbers from 1 up to it.
std::uint64_t entries_for_count(float count);

// The program from greeting to end. Run-time errors escape as RuntimeError;
// location() then tells the step that was running.
class Driver {
 public:
  // `between_entries` runs before each entry, or each run of a disk file's
  // lines (the platform's chance to stop on a signal).
  Driver(Console& console, Channels& channels, RandomSource& source, std::function<void()> between_entries = {})
      : console_(console), channels_(channels), source_(source), between_entries_(std::move(between_entries)) {}

  void run();
  int location() const { return location_; }

 private:
  class OutputDue;
  void show_entry(std::string_view entry);
  void write_entries(ComposedEntries& entries, std::uint64_t last);
  void write_held_entries(ComposedEntries& entries);
  std::size_t entries_nobody_sees(const EntryLines& lines, std::size_t count);

  Console& console_;
  Channels& channels_;
  RandomSource& source_;
  std::function<void()> between_entries_;
  int location_ = 0;
};

}  // namespace quorvex
