#include "program/composed_entries.hpp"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generator/entry_composer.hpp"
#include "text/way_out.hpp"

namespace quorvex {

namespace {

// Composing needs a few KiB of stack; a small one leaves the most room
// under a memory limit.
constexpr std::size_t kComposerStack = 1024 * 1024;

// Signals are the main thread's business (it owns the terminal and the stop
// requests), so the composer blocks them all but those its own faults raise:
// a blocked fault kills the process at once, the terminal not given back.
sigset_t composer_signal_mask() {
  sigset_t mask;
  sigfillset(&mask);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&mask, fault);
  return mask;
}

// Copies an entry into its batch past the composer's caches, in 16-byte
// stores, on processors that have such stores; elsewhere a plain copy. The
// reader's processor reads the entry next: a line left in the composer's
// cache must be fetched from there, and one the reader has read must be
// taken back from it before the composer writes it again. Both are slow
// between processors far apart, and the composer waits for the second.
// `to` is 16-byte aligned with room up to the next multiple of 16 after
// `size`, and `from` can be read that far.
void copy_to_batch(char* to, const char* from, std::size_t size) {
  static_assert(kCopyWidth >= 15, "an entry is read up to 15 bytes past its end");
#if defined(__SSE2__)
  for (std::size_t at = 0; at < size; at += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
  }
#else
  std::memcpy(to, from, size);
#endif
}

// Makes the copies so far visible to the reader before the batch is handed
// over: stores past the cache are not ordered with the others.
void finish_copies() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

void ComposedEntries::FreeBatches::operator()(Batch* batches) const { std::free(batches); }

ComposedEntries::ComposedEntries(GeneratorState& draws, std::uint64_t count, Mode mode, Compose compose)
    : draws_(draws),
      compose_(compose ? compose : static_cast<Compose>(compose_entry)),
      remaining_(count),
      unread_(count) {
  if (mode != Mode::kAhead || count == 0) return;
  // aligned_alloc, not new: a failure here is no error (entries are composed in
  // turn) and must not spend the memory held back for the error stop.
  batches_.reset(static_cast<Batch*>(std::aligned_alloc(alignof(Batch), kBatches * sizeof(Batch))));
  if (!batches_) return;

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, kComposerStack);
  // The composer starts with its mask in place.
  const sigset_t mask = composer_signal_mask();
  sigset_t previous;
  pthread_sigmask(SIG_SETMASK, &mask, &previous);
  composer_started_ = pthread_create(&composer_, &attributes, run_composer, this) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
}

ComposedEntries::~ComposedEntries() {
  if (!composer_started_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  pthread_join(composer_, nullptr);
}

void* ComposedEntries::run_composer(void* self) {
  const SignalStack fault_stack;  // a fault here still reaches the handler
  static_cast<ComposedEntries*>(self)->compose_ahead();
  return nullptr;
}

void ComposedEntries::compose_ahead() {
  for (std::uint64_t batch = 0; remaining_ > 0; ++batch) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || batch - taken_ < kBatches; });
      if (stopping_) return;
    }
    fill(batches_[batch % kBatches]);
    bool wake_reader;
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
      wake_reader = filled_ - taken_ >= kWakeAt || remaining_ == 0;
    }
    if (wake_reader) changed_.notify_all();
  }
}

void ComposedEntries::fill(Batch& batch) {
  batch.count = 0;
  batch.failed = false;
  std::size_t used = 0;
  try {
    while (remaining_ > 0 && batch.count < kBatchEntries && used + line_start(Text::kCapacity) <= kBatchBytes) {
      --remaining_;
      compose_(draws_, entry_);
      copy_to_batch(batch.bytes + used, entry_.view().data(), entry_.size());
      used += entry_.size();
      batch.ends[batch.count++] = static_cast<std::uint32_t>(used);
      used = line_start(used);
    }
  } catch (...) {
    error_ = std::current_exception();
    batch.failed = true;
    remaining_ = 0;
  }
  finish_copies();
}

std::string_view ComposedEntries::next() {
  if (unread_ == 0) return {};
  --unread_;
  if (!composer_started_) {
    compose_(draws_, entry_);
    return entry_.view();
  }
  if (!current_ || position_ == current_->count) {
    if (current_ && current_->failed) std::rethrow_exception(error_);
    if (current_) {
      current_ = nullptr;
      bool wake_composer;
      {
        const std::lock_guard lock(mutex_);
        ++taken_;
        wake_composer = kBatches - (filled_ - taken_) >= kWakeAt;
      }
      if (wake_composer) changed_.notify_all();
    }
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return filled_ > taken_; });
    }
    current_ = &batches_[taken_ % kBatches];
    position_ = 0;
    if (current_->count == 0) std::rethrow_exception(error_);
  }
  const std::size_t begin = position_ == 0 ? 0 : line_start(current_->ends[position_ - 1]);
  const std::uint32_t end = current_->ends[position_++];
  return {current_->bytes + begin, end - begin};
}

}  // namespace quorvex
