#include "engine/composed_entries.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "engine/machine_limits.hpp"
#include "generator/entry_composer.hpp"
#include "generator/random_source.hpp"
#include "posix/signals.hpp"
#include "posix/way_out.hpp"
#include "text/number_reader.hpp"

namespace quorvex {

namespace {

// Composing needs a few KiB of stack; a small one leaves the most room
// under a memory limit.
constexpr std::size_t kWorkerStack = 1024 * 1024;
// Starts of a window that the reader's walk can meet: it meets one of the
// first few dozen.
constexpr std::size_t kFindable = 512;
constexpr std::size_t kTableSlots = 2 * kFindable;  // a power of two

// Lines of entries composed in turn are handed over about this many bytes
// at a time.
constexpr std::size_t kTurnBytes = 256 * 1024;
// A wait for another thread looks at the stop request this often: it ends
// on Ctrl-C and the other stop signals too.
constexpr std::chrono::milliseconds kLook{20};

// A wait that looks at the stop request: when a stop is asked for, the
// waiting flag is cleared and StopSignal thrown with the lock given up.
void stop_if_asked(std::unique_lock<std::mutex>& lock, bool& waiting) {
  if (pending_stop_signal() == 0) return;
  waiting = false;
  lock.unlock();
  stop_if_requested();
}

std::size_t hash_of(const EntryStart& start) { return (start.lcg * 0x9E3779B1u) >> 22 & (kTableSlots - 1); }

// Signals are the main thread's business (it owns the terminal), so the
// workers block those it acts on for the terminal. A stop signal that lands
// on a worker is noted and handed on to the main thread by its handler;
// the faults a worker raises itself stay open too: a blocked fault kills
// the process at once, the terminal not given back.
sigset_t worker_signal_mask() {
  sigset_t mask;
  sigfillset(&mask);
  for (const int fault : kFaultSignals) sigdelset(&mask, fault);
  for_each_stop_signal([&](int s) { sigdelset(&mask, s); });
  return mask;
}

// The memory one window of the ring takes, and one worker beyond its
// window (its stack, signal stack, draws and entry).
std::uint64_t window_bytes(std::uint64_t entries) { return entries * (192 + 4) + 3 * kFindable * 8 + 4096; }
constexpr std::uint64_t kWorkerBytes = kWorkerStack + 192 * 1024;
// Kept free for the rest of the run: the screen, the output, the system.
constexpr std::uint64_t kMargin = 1024 * 1024;

// How many workers, with a ring of windows four longer than them (two with
// the line maker, beside its batches and its thread), fit in the memory
// the program may still take.
int workers_that_fit(std::uint64_t window_entries, bool maker) {
  const std::uint64_t room = memory_room();
  if (room == UINT64_MAX) return ComposedEntries::kMostWorkers;
  const std::uint64_t window = window_bytes(window_entries);
  const std::uint64_t batches = ComposedEntries::kBatches * ComposedEntries::kBatchBytes;
  const std::uint64_t fixed = kMargin + (maker ? 2 * window + batches + kWorkerBytes : 4 * window);
  if (room <= fixed) return 0;
  return static_cast<int>(
      std::min<std::uint64_t>((room - fixed) / (window + kWorkerBytes), ComposedEntries::kMostWorkers));
}

// Makes the lines of `count` entries of a window, from entry `from` on,
// numbered from `number`, where they were composed with `room` bytes before
// each: the prefix goes into the room, and where it is shorter the line is
// moved back to follow the line before. A prefix must not be longer than
// the room, so that the lines never overtake the entries still to be read.
// `ends` then tells where each line ends among them.
EntryLines make_lines(std::string& text, std::vector<std::uint32_t>& ends, std::uint32_t room, std::size_t from,
                      std::size_t count, std::uint64_t number, EntryPrefixes& prefixes) {
  char* const data = text.data();
  const std::uint32_t begin = from == 0 ? 0 : ends[from - 1];
  std::uint32_t in = begin, out = begin;
  for (std::size_t i = from; i < from + count; ++i) {
    const std::uint32_t entry = in + room, end = ends[i];
    out += static_cast<std::uint32_t>(prefixes.put(number++, data + out));
    if (out != entry) std::memmove(data + out, data + entry, end - entry);
    out += end - entry;
    in = end;
    ends[i] = out - begin;
  }
  return {std::string_view(data + begin, out - begin), std::span(ends).subspan(from, count)};
}

// The same lines left unmade, each with its room before its entry.
EntryLines unmade_lines(const std::string& text, std::vector<std::uint32_t>& ends, std::uint32_t room, std::size_t from,
                        std::size_t count) {
  const std::uint32_t begin = from == 0 ? 0 : ends[from - 1];
  for (std::size_t i = from; i < from + count; ++i) ends[i] -= begin;
  return {std::string_view(text).substr(begin, ends[from + count - 1]), std::span(ends).subspan(from, count), room};
}

}  // namespace

long ComposedEntries::Window::find(const EntryStart& start) const {
  for (std::size_t at = hash_of(start);; at = (at + 1) & (kTableSlots - 1)) {
    const std::uint32_t index = table[at];
    if (index == 0) return -1;
    if (starts[index - 1] == start) return static_cast<long>(index - 1);
  }
}

ComposedEntries::ComposedEntries(GeneratorState& draws, std::uint64_t count, Compose compose, Layout layout)
    : draws_(draws),
      compose_(compose ? compose : static_cast<Compose>(compose_entry)),
      layout_(layout),
      count_(count),
      unread_(count) {
  if (draws.scripted() || layout.window_entries == 0) return;
  const std::uint64_t window = layout.window_entries;
  // A short run is over before workers would pay: nothing is asked of the
  // system for it.
  if (layout.workers == 0 && count < 4 * window) return;
  // As many workers as CPUs: the main thread mostly waits for them, or for
  // its writes. The line maker pays only on a CPU of its own, beside
  // workers on the others: beside workers on every CPU it holds them all up.
  const int cpus = layout.workers > 0 ? 0 : usable_cpus();
  const bool maker = layout.line_maker && layout.lines_written && (layout.workers > 0 || cpus > kMostWorkers);
  int workers = layout.workers > 0 ? layout.workers : cpus < 2 ? 0 : std::min(cpus, kMostWorkers - (maker ? 1 : 0));
  if (layout.workers == 0) workers = std::min(workers, workers_that_fit(window, maker));
  if (workers < 1) return;
  // Whatever the system refuses (memory for the windows, a thread), the
  // entries are composed in turn, with the same bytes: windows are planned
  // only once a worker runs to compose them.
  try {
    // The line maker copies its windows' lines: they are free at once.
    ring_.resize(static_cast<std::size_t>(workers) + (maker ? 2 : 4));
    for (Window& w : ring_) {
      w.text.reserve(window * 192);
      w.ends.reserve(window);
      w.starts.reserve(std::min<std::size_t>(window, kFindable));
      w.table.assign(kTableSlots, 0);
    }
    workers_.reserve(static_cast<std::size_t>(workers));
  } catch (const std::bad_alloc&) {
    ring_.clear();
    return;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    ring_.clear();
    return;
  }
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  planned_ = count / window + 2;
  run_start_ = draws.entry_start();
  // The workers start with their mask in place.
  const sigset_t mask = worker_signal_mask();
  sigset_t previous;
  pthread_sigmask(SIG_SETMASK, &mask, &previous);
  for (int i = 0; i < workers; ++i) {
    workers_.push_back({this, {}});
    {
      const std::lock_guard lock(mutex_);
      ++workers_alive_;
    }
    if (pthread_create(&workers_.back().thread, &attributes, run_worker, &workers_.back()) != 0) {
      workers_.pop_back();
      const std::lock_guard lock(mutex_);
      --workers_alive_;
      break;
    }
  }
  if (workers_.empty()) planned_ = 0;
  in_turn_ = workers_.empty();
  has_maker_ = maker && !workers_.empty() && pthread_create(&maker_, &attributes, run_maker, this) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
}

ComposedEntries::~ComposedEntries() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  batch_room_.notify_all();
  composed_.notify_all();
  if (has_maker_) pthread_join(maker_, nullptr);
  for (const Worker& w : workers_) pthread_join(w.thread, nullptr);
}

