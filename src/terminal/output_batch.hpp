#pragma once
#include <chrono>
#include <cstddef>

namespace quorvex {

// When output collected for a terminal is due: once about 4 KiB have
// collected, or a frame (16 ms) after the oldest change not yet written.
// A person sees each entry as it is made; the terminal gets a few write
// calls a thousand entries instead of one an entry.
class OutputBatch {
 public:
  static constexpr std::size_t kBytes = 4096;
  static constexpr std::chrono::milliseconds kFrame{16};

  // Output was collected: the frame starts at the oldest change not written.
  void changed() {
    if (oldest_ == std::chrono::steady_clock::time_point{}) oldest_ = std::chrono::steady_clock::now();
  }
  // At a checkpoint, with `pending` bytes collected: true when due.
  bool due(std::size_t pending) {
    if (pending == 0) return false;
    return pending >= kBytes || std::chrono::steady_clock::now() - oldest_ >= kFrame;
  }
  // Everything collected was written.
  void written() { oldest_ = {}; }

 private:
  std::chrono::steady_clock::time_point oldest_{};
};

}  // namespace quorvex
