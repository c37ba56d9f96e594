#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "generator/generator_state.hpp"
#include "output/bibliography.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// How one entry is composed; tests substitute their own.
using ComposeEntry = void (*)(GeneratorState& draws, Text& entry);

// The entries of a run as the file's lines, handed over in order, many at
// a time.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // The lines of the next entries, numbered on from 1, valid until the
  // next call; none after the run's count. Where composing an entry
  // failed, the lines before it come first, and the next call throws.
  virtual EntryLines next_lines() = 0;
};

// Entries composed in turn, on the thread that asks, about kBatchBytes of
// lines at a time.
class EntriesInTurn final : public EntrySource {
 public:
  static constexpr std::size_t kBatchBytes = 256 * 1024;
  // Composes `count` entries from `draws`, which must outlive this object.
  EntriesInTurn(GeneratorState& draws, std::uint64_t count, ComposeEntry compose = nullptr);
  EntryLines next_lines() override;

 private:
  GeneratorState& draws_;
  ComposeEntry compose_;
  std::uint64_t count_;
  std::uint64_t made_ = 0;
  Text entry_;
  std::string lines_;
  std::vector<std::uint32_t> ends_;
  std::exception_ptr error_;  // composing entry made_ + 1 threw it
  EntryPrefixes prefixes_;
};

}  // namespace quorvex