void* ComposedEntries::run_maker(void* self) {
  const SignalStack fault_stack;
  static_cast<ComposedEntries*>(self)->make_batches();
  return nullptr;
}

void ComposedEntries::make_batches() {
  for (;;) {
    Batch* batch;
    std::size_t most;
    {
      std::unique_lock lock(mutex_);
      maker_waiting_ = true;
      batch_room_.wait(lock, [&] { return stopping_ || made_ < done_ + kBatches; });
      maker_waiting_ = false;
      if (stopping_) return;
      batch = &batches_[made_ % kBatches];
      // The first lines go soon: the file's writes start while the windows
      // after them are still being composed.
      most = made_ == 0 ? kFirstBatchBytes : kBatchBytes;
    }
    batch->error = nullptr;
    try {
      stage(*batch, most);
    } catch (const Stopped&) {
      return;
    } catch (...) {
      batch->error = std::current_exception();
    }
    batch->lines = batch->error ? EntryLines{} : EntryLines{batch->text, batch->ends};
    bool wake;
    {
      const std::lock_guard lock(mutex_);
      ++made_;
      wake = asker_waiting_;
    }
    if (wake) batch_made_.notify_one();
    if (batch->lines.empty()) return;  // the end, or an error
  }
}

void ComposedEntries::stage(Batch& batch, std::size_t most) {
  batch.text.clear();
  batch.ends.clear();
  while (batch.text.size() < most) {
    if (carried_ == carry_.size()) {
      // An error comes after the lines before it, and then at every call.
      if (staged_error_) {
        if (batch.ends.empty()) std::rethrow_exception(staged_error_);
        return;
      }
      try {
        carry_ = lines_in_order();
      } catch (const Stopped&) {
        throw;
      } catch (...) {
        staged_error_ = std::current_exception();
        continue;
      }
      carried_ = 0;
      if (carry_.empty()) return;
    }
    // As many whole lines as fit; the rest go first in the next batch. A
    // line longer than a batch goes alone.
    const std::uint32_t from = carried_ == 0 ? 0 : carry_.ends[carried_ - 1];
    const auto fit = carry_.ends.begin() + static_cast<std::ptrdiff_t>(carried_);
    std::size_t to = static_cast<std::size_t>(
        std::upper_bound(fit, carry_.ends.end(), from + (most - batch.text.size())) - carry_.ends.begin());
    if (to == carried_) {
      if (!batch.ends.empty()) return;
      to = carried_ + 1;
    }
    if (batch.ends.empty()) batch.text.reserve(most);  // filled without moving; none for the end
    const auto at = static_cast<std::uint32_t>(batch.text.size());
    batch.text.append(carry_.bytes.substr(from, carry_.ends[to - 1] - from));
    for (std::size_t i = carried_; i < to; ++i) batch.ends.push_back(at + (carry_.ends[i] - from));
    carried_ = to;
  }
}

