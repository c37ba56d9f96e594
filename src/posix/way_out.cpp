#include "posix/way_out.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <new>

namespace quorvex {

namespace {
// Read by a fault handler on any thread: lock-free atomics only.
std::atomic<int> g_file{-1};
std::atomic<int> g_writing{0};
std::atomic<int> g_dying{0};
// Where the whole lines end, 64 bits in two halves: a 32-bit machine may
// have no lock-free 64-bit atomic. The version is odd while they change.
std::atomic<std::uint32_t> g_whole_high{0}, g_whole_low{0}, g_whole_version{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "a fault handler reads these: this machine needs lock-free 32-bit atomics (armv5te has none)");

// The end of the whole lines, or -1 when it cannot be read whole (the
// writer stopped half-way through changing it, by the fault itself).
long long whole_lines() noexcept {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::uint32_t version = g_whole_version.load();
    const std::uint64_t high = g_whole_high.load(), low = g_whole_low.load();
    if ((version & 1) == 0 && g_whole_version.load() == version) return static_cast<long long>(high << 32 | low);
  }
  return -1;
}
}  // namespace

void guard_file(int fd) noexcept {
  guard_whole_lines(0);
  g_file = fd;
}

void guard_whole_lines(off_t end) noexcept {
  g_whole_version.fetch_add(1);
  g_whole_high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(end) >> 32);
  g_whole_low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(end));
  g_whole_version.fetch_add(1);
}

bool begin_guarded_write() noexcept {
  // The writer says it writes, then looks; the handler says it is dying,
  // then looks: at least one of them sees the other.
  g_writing = 1;
  if (g_dying.load() == 0) return true;
  g_writing = 0;
  return false;
}

void end_guarded_write() noexcept { g_writing = 0; }

void cut_back_guarded_file() noexcept {
  g_dying = 1;
  // A write another thread has under way ends first (at most about 0.1 s).
  for (int i = 0; i < 100 && g_writing.load() != 0; ++i) {
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  if (const int fd = g_file.load(); fd >= 0) {
    if (const long long end = whole_lines(); end >= 0) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(end));
    }
  }
}

SignalStack::SignalStack() : memory_(new (std::nothrow) char[kSize]) {
  if (!memory_) return;
  stack_t stack{};
  stack.ss_sp = memory_.get();
  stack.ss_size = kSize;
  installed_ = ::sigaltstack(&stack, nullptr) == 0;
}

SignalStack::~SignalStack() {
  if (!installed_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

}  // namespace quorvex
