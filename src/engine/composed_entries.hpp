#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_source.hpp"
#include "generator/generator_state.hpp"
#include "output/bibliography.hpp"
#include "text/text_buffer.hpp"

namespace quorvex {

// How entries are composed ahead: tests choose small windows, and windows
// placed where they cannot be met.
struct WindowLayout {
  std::uint32_t window_entries = 2048;
  int workers = 0;  // 0: as many as the CPUs the program may use (none with one), at most 12
  // Where window g starts: g x window_entries x this many half draws.
  std::uint32_t half_draws_per_entry = 85;
  // The lines made on a thread of their own and handed over about 1 MiB at
  // a time, which pays where each write costs: a disk file. With workers
  // chosen here, only when a CPU is left for it.
  bool line_maker = false;
  // Whether the output writes the lines: one that does not ("NULL:") gets
  // a window's lines as composed, their prefixes not put in, and the
  // window's memory is only read.
  bool lines_written = true;
};

// The entries of a run, handed over in order, composed ahead on the CPUs
// the program may use, the same bytes as composing them in turn.
//
// The draws are one sequence, and entries take different numbers of them,
// so where an entry starts is known only once the one before is composed.
// Entries are therefore composed in windows, each by a worker of its own:
// window g starts its walk through the grammar at a fixed draw, about
// where entry g x W of the run starts (the generator jumps there at once).
// A walk started anywhere soon falls onto the run's own entry starts, so a
// window's entries are the run's from some entry on; they are used from
// the first whose start (the whole EntryStart) the run's own walk meets.
// The reader goes on from the end of one window in turn, entry by entry,
// until its walk meets a start of the next window; a window not met within
// kGiveUp entries is left, and the walk goes on in turn to the one after.
// Only the first window starts where the run does.
//
// With one CPU, a scripted draw source, or a count a few windows cover,
// entries are composed in turn, on demand. An error thrown composing an
// entry comes out at that entry, wherever it was composed.
//
// A worker leaves room before each entry for its number, as much as the
// numbers there are likely to take, and puts the line's end after it, so
// a window's lines are made where it was composed: mostly without moving a
// byte, at worst moved back a few bytes each, or (where the numbers
// outgrow the room) copied. For an output that writes nothing they are
// left unmade, the room as it stands.
//
// Where the layout asks for it and a CPU is left beside the workers, the
// walk and the lines are made on a thread of their own, the line maker,
// which copies them together a batch ahead of the thread that asks for
// them: that thread only writes and shows them. Otherwise, or where the
// line maker cannot start, the thread that asks makes them itself.
class ComposedEntries final : public EntrySource {
 public:
  using Compose = ComposeEntry;
  using Layout = WindowLayout;
  // Their windows take most of the 8 MiB a run may hold: more would not fit.
  static constexpr int kMostWorkers = 12;
  static constexpr std::uint32_t kGiveUp = 512;  // entries of the reader's walk towards one window
  // The line maker's batches hold this many bytes of whole lines at the
  // most, the first fewer: writes this big cost a new file much less a
  // byte than a window's.
  static constexpr std::size_t kBatchBytes = 1024 * 1024, kFirstBatchBytes = 256 * 1024;
  static constexpr std::size_t kBatches = 2;  // one being written, one being made

  // Composes `count` entries from `draws`, which must outlive this object.
  ComposedEntries(GeneratorState& draws, std::uint64_t count, Compose compose = nullptr, Layout layout = {});
  ~ComposedEntries() override;  // stops composing and waits for the workers
  ComposedEntries(const ComposedEntries&) = delete;
  ComposedEntries& operator=(const ComposedEntries&) = delete;

  EntryLines next_lines() override;

  bool composing_ahead() const { return !workers_.empty(); }
  bool lines_made_ahead() const { return has_maker_; }
  // Entries the reader's walk composed itself, and windows it met.
  std::uint64_t composed_in_turn() const { return composed_in_turn_; }
  std::uint64_t windows_met() const { return windows_met_; }