void* ComposedEntries::run_worker(void* worker) {
  const SignalStack fault_stack;  // a fault here still reaches the handler
  ComposedEntries& self = *static_cast<Worker*>(worker)->self;
  self.work();
  {
    const std::lock_guard lock(self.mutex_);
    --self.workers_alive_;
  }
  // A reader waiting for a window nobody is left to compose composes in turn.
  self.composed_.notify_one();
  return nullptr;
}

void ComposedEntries::work() {
  std::unique_ptr<GeneratorState> state;
  std::unique_ptr<Text> entry;
  try {
    state = std::make_unique<GeneratorState>(run_start_);
    entry = std::make_unique<Text>();
  } catch (const std::bad_alloc&) {
    return;  // the other workers, or the reader in turn, compose
  }
  for (;;) {
    std::uint64_t id;
    bool wake;
    {
      std::unique_lock lock(mutex_);
      ++workers_waiting_;
      room_.wait(lock,
                 [&] { return stopping_ || next_window_ >= planned_ || next_window_ < released_ + ring_.size(); });
      --workers_waiting_;
      if (stopping_ || next_window_ >= planned_) return;
      id = next_window_++;
      // Wake-ups cost a system call each: one woken worker wakes the next
      // while there is room, so that the thread that frees room wakes one.
      wake = workers_waiting_ > 0 && next_window_ < planned_ && next_window_ < released_ + ring_.size();
    }
    if (wake) room_.notify_one();
    Window& window = slot(id);  // the window it held before is no longer read
    compose_window(id, window, *state, *entry);
    {
      const std::lock_guard lock(mutex_);
      window.id = id;
      window.done = true;
      wake = reader_waiting_;
    }
    // Each wake-up costs a system call: only when the reader waits.
    if (wake) composed_.notify_one();
  }
}

