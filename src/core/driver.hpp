#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/entry_source.hpp"

namespace quorvex {

class Console;
class Output;
class RandomSource;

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

// What the program's flow asks of its host beyond the console and the
// output: a look for a stop before each batch of entries and each line a
// device gets, and how the entries are composed (in turn when it gives
// none).
struct DriverHost {
  std::function<void()> between_entries;
  std::function<std::unique_ptr<EntrySource>(GeneratorState& draws, std::uint64_t count)> entries;
};

// The program from greeting to end. Run-time errors escape as RuntimeError;
// location() then tells the step that was running.
class Driver {
 public:
  Driver(Console& console, Output& output, RandomSource& source, DriverHost host = {})
      : console_(console), output_(output), source_(source), host_(std::move(host)) {}

  void run();
  int location() const { return location_; }

 private:
  void write_entries(EntrySource& entries);
  void write_lines_one_by_one(const EntryLines& lines);
  void write_lines_at_once(const EntryLines& lines);
  void show_entries(const EntryLines& lines, std::size_t count);
  std::size_t entries_nobody_sees(const EntryLines& lines, std::size_t count);
  void look_for_stop() {
    if (host_.between_entries) host_.between_entries();
  }

  Console& console_;
  Output& output_;
  RandomSource& source_;
  DriverHost host_;
  bool seen_ = false;          // whether anybody sees the entries on the screen
  std::uint64_t written_ = 0;  // entries whose lines were written at once
  EntryPrefixes prefixes_;     // their sizes, to count rows without reading the lines
  int location_ = 0;
};

}  // namespace quorvex
