#pragma once
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "generator/generator_state.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// The entries of a run, composed ahead on a thread of their own and handed
// over in order. Composing is a large share of what the main thread would
// otherwise do between two write calls of the file; on a thread of its own
// it is off the run's path (the program benchmark shows the two side by side).
// Composing is pure, so the draws and every byte are those of composing in
// turn, and an error thrown composing an entry comes out of `next` at that
// entry.
//
// The composer allocates nothing: its batches are set up before it starts.
// Where they or the thread cannot be had (a tight memory limit), entries
// are composed in turn, on demand.
class ComposedEntries {
 public:
  enum class Mode { kAhead, kInTurn };
  // How one entry is composed; tests substitute their own.
  using Compose = void (*)(GeneratorState& draws, Text& entry);

  // Composes `count` entries from `draws`, which must outlive this object.
  ComposedEntries(GeneratorState& draws, std::uint64_t count, Mode mode = Mode::kAhead, Compose compose = nullptr);
  ~ComposedEntries();  // stops composing and waits for the composer
  ComposedEntries(const ComposedEntries&) = delete;
  ComposedEntries& operator=(const ComposedEntries&) = delete;

  // The next entry's text, valid until the next call; empty after `count`.
  std::string_view next();

  bool composing_ahead() const { return composer_started_; }

  // Entries travel in batches, so that the threads meet once a batch, not
  // once an entry (each meeting may wake the other thread). A batch takes
  // another entry while the longest possible one still fits.
  static constexpr std::size_t kBatchEntries = 1024;

 private:
  static constexpr std::size_t kBatches = 4;
  // A waiting thread is woken when half the batches are there for it (or
  // the last one is): each wake-up costs both threads a system call.
  static constexpr std::size_t kWakeAt = kBatches / 2;
  static constexpr std::size_t kBatchBytes = 256 * 1024;
  // Each entry starts a cache line of its own (see copy_to_batch).
  static constexpr std::size_t kLine = 64;
  static constexpr std::size_t line_start(std::size_t offset) { return (offset + kLine - 1) / kLine * kLine; }
  struct Batch {
    std::uint32_t count;
    bool failed;                        // composing the entry after the last threw `error_`
    std::uint32_t ends[kBatchEntries];  // where each entry's text ends in `bytes`; the next begins on a new line
    alignas(kLine) char bytes[kBatchBytes];
  };
  struct FreeBatches {
    void operator()(Batch* batches) const;
  };

  static void* run_composer(void* self);
  void compose_ahead();
  void fill(Batch& batch);

  GeneratorState& draws_;
  Compose compose_;
  std::uint64_t remaining_;  // to be composed; the composer's alone while it runs
  Text entry_;               // the composer's, or the next entry composed in turn
  std::unique_ptr<Batch[], FreeBatches> batches_;
  std::exception_ptr error_;

  // Shared between the threads, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;  // batches handed over
  std::uint64_t taken_ = 0;   // batches given back
  bool stopping_ = false;

  // The reader's place.
  std::uint64_t unread_;
  const Batch* current_ = nullptr;
  std::size_t position_ = 0;

  pthread_t composer_{};
  bool composer_started_ = false;
};

}  // namespace quorvex