void ComposedEntries::compose_window(std::uint64_t id, Window& window, GeneratorState& state, Text& entry) {
  const std::uint64_t entries = layout_.window_entries;
  EntryStart start = run_start_;
  if (id > 0) {
    // About where entry id x W starts; only the draws modulo 2^32 count.
    const std::uint64_t before = id * entries;
    const std::uint64_t draws =
        before / 2 * layout_.half_draws_per_entry + before % 2 * layout_.half_draws_per_entry / 2;
    start = {RandomSource::state_after(run_start_.lcg, draws), 0, 0, 0, false};
  }
  state.start_from(start);
  // Room for the prefix of about the last number the window's entries take:
  // the prefix of each then fits as it stands, unless the run's numbers
  // there reach a digit more.
  const std::uint64_t last = std::min((id + 1) * entries, count_);
  window.room = static_cast<std::uint32_t>(EntryPrefixes::room_up_to(last));
  window.text.clear();
  window.ends.clear();
  window.starts.clear();
  std::fill(window.table.begin(), window.table.end(), 0);
  window.error = nullptr;
  // Read once: the reader writes the cache line that holds it at every
  // entry.
  const Compose compose = compose_;
  try {
    for (std::uint64_t i = 0; i < entries && !stopping_.load(std::memory_order_relaxed); ++i) {
      if (i < kFindable) {
        window.starts.push_back(state.entry_start());
        std::size_t at = hash_of(window.starts.back());
        while (window.table[at] != 0) at = (at + 1) & (kTableSlots - 1);
        window.table[at] = static_cast<std::uint32_t>(i + 1);
      }
      window.text.resize(window.text.size() + window.room);
      compose(state, entry);
      window.text.append(entry.view());
      window.text.append(kEntryLineEnd);
      window.ends.push_back(static_cast<std::uint32_t>(window.text.size()));
    }
  } catch (...) {
    window.error = std::current_exception();  // at entry ends.size()
  }
  window.end = state.entry_start();
}

ComposedEntries::Window* ComposedEntries::wait_for(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  reader_waiting_ = true;
  for (;;) {
    if (slot(id).id == id && slot(id).done) break;
    // Taken windows are finished by their workers before they leave; one
    // not taken yet may have nobody left to compose it.
    if (workers_alive_ == 0 && id >= next_window_) {
      planned_ = next_window_;
      reader_waiting_ = false;
      return nullptr;
    }
    if (stopping_) throw Stopped{};
    stop_if_asked(lock, reader_waiting_);
    composed_.wait_for(lock, kLook);
  }
  reader_waiting_ = false;
  return &slot(id);
}

void ComposedEntries::release_before(std::uint64_t id) {
  bool wake;
  {
    const std::lock_guard lock(mutex_);
    wake = id > released_ && workers_waiting_ > 0;
    released_ = std::max(released_, id);
  }
  if (wake) room_.notify_one();  // more room: a worker can take it
}