 private:
  // A cache line or more of its own: a worker writes its slot at every entry,
  // and the reader reads another.
  struct alignas(64) Window {
    std::uint64_t id = UINT64_MAX;  // which window the slot holds
    bool done = false;
    std::uint32_t room = 0;            // bytes before each entry for its line's prefix
    std::string text;                  // each entry with room before it and its line's end after
    std::vector<std::uint32_t> ends;   // where each entry's line end ends in `text`
    std::vector<std::uint32_t> table;  // index + 1 of the first starts, by their hash; 0 free
    std::vector<EntryStart> starts;
    EntryStart end{};
    std::exception_ptr error;  // composing entry `ends.size()` threw it
    // Entry i's text, between its room and its line's end.
    std::string_view entry(std::size_t i) const {
      const std::size_t begin = (i == 0 ? 0 : ends[i - 1]) + room;
      return std::string_view(text).substr(begin, ends[i] - kEntryLineEnd.size() - begin);
    }
    // The entry that starts at `start`, among the first ones recorded, or -1.
    long find(const EntryStart& start) const;
  };
  struct Worker {
    ComposedEntries* self;
    pthread_t thread{};
  };
  // Lines the line maker copied together, held until the thread that
  // asked for them asks for the next.
  struct Batch {
    EntryLines lines;
    std::exception_ptr error;  // instead of lines
    std::string text;
    std::vector<std::uint32_t> ends;
  };
  struct Stopped {};  // the line maker's wait ends: no more lines

  static void* run_worker(void* worker);
  static void* run_maker(void* self);
  void make_batches();
  // The next lines of the run, copied into `batch`: `most` bytes of whole
  // lines at the most.
  void stage(Batch& batch, std::size_t most);
  // The next lines of the run, in a window or among the lines made apart,
  // valid until the next call.
  EntryLines lines_in_order();
  // The reader's walk, in turn: into a window it meets (true), or one
  // entry composed into `entry_`.
  bool meet_or_compose();
  // At the end of the window read: its error, or on in turn from its end.
  void leave_window();
  // The next entry's line, to the lines made apart.
  void append_line(std::string_view entry);
  void work();
  void compose_window(std::uint64_t id, Window& window, GeneratorState& state, Text& entry);
  Window& slot(std::uint64_t id) { return ring_[id % ring_.size()]; }
  // Waits until window `id` is composed; nullptr when no worker is left to
  // compose it (none could start or go on), which ends the windows.
  // Throws StopSignal when a stop is asked for meanwhile.
  Window* wait_for(std::uint64_t id);
  // Windows before `id` are no longer read: their slots can be reused.
  void release_before(std::uint64_t id);

  GeneratorState& draws_;
  Compose compose_;
  Layout layout_;
  std::uint64_t count_;
  std::uint64_t unread_;
  Text entry_;  // an entry composed in turn
  // Lines of entries composed in turn, and where composing the next failed.
  std::string turn_lines_;
  std::vector<std::uint32_t> turn_ends_;
  std::exception_ptr turn_error_;
  EntryPrefixes prefixes_;  // of the lines the reader makes

  // The workers' windows, a ring: a window for each worker to compose,
  // and some composed ahead.
  std::vector<Window> ring_;
  std::vector<Worker> workers_;
  EntryStart run_start_{};
  std::uint64_t planned_ = 0;  // windows to compose
  std::mutex mutex_;
  std::condition_variable room_, composed_;
  std::uint64_t next_window_ = 0;  // the next window a worker takes
  std::uint64_t released_ = 0;     // windows before this one are free
  int workers_waiting_ = 0;        // for room
  int workers_alive_ = 0;          // started and not yet returned
  bool reader_waiting_ = false;    // for a window

  // The line maker's batches, a ring: those from `done_` up to `made_` are
  // made and not yet written.
  Batch batches_[kBatches];
  pthread_t maker_{};
  bool has_maker_ = false;
  std::condition_variable batch_made_, batch_room_;
  std::uint64_t made_ = 0, taken_ = 0, done_ = 0;
  bool asker_waiting_ = false, maker_waiting_ = false;
  EntryLines carry_;  // made; from line `carried_` on not yet in a batch
  std::size_t carried_ = 0;
  std::exception_ptr staged_error_;  // making the lines after the batches' threw it
  // On a cache line of its own: every worker reads it at every entry, and
  // the reader writes its own place (below) at every entry.
  alignas(64) std::atomic<bool> stopping_{false};

  // The reader's place: in window `current_` at `position_`, or (`in_turn_`)
  // composing itself, towards window `target_`.
  alignas(64) bool in_turn_ = true;
  std::uint64_t current_ = 0;
  Window* reading_ = nullptr;  // window `current_`, once composed
  std::size_t position_ = 0;
  std::uint64_t target_ = 0;
  std::uint32_t towards_target_ = 0;
  std::uint64_t composed_in_turn_ = 0;
  std::uint64_t windows_met_ = 0;
};

}  // namespace quorvex
