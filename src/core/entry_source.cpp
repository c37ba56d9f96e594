#include "core/entry_source.hpp"

#include <utility>

#include "generator/entry_composer.hpp"

namespace quorvex {

EntriesInTurn::EntriesInTurn(GeneratorState& draws, std::uint64_t count, ComposeEntry compose)
    : draws_(draws), compose_(compose ? compose : static_cast<ComposeEntry>(compose_entry)), count_(count) {}

EntryLines EntriesInTurn::next_lines() {
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  lines_.clear();
  ends_.clear();
  // The size is checked before composing, so a batch can pass kBatchBytes by part of its last
  // line.
  while (made_ < count_ && lines_.size() < kBatchBytes) {
    try {
      compose_(draws_, entry_);
    } catch (...) {
      if (ends_.empty()) throw;
      // If entry 3 fails, made_ stays 2: this call returns the batch's earlier lines, and the next
      // one rethrows before clearing anything.
      error_ = std::current_exception();  // after the lines before it
      break;
    }
    append_entry_line(lines_, prefixes_, ++made_, entry_.view());
    ends_.push_back(static_cast<std::uint32_t>(lines_.size()));
  }
  return {lines_, ends_};
}

}  // namespace quorvex