EntryLines ComposedEntries::next_lines() {
  if (!has_maker_) return lines_in_order();
  std::unique_lock lock(mutex_);
  done_ = taken_;  // the lines handed out last are written
  if (maker_waiting_) batch_room_.notify_one();
  asker_waiting_ = true;
  while (made_ == taken_) {
    stop_if_asked(lock, asker_waiting_);
    batch_made_.wait_for(lock, kLook);
  }
  asker_waiting_ = false;
  const Batch& batch = batches_[taken_ % kBatches];
  if (!batch.lines.empty()) ++taken_;  // the end and an error come at every call after
  lock.unlock();
  if (batch.error) std::rethrow_exception(batch.error);
  return batch.lines;
}

EntryLines ComposedEntries::lines_in_order() {
  if (turn_error_) std::rethrow_exception(turn_error_);
  if (unread_ == 0) return {};
  if (!in_turn_ && !reading_ && !(reading_ = wait_for(current_))) in_turn_ = true;
  if (!in_turn_) {
    Window& window = *reading_;
    if (position_ < window.ends.size()) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(window.ends.size() - position_, unread_));
      const std::uint64_t first = count_ - unread_ + 1, last = first + count - 1;
      if (!layout_.lines_written || window.room >= EntryPrefixes::room_up_to(last)) {
        const EntryLines lines =
            layout_.lines_written
                ? make_lines(window.text, window.ends, window.room, position_, count, first, prefixes_)
                : unmade_lines(window.text, window.ends, window.room, position_, count);
        position_ += count;
        unread_ -= count;
        return lines;
      }
      // The prefixes outgrow the room: the lines are made apart.
      turn_lines_.clear();
      turn_ends_.clear();
      for (; position_ < window.ends.size() && unread_ > 0; ++position_) append_line(window.entry(position_));
      return {turn_lines_, turn_ends_};
    }
    leave_window();
  }
  turn_lines_.clear();
  turn_ends_.clear();
  while (unread_ > 0 && turn_lines_.size() < kTurnBytes) {
    bool met;
    try {
      met = meet_or_compose();
    } catch (const Stopped&) {
      throw;
    } catch (...) {
      if (turn_ends_.empty()) throw;
      turn_error_ = std::current_exception();  // after the lines before it
      break;
    }
    if (met) {
      if (turn_ends_.empty()) return lines_in_order();
      break;
    }
    append_line(entry_.view());
  }
  return {turn_lines_, turn_ends_};
}

void ComposedEntries::append_line(std::string_view entry) {
  append_entry_line(turn_lines_, prefixes_, count_ - unread_ + 1, entry);
  turn_ends_.push_back(static_cast<std::uint32_t>(turn_lines_.size()));
  --unread_;
}

void ComposedEntries::leave_window() {
  if (reading_->error) std::rethrow_exception(reading_->error);
  // Its walk ends here: the reader's goes on from there, in turn.
  draws_.start_from(reading_->end);
  in_turn_ = true;
  reading_ = nullptr;
  target_ = current_ + 1;
  towards_target_ = 0;
  release_before(target_);
}

bool ComposedEntries::meet_or_compose() {
  while (target_ < planned_) {
    Window* const found = wait_for(target_);
    if (!found) break;  // nobody left to compose it: in turn to the end
    Window& window = *found;
    if (const long met = window.find(draws_.entry_start()); met >= 0) {
      // From here on the window's entries are the run's.
      ++windows_met_;
      in_turn_ = false;
      current_ = target_;
      reading_ = &window;
      position_ = static_cast<std::size_t>(met);
      return true;
    }
    if (towards_target_ < kGiveUp) break;
    ++target_;  // not met: the next window, still in turn
    towards_target_ = 0;
    release_before(target_);
  }
  ++towards_target_;
  ++composed_in_turn_;
  compose_(draws_, entry_);
  return false;
}

}  // namespace quorvex
